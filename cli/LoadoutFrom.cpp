#include "cli/LoadoutFrom.h"

#include "cli/TextForTerminal.h"
#include "core/Paths.h"
#include "loadout/LoadoutImport.h"
#include "loadout/LoadoutReader.h"

namespace tambrix::cli {

core::Result<ImportedLoadout> ImportLoadoutFile(core::MapState& state, const std::string& path,
                                                const CliSettings& settings) {
    auto file = loadout::ReadLoadoutFile(core::PathFromUtf8(path));
    if (!file) {
        return file.error();
    }
    const auto report = loadout::ApplyLoadout(state, file.value(), settings.lists,
                                              settings.minDelay, settings.maxDelay);
    ImportedLoadout imported;
    imported.spawnPointsSet = report.SpawnPointsSet;
    for (const auto& finding : report.Findings) {
        imported.findings.push_back(PrintableName(loadout::FindingLine(finding)));
    }
    return imported;
}

std::vector<std::string> MapCheckLines(const core::MapState& state) {
    std::vector<std::string> lines;
    for (const auto& line : loadout::CheckSpawnNames(state)) {
        lines.push_back(PrintableName(line));
    }
    return lines;
}

} // namespace tambrix::cli
