/*
 * Judges whether a map file is incomplete, by its header for compiled maps and by unclosed braces
 * for text. EditorMapCut looks at text already in memory; the two file functions share ReadHeader,
 * and CompiledFileCut goes on to the entity lump only when the header shows no cut. A file or lump
 * that cannot be read or decoded gives None, so None is no proof that the map is whole.
 */
#include "readers/MapCut.h"

#include "readers/BspLumps.h"
#include "readers/Lzma.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>

namespace tambrix::readers {
namespace {

enum Class : std::uint8_t { Other, Open, Close, Quote, LineEnd };

// Bytes without an entry stay 0, which is Other. The index must go through unsigned char, as bytes
// from 0x80 up may be negative as char.
constexpr std::array<std::uint8_t, 256> Classes = [] {
    std::array<std::uint8_t, 256> classes{};
    classes[static_cast<unsigned char>('{')] = Open;
    classes[static_cast<unsigned char>('}')] = Close;
    classes[static_cast<unsigned char>('"')] = Quote;
    classes[static_cast<unsigned char>('\n')] = LineEnd;
    classes[static_cast<unsigned char>('\r')] = LineEnd;
    return classes;
}();

} // namespace

bool EndsInsideBlock(std::string_view text) {
    // Signed, because a stray closing brace takes it below zero: `} {` ends at 0 and counts as
    // outside, while `{ "}"` ends at 1, its quoted brace being passed over.
    std::int64_t depth = 0;
    bool quoted = false;
    for (const char c : text) {
        switch (Classes[static_cast<unsigned char>(c)]) {
        case Open:
            depth += quoted ? 0 : 1;
            break;
        case Close:
            depth -= quoted ? 0 : 1;
            break;
        case Quote:
            quoted = !quoted;
            break;
        case LineEnd:
            quoted = false;
            break;
        default:
            break;
        }
    }
    return depth > 0;
}

MapCut EditorMapCut(std::string_view text) {
    if (text.empty()) {
        return MapCut::Empty;
    }
    return EndsInsideBlock(text) ? MapCut::InsideBlock : MapCut::None;
}

MapCut CompiledMapCut(std::string_view start, std::uint64_t fileSize) {
    if (fileSize == 0) {
        return MapCut::Empty;
    }
    if (!CompiledMapCutShort(start, fileSize)) {
        return MapCut::None;
    }
    return fileSize < BspHeaderSize ? MapCut::HeaderPastEnd : MapCut::EntityLumpPastEnd;
}

namespace {

/// The size of the file at `path` and its first BspHeaderSize bytes, open at its end.
struct HeaderRead {
    std::ifstream file;
    std::uint64_t size = 0;
    std::string start;
};

std::optional<HeaderRead> ReadHeader(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    HeaderRead read{std::ifstream(path, std::ios::binary), size, {}};
    read.start.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(size, BspHeaderSize)));
    // Also fails when the file could not be opened. An empty file asks for 0 bytes and succeeds,
    // so CompiledMapCut sees its size of 0 and answers Empty.
    if (!read.file.read(read.start.data(), static_cast<std::streamsize>(read.start.size()))) {
        return std::nullopt;
    }
    return read;
}

} // namespace

MapCut CompiledFileHeaderCut(const std::filesystem::path& path) {
    const std::optional<HeaderRead> header = ReadHeader(path);
    return header ? CompiledMapCut(header->start, header->size) : MapCut::None;
}

MapCut CompiledFileCut(const std::filesystem::path& path) {
    std::optional<HeaderRead> header = ReadHeader(path);
    if (!header) {
        return MapCut::None;
    }
    if (const MapCut cut = CompiledMapCut(header->start, header->size); cut != MapCut::None) {
        return cut;
    }
    const std::optional<LumpTable> table = LumpTable::Read(header->start, header->size);
    if (!table || !table->Entry(EntityLump).Inside(header->size)) {
        return MapCut::None; // no lump table: the reading searches the whole file
    }
    const LumpEntry& entry = table->Entry(EntityLump);
    std::string lump(static_cast<std::size_t>(entry.Length), '\0');
    // The stream stands behind the header by now, so it has to be moved to the lump.
    header->file.seekg(static_cast<std::streamoff>(entry.Offset));
    if (!header->file.read(lump.data(), static_cast<std::streamsize>(lump.size()))) {
        return MapCut::None;
    }
    // Braces can only be counted in the decoded text; in the compressed bytes they would mean
    // nothing.
    if (IsLzmaLump(lump)) {
        core::Result<std::string> decoded = DecodeLzmaLump(lump, LumpDecodeCap(header->size));
        if (!decoded) {
            return MapCut::None;
        }
        lump = std::move(decoded).value();
    }
    return EndsInsideBlock(lump) ? MapCut::InsideBlock : MapCut::None;
}

std::string CutShortReason(MapCut cut) {
    // Without a default case, a compiler that checks enum switches can point here when a cut is
    // added.
    switch (cut) {
    case MapCut::HeaderPastEnd:
        return "it ends inside its header";
    case MapCut::EntityLumpPastEnd:
        return "its entity lump runs past the end of the file";
    case MapCut::None:
    case MapCut::Empty:
    case MapCut::InsideBlock:
        break;
    }
    return {};
}

} // namespace tambrix::readers
