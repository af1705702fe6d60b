#pragma once

#include "loadout/ColourRuns.h"

#include <QColor>

#include <cstdint>
#include <string>
#include <vector>

namespace tambrix::ui {

class LoadoutView;

/// The output window's rich-text box as colouring sees it, over the read-only LoadoutView.
///
/// The box keeps the text it was given, as bytes of the maps' code page, and gives it back
/// unchanged: offsets count its characters, a line break CR LF being two. The document holds the
/// same text with one position per line break, and every offset is mapped onto it.
///
/// A colour goes into the view's colour table at once, which costs a pass over the characters it
/// covers. Between BeginBatch and EndBatch the caret and selection are only remembered and laid on
/// the view at EndBatch, so that the many runs of a large loadout do not each move the view's
/// cursor.
class RichTextBoxAdapter final : public loadout::RichTextBox {
public:
    explicit RichTextBoxAdapter(LoadoutView& view);

    /// Replaces the whole text (bytes, shown through Windows-1252); the caret goes to offset 0.
    void SetText(std::string text);

    const std::string& Text() const override { return m_text; }
    void SetSelStart(std::int32_t start) override;
    void SetSelLength(std::int32_t length) override;
    void SetSelColor(std::uint32_t colour) override;

    void BeginBatch();
    /// Ends the batch; with `showSelection` false the caret and selection stay on the view as they
    /// were, for a colouring that ends where the caret already stands.
    void EndBatch(bool showSelection = true);

    /// The document position of a text offset (clamped to the text).
    int DocumentPosition(std::int32_t offset) const;

    /// A Qt colour from 0xBBGGRR.
    static QColor ColourOf(std::uint32_t bgr);

private:
    void ShowSelection();

    LoadoutView& m_view;
    std::string m_text;
    std::vector<std::int32_t> m_joinedLineFeeds; // offsets of each LF that follows a CR
    mutable std::size_t m_joinedBefore = 0;      // of them, those before the offset asked for last
    std::int32_t m_selStart = 0;
    std::int32_t m_selLength = 0;
    bool m_batching = false;
};

} // namespace tambrix::ui
