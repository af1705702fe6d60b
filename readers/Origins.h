#pragma once

#include "core/MapState.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tambrix::readers {

/// A place in the map, in the map's own units.
struct Point3 {
    double X = 0;
    double Y = 0;
    double Z = 0;

    bool operator==(const Point3&) const = default;
};

/// Where the value of the first `"origin"` key of an entity block begins (just behind its opening
/// double quote): the key followed by any blanks (spaces or tabs, or none), as the map readers
/// allow between a key and its value, and a double quote. npos without such a key.
std::size_t OriginValueAt(std::string_view block);

/// The position an entity block gives: the value of its first `"origin"` key (see
/// OriginValueAt), read up to the next double quote, when it is exactly three finite numbers (C
/// notation, any locale) separated by blanks (spaces or tabs, also allowed before the first and
/// after the last). Anything else, or no such key at all, gives no position.
std::optional<Point3> OriginOf(std::string_view block);

/// The point a value of three numbers gives, by the rules of OriginOf (the value without its
/// quotes).
std::optional<Point3> PointOf(std::string_view value);

/// The position of every spawn point of the open map, in the order of the spawn tables: entry i
/// of Weapons belongs to WeaponSpawns[i], entry i of Items to ItemSpawns[i]. Read from the entity
/// blocks the spawn points were collected from, so it is valid as long as the map stays open.
struct SpawnPositions {
    std::vector<std::optional<Point3>> Weapons;
    std::vector<std::optional<Point3>> Items;
};

/// The positions of the spawn points of `state` (nothing for the blanks of a reset).
SpawnPositions SpawnPositionsOf(const core::MapState& state);

} // namespace tambrix::readers
