// Feeds arbitrary bytes to both geometry readers, as an editor map's text and as a compiled map's
// file, and checks what they give: every point finite and within the map's coordinate range, the
// extent around every point, no more brushes than "solid" blocks could hold, the entities alone
// the same as with the shape, and a stop request always seen.

#include "readers/BspLumps.h"
#include "readers/MapGeometry.h"
#include "readers/Origins.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stop_token>
#include <string_view>

namespace {

using namespace tambrix;

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool Sound(float value) {
    return std::isfinite(value) && std::fabs(value) <= readers::MaxMapCoordinate;
}

void CheckPoint(const readers::MapGeometry& geometry, readers::Point2 point) {
    Require(Sound(point.X) && Sound(point.Y), "a point not finite or out of range");
    Require(geometry.Extent.Contains(point), "a point outside the extent");
}

void Check(const readers::MapGeometry& geometry) {
    for (const readers::Segment2& edge : geometry.Edges) {
        CheckPoint(geometry, edge.A);
        CheckPoint(geometry, edge.B);
    }
    for (const readers::Point2 point : geometry.Entities) {
        CheckPoint(geometry, point);
    }
    Require(geometry.Extent.Empty == (geometry.Edges.empty() && geometry.Entities.empty()),
            "extent without points, or points without extent");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const readers::MapGeometry editor = readers::EditorMapGeometry(input);
    Check(editor);
    Require(editor.Faces == 0, "an editor map with compiled faces");
    // Each brush needs a "{" of its own, and its outline at least one line.
    std::size_t braces = 0;
    for (const char c : input) {
        braces += c == '{' ? 1u : 0u;
    }
    Require(editor.Brushes <= braces, "more brushes than blocks");
    Require(editor.Edges.size() >= editor.Brushes, "a brush without an outline");

    const readers::MapGeometry compiled = readers::CompiledMapGeometry(input);
    Check(compiled);
    Require(compiled.Brushes == 0, "a compiled map with editor brushes");
    if (!compiled.EntitiesOnlyReason.empty()) {
        Require(compiled.Edges.empty(), "edges from a map said to have none");
    }

    // The entities alone, as given when the shape does not fit in memory, are those of the whole.
    const readers::MapGeometry editorEntities = readers::EditorMapEntities(input);
    Require(editorEntities.Edges.empty() && editorEntities.Entities == editor.Entities,
            "editor-map entities alone differ from those with the shape");
    const readers::MapGeometry compiledEntities = readers::CompiledMapEntities(input);
    Require(compiledEntities.Edges.empty() && compiledEntities.Entities == compiled.Entities,
            "compiled-map entities alone differ from those with the shape");

    // A reading asked to stop before it begins gives nothing.
    std::stop_source stopped;
    stopped.request_stop();
    const readers::MapGeometry cancelled = readers::EditorMapGeometry(input, stopped.get_token());
    Require(cancelled.Cancelled || input.empty(), "a stop request not seen");
    Require(readers::CompiledMapGeometry(input, stopped.get_token()).Cancelled,
            "a stop request not seen");

    // The header's lump table, for a file of this size and for a file cut anywhere after it.
    (void)readers::CompiledMapCutShort(input, input.size());
    Require(!readers::CompiledMapCutShort(input, 0), "an empty file said to be cut short");

    if (const auto origin = readers::OriginOf(input)) {
        Require(std::isfinite(origin->X) && std::isfinite(origin->Y) && std::isfinite(origin->Z),
                "a position that is not finite");
    }
    return 0;
}
