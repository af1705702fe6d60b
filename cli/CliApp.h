#pragma once

#include "core/AtomicFile.h"
#include "core/ConsoleText.h"
#include "core/SettingsLocation.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tambrix::cli {

/// Exit codes of tambrix-cli.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitNoSpawners = 1; ///< the map holds no weapon or item spawn point
inline constexpr int ExitFindings = 1;   ///< "check" found something to report
inline constexpr int ExitBadInput = 2;   ///< bad arguments, map, settings or output file

/// Where a run of the program writes, and what it knows about its surroundings.
struct CliIo {
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;    ///< standard output is a terminal: "--color=auto" colours
    core::WriteFaults faults = {}; ///< makes the "-o" write fail on purpose, for tests
    /// Where the settings file is looked for when "--settings" names none.
    core::SettingsPlaces places = core::PlacesOfThisProgram();
    /// When standard output is a console of Windows, its mode calls: its processing of colour
    /// escapes is turned on while a coloured loadout is written, and "--color=auto" colours
    /// only when it could be. Without them (a terminal elsewhere) escapes work as they are.
    core::ConsoleModeCalls consoleMode = {};
};

/// Runs tambrix-cli with `args` (the arguments after the program name): "scan", "loadout" or
/// "check" and their options, as "--help" describes. Results go to `io.out` (or the "-o" file);
/// every failure is one line on `io.err`, every finding of the map check or of "--from" a line
/// beginning "warning:" (or "error:" with "--strict"). Gives the exit code: ExitSuccess,
/// ExitNoSpawners, ExitFindings or ExitBadInput.
/// Never throws.
int RunCli(const std::vector<std::string>& args, CliIo io);

} // namespace tambrix::cli
