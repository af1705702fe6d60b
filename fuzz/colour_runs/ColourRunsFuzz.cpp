// Feeds arbitrary text to the loadout colouring: the runs, the colour of each character, and the
// colouring of a rich-text box. Texts that are no loadout at all (short, without keywords, with
// unpaired quotes, longer than 32,767 characters) must still give runs that lie inside the text,
// and the box must end with the caret at the start.

#include "loadout/ColourRuns.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tambrix;

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool KnownColour(std::uint32_t colour) {
    return colour == loadout::Grey || colour == loadout::Blue || colour == loadout::Black ||
           colour == loadout::DarkRed || colour == loadout::Green;
}

/// A box that holds a text and colours its characters the way the window's box does, refusing
/// (by stopping the run) any selection outside the text.
class RecordingBox : public loadout::RichTextBox {
public:
    explicit RecordingBox(std::string text)
        : m_text(std::move(text)), m_colours(m_text.size(), loadout::Green) {}

    const std::string& Text() const override { return m_text; }
    void SetSelStart(std::int32_t start) override {
        Require(start >= 0 && static_cast<std::size_t>(start) <= m_text.size(),
                "selection start outside the text");
        m_start = start;
        m_length = 0;
    }
    void SetSelLength(std::int32_t length) override {
        Require(length >= 0 &&
                    static_cast<std::size_t>(m_start) + static_cast<std::size_t>(length) <=
                        m_text.size(),
                "selection beyond the end of the text");
        m_length = length;
    }
    void SetSelColor(std::uint32_t colour) override {
        for (std::int32_t i = 0; i < m_length; ++i) {
            m_colours[static_cast<std::size_t>(m_start + i)] = colour;
        }
    }

    std::int32_t start() const { return m_start; }
    std::int32_t length() const { return m_length; }
    const std::vector<std::uint32_t>& colours() const { return m_colours; }

private:
    std::string m_text;
    std::vector<std::uint32_t> m_colours;
    std::int32_t m_start = 0;
    std::int32_t m_length = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto runs = loadout::LoadoutColourRuns(text);
    std::vector<std::uint32_t> laid(text.size(), loadout::Green);
    for (const auto& run : runs) {
        Require(run.Start >= 0 && run.Length >= 0, "negative run");
        const auto start = static_cast<std::size_t>(run.Start);
        const auto length = static_cast<std::size_t>(run.Length);
        Require(start + length <= text.size(), "run beyond the end of the text");
        Require(KnownColour(run.Colour), "run of an unknown colour");
        for (std::size_t i = start; i < start + length; ++i) {
            laid[i] = run.Colour;
        }
    }

    const auto colours = loadout::CharacterColours(text);
    Require(colours == laid, "character colours differ from the runs laid over green");

    RecordingBox box(text);
    loadout::ColorizeLoadout(box);
    Require(box.start() == 0 && box.length() == 0, "caret not at the start after colouring");
    Require(box.colours() == laid, "box coloured otherwise than the runs");
    return 0;
}
