#include "readers/VmfReader.h"

#include "core/Paths.h"
#include "readers/MapLoader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tambrix::readers {
namespace {

constexpr std::string_view EntityWord = "entity";

/// Position of the first "entity" at or after `from`, or npos. The word's last letter appears
/// nowhere else in it, so every occurrence is found by looking for that letter: a few bytes
/// directly, then with memchr, which is much faster over editor maps than scanning for the common
/// first letter, while the direct look keeps occurrences that stand close together from costing
/// a call each.
std::size_t FindEntityWord(std::string_view text, std::size_t from) {
    constexpr std::size_t tail = EntityWord.size() - 1;
    constexpr std::size_t direct = 16;
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t at = from + tail;
    while (at < size) {
        const std::size_t near = std::min(size, at + direct);
        while (at < near && data[at] != EntityWord.back()) {
            ++at;
        }
        if (at == near) {
            if (at == size) {
                return std::string_view::npos;
            }
            const void* hit = std::memchr(data + at, EntityWord.back(), size - at);
            if (hit == nullptr) {
                return std::string_view::npos;
            }
            at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        }
        if (std::memcmp(data + at - tail, EntityWord.data(), tail) == 0) {
            return at - tail;
        }
        ++at;
    }
    return std::string_view::npos;
}

/// How many "entity" start in [from, to), where none runs past `to`. Sixteen positions at a time
/// where the processor can compare sixteen bytes at once: each position's matches are summed in a
/// byte of its own for up to 255 rounds and then added up, so many occurrences in a row cost
/// little more than reading their bytes.
std::size_t CountEntityWords(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t count = 0;
    std::size_t at = from;
#if defined(__SSE2__)
    constexpr std::size_t lanes = 16;
    constexpr int roundsPerSum = 255; // a byte counts at most this many matches
    const char* const data = text.data();
    while (at + lanes + EntityWord.size() - 1 <= to) {
        __m128i sums = _mm_setzero_si128();
        for (int round = 0; round < roundsPerSum && at + lanes + EntityWord.size() - 1 <= to;
             ++round) {
            __m128i match = _mm_set1_epi8(-1);
            for (std::size_t letter = 0; letter < EntityWord.size(); ++letter) {
                const __m128i bytes =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + letter));
                match =
                    _mm_and_si128(match, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(EntityWord[letter])));
            }
            sums = _mm_sub_epi8(sums, match); // a match is -1 in its byte
            at += lanes;
        }
        const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(total)) +
                 static_cast<std::size_t>(_mm_extract_epi16(total, 4));
    }
#endif
    const std::string_view head = text.substr(0, to);
    for (std::size_t hit = FindEntityWord(head, at); hit != std::string_view::npos;
         hit = FindEntityWord(head, hit + 1)) {
        ++count;
    }
    return count;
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
    // many occurrences in a row then cost one search, not one each, and give the same block.
    std::size_t open = none;
    core::EntityBlock block;
    bool first = true;
    std::size_t at = FindEntityWord(text, 0);
    while (at != none) {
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
            const std::size_t next = text.find('{', open + 1);
            const std::size_t end = next == none ? text.size() : next;
            block = core::EntityBlock{static_cast<std::uint32_t>(open + 1),
                                      static_cast<std::uint32_t>(end - open - 1)};
        }
        if (first) {
            // The reset leaves two blank blocks only so that a list no map filled is never
            // empty; the map's own blocks take their places from position 0 on.
            state.EntityBlocks.resize(static_cast<std::size_t>(state.EntityBlockCount));
            first = false;
        }
        if (yield) {
            state.EntityBlocks.push_back(block);
            ++state.EntityBlockCount;
            at = FindEntityWord(text, at + 1);
            continue;
        }
        // Without a yield to call for each, the occurrences up to the brace are only counted.
        const std::size_t blocks = 1 + CountEntityWords(text, at + 1, open);
        state.EntityBlocks.Append(block, blocks);
        state.EntityBlockCount += static_cast<std::int32_t>(blocks);
        at = FindEntityWord(text, open);
    }
    return true;
}

} // namespace

void SplitVmfEntities(core::MapState& state, const EventYield& yield) {
    static_cast<void>(Split(state, yield));
}

core::Status OpenVmf(core::MapState& state, const std::filesystem::path& file,
                     std::int16_t weaponDefaultDelay, std::int16_t itemDefaultDelay,
                     const EventYield& yield, const ReadProgress& readProgress) {
    const core::Status loaded = LoadMapText(state, file, readProgress);
    const std::string path = core::ShownFileName(file);
    if (!loaded) {
        core::ResetMapState(state);
        return loaded;
    }
    if (!Split(state, yield)) {
        return core::Error{"The reading of \"" + path +
                           "\" was interrupted: the map was closed or another one opened."};
    }
    const core::Status collected = CollectSpawners(state, MapKind::Editor, weaponDefaultDelay,
                                                   itemDefaultDelay, "\"" + path + "\"");
    if (!collected) {
        core::ResetMapState(state);
        return collected;
    }
    return core::Ok{};
}

} // namespace tambrix::readers
