#include "loadout/ColourRuns.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace tambrix::loadout {
namespace {

/// Length of the header line "//Created using Tambrix Beta" that every loadout text begins with.
constexpr std::size_t HeaderLength = 28;

/// The text with ASCII capitals lowered, everything else kept, so that keywords match in any
/// letter case while offsets stay those of the original.
std::string LowerCopy(std::string_view text) {
    static constexpr auto Table = [] {
        std::array<char, 256> table{};
        for (int i = 0; i < 256; ++i) {
            const int lowered = i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i;
            table[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<unsigned char>(lowered));
        }
        return table;
    }();
    std::string lower(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        lower[i] = Table[static_cast<unsigned char>(text[i])];
    }
    return lower;
}

/// Runs are kept to what a 32-bit offset can name; the loadout texts are far shorter.
class RunList {
public:
    explicit RunList(std::size_t textLength)
        : m_limit(std::min<std::size_t>(textLength, static_cast<std::size_t>(INT32_MAX))) {}

    void Add(std::size_t start, std::size_t length, std::uint32_t colour) {
        if (start >= m_limit || length == 0) {
            return;
        }
        length = std::min(length, m_limit - start);
        m_runs.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(length), colour});
    }

    std::vector<ColourRun> Take() { return std::move(m_runs); }

private:
    std::size_t m_limit;
    std::vector<ColourRun> m_runs;
};

void First(RunList& runs, std::string_view lower, std::string_view word) {
    if (const auto at = lower.find(word); at != std::string_view::npos) {
        runs.Add(at, word.size(), Blue);
    }
}

void Every(RunList& runs, std::string_view lower, std::string_view word, std::uint32_t colour) {
    for (auto at = lower.find(word); at != std::string_view::npos; at = lower.find(word, at + 1)) {
        runs.Add(at, word.size(), colour);
    }
}

/// Every '{' or '}' by memchr, which is much faster than a general search for one character.
void EveryByte(RunList& runs, std::string_view lower, char wanted) {
    const char* const begin = lower.data();
    const char* const end = begin + lower.size();
    for (const char* at = begin; at < end;) {
        const void* hit = std::memchr(at, wanted, static_cast<std::size_t>(end - at));
        if (hit == nullptr) {
            break;
        }
        const char* found = static_cast<const char*>(hit);
        runs.Add(static_cast<std::size_t>(found - begin), 1, Black);
        at = found + 1;
    }
}

/// Double quotes pair up in order: first with second, third with fourth. A last quote without
/// a partner is left as it is.
void QuotedTexts(RunList& runs, std::string_view text) {
    for (auto open = text.find('"'); open != std::string_view::npos;) {
        const auto close = text.find('"', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        runs.Add(open, close - open + 1, DarkRed);
        open = text.find('"', close + 1);
    }
}

} // namespace

std::vector<ColourRun> LoadoutColourRuns(std::string_view text) {
    const std::string lower = LowerCopy(text);
    const std::string_view view = lower;
    RunList runs(text.size());
    runs.Add(0, HeaderLength, Grey);
    First(runs, view, "maploadouts");
    First(runs, view, "weaponloadouts");
    First(runs, view, "itemloadouts");
    Every(runs, view, "delay", Blue);
    Every(runs, view, "entities", Blue);
    EveryByte(runs, view, '{');
    EveryByte(runs, view, '}');
    QuotedTexts(runs, view);
    return runs.Take();
}

std::vector<std::uint32_t> CharacterColours(std::string_view text) {
    std::vector<std::uint32_t> colours(text.size(), Green);
    for (const ColourRun& run : LoadoutColourRuns(text)) {
        const auto start = colours.begin() + run.Start;
        std::fill(start, start + run.Length, run.Colour);
    }
    return colours;
}

void ColorizeLoadout(RichTextBox& box) {
    const std::string text = box.Text();
    for (const ColourRun& run : LoadoutColourRuns(text)) {
        box.SetSelStart(run.Start);
        box.SetSelLength(run.Length);
        box.SetSelColor(run.Colour);
    }
    box.SetSelStart(0);
}

} // namespace tambrix::loadout
