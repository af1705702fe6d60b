#include "readers/BspReader.h"

#include "core/Paths.h"
#include "readers/BspLumps.h"
#include "readers/Lzma.h"
#include "readers/MapLoader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string.h>
#include <string_view>

namespace tambrix::readers {
namespace {

constexpr std::size_t none = std::string_view::npos;

/// The classname key of every entity whose classname begins with "qm_".
constexpr std::string_view QmKey = "\"classname\" \"qm_";
/// Its 'q' is rare in entity text and in binary lumps alike, so searches scan for it.
constexpr std::size_t QmKeyAnchor = QmKey.find('q');

// `anchor` is the position of a 'q', which stands at offset 13 of the 16-character key. The first
// test keeps the subtraction from wrapping below zero, the second makes sure the whole key fits: a
// 'q' at 100 means a key from 87 to 102, so the text needs at least 103 bytes.
bool MatchesKeyAt(std::string_view text, std::size_t anchor) {
    return anchor >= QmKeyAnchor && anchor - QmKeyAnchor + QmKey.size() <= text.size() &&
           std::memcmp(text.data() + anchor - QmKeyAnchor, QmKey.data(), QmKey.size()) == 0;
}

std::size_t FindFirstKey(std::string_view text) {
    // A 'q' before this position has no room for the start of the key in front of it.
    std::size_t at = QmKeyAnchor;
    while (at < text.size()) {
        const void* hit = std::memchr(text.data() + at, QmKey[QmKeyAnchor], text.size() - at);
        if (hit == nullptr) {
            return none;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        if (MatchesKeyAt(text, at)) {
            return at - QmKeyAnchor;
        }
        // Steps past the 'q' that did not match, or memchr would find it again for ever.
        ++at;
    }
    return none;
}

/// Last position before `end` that holds `wanted`, or npos.
std::size_t FindLastChar(std::string_view text, std::size_t end, char wanted) {
#if defined(__GLIBC__)
    // glibc's backward memchr is vectorised like memchr itself.
    const void* hit = ::memrchr(text.data(), wanted, end);
    return hit == nullptr ? none
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
#else
    // Works back in chunks that memchr clears quickly, so long stretches without the character
    // cost little.
    constexpr std::size_t chunk = 4096;
    // memchr only tells whether a chunk holds the character, and the byte-by-byte walk back
    // happens in that one chunk. From an end of 10000 the chunks begin at 5904, 1808 and 0.
    while (end > 0) {
        const std::size_t begin = end > chunk ? end - chunk : 0;
        if (std::memchr(text.data() + begin, wanted, end - begin) != nullptr) {
            for (std::size_t at = end; at > begin; --at) {
                if (text[at - 1] == wanted) {
                    return at - 1;
                }
            }
        }
        end = begin;
    }
    return none;
#endif
}

std::size_t FindLastKey(std::string_view text) {
    std::size_t end = text.size();
    while (true) {
        const std::size_t at = FindLastChar(text, end, QmKey[QmKeyAnchor]);
        if (at == none) {
            return none;
        }
        if (MatchesKeyAt(text, at)) {
            return at - QmKeyAnchor;
        }
        // The next search stops before this 'q'. MatchesKeyAt still gets the whole text, so a key
        // may reach past `end`.
        end = at;
    }
}

std::size_t CountOf(std::string_view text, char wanted) {
    std::size_t count = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        const void* hit = std::memchr(at, wanted, static_cast<std::size_t>(end - at));
        if (hit == nullptr) {
            break;
        }
        ++count;
        at = static_cast<const char*>(hit) + 1;
    }
    return count;
}

// The block from `from` up to but not including `to`, kept as start and length: 10 and 25 give
// start 10, length 15.
core::EntityBlock Piece(std::size_t from, std::size_t to) {
    return core::EntityBlock{static_cast<std::uint32_t>(from),
                             static_cast<std::uint32_t>(to - from)};
}

/// Where the stretch of the spawn points lies in a text: from the opening brace of the entity
/// that holds the first key through the closing brace of the one that holds the last.
struct Stretch {
    std::size_t open = none; ///< none: the text holds no key
    std::size_t close = none;

