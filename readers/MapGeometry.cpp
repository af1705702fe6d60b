#include "readers/MapGeometry.h"

#include "readers/BspReader.h"
#include "readers/Lzma.h"

#include <algorithm>

namespace tambrix::readers {
namespace {

constexpr std::uint64_t MaxDecodedSize = std::uint64_t{1} << 30;
constexpr std::uint64_t MaxExpansion = 64;

/// The text the compiled-map reader keeps of `state.MapText` (the whole file): the stretch of
/// its spawn points, cut as OpenBsp cuts it. False when the reader would refuse the file.
bool CutAsTheReaderDoes(core::MapState& state, std::stop_token stop) {
    const std::string_view file = state.MapText;
    if (file.substr(0, 4) == "VBSP" && file.size() >= 8 + 64 * 16) {
        const auto read = [&](std::size_t at) {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                value |= static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + i]))
                         << (8 * i);
            }
            return static_cast<std::int64_t>(static_cast<std::int32_t>(value));
        };
        const std::int64_t offset = read(8);
        const std::int64_t length = read(12);
        const auto size = static_cast<std::int64_t>(file.size());
        if (offset >= 0 && length >= 0 && offset <= size && length <= size - offset) {
            const std::string_view lump =
                file.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
            if (IsLzmaLump(lump)) {
                const std::uint64_t cap = std::min(MaxDecodedSize, MaxExpansion * file.size());
                core::Result<std::string> decoded = DecodeLzmaLump(lump, cap, stop);
                if (!decoded) {
                    return false;
                }
                state.MapText = std::move(decoded).value();
            }
        }
    }
    return static_cast<bool>(ExtractBspEntities(state));
}

} // namespace

void Extent2::Add(Point2 point) {
    if (Empty) {
        MinX = MaxX = point.X;
        MinY = MaxY = point.Y;
        Empty = false;
        return;
    }
    MinX = std::min(MinX, point.X);
    MaxX = std::max(MaxX, point.X);
    MinY = std::min(MinY, point.Y);
    MaxY = std::max(MaxY, point.Y);
}

void Extent2::Add(const Extent2& other) {
    if (!other.Empty) {
        Add(Point2{other.MinX, other.MinY});
        Add(Point2{other.MaxX, other.MaxY});
    }
}

core::Result<GeometryReading> ReadMapGeometryFile(const std::filesystem::path& path, MapKind kind,
                                                  std::stop_token stop) {
    core::MapState scratch;
    const core::Status loaded = LoadMapText(scratch, path, {}, stop);
    if (!loaded) {
        return loaded.error();
    }
    GeometryReading reading;
    if (kind == MapKind::Editor) {
        reading.Geometry = EditorMapGeometry(scratch.MapText, stop);
        reading.SpawnTextRead = true;
    } else {
        reading.Geometry = CompiledMapGeometry(scratch.MapText, stop);
        if (reading.Geometry.Cancelled || stop.stop_requested()) {
            return CancelledError();
        }
        reading.SpawnTextRead = CutAsTheReaderDoes(scratch, stop);
    }
    if (reading.Geometry.Cancelled || stop.stop_requested()) {
        return CancelledError();
    }
    if (reading.SpawnTextRead) {
        reading.SpawnText = std::move(scratch.MapText);
    }
    return reading;
}

bool HoldsTheOpenMap(const GeometryReading& reading, const core::MapState& open) {
    return reading.SpawnTextRead && reading.SpawnText == open.MapText;
}

core::Result<MapGeometry> ReadMapGeometry(const std::filesystem::path& path, MapKind kind,
                                          const core::MapState& open) {
    core::Result<GeometryReading> reading = ReadMapGeometryFile(path, kind);
    if (!reading) {
        return reading.error();
    }
    reading.value().Geometry.ChangedSinceOpened = !HoldsTheOpenMap(reading.value(), open);
    return std::move(reading.value().Geometry);
}

} // namespace tambrix::readers
