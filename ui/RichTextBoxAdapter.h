#pragma once

#include "loadout/ColourRuns.h"

#include <QTextCharFormat>

#include <cstdint>
#include <string>
#include <vector>

class QTextEdit;

namespace tambrix::ui {

/// The output window's rich-text box as colouring sees it, over a read-only QTextEdit.
///
/// The box keeps the text it was given, as bytes of the maps' code page, and gives it back
/// unchanged: offsets count its characters, a line break CR LF being two. The document holds the
/// same text with one position per line break, and every offset is mapped onto it.
///
/// Colours set between BeginBatch and EndBatch are gathered per character and laid on the
/// document in one pass at EndBatch, in merged spans, so that colouring a large loadout stays fast.
class RichTextBoxAdapter final : public loadout::RichTextBox {
public:
    explicit RichTextBoxAdapter(QTextEdit& edit);

    /// Replaces the whole text (bytes, shown through Windows-1252); the caret goes to offset 0.
    void SetText(const std::string& text);

    std::string Text() const override { return m_text; }
    void SetSelStart(std::int32_t start) override;
    void SetSelLength(std::int32_t length) override;
    void SetSelColor(std::uint32_t colour) override;

    void BeginBatch();
    void EndBatch();

    /// The document position of a text offset (clamped to the text).
    int DocumentPosition(std::int32_t offset) const;

    /// A Qt colour from 0xBBGGRR.
    static QColor ColourOf(std::uint32_t bgr);

private:
    void ApplySpan(std::int32_t start, std::int32_t length, std::uint32_t colour);

    QTextEdit& m_edit;
    std::string m_text;
    std::vector<std::int32_t> m_joinedLineFeeds; // offsets of each LF that follows a CR
    std::int32_t m_selStart = 0;
    std::int32_t m_selLength = 0;
    bool m_batching = false;
    std::vector<std::uint32_t> m_batchColours; // per character; NoColour where none was set
};

} // namespace tambrix::ui
