/*
 * Turns the quoted origin text of entity blocks into points and lines these up with the spawn
 * tables. OriginValueAt finds where a block's value starts, OriginOf cuts it at the closing quote,
 * and PointOf splits it into words for WholeNumber to parse; a failure on the way reaches the
 * caller as an empty optional. SpawnPositionsOf does this for the spawner runs of a map state.
 */
#include "readers/Origins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace tambrix::readers {
namespace {

constexpr std::string_view OriginKey = "\"origin\"";
constexpr std::string_view WeaponLiteral = "qm_weaponspawner";
constexpr std::string_view ItemLiteral = "qm_itemspawner";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

/// One number that fills `text` exactly; C notation with an optional sign, never hexadecimal.
std::optional<double> WholeNumber(std::string_view text) {
    // from_chars accepts a leading minus but no plus, so the plus is dropped here; the second look
    // keeps "+-5" from passing as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The parse must reach the end: "12a" fails, and so does "0x10", which stops after the 0.
    // from_chars also accepts "inf" and "nan", hence the finite check.
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::size_t OriginValueAt(std::string_view block) {
    for (std::size_t key = block.find(OriginKey); key != std::string_view::npos;
         key = block.find(OriginKey, key + 1)) {
        std::size_t at = key + OriginKey.size();
        while (at < block.size() && IsBlank(block[at])) {
            ++at;
        }
        if (at < block.size() && block[at] == '"') {
            return at + 1;
        }
    }
    return std::string_view::npos;
}

std::optional<Point3> OriginOf(std::string_view block) {
    const std::size_t at = OriginValueAt(block);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view value = block.substr(at);
    const std::size_t close = value.find('"');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return PointOf(value.substr(0, close));
}

std::optional<Point3> PointOf(std::string_view value) {
    double numbers[3] = {};
    std::size_t found = 0;
    std::size_t at = 0;
    while (true) {
        while (at < value.size() && IsBlank(value[at])) {
            ++at;
        }
        if (at == value.size()) {
            break;
        }
        std::size_t stop = at;
        while (stop < value.size() && !IsBlank(value[stop])) {
            ++stop;
        }
        // A fourth word is refused before it could be written past the end of numbers.
        if (found == 3) {
            return std::nullopt;
        }
        const std::optional<double> number = WholeNumber(value.substr(at, stop - at));
        if (!number) {
            return std::nullopt;
        }
        numbers[found++] = *number;
        at = stop;
    }
    if (found != 3) {
        return std::nullopt;
    }
    return Point3{numbers[0], numbers[1], numbers[2]};
}

SpawnPositions SpawnPositionsOf(const core::MapState& state) {
    SpawnPositions positions;
    // A negative count becomes 0; cast directly, it would turn into a huge size.
    const auto weapons = static_cast<std::size_t>(std::max(state.WeaponSpawnCount, 0));
    const auto items = static_cast<std::size_t>(std::max(state.ItemSpawnCount, 0));
    positions.Weapons.reserve(weapons);
    positions.Items.reserve(items);
    // The blocks are gone through as the collection of spawn points goes through them: one look
    // at each run of equal blocks, a weapon literal before an item literal.
    std::uint32_t start = 0;
    for (const core::EntityBlockList::Run& run : state.EntityBlocks.Runs()) {
        const std::string_view text = core::BlockText(state, run.Block);
        // End is a running total, so ends of 2 and 5 mean runs of 2 and 3 blocks. start moves on
        // before the continue below, or a skipped run would be counted into the next one.
        const std::size_t count = run.End - start;
        start = run.End;
        std::vector<std::optional<Point3>>* table = nullptr;
        if (text.find(WeaponLiteral) != std::string_view::npos) {
            table = &positions.Weapons;
        } else if (text.find(ItemLiteral) != std::string_view::npos) {
            table = &positions.Items;
        } else {
            continue;
        }
        const std::size_t wanted = table == &positions.Weapons ? weapons : items;
        // Keeps the table within its count: with 5 wanted, 4 present and a run of 3, one entry is
        // added. The inner min keeps the subtraction from wrapping.
        const std::size_t added = std::min(count, wanted - std::min(wanted, table->size()));
        table->insert(table->end(), added, OriginOf(text));
    }
    // Entries that no block filled become empty positions.
    positions.Weapons.resize(weapons);
    positions.Items.resize(items);
    return positions;
}

} // namespace tambrix::readers
