// Feeds arbitrary bytes to the compiled-map steps. An input that begins with "LZMA" is taken as a
// compressed entity lump: it is decoded (with a size cap, as the reader does) and the decoded
// text goes on to the entity steps. Any other input is taken as the whole file: its entity
// stretch is cut and split, the spawn points collected, and a compressed lump of it must decode
// back to the same bytes. An input that begins with "VBSP" is also opened as a file, so that the
// lump table and a compressed entity lump inside a map are read the way the program reads them.

#include "core/MapState.h"
#include "readers/BspReader.h"
#include "readers/Lzma.h"
#include "readers/MapLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace {

using namespace tambrix;

constexpr std::string_view QmClassKey = "\"classname\" \"qm_";
/// Large enough for every decoded text the fuzzer can reach, small enough to stay fast.
constexpr std::uint64_t DecodedSizeCap = 1u << 20;
/// Compressing costs far more than reading; round trips are checked on the smaller inputs only.
constexpr std::size_t RoundTripLimit = 4096;

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

std::size_t CountOf(std::string_view text, char c) {
    std::size_t count = 0;
    for (const char x : text) {
        count += x == c ? 1u : 0u;
    }
    return count;
}

/// The entity steps on `text` as the map text, with the checks on their results.
void ReadEntities(const std::string& text) {
    core::MapState state;
    core::ResetMapState(state);
    state.MapText = text;
    const auto status = readers::ExtractBspEntities(state);
    const bool hasKey = text.find(QmClassKey) != std::string::npos;
    if (!status) {
        Require(hasKey, "failure on a text without a qm_ classname");
        Require(!status.error().message.empty(), "failure without a message");
        return;
    }
    if (!hasKey) {
        Require(state.EntityBlocks.empty(), "blocks from a text without a qm_ classname");
        Require(state.MapText == text, "map text changed without a qm_ classname");
    } else {
        const std::string stretch(state.MapText.View());
        Require(!stretch.empty() && stretch.front() == '{' && stretch.back() == '}',
                "stretch not enclosed in braces");
        Require(text.find(stretch) != std::string::npos, "stretch is not a piece of the file");
        Require(stretch.find(QmClassKey) != std::string::npos, "stretch lost the qm_ classname");
        Require(state.EntityBlocks.size() == CountOf(stretch, '}') + 1, "one block per '}'");
        Require(state.EntityBlocks.back().Length == 0, "last block not empty");
        std::string joined;
        for (std::size_t i = 0; i < state.EntityBlocks.size(); ++i) {
            joined += core::BlockText(state, state.EntityBlocks[i]);
            if (i + 1 < state.EntityBlocks.size()) {
                joined += '}';
            }
        }
        Require(joined == stretch, "blocks do not make up the stretch");
    }
    if (const core::Status collected =
            readers::CollectSpawners(state, readers::MapKind::Compiled, 2, 9);
        !collected) {
        Require(collected.error().message.find("damaged") != std::string::npos,
                "refusal without saying the entity text is damaged");
        return;
    }
    Require(state.EntityBlockCount == 0, "a compiled map counted editor blocks");
    Require(state.WeaponSpawnCount >= 0 && state.ItemSpawnCount >= 0, "negative spawn count");
    Require(static_cast<std::size_t>(state.WeaponSpawnCount) <= state.WeaponSpawns.size() &&
                static_cast<std::size_t>(state.ItemSpawnCount) <= state.ItemSpawns.size(),
            "spawn count beyond its table");
}

/// Opens `input` as a compiled map file of this process's own in the temporary folder.
void OpenAsFile(const std::string& input) {
    const auto path = (std::filesystem::temp_directory_path() /
                       ("tambrix-fuzz-map-" + std::to_string(getpid()) + ".bsp"))
                          .string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
        Require(out.good(), "scratch map not written");
    }
    core::MapState state;
    core::ResetMapState(state);
    const auto status = readers::OpenBsp(state, path, 4, 6);
    // Read again in pieces of a few bytes, whose edges fall inside keys and beside braces: the
    // reading must not depend on where they fall.
    core::MapState pieces;
    core::ResetMapState(pieces);
    const std::size_t piece = 1 + input.size() % 29 + (input.size() > 4096 ? 4096 : 0);
    const auto piecesStatus = readers::OpenBsp(pieces, path, 4, 6, {}, piece);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    Require(static_cast<bool>(piecesStatus) == static_cast<bool>(status) &&
                pieces.MapText == state.MapText && pieces.EntityBlocks == state.EntityBlocks &&
                pieces.WeaponSpawns == state.WeaponSpawns &&
                pieces.ItemSpawns == state.ItemSpawns &&
                pieces.WeaponSpawnCount == state.WeaponSpawnCount &&
                pieces.ItemSpawnCount == state.ItemSpawnCount,
            "a reading in small pieces differs");
    if (!status) {
        Require(status.error().message.find(path) != std::string::npos,
                "failure does not name the file");
        Require(state.MapText.empty() && state.WeaponSpawnCount == 0 && state.ItemSpawnCount == 0,
                "failure left a half-read map");
        return;
    }
    Require(state.WeaponSpawnCount >= 0 && state.ItemSpawnCount >= 0, "negative spawn count");
    Require(static_cast<std::size_t>(state.WeaponSpawnCount) <= state.WeaponSpawns.size() &&
                static_cast<std::size_t>(state.ItemSpawnCount) <= state.ItemSpawns.size(),
            "spawn count beyond its table");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    if (readers::IsLzmaLump(input)) {
        auto decoded = readers::DecodeLzmaLump(input, DecodedSizeCap);
        if (!decoded) {
            Require(!decoded.error().message.empty(), "failure without a message");
            return 0;
        }
        Require(decoded.value().size() <= DecodedSizeCap, "decoded beyond the cap");
        ReadEntities(decoded.value());
        return 0;
    }

    ReadEntities(input);
    if (input.starts_with("VBSP")) {
        OpenAsFile(input);
    }

    if (size <= RoundTripLimit) {
        auto lump = readers::EncodeLzmaLump(input);
        Require(lump.ok(), "compressing failed");
        Require(readers::IsLzmaLump(lump.value()), "compressed lump without its mark");
        auto back = readers::DecodeLzmaLump(lump.value(), size);
        Require(back.ok(), "own compressed lump does not decode");
        Require(back.value() == input, "compressed lump decodes to other bytes");
    }
    return 0;
}
