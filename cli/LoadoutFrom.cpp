/*
 * Applies a saved loadout file to a map state and turns import findings and map checks into lines
 * fit for a terminal. ImportLoadoutFile reads the bytes, lets the loadout library change the
 * state, and copies the report into an ImportedLoadout; MapCheckLines only reads the state. Both
 * send their text through PrintableName, as it can hold names taken from files.
 */
#include "cli/LoadoutFrom.h"

#include "cli/TextForTerminal.h"
#include "core/Paths.h"
#include "loadout/LoadoutImport.h"
#include "loadout/LoadoutReader.h"

namespace tambrix::cli {

core::Result<ImportedLoadout> ImportLoadoutFile(core::MapState& state, const std::string& path,
                                                const CliSettings& settings, bool nothingWritten) {
    const std::filesystem::path file = core::PathFromUtf8(path);
    const auto bytes = loadout::ReadLoadoutBytes(file);
    if (!bytes) {
        return bytes.error();
    }
    const auto report = loadout::ImportLoadoutText(
        state, bytes.value(), settings.lists, settings.minDelay, settings.maxDelay,
        nothingWritten ? loadout::ImportWording::NothingWritten : loadout::ImportWording::Applied);
    if (!report) {
        // The import sees only bytes, so the file's name is added to its message here.
        return loadout::LoadoutFileError(file, report.error().message);
    }
    ImportedLoadout imported;
    imported.spawnPointsSet = report.value().SpawnPointsSet;
    imported.valuesRefused = report.value().ValuesRefused;
    imported.findingCount = report.value().FindingTotal();
    const auto& findings = report.value().Findings;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        imported.findings.push_back(PrintableName(loadout::FindingLine(findings[i])));
        // Relies on findings of one kind standing next to each other: the last is the one followed
        // by another kind or by nothing. With kinds A, A, B and 3 unlisted of A, the lines are
        // both As, "... and 3 more of this kind", then B.
        const bool lastOfKind =
            i + 1 == findings.size() || findings[i + 1].Kind != findings[i].Kind;
        const auto unlisted = report.value().Unlisted[static_cast<std::size_t>(findings[i].Kind)];
        if (lastOfKind && unlisted > 0) {
            imported.findings.push_back("... and " + std::to_string(unlisted) +
                                        " more of this kind");
        }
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
