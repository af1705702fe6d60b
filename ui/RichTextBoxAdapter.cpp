/*
 * Gives a QTextEdit a selection and colour interface whose offsets count the bytes of the text,
 * with CR LF as two. SetText stores the bytes and notes each line feed that follows a CR;
 * DocumentPosition uses those notes to turn an offset into a document position. A caller sets the
 * start, then the length, then the colour. Between BeginBatch and EndBatch the colours go to a
 * table instead of the widget, and EndBatch applies them run by run.
 */
#include "ui/RichTextBoxAdapter.h"

#include "ui/QtCodePage.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace tambrix::ui {

namespace {

// Cannot clash with a 0xBBGGRR colour, whose top byte is zero.
constexpr std::uint32_t NoColour = 0xFFFFFFFFu;

} // namespace

RichTextBoxAdapter::RichTextBoxAdapter(QTextEdit& edit) : m_edit(edit) {}

void RichTextBoxAdapter::SetText(const std::string& text) {
    m_text = text;
    m_joinedLineFeeds.clear();
    for (std::size_t i = 1; i < m_text.size(); ++i) {
        if (m_text[i] == '\n' && m_text[i - 1] == '\r') {
            m_joinedLineFeeds.push_back(static_cast<std::int32_t>(i));
        }
    }
    QTextDocument* document = m_edit.document();
    document->setUndoRedoEnabled(false);
    // CR LF, a lone CR and a lone LF each become one paragraph break of the document.
    m_edit.setPlainText(Cp1252ToQString(m_text));
    m_selStart = 0;
    m_selLength = 0;
    m_edit.moveCursor(QTextCursor::Start);
}

int RichTextBoxAdapter::DocumentPosition(std::int32_t offset) const {
    const std::int32_t size = static_cast<std::int32_t>(m_text.size());
    const std::int32_t clamped = std::clamp(offset, std::int32_t{0}, size);
    // In the text a, CR, LF, b the noted line feed is at 2. Offset 3 has one note below it and
    // gives position 2; offset 2 has none below it and gives 2 as well, just after the break.
    const auto joined =
        std::lower_bound(m_joinedLineFeeds.begin(), m_joinedLineFeeds.end(), clamped) -
        m_joinedLineFeeds.begin();
    return static_cast<int>(clamped - joined);
}

void RichTextBoxAdapter::SetSelStart(std::int32_t start) {
    const std::int32_t size = static_cast<std::int32_t>(m_text.size());
    m_selStart = std::clamp(start, std::int32_t{0}, size);
    // Collapses the selection, so a length set before the start is lost.
    m_selLength = 0;
    if (!m_batching) {
        QTextCursor cursor(m_edit.document());
        cursor.setPosition(DocumentPosition(m_selStart));
        m_edit.setTextCursor(cursor);
    }
}

void RichTextBoxAdapter::SetSelLength(std::int32_t length) {
    const std::int32_t size = static_cast<std::int32_t>(m_text.size());
    // The start lies between 0 and size, so the upper bound is never negative and the selection
    // stays inside the text.
    m_selLength = std::clamp(length, std::int32_t{0}, size - m_selStart);
    if (!m_batching) {
        QTextCursor cursor(m_edit.document());
        cursor.setPosition(DocumentPosition(m_selStart));
        cursor.setPosition(DocumentPosition(m_selStart + m_selLength), QTextCursor::KeepAnchor);
        m_edit.setTextCursor(cursor);
    }
}

void RichTextBoxAdapter::SetSelColor(std::uint32_t colour) {
    if (m_batching) {
        std::fill_n(m_batchColours.begin() + m_selStart, m_selLength, colour);
        return;
    }
    QTextCursor cursor(m_edit.document());
    // The edit block counts for the whole document, so it also spans the separate cursor that
    // ApplySpan makes.
    cursor.beginEditBlock();
    ApplySpan(m_selStart, m_selLength, colour);
    cursor.endEditBlock();
}

void RichTextBoxAdapter::BeginBatch() {
    m_batching = true;
    m_batchColours.assign(m_text.size(), NoColour);
}

void RichTextBoxAdapter::EndBatch() {
    m_batching = false;
    QTextCursor cursor(m_edit.document());
    cursor.beginEditBlock();
    const std::int32_t size = static_cast<std::int32_t>(m_batchColours.size());
    std::int32_t spanStart = 0;
    // Going on to size closes the last run. For the colours x, x, none, i = 2 applies the span of
    // length 2 from 0, and i = 3 ends an uncoloured run, which is skipped.
    for (std::int32_t i = 1; i <= size; ++i) {
        const std::size_t prev = static_cast<std::size_t>(i - 1);
        if (i == size || m_batchColours[static_cast<std::size_t>(i)] != m_batchColours[prev]) {
            if (m_batchColours[prev] != NoColour) {
                ApplySpan(spanStart, i - spanStart, m_batchColours[prev]);
            }
            spanStart = i;
        }
    }
    cursor.endEditBlock();
    m_batchColours.clear();
    m_batchColours.shrink_to_fit();
    // Leave the caret and selection where the last settings put them.
    QTextCursor caret(m_edit.document());
    caret.setPosition(DocumentPosition(m_selStart));
    caret.setPosition(DocumentPosition(m_selStart + m_selLength), QTextCursor::KeepAnchor);
    m_edit.setTextCursor(caret);
}

void RichTextBoxAdapter::ApplySpan(std::int32_t start, std::int32_t length, std::uint32_t colour) {
    if (length <= 0) {
        return;
    }
    QTextCursor cursor(m_edit.document());
    cursor.setPosition(DocumentPosition(start));
    cursor.setPosition(DocumentPosition(start + length), QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(ColourOf(colour));
    cursor.mergeCharFormat(format);
}

QColor RichTextBoxAdapter::ColourOf(std::uint32_t bgr) {
    // Red is the low byte: 0x102030 gives red 0x30, green 0x20 and blue 0x10.
    return QColor(static_cast<int>(bgr & 0xFFu), static_cast<int>((bgr >> 8) & 0xFFu),
                  static_cast<int>((bgr >> 16) & 0xFFu));
}

} // namespace tambrix::ui