    std::size_t Length() const { return close - open + 1; }
};

core::Error NoOpenBrace(const std::string& fileName) {
    return core::Error{"The entity text of " + fileName +
                       " is damaged: the first \"qm_\" entity has no \"{\" before it."};
}

core::Error NoCloseBrace(const std::string& fileName) {
    return core::Error{"The entity text of " + fileName +
                       " is damaged: the last \"qm_\" entity has no \"}\" after it."};
}

core::Result<Stretch> FindStretch(std::string_view text, const std::string& fileName) {
    const std::size_t first = FindFirstKey(text);
    if (first == none) {
        return Stretch{};
    }
    const std::size_t open = FindLastChar(text, first, '{');
    if (open == none) {
        return NoOpenBrace(fileName);
    }
    const std::size_t close = text.find('}', FindLastKey(text));
    if (close == none) {
        return NoCloseBrace(fileName);
    }
    return Stretch{open, close};
}

/// The stretch as FindStretch finds it in the whole file, found by reading the file in pieces of
/// `pieceSize` bytes: the key is looked for across the edges of the pieces, the "{" before the
/// first key may lie in an earlier piece and the "}" after the last key in a later one. Only one
/// piece is held at a time. `progress` hears of every ReadPieceSize bytes read.
core::Result<Stretch> FindStretchInPieces(MapFile& map, std::size_t pieceSize,
                                          const ReadProgress& progress,
                                          const std::string& fileName) {
    // The last bytes of a piece stay in front of the next one: a key that begins in them ends in
    // the next piece, and no key lies in them alone.
    constexpr std::size_t carried = QmKey.size() - 1;
    pieceSize = std::max<std::size_t>(pieceSize, 1);
    const auto buffer = std::make_unique_for_overwrite<char[]>(carried + pieceSize);
    std::size_t held = 0; // bytes carried in front of the piece
    std::size_t base = 0; // position in the file of the buffer's first byte
    std::size_t done = 0;
    std::size_t reported = 0;
    std::size_t first = none; // the first key
    std::size_t open = none;  // the last "{" before the first key, or so far
    std::size_t close = none; // the first "}" at or after the last key so far
    while (done < map.Size) {
        const std::size_t wanted = std::min(pieceSize, map.Size - done);
        if (core::Status read = map.Read(done, buffer.get() + held, wanted); !read) {
            return read.error();
        }
        done += wanted;
        const std::string_view view(buffer.get(), held + wanted);
        if (first == none) {
            const std::size_t key = FindFirstKey(view);
            const std::size_t brace = FindLastChar(view, key == none ? view.size() : key, '{');
            if (brace != none) {
                open = base + brace;
            }
            if (key != none) {
                first = base + key;
            }
        }
        if (first != none) {
            // Every key found here ends in this piece, so it is new. Without one, the "}" still
            // looked for comes after the last key found before, as does every byte here.
            const std::size_t key = FindLastKey(view);
            if (key != none || close == none) {
                const std::size_t brace = view.find('}', key == none ? 0 : key);
                close = brace == none ? none : base + brace;
            }
        }
        held = std::min(carried, view.size());
        std::memmove(buffer.get(), buffer.get() + view.size() - held, held);
        base += view.size() - held;
        if (progress && (done - reported >= ReadPieceSize || done == map.Size)) {
            progress(done, map.Size);
            reported = done;
        }
    }
    if (first == none) {
        return Stretch{};
    }
    if (open == none) {
        return NoOpenBrace(fileName);
    }
    if (close == none) {
        return NoCloseBrace(fileName);
    }
    return Stretch{open, close};
}

/// Every "}" starts a block. An entity takes a few dozen bytes at the least, so a stretch with a
/// closing brace in every few bytes is no entity text, and its blocks would take many times its
/// size: it is refused before anything is cut.
core::Status CheckBraces(std::string_view stretch, const std::string& fileName) {
    const std::size_t braces = CountOf(stretch, '}');
    if (braces > MaxClosingBraces(stretch.size())) {
        return core::Error{"The entity text of " + fileName + " is damaged: its " +
                           std::to_string(stretch.size()) + " bytes hold " +
                           std::to_string(braces) +
                           " \"}\", more than one in eight, which no entity text does."};
    }
    return core::Ok{};
}

/// Splits state.MapText, the stretch alone, at every "}" into state.EntityBlocks.
void SplitStretch(core::MapState& state) {
    const std::string_view cut = state.MapText;
    core::EntityBlockList blocks;
    std::size_t from = 0;
    for (std::size_t at = cut.find('}'); at != none; at = cut.find('}', from)) {
        blocks.push_back(Piece(from, at));
        from = at + 1;
    }
    blocks.push_back(Piece(from, cut.size()));
    state.EntityBlocks = std::move(blocks);
}

/// Makes state.MapText the stretch of `source` and splits it; without a key, EntityBlocks becomes
/// empty and MapText stays. `source` is MapText itself (the file) or a decoded lump.
core::Status Extract(core::MapState& state, std::string_view source, const std::string& fileName) {
    const core::Result<Stretch> found = FindStretch(source, fileName);
    if (!found) {
        return found.error();
    }
    const Stretch stretch = found.value();
    if (stretch.open == none) {
        state.EntityBlocks.clear();
        return core::Ok{};
    }
    const std::string_view text = source.substr(stretch.open, stretch.Length());
    if (core::Status braces = CheckBraces(text, fileName); !braces) {
        return braces;
    }
    // Only the stretch stays in memory (cut from MapText itself, the rest of the file goes back).
    state.MapText = text;
    SplitStretch(state);
    return core::Ok{};
}

/// The entity text of a compiled map whose entity lump lies inside the file and is stored
/// compressed, decoded as DecodedEntityLump decodes it, reading only the header and that lump;
/// nothing when the file's own bytes are its text.
core::Result<std::optional<std::string>> CompressedEntityText(MapFile& map) {
    std::string header(std::min(map.Size, BspHeaderSize), '\0');
    if (core::Status read = map.Read(0, header.data(), header.size()); !read) {
        return read.error();
    }
    const std::optional<LumpTable> table = LumpTable::Read(header, map.Size);
    if (!table || !table->Entry(EntityLump).Inside(map.Size)) {
        return std::optional<std::string>();
    }
    const LumpEntry& entry = table->Entry(EntityLump);
    const auto offset = static_cast<std::size_t>(entry.Offset);
    const auto length = static_cast<std::size_t>(entry.Length);
    std::string mark(std::min(length, LzmaLumpHeaderSize), '\0');
    if (core::Status read = map.Read(offset, mark.data(), mark.size()); !read) {
        return read.error();
    }
    if (!IsLzmaLump(mark)) {
        return std::optional<std::string>();
    }
    std::string lump(length, '\0');
    if (core::Status read = map.Read(offset, lump.data(), lump.size()); !read) {
        return read.error();
    }
    core::Result<std::string> text = DecodeLzmaLump(lump, LumpDecodeCap(map.Size));
    if (!text) {
        return text.error();
    }
    return std::optional<std::string>(std::move(text).value());
}

/// Reads `count` bytes at `offset` of `map` into MapText. With `progress`, in pieces of
/// ReadPieceSize bytes, telling it after each that the file has been read through, so that a
/// window keeps handling its events while a long stretch is read again.
core::Status ReadIntoMapText(core::MapState& state, MapFile& map, std::size_t offset,
                             std::size_t count, const ReadProgress& progress) {
    char* const bytes = state.MapText.Overwrite(count);
    const std::size_t piece = progress ? ReadPieceSize : std::max<std::size_t>(count, 1);
    for (std::size_t done = 0; done < count;) {
        const std::size_t wanted = std::min(piece, count - done);
        if (core::Status read = map.Read(offset + done, bytes + done, wanted); !read) {
            return read;
        }
        done += wanted;
        if (progress) {
            progress(map.Size, map.Size);
        }
    }
    return core::Ok{};
}

/// Makes state.MapText the stretch of a file whose own bytes are its entity text, found in pieces
/// and then read alone, and splits it; without a key, MapText is the whole file and EntityBlocks
/// empty, as ExtractBspEntities leaves them.
core::Status ReadPlainEntities(core::MapState& state, MapFile& map, std::size_t pieceSize,
                               const ReadProgress& progress, const std::string& fileName) {
    const core::Result<Stretch> found = FindStretchInPieces(map, pieceSize, progress, fileName);
    if (!found) {
        return found.error();
    }
    const Stretch stretch = found.value();
    if (stretch.open == none) {
        state.EntityBlocks.clear();
        return ReadIntoMapText(state, map, 0, map.Size, progress);
    }
    if (core::Status read = ReadIntoMapText(state, map, stretch.open, stretch.Length(), progress);
        !read) {
        return read;
    }
    if (state.MapText.front() != '{' || state.MapText.back() != '}') {
        return core::Error{"The map file " + fileName +
                           " cannot be read: it changed while it was read."};
    }
    if (core::Status braces = CheckBraces(state.MapText, fileName); !braces) {
        return braces;
    }
    SplitStretch(state);
    return core::Ok{};
}

} // namespace

bool StartsAsCompiledMap(std::string_view bytes) {
    return bytes.substr(0, BspMagic.size()) == BspMagic;
}

bool FileStartsAsCompiledMap(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string start(BspMagic.size(), '\0');
    // A file that cannot be opened or is shorter than the magic fails this read and counts as not
    // compiled.
    if (!file.read(start.data(), static_cast<std::streamsize>(start.size()))) {
        return false;
    }
    return StartsAsCompiledMap(start);
}

core::Status ExtractBspEntities(core::MapState& state) {
    return Extract(state, state.MapText, "the map");
}

core::Status OpenBsp(core::MapState& state, const std::filesystem::path& file,
                     std::int16_t weaponDefaultDelay, std::int16_t itemDefaultDelay,
                     const ReadProgress& readProgress, std::size_t pieceSize) {
    const auto fail = [&state](core::Error error) -> core::Status {
        core::ResetMapState(state);
        return error;
    };
    state.MapText.clear();
    core::Result<MapFile> opened = OpenMapForReading(file);
    if (!opened) {
        return fail(opened.error());
    }
    MapFile& map = opened.value();
    const std::string path = core::ShownFileName(file);
    const std::string name = "\"" + path + "\"";
    ++state.Revision;

    core::Result<std::optional<std::string>> decoded = CompressedEntityText(map);
    if (!decoded) {
        return fail(core::Error{"The entity lump of \"" + path +
                                "\" cannot be decoded: " + decoded.error().message + "."});
    }
    core::Status extracted = core::Ok{};
    if (decoded.value()) {
        const std::string& text = *decoded.value();
        extracted = Extract(state, text, name);
        if (extracted && state.EntityBlocks.empty()) {
            state.MapText = text; // without a spawn point, the decoded text stays
        }
    } else {
        extracted = ReadPlainEntities(state, map, pieceSize, readProgress, name);
    }
    if (!extracted) {
        return fail(extracted.error());
    }
    const core::Status collected =
        CollectSpawners(state, MapKind::Compiled, weaponDefaultDelay, itemDefaultDelay, name);
    if (!collected) {
        return fail(collected.error());
    }
    return core::Ok{};
}

} // namespace tambrix::readers
