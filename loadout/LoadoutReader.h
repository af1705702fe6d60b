#pragma once

#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::loadout {

/// Largest loadout file read. A loadout of a map with 100,000 spawn points is about 20 MB.
inline constexpr std::uint64_t MaxLoadoutFileSize = std::uint64_t{64} << 20;

/// One spawn block of a loadout text: the block named after a spawn point, with its delay and
/// its "entities" block. Texts are bytes as the file holds them, without their quotes. Lines
/// count from 1.
struct LoadoutBlock {
    std::string Name;                  ///< empty for a block without a name before its "{"
    std::int32_t Line = 0;             ///< line of the name (of the "{" when there is none)
    std::optional<std::string> Delay;  ///< the value of the first "delay", when there is one
    std::int32_t DelayLine = 0;        ///< line of that value
    bool HasEntities = false;          ///< the block holds an "entities" block
    std::optional<std::string> Entity; ///< the first value of "entities", when it has one
    std::int32_t EntityLine = 0;       ///< line of that value, else of "entities"

    bool operator==(const LoadoutBlock&) const = default;
};

/// A part of the text that reading passed over: a section other than the two of spawn points, a
/// loadout other than "Normal", a key that is none of "delay" and "entities", a second value.
struct LoadoutIgnored {
    std::int32_t Line = 0;
    std::string What; ///< says what was ignored, in words, names as bytes of the file

    bool operator==(const LoadoutIgnored&) const = default;
};

/// What a loadout text holds: the spawn blocks of the "Normal" loadout of each section in file
/// order, and what was passed over.
struct LoadoutFile {
    std::vector<LoadoutBlock> WeaponBlocks;
    std::vector<LoadoutBlock> ItemBlocks;
    std::vector<LoadoutIgnored> Ignored;
};

/// The two sections of spawn blocks.
enum class LoadoutSection : std::uint8_t { Weapons, Items };

/// Takes what a reading finds, as it goes through the text: each spawn block once it is closed,
/// and each part passed over. A reading that fails has still handed over what it found before.
class LoadoutSink {
public:
    virtual ~LoadoutSink() = default;
    /// A spawn block of the "Normal" loadout of `section`; `block` lives for the call only.
    virtual void Block(LoadoutSection section, const LoadoutBlock& block) = 0;
    /// A part of the text that reading passed over (see LoadoutIgnored).
    virtual void Ignored(std::int32_t line, std::string what) = 0;
};

/// Reads a loadout text as ReadLoadoutText below, handing its blocks to `sink` one at a time
/// instead of keeping them: memory stays that of one block, whatever the text holds. Fails as
/// ReadLoadoutText.
core::Status ReadLoadoutText(std::string_view bytes, LoadoutSink& sink);

/// Reads the bytes of a loadout text, as the program writes it or as a user edited it: any
/// indentation, CR LF, LF or CR line breaks, "//" comments outside quotes, names and values
/// quoted or not, a brace on the line of its name, the keywords in any letter case, a UTF-8
/// byte-order mark. Fails, with "line N: " and what is wrong, when the text does not begin with
/// a "MapLoadouts" block, a brace or a double quote has no partner, or it is over 64 MiB.
core::Result<LoadoutFile> ReadLoadoutText(std::string_view bytes);

/// Reads the loadout file at `path` whole, then as ReadLoadoutText. The error is one sentence,
/// "Could not read "<path>": <reason>.": missing, a folder, unreadable, over 64 MiB, or the line
/// and what is wrong.
core::Result<LoadoutFile> ReadLoadoutFile(const std::filesystem::path& path);

/// The bytes of the loadout file at `path`, whole; fails as ReadLoadoutFile when the file is
/// missing, a folder, unreadable or over 64 MiB.
core::Result<std::string> ReadLoadoutBytes(const std::filesystem::path& path);

/// The error of ReadLoadoutFile for a file whose text is no loadout: "Could not read "<path>":
/// <reason>."
core::Error LoadoutFileError(const std::filesystem::path& path, const std::string& reason);

/// The blocks written back in the layout of the program's loadout text: each name unquoted where
/// it reads back so (otherwise quoted), each delay and entity value quoted as read. Reading the
/// result gives the same blocks. Used to check readings against each other.
std::string WriteLoadoutBlocks(const LoadoutFile& file);

} // namespace tambrix::loadout
