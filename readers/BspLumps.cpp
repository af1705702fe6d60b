/*
 * Finds the lumps of a compiled map through its header table, tells a map still being written from
 * a damaged one, and decodes compressed lumps within size limits. LumpTable::Read checks the magic
 * and header length before the table is used, and StoredBytes then turns an entry into a view of
 * the file. DecodedEntityLump does this once for the entity text, while LumpReader keeps decoded
 * lumps and a running byte total between calls to Get.
 */
#include "readers/BspLumps.h"

#include "readers/Cancellation.h"
#include "readers/Lzma.h"

#include <algorithm>
#include <fstream>

namespace tambrix::readers {
namespace {

constexpr std::uint64_t MaxDecodedLump = std::uint64_t{1} << 30;
constexpr std::uint64_t MaxExpansion = 64;

std::string Bytes(std::uint64_t count) {
    return std::to_string(count) + " bytes";
}

} // namespace

std::optional<LumpTable> LumpTable::Read(std::string_view start, std::uint64_t fileSize) {
    if (start.substr(0, BspMagic.size()) != BspMagic || start.size() < BspHeaderSize) {
        return std::nullopt;
    }
    LumpTable table;
    table.m_fileSize = fileSize;
    for (std::size_t i = 0; i < LumpCount; ++i) {
        const std::size_t entry = LumpTableOffset + i * LumpEntrySize;
        table.m_entries[i] = {ReadI32(start, entry), ReadI32(start, entry + 4)};
    }
    return table;
}

std::optional<std::string_view> LumpTable::StoredBytes(std::string_view file,
                                                       std::size_t index) const {
    const LumpEntry& entry = m_entries[index];
    // The smaller size bounds the view: the table may have been read from a header alone with a
    // larger file size, and substr must not start past the bytes given here.
    if (!entry.Inside(std::min<std::uint64_t>(m_fileSize, file.size()))) {
        return std::nullopt;
    }
    return file.substr(static_cast<std::size_t>(entry.Offset),
                       static_cast<std::size_t>(entry.Length));
}

bool CompiledMapCutShort(std::string_view start, std::uint64_t fileSize) {
    const std::string_view held = start.substr(0, std::min<std::uint64_t>(start.size(), fileSize));
    if (held.empty()) {
        return false;
    }
    if (held.size() < BspMagic.size()) {
        // Two bytes "VB" count as cut short only if the file is two bytes long; from a longer file
        // they are just too little to judge by.
        return held.size() == fileSize && BspMagic.starts_with(held);
    }
    if (held.substr(0, BspMagic.size()) != BspMagic) {
        return false;
    }
    if (fileSize < BspHeaderSize) {
        return true;
    }
    const std::optional<LumpTable> table = LumpTable::Read(held, fileSize);
    if (!table) {
        return false; // the caller did not hand over the whole header
    }
    const LumpEntry& entities = table->Entry(EntityLump);
    // In a file of 1200 bytes, an entity lump at 1036 with length 500 reaches past the 164 bytes
    // left, so the map is cut short.
    return entities.Offset >= 0 && entities.Length >= 0 && !entities.Inside(fileSize);
}

bool CompiledMapFileCutShort(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    // Sized to the file when that is shorter than the header, because a read that comes up short
    // sets the stream's fail state and would give false.
    std::string start(static_cast<std::size_t>(std::min<std::uintmax_t>(size, BspHeaderSize)),
                      '\0');
    if (!file.read(start.data(), static_cast<std::streamsize>(start.size()))) {
        return false;
    }
    return CompiledMapCutShort(start, size);
}

std::uint64_t LumpDecodeCap(std::uint64_t fileSize) {
    // The 1 GiB limit takes over from the factor of 64 once a file exceeds 16 MiB.
    return std::min(MaxDecodedLump, MaxExpansion * fileSize);
}

std::uint64_t DecodedLumpsBudget(std::uint64_t fileSize) {
    return 4 * fileSize + (std::uint64_t{64} << 20);
}

core::Result<std::optional<std::string>> DecodedEntityLump(std::string_view file,
                                                           std::stop_token stop) {
    const std::optional<LumpTable> table = LumpTable::Read(file, file.size());
    const std::optional<std::string_view> lump =
        table ? table->StoredBytes(file, EntityLump) : std::nullopt;
    if (!lump || !IsLzmaLump(*lump)) {
        return std::optional<std::string>();
    }
    core::Result<std::string> decoded =
        DecodeLzmaLump(*lump, LumpDecodeCap(file.size()), std::move(stop));
    if (!decoded) {
        return decoded.error();
    }
    return std::optional<std::string>(std::move(decoded).value());
}

LumpReader::LumpReader(std::string_view file, std::uint64_t budget, std::stop_token stop)
    : m_file(file), m_table(LumpTable::Read(file, file.size())), m_budget(budget),
      m_stop(std::move(stop)) {}

core::Result<std::string_view> LumpReader::Get(std::size_t index) {
    // Dereferences the table unchecked, hence the need for HasTable first.
    const std::optional<std::string_view> stored = m_table->StoredBytes(m_file, index);
    if (!stored) {
        return core::Error{"lies outside the file"};
    }
    if (!IsLzmaLump(*stored)) {
        // A plain lump is a view into the caller's file bytes, so it costs no budget and lives
        // only as long as they do.
        return *stored;
    }
    const LumpEntry& entry = m_table->Entry(index);
    const auto key = std::make_pair(entry.Offset, entry.Length);
    if (const auto known = m_decoded.find(key); known != m_decoded.end()) {
        return std::string_view(known->second);
    }
    // Taking the smaller value first keeps the unsigned subtraction from wrapping below zero.
    const std::uint64_t left = m_budget - std::min(m_budget, m_decodedBytes);
    const std::uint64_t cap = std::min(LumpDecodeCap(m_file.size()), left);
    // Blames the budget only when the lump would pass its own cap. In a 1 MiB file with 8 MiB
    // left, a declared 10 MiB stops here, but 70 MiB exceeds the 64 MiB lump cap and goes on to
    // the decoder.
    if (stored->size() >= LzmaLumpHeaderSize && ReadU32(*stored, 4) > cap &&
        ReadU32(*stored, 4) <= LumpDecodeCap(m_file.size())) {
        return core::Error{"would decode to " + Bytes(ReadU32(*stored, 4)) + ", more than the " +
                           Bytes(left) + " left of what the lumps of a map of this size may take"};
    }
    core::Result<std::string> decoded = DecodeLzmaLump(*stored, cap, m_stop);
    if (!decoded) {
        if (IsCancelled(decoded.error())) {
            // Passed on unchanged so that callers can still recognise it with IsCancelled.
            return decoded.error();
        }
        return core::Error{"cannot be decoded: " + decoded.error().message};
    }
    // Reached only on success: a failed lump uses no budget and is tried again on the next call.
    m_decodedBytes += decoded.value().size();
    const auto placed = m_decoded.emplace(key, std::move(decoded).value()).first;
    // Map nodes do not move on insertion, so views returned earlier stay valid as more lumps are
    // decoded.
    return std::string_view(placed->second);
}

} // namespace tambrix::readers
