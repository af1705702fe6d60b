#pragma once

#include <QPlainTextEdit>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace tambrix::ui {

/// The output window's text box: a read-only plain-text view whose characters take their colours
/// from a table, one colour per document position. A text in one colour (plain, or the base that
/// colouring starts from) needs no table.
///
/// Colouring only notes its runs; they are laid on the table when the colours are first asked for
/// (the window's first painting, as a rule), and the colours on a paragraph of the document when it
/// first comes into view, and again after the table changed. So colouring a text of many thousand
/// lines costs a pass over its characters, however many runs it takes, and drawing costs what the
/// visible lines cost.
class LoadoutView final : public QPlainTextEdit {
    Q_OBJECT

public:
    /// Marks a position that was never given a colour: it shows the palette's text colour.
    static constexpr std::uint32_t NoColour = 0xFFFFFFFFu;

    explicit LoadoutView(QWidget* parent = nullptr);

    /// Replaces the whole text with `cp1252`, bytes of the maps' code page, in which CR LF, a lone
    /// CR and a lone LF each are one line break and one document position; every position starts
    /// without a colour.
    void SetDocumentText(std::string_view cp1252);

    /// Gives the document positions from `from` up to, not including, `to` the colour `bgr`
    /// (0xBBGGRR). Positions outside the document are ignored.
    void SetColour(int from, int to, std::uint32_t bgr);

    /// Runs `colouring` (which gives colours through SetColour) when the colours are first asked
    /// for, as a rule at the window's first painting, unless a new text or a colour for the whole
    /// text comes first. The colour runs of a large loadout are then found in a turn of the event
    /// loop of their own, not in the click that made the text.
    void ColourLater(std::function<void()> colouring);

    /// The colour of a document position; NoColour outside the document.
    std::uint32_t ColourAt(int position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ColourVisibleParagraphs();
    void LayWaitingColours();

    /// Positions from `from` up to `to` in colour `bgr`.
    struct Stretch {
        int from;
        int to;
        std::uint32_t bgr;
    };

    int m_size = 0; ///< document positions
    /// The colour of every position while there is no table.
    std::uint32_t m_everywhere = NoColour;
    /// One colour per position, once the text has several.
    std::vector<std::uint32_t> m_colours;
    /// Colours given since the table was last asked for, in order, the last one winning.
    std::vector<Stretch> m_waiting;
    /// A colouring to run before the table is next asked for.
    std::function<void()> m_later;
    std::uint32_t m_generation = 1;              ///< grows with every change of the table
    std::vector<std::uint32_t> m_laidGeneration; ///< per paragraph: the table it shows; 0: none
    bool m_repaintAsked = false;
};

} // namespace tambrix::ui
