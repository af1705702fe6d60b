#include "ui/LoadoutView.h"

#include "ui/RichTextBoxAdapter.h"

#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace tambrix::ui {

LoadoutView::LoadoutView(QWidget* parent) : QPlainTextEdit(parent) {
    document()->setUndoRedoEnabled(false);
}

namespace {

/// Lines a paragraph of the document holds. The document's cost grows with its paragraphs, not
/// with its characters: a loadout of 25,000 spawn points has 200,000 lines.
constexpr int LinesPerParagraph = 64;

/// `text` with each line break (CR LF, a lone CR, a lone LF) as one character: a line separator
/// inside a paragraph, and a paragraph break after every LinesPerParagraph lines. Either takes one
/// document position, as a paragraph break alone would.
QString GroupedLines(const QString& text) {
    QString grouped;
    grouped.reserve(text.size());
    int lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            grouped.append(c);
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        }
        grouped.append(lines % LinesPerParagraph == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator));
        ++lines;
    }
    return grouped;
}

} // namespace

void LoadoutView::SetDocumentText(const QString& text) {
    // A new document, filled before a layout or the view looks at it. (The view's own setPlainText
    // would also lay its insertion format over every character once more.)
    auto* filled = new QTextDocument(this);
    filled->setUndoRedoEnabled(false);
    filled->setDefaultFont(font());
    filled->setPlainText(GroupedLines(text));
    filled->setDocumentLayout(new QPlainTextDocumentLayout(filled));
    // The view discards the document it made itself; the ones made here go with the next text.
    const QPointer<QTextDocument> previous = document();
    setDocument(filled);
    if (!previous.isNull() && previous->parent() == this) {
        delete previous.data();
    }
    // The view counts a paragraph as one line until it lays it out; the scroll bar needs the real
    // count of lines from the start, so the layout tells the view the document's new size.
    for (QTextBlock block = filled->begin(); block.isValid(); block = block.next()) {
        block.setLineCount(static_cast<int>(block.text().count(QChar(QChar::LineSeparator))) + 1);
    }
    QAbstractTextDocumentLayout* layout = filled->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
    m_colours.assign(static_cast<std::size_t>(std::max(0, document()->characterCount())), NoColour);
    m_laidGeneration.assign(static_cast<std::size_t>(document()->blockCount()), 0);
    ++m_generation;
    viewport()->update();
}

void LoadoutView::SetColour(int from, int to, std::uint32_t bgr) {
    const int size = static_cast<int>(m_colours.size());
    from = std::clamp(from, 0, size);
    to = std::clamp(to, from, size);
    if (from == to) {
        return;
    }
    std::fill(m_colours.begin() + from, m_colours.begin() + to, bgr);
    ++m_generation;
    if (!m_repaintAsked) { // one request for all the runs of a colouring
        m_repaintAsked = true;
        viewport()->update();
    }
}

void LoadoutView::paintEvent(QPaintEvent* event) {
    m_repaintAsked = false;
    ColourVisibleParagraphs();
    QPlainTextEdit::paintEvent(event);
}

void LoadoutView::ColourVisibleParagraphs() {
    const QColor plain = palette().text().color();
    const int bottom = viewport()->height();
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(block).translated(offset).top() > bottom) {
            break;
        }
        const auto number = static_cast<std::size_t>(block.blockNumber());
        if (number >= m_laidGeneration.size() || m_laidGeneration[number] == m_generation) {
            continue;
        }
        m_laidGeneration[number] = m_generation;
        // One range per stretch of one colour; the paragraph break itself is not drawn.
        const int start = block.position();
        const int length = block.length() - 1;
        QList<QTextLayout::FormatRange> ranges;
        for (int i = 0; i < length;) {
            const std::uint32_t colour = m_colours[static_cast<std::size_t>(start + i)];
            int end = i + 1;
            while (end < length && m_colours[static_cast<std::size_t>(start + end)] == colour) {
                ++end;
            }
            QTextLayout::FormatRange range;
            range.start = i;
            range.length = end - i;
            range.format.setForeground(colour == NoColour ? plain
                                                          : RichTextBoxAdapter::ColourOf(colour));
            ranges.append(range);
            i = end;
        }
        // Laying the formats on the paragraph lays it out again; nothing else of it changes.
        block.layout()->setFormats(ranges);
        document()->markContentsDirty(start, block.length());
    }
}

} // namespace tambrix::ui
