#pragma once

#include <QPlainTextEdit>

#include <cstdint>
#include <vector>

namespace tambrix::ui {

/// The output window's text box: a read-only plain-text view whose characters take their colours
/// from a table, one colour per document position.
///
/// Colouring writes only the table; the colours are laid on a paragraph of the document when it
/// first comes into view, and again after the table changed. So colouring a text of many thousand
/// lines costs a pass over its characters, however many runs it takes, and drawing costs what the
/// visible lines cost.
class LoadoutView final : public QPlainTextEdit {
    Q_OBJECT

public:
    /// Marks a position that was never given a colour: it shows the palette's text colour.
    static constexpr std::uint32_t NoColour = 0xFFFFFFFFu;

    explicit LoadoutView(QWidget* parent = nullptr);

    /// Replaces the whole text; every position starts without a colour.
    void SetDocumentText(const QString& text);

    /// Gives the document positions from `from` up to, not including, `to` the colour `bgr`
    /// (0xBBGGRR). Positions outside the document are ignored.
    void SetColour(int from, int to, std::uint32_t bgr);

    /// The colour table, one entry per document position.
    const std::vector<std::uint32_t>& Colours() const { return m_colours; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ColourVisibleParagraphs();

    std::vector<std::uint32_t> m_colours;
    std::uint32_t m_generation = 1;              ///< grows with every change of the table
    std::vector<std::uint32_t> m_laidGeneration; ///< per paragraph: the table it shows; 0: none
    bool m_repaintAsked = false;
};

} // namespace tambrix::ui
