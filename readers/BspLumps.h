#pragma once

// The lump table of a compiled map and the reading of its lumps. The file begins with "VBSP", a
// 32-bit version and 64 entries of four little-endian 32-bit integers (offset, length, version,
// four bytes of tag); a lump may be stored LZMA-compressed (see Lzma.h).

#include "core/Result.h"
#include "readers/LittleEndian.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

namespace tambrix::readers {

inline constexpr std::string_view BspMagic = "VBSP";
inline constexpr std::size_t LumpTableOffset = 8;
inline constexpr std::size_t LumpEntrySize = 16;
inline constexpr std::size_t LumpCount = 64;
/// The magic, the version and the whole lump table.
inline constexpr std::size_t BspHeaderSize = LumpTableOffset + LumpCount * LumpEntrySize;

/// The lumps this program reads, by their place in the table.
enum LumpIndex : std::size_t {
    EntityLump = 0,
    VertexLump = 3,
    FaceLump = 7,
    EdgeLump = 12,
    SurfEdgeLump = 13,
    ModelLump = 14
};

/// Where the header says a lump lies; offset and length are as stored (they may be negative).
struct LumpEntry {
    std::int64_t Offset = 0;
    std::int64_t Length = 0;

    /// Whether the whole lump lies inside a file of `fileSize` bytes.
    bool Inside(std::uint64_t fileSize) const {
        return Offset >= 0 && Length >= 0 && static_cast<std::uint64_t>(Offset) <= fileSize &&
               static_cast<std::uint64_t>(Length) <= fileSize - static_cast<std::uint64_t>(Offset);
    }
};

/// The 64 entries of a compiled map's lump table.
class LumpTable {
public:
    /// The table of a file of `fileSize` bytes that begins with `start` (its first BspHeaderSize
    /// bytes or more); nothing when `start` does not begin with "VBSP" or is shorter than the
    /// header.
    static std::optional<LumpTable> Read(std::string_view start, std::uint64_t fileSize);

    const LumpEntry& Entry(std::size_t index) const { return m_entries[index]; }

    /// The stored bytes of lump `index` of `file` (the whole file the table was read from), or
    /// nothing when the lump does not lie inside it.
    std::optional<std::string_view> StoredBytes(std::string_view file, std::size_t index) const;

private:
    std::array<LumpEntry, LumpCount> m_entries{};
    std::uint64_t m_fileSize = 0;
};

/// Whether a file of `fileSize` bytes that begins with `start` (its first BspHeaderSize bytes or
/// more, or the whole file when it is shorter) is a compiled map cut short: it begins with
/// "VBSP" (or, shorter than four bytes, with the start of it) and its lump table, or its entity
/// lump, reaches beyond the end of the file, as when the compiler has not finished writing it.
/// An empty file is not: it is empty. Neither is a table entry with a negative offset or length,
/// which is damage rather than a part not yet written.
bool CompiledMapCutShort(std::string_view start, std::uint64_t fileSize);

/// CompiledMapCutShort for the file at `path`, reading only its header; false when it cannot be
/// read.
bool CompiledMapFileCutShort(const std::filesystem::path& path);

/// Most bytes the text of one compressed lump may decode to in a file of `fileSize` bytes: 64
/// times the file, at most 1 GiB. The entity text of a compiled map is read within this.
std::uint64_t LumpDecodeCap(std::uint64_t fileSize);

/// Most bytes all the lumps of a file of `fileSize` bytes that one reading decodes may take
/// together: four times the file, and 64 MiB more (as much as its spawn tables may take).
std::uint64_t DecodedLumpsBudget(std::uint64_t fileSize);

/// The entity text of a compiled map, decoded, when its entity lump lies inside the file and is
/// stored compressed; nothing when it is stored plain, lies outside the file or the file has no
/// lump table (its reader then searches the whole file). Fails when the compressed lump does not
/// decode within LumpDecodeCap, with the decoder's words, and with CancelledError once `stop` is
/// requested.
core::Result<std::optional<std::string>> DecodedEntityLump(std::string_view file,
                                                           std::stop_token stop = {});

/// The lumps of one compiled map held in memory, compressed ones decoded on first use and kept.
/// All decoded lumps together stay within `budget` bytes, each within LumpDecodeCap; lumps whose
/// entries name the same bytes are decoded once.
class LumpReader {
public:
    LumpReader(std::string_view file, std::uint64_t budget, std::stop_token stop = {});

    /// Whether the file has a lump table.
    bool HasTable() const { return m_table.has_value(); }

    /// Lump `index` (decoded when compressed), or why it cannot be read: it lies outside the
    /// file, does not decode, or would take more than the budget leaves. CancelledError once a
    /// stop is requested. Expects HasTable.
    core::Result<std::string_view> Get(std::size_t index);

    /// Bytes the decoded lumps take.
    std::uint64_t DecodedBytes() const { return m_decodedBytes; }

private:
    std::string_view m_file;
    std::optional<LumpTable> m_table;
    std::uint64_t m_budget;
    std::stop_token m_stop;
    std::uint64_t m_decodedBytes = 0;
    std::map<std::pair<std::int64_t, std::int64_t>, std::string> m_decoded;
};

} // namespace tambrix::readers
