#include "ui/widgets/LoadoutView.h"

#include "core/CodePage.h"
#include "ui/widgets/RichTextBoxAdapter.h"

#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cstring>

namespace tambrix::ui {

LoadoutView::LoadoutView(QWidget* parent) : QPlainTextEdit(parent) {
    document()->setUndoRedoEnabled(false);
}

namespace {

/// Lines a paragraph of the document holds. The document's cost grows with its paragraphs, not
/// with its characters: a loadout of 25,000 spawn points has 200,000 lines.
constexpr int LinesPerParagraph = 64;

/// The characters of Windows-1252, by byte.
struct Cp1252Table {
    char16_t of[256];
    Cp1252Table() {
        for (int byte = 0; byte < 256; ++byte) {
            of[byte] = core::Cp1252ToUnicode(static_cast<unsigned char>(byte));
        }
    }
};

/// The document text of `bytes` (Windows-1252), made in one pass into a text sized up front: each
/// line break (CR LF, a lone CR, a lone LF) becomes one character, a line separator inside a
/// paragraph and a paragraph break after every LinesPerParagraph lines. Either takes one document
/// position, as a paragraph break alone would. `lines` is the number of lines.
QString GroupedLines(std::string_view bytes, int& lines) {
    static const Cp1252Table table;
    qsizetype joined = 0; // line feeds that follow a CR and join it
    for (const char* at = bytes.data();
         (at = static_cast<const char*>(std::memchr(
              at, '\n', static_cast<std::size_t>(bytes.data() + bytes.size() - at)))) != nullptr;
         ++at) {
        joined += at > bytes.data() && at[-1] == '\r' ? 1 : 0;
    }
    QString grouped(static_cast<qsizetype>(bytes.size()) - joined, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(grouped.data());
    lines = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte != '\r' && byte != '\n') {
            *out++ = table.of[byte];
            continue;
        }
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
        }
        *out++ = lines % LinesPerParagraph == 0 ? u'\n' : char16_t{QChar::LineSeparator};
        ++lines;
    }
    return grouped;
}

} // namespace

void LoadoutView::SetDocumentText(std::string_view cp1252) {
    int lines = 0;
    const QString grouped = GroupedLines(cp1252, lines);
    // A new document, filled before a layout or the view looks at it. (The view's own setPlainText
    // would also lay its insertion format over every character once more.)
    auto* filled = new QTextDocument(this);
    filled->setUndoRedoEnabled(false);
    filled->setDefaultFont(font());
    filled->setPlainText(grouped);
    filled->setDocumentLayout(new QPlainTextDocumentLayout(filled));
    // The view discards the document it made itself; the ones made here go with the next text.
    const QPointer<QTextDocument> previous = document();
    setDocument(filled);
    if (!previous.isNull() && previous->parent() == this) {
        delete previous.data();
    }
    // The view counts a paragraph as one line until it lays it out; the scroll bar needs the real
    // count of lines from the start, so the layout tells the view the document's new size. Every
    // paragraph holds LinesPerParagraph lines, the last what is left.
    for (QTextBlock block = filled->begin(); block.isValid(); block = block.next()) {
        block.setLineCount(std::min(lines, LinesPerParagraph));
        lines -= LinesPerParagraph;
    }
    QAbstractTextDocumentLayout* layout = filled->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
    m_size = std::max(0, document()->characterCount());
    m_everywhere = NoColour;
    m_colours.clear();
    m_waiting.clear();
    m_later = nullptr;
    m_laidGeneration.assign(static_cast<std::size_t>(document()->blockCount()), 0);
    ++m_generation;
    viewport()->update();
}

void LoadoutView::SetColour(int from, int to, std::uint32_t bgr) {
    from = std::clamp(from, 0, m_size);
    to = std::clamp(to, from, m_size);
    if (from == to) {
        return;
    }
    // The document's last position is the paragraph break that ends it, which no text reaches
    // and nothing draws.
    if (from == 0 && to >= m_size - 1) {
        // The whole text in one colour, as plain text and the base of colouring are: no table.
        m_everywhere = bgr;
        m_colours.clear();
        m_waiting.clear();
        m_later = nullptr;
    } else {
        // Laid on the table when the colours are first asked for: the many runs of a large
        // loadout then cost their pass over the table when the window shows, not while the click
        // that made them waits.
        m_waiting.push_back(Stretch{from, to, bgr});
    }
    ++m_generation;
    if (!m_repaintAsked) { // one request for all the runs of a colouring
        m_repaintAsked = true;
        viewport()->update();
    }
}

void LoadoutView::ColourLater(std::function<void()> colouring) {
    m_later = std::move(colouring);
    ++m_generation;
    if (!m_repaintAsked) {
        m_repaintAsked = true;
        viewport()->update();
    }
}

void LoadoutView::LayWaitingColours() {
    if (m_later) {
        const std::function<void()> colouring = std::move(m_later);
        m_later = nullptr;
        colouring();
    }
    if (m_waiting.empty()) {
        return;
    }
    if (m_colours.empty()) {
        m_colours.assign(static_cast<std::size_t>(m_size), m_everywhere);
    }
    for (const Stretch& stretch : m_waiting) {
        std::fill(m_colours.begin() + stretch.from, m_colours.begin() + stretch.to, stretch.bgr);
    }
    m_waiting.clear();
    m_waiting.shrink_to_fit();
}

std::uint32_t LoadoutView::ColourAt(int position) {
    if (position < 0 || position >= m_size) {
        return NoColour;
    }
    LayWaitingColours();
    return m_colours.empty() ? m_everywhere : m_colours[static_cast<std::size_t>(position)];
}

void LoadoutView::paintEvent(QPaintEvent* event) {
    // Colours given while this painting lays them ask for no painting of their own.
    ColourVisibleParagraphs();
    m_repaintAsked = false;
    QPlainTextEdit::paintEvent(event);
}

void LoadoutView::ColourVisibleParagraphs() {
    LayWaitingColours();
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
            const std::uint32_t colour = ColourAt(start + i);
            int end = m_colours.empty() ? length : i + 1;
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
