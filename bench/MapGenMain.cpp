// tambrix-mapgen: writes the synthetic benchmark maps (or the ones named) into a scratch folder.
//
//   tambrix-mapgen [--folder DIR] [vmf:SIZE | bsp:SIZE]...
//
// Without a map named it makes the six standard maps: vmf:20 vmf:80 vmf:200 bsp:20 bsp:80 bsp:200.
// Maps already there with the right size and version stamp are kept.

#include "bench/MapGenerator.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using tambrix::bench::MapKind;
using tambrix::bench::MapShape;

// Turns a name such as "vmf:200" into its standard shape. The shape is written only on success, so
// a false return leaves the caller's value as it was.
bool ParseMapName(const std::string& text, MapShape& shape) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    const std::string kind = text.substr(0, colon);
    int megabytes = 0;
    try {
        // stoi throws when there are no digits or the number does not fit an int, so "vmf:" and
        // "bsp:x" end in the catch.
        megabytes = std::stoi(text.substr(colon + 1));
    } catch (...) {
        return false;
    }
    if (megabytes <= 0 || megabytes > 2000 || (kind != "vmf" && kind != "bsp")) {
        return false;
    }
    shape = tambrix::bench::StandardShape(kind == "vmf" ? MapKind::Vmf : MapKind::Bsp, megabytes);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = tambrix::bench::DefaultMapFolder();
    std::vector<MapShape> shapes;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // As the last argument, without a folder after it, --folder falls through to ParseMapName,
        // has no colon and ends in the error below.
        if (argument == "--folder" && i + 1 < argc) {
            folder = argv[++i];
        } else if (argument == "--help" || argument == "-h") {
            std::printf("usage: tambrix-mapgen [--folder DIR] [vmf:SIZE | bsp:SIZE]...\n");
            return 0;
        } else if (MapShape shape; ParseMapName(argument, shape)) {
            shapes.push_back(shape);
        } else {
            std::fprintf(stderr, "tambrix-mapgen: \"%s\" is not a map such as vmf:200 or bsp:20\n",
                         argument.c_str());
            // A bad argument returns 2 before any map is made, while a map that fails later
            // returns 1.
            return 2;
        }
    }
    if (shapes.empty()) {
        for (const MapKind kind : {MapKind::Vmf, MapKind::Bsp}) {
            for (const int megabytes : {20, 80, 200}) {
                shapes.push_back(tambrix::bench::StandardShape(kind, megabytes));
            }
        }
    }

    // Maps are made only after all arguments are read, so --folder applies to every map wherever
    // it stands, and the last one given wins. The first failure stops the run; maps finished
    // before it stay in the folder.
    for (const MapShape& shape : shapes) {
        const auto manifest = tambrix::bench::EnsureMap(shape, folder);
        if (!manifest) {
            std::fprintf(stderr, "tambrix-mapgen: %s\n", manifest.error().message.c_str());
            return 1;
        }
        const auto path = std::filesystem::path(folder) / tambrix::bench::MapFileName(shape);
        std::printf("%s: %llu bytes, %d weapon and %d item spawn points", path.string().c_str(),
                    static_cast<unsigned long long>(manifest.value().fileBytes),
                    manifest.value().weaponSpawns, manifest.value().itemSpawns);
        if (shape.kind == MapKind::Vmf) {
            std::printf(", %d occurrences of \"entity\"", manifest.value().entityWords);
        }
        std::printf("\n");
    }
    return 0;
}
