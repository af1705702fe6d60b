/*
 * Translates byte offsets of the text, where CR LF counts as two, into document positions of the
 * view, where it counts as one, and hands colours and the selection on in those positions. SetText
 * records where the LF of each CR LF lies, and DocumentPosition takes off those that come before
 * an offset. A run is coloured by setting start, length and colour in that order, because a new
 * start drops the length. During a batch the selection lives only in its two fields.
 */
#include "ui/widgets/RichTextBoxAdapter.h"

#include "ui/widgets/LoadoutView.h"

#include <QTextCursor>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tambrix::ui {

RichTextBoxAdapter::RichTextBoxAdapter(LoadoutView& view) : m_view(view) {}

void RichTextBoxAdapter::SetText(std::string text) {
    m_text = std::move(text);
    m_joinedLineFeeds.clear();
    // This counts entries of the list just emptied; a stale count would make DocumentPosition
    // index past the end of a shorter list.
    m_joinedBefore = 0;
    const char* const begin = m_text.data();
    const char* const end = begin + m_text.size();
    for (const char* at = begin; (at = static_cast<const char*>(std::memchr(
                                      at, '\n', static_cast<std::size_t>(end - at)))) != nullptr;
         ++at) {
        if (at > begin && at[-1] == '\r') {
            m_joinedLineFeeds.push_back(static_cast<std::int32_t>(at - begin));
        }
    }
    // CR LF, a lone CR and a lone LF each become one paragraph break of the document.
    m_view.SetDocumentText(m_text);
    m_selStart = 0;
    m_selLength = 0;
    m_view.moveCursor(QTextCursor::Start);
}

// For the text a, CR, LF, b the list holds 2. Offset 3 (b) has one such LF before it and gives 3 -
// 1 = 2; offset 2 (the LF itself) has none before it and also gives 2.
int RichTextBoxAdapter::DocumentPosition(std::int32_t offset) const {
    const std::int32_t size = static_cast<std::int32_t>(m_text.size());
    const std::int32_t clamped = std::clamp(offset, std::int32_t{0}, size);
    // Colour runs come in rising order: the line feeds before the last offset asked for are
    // counted already, and only those up to this one are added. An offset further back is
    // searched afresh.
    const std::size_t count = m_joinedLineFeeds.size();
    if (m_joinedBefore > 0 && m_joinedLineFeeds[m_joinedBefore - 1] >= clamped) {
        m_joinedBefore = static_cast<std::size_t>(
            std::lower_bound(m_joinedLineFeeds.begin(), m_joinedLineFeeds.end(), clamped) -
            m_joinedLineFeeds.begin());
    }
    while (m_joinedBefore < count && m_joinedLineFeeds[m_joinedBefore] < clamped) {
        ++m_joinedBefore;
    }
    return static_cast<int>(clamped - static_cast<std::int32_t>(m_joinedBefore));
}

void RichTextBoxAdapter::SetSelStart(std::int32_t start) {
    const std::int32_t size = static_cast<std::int32_t>(m_text.size());
    m_selStart = std::clamp(start, std::int32_t{0}, size);
    m_selLength = 0;
    if (!m_batching) {
        ShowSelection();
    }
}

void RichTextBoxAdapter::SetSelLength(std::int32_t length) {
    const std::int32_t size = static_cast<std::int32_t>(m_text.size());
    m_selLength = std::clamp(length, std::int32_t{0}, size - m_selStart);
    if (!m_batching) {
        ShowSelection();
    }
}

void RichTextBoxAdapter::SetSelColor(std::uint32_t colour) {
    if (m_selLength <= 0) {
        return;
    }
    // The end is exclusive. The two calls may run in either order, as DocumentPosition recounts
    // when an offset lies further back.
    m_view.SetColour(DocumentPosition(m_selStart), DocumentPosition(m_selStart + m_selLength),
                     colour);
}

void RichTextBoxAdapter::BeginBatch() {
    m_batching = true;
}

void RichTextBoxAdapter::EndBatch(bool showSelection) {
    m_batching = false;
    if (showSelection) {
        ShowSelection();
    }
}

void RichTextBoxAdapter::ShowSelection() {
    QTextCursor cursor(m_view.document());
    cursor.setPosition(DocumentPosition(m_selStart));
    if (m_selLength > 0) {
        // The anchor stays at the start, so the caret stands at the end of the selection.
        cursor.setPosition(DocumentPosition(m_selStart + m_selLength), QTextCursor::KeepAnchor);
    }
    m_view.setTextCursor(cursor);
}

QColor RichTextBoxAdapter::ColourOf(std::uint32_t bgr) {
    // Red is the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(static_cast<int>(bgr & 0xFFu), static_cast<int>((bgr >> 8) & 0xFFu),
                  static_cast<int>((bgr >> 16) & 0xFFu));
}

} // namespace tambrix::ui
