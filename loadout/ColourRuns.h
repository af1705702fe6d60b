#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::loadout {

/// Colours as 0xBBGGRR, blue in the high byte.
inline constexpr std::uint32_t Grey = 0x808080;
inline constexpr std::uint32_t Blue = 0xFF0000;
inline constexpr std::uint32_t Black = 0x000000;
inline constexpr std::uint32_t DarkRed = 0x000080;
inline constexpr std::uint32_t Green = 0x008000;

/// One colouring step over a loadout text: 0-based start, length in characters, colour.
struct ColourRun {
    std::int32_t Start = 0;
    std::int32_t Length = 0;
    std::uint32_t Colour = 0;

    bool operator==(const ColourRun&) const = default;
};

/// The ordered colouring steps for a loadout text: grey header, blue keywords (any letter case),
/// black braces, dark-red quoted values. Later runs recolour what earlier ones gave. A keyword
/// that is absent gives no run; an unpaired last double quote stays uncoloured.
std::vector<ColourRun> LoadoutColourRuns(std::string_view text);

/// The colour each character ends with when the runs are laid over a green base.
std::vector<std::uint32_t> CharacterColours(std::string_view text);

/// The four operations of a rich-text box that colouring needs. Offsets count the characters of
/// Text(), in which a line break is CR LF.
class RichTextBox {
public:
    virtual ~RichTextBox() = default;
    /// The whole text, one byte per character (Windows-1252).
    virtual const std::string& Text() const = 0;
    virtual void SetSelStart(std::int32_t start) = 0;   ///< caret at `start`, nothing selected
    virtual void SetSelLength(std::int32_t length) = 0; ///< select from the start onwards
    virtual void SetSelColor(std::uint32_t colour) = 0; ///< colour the selection, 0xBBGGRR
};

/// Reads the box's text once and applies each run as start, length, colour; then puts the caret
/// at offset 0 with nothing selected.
void ColorizeLoadout(RichTextBox& box);

} // namespace tambrix::loadout
