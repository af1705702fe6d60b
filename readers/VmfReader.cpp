#include "readers/VmfReader.h"

#include "readers/MapLoader.h"

#include <cstring>
#include <string_view>

namespace tambrix::readers {
namespace {

constexpr std::string_view EntityWord = "entity";

/// Position of the first "entity" at or after `from`, or npos. The word's last letter appears
/// nowhere else in it, so every occurrence is found by scanning for that letter with memchr,
/// which is much faster over editor maps than scanning for the common first letter.
std::size_t FindEntityWord(std::string_view text, std::size_t from) {
    constexpr std::size_t tail = EntityWord.size() - 1;
    std::size_t at = from + tail;
    while (at < text.size()) {
        const void* hit = std::memchr(text.data() + at, EntityWord.back(), text.size() - at);
        if (hit == nullptr) {
            return std::string_view::npos;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        if (std::memcmp(text.data() + at - tail, EntityWord.data(), tail) == 0) {
            return at - tail;
        }
        ++at;
    }
    return std::string_view::npos;
}

/// What a handler that closes the map or opens another one always changes.
struct Fingerprint {
    std::uint64_t revision;
    const char* text;
    std::size_t size;
    std::int32_t blocks;
    std::size_t storedBlocks;
    std::int32_t weapons;
    std::int32_t items;

    explicit Fingerprint(const core::MapState& state)
        : revision(state.Revision), text(state.MapText.data()), size(state.MapText.size()),
          blocks(state.EntityBlockCount), storedBlocks(state.EntityBlocks.size()),
          weapons(state.WeaponSpawnCount), items(state.ItemSpawnCount) {}
    bool operator==(const Fingerprint&) const = default;
};

/// Splits like SplitVmfEntities; false when a handler run by the yield changed the map state
/// (closed the map or opened another), in which case the splitting stops at once.
bool Split(core::MapState& state, const EventYield& yield) {
    const std::string_view text = state.MapText;
    constexpr std::size_t none = std::string_view::npos;
    // The braces found for one occurrence serve every later occurrence that stands before them:
    // many occurrences in a row then cost one search, not one each.
    std::size_t open = none;
    std::size_t next = none;
    bool first = true;
    for (std::size_t at = FindEntityWord(text, 0); at != none; at = FindEntityWord(text, at + 1)) {
        if (yield) {
            const Fingerprint before(state);
            yield(at, text.size());
            if (!(Fingerprint(state) == before)) {
                return false;
            }
        }
        if (open == none || open <= at) {
            open = text.find('{', at + 1);
            if (open == none) {
                return true;
            }
            next = text.find('{', open + 1);
        }
        if (first) {
            // The blocks replace the blank entries that the reset left.
            state.EntityBlocks.resize(static_cast<std::size_t>(state.EntityBlockCount));
            first = false;
        }
        const std::size_t end = next == none ? text.size() : next;
        state.EntityBlocks.emplace_back(text.substr(open + 1, end - open - 1));
        ++state.EntityBlockCount;
    }
    return true;
}

} // namespace

void SplitVmfEntities(core::MapState& state, const EventYield& yield) {
    static_cast<void>(Split(state, yield));
}

core::Status OpenVmf(core::MapState& state, const std::string& path,
                     std::int16_t weaponDefaultDelay, std::int16_t itemDefaultDelay,
                     const EventYield& yield, const ReadProgress& readProgress) {
    const core::Status loaded = LoadMapText(state, path, readProgress);
    if (!loaded) {
        core::ResetMapState(state);
        return loaded;
    }
    if (!Split(state, yield)) {
        return core::Error{"The reading of \"" + path +
                           "\" was interrupted: the map was closed or another one opened."};
    }
    CollectSpawners(state, weaponDefaultDelay, itemDefaultDelay);
    return core::Ok{};
}

} // namespace tambrix::readers
