#include "cli/CliApp.h"

#include "cli/AnsiColouring.h"
#include "cli/CliInputs.h"
#include "cli/ScanListing.h"
#include "cli/SetArgument.h"
#include "core/MapState.h"
#include "loadout/LoadoutWriter.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>

namespace tambrix::cli {

namespace {

constexpr const char* Program = "tambrix-cli";

constexpr const char* Footer = R"(Exit codes: 0 done; 1 the map holds no weapon or item spawn point
("No qm_entites found."); 2 bad arguments, an unreadable map or settings file, a
settings file without a valid "count", "min" or "max", an unknown name or entity
in --set, or an output file that cannot be written (an existing file then stays
as it was). Every failure is one line on standard error.)";

constexpr const char* ScanHelp = R"(List the weapon and item spawn points of MAP.

Plain output (UTF-8, one line each):
  WeaponSpawns - <count>
  <uniquename of each weapon spawn point, in map order>
  ItemSpawns - <count>
  <uniquename of each item spawn point, in map order>
Control characters in a name are shown as \xNN; use --json for names exactly.
--json prints {"weapons":[{"uniquename":...,"delay":...,"choice":...}],"items":[...]}
with the names converted from Windows-1252 to UTF-8. Every delay is "min" of
[entdelay] in the settings, every choice 0.)";

constexpr const char* LoadoutHelp = R"(Write the MapLoadouts text of MAP.

Every spawn point gets "min" of [entdelay] as its delay and no entity, unless a
--set names it. The output is the loadout text followed by one CR LF, in the
maps' Windows-1252 bytes, exactly as the desktop program saves it.)";

struct Options {
    std::string map;
    std::string settings;
    bool json = false;
    std::vector<std::string> sets;
    std::string output;
    std::string colour = "auto";
};

void AddCommonOptions(CLI::App& command, Options& options, const std::string& settingsInUse) {
    command.add_option("MAP", options.map, "the map: a .bsp compiled map or a .vmf editor map")
        ->required();
    command
        .add_option("--settings", options.settings,
                    "the settings file; without it: " + settingsInUse)
        ->type_name("FILE");
}

/// One line, whatever the message holds, so that every failure is a single line.
std::string OneLine(std::string message) {
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::replace(message.begin(), message.end(), '\r', ' ');
    return message;
}

int Fail(CliIo& io, const std::string& message) {
    io.err << Program << ": " << OneLine(message) << '\n';
    return ExitBadInput;
}

bool HasSpawners(const core::MapState& state) {
    return state.WeaponSpawnCount > 0 || state.ItemSpawnCount > 0;
}

/// Reads the settings and the map shared by both commands; gives an exit code when it cannot go
/// on.
std::optional<int> ReadInputs(CliIo& io, const Options& options, CliSettings& settings,
                              core::MapState& state) {
    std::optional<std::filesystem::path> given;
    if (!options.settings.empty()) {
        given = std::filesystem::path(options.settings);
    }
    const core::SettingsReady ready =
        core::PrepareSettingsFile(core::ChooseSettingsFile(io.places, given));
    auto loaded = LoadCliSettings(core::PathText(ready.choice.file));
    if (!loaded) {
        return Fail(io, loaded.error().message +
                            (ready.problem.empty() ? std::string() : ". " + ready.problem));
    }
    settings = std::move(loaded).value();
    if (auto opened = OpenMapFile(state, options.map, settings.minDelay); !opened) {
        return Fail(io, opened.error().message);
    }
    if (!HasSpawners(state)) {
        io.err << "No qm_entites found.\n";
        return ExitNoSpawners;
    }
    return std::nullopt;
}

int RunScan(CliIo& io, const Options& options) {
    CliSettings settings;
    core::MapState state;
    if (auto stop = ReadInputs(io, options, settings, state)) {
        return *stop;
    }
    io.out << (options.json ? ScanListingJson(state) : ScanListingText(state));
    io.out.flush();
    return ExitSuccess;
}

int RunLoadout(CliIo& io, const Options& options) {
    std::vector<SetArgument> sets;
    for (const auto& text : options.sets) {
        auto parsed = ParseSetArgument(text);
        if (!parsed) {
            return Fail(io, parsed.error().message);
        }
        sets.push_back(std::move(parsed).value());
    }
    CliSettings settings;
    core::MapState state;
    if (auto stop = ReadInputs(io, options, settings, state)) {
        return *stop;
    }
    if (auto applied =
            ApplySetArguments(state, sets, settings.lists, settings.minDelay, settings.maxDelay);
        !applied) {
        return Fail(io, applied.error().message);
    }
    const auto text = loadout::BuildLoadoutText(state, settings.lists);
    constexpr std::string_view LineEnd = "\r\n";
    const bool colour = options.colour == "always" ||
                        (options.colour == "auto" && io.outIsTerminal && options.output.empty());
    const auto bytes = colour ? ColourForTerminal(text, LineEnd) : text + std::string(LineEnd);
    if (options.output.empty()) {
        io.out << bytes;
        io.out.flush();
        return io.out ? ExitSuccess : Fail(io, "standard output cannot be written");
    }
    if (auto written = core::WriteFileAtomically(options.output, bytes, io.faults); !written) {
        return Fail(io, written.error().message);
    }
    return ExitSuccess;
}

int Run(const std::vector<std::string>& args, CliIo& io) {
    CLI::App app{"Lists the weapon and item spawn points of a Quillmere map and writes its "
                 "MapLoadouts text.",
                 Program};
    const std::string settingsInUse =
        core::DescribeSettings(core::ChooseSettingsFile(io.places, std::nullopt));
    app.footer("Settings file in use unless --settings names another:\n  " + settingsInUse +
               "\n\n" + Footer);
    app.require_subcommand(1);
    Options options;

    auto* scan = app.add_subcommand("scan", "list the weapon and item spawn points of a map");
    scan->footer(ScanHelp);
    AddCommonOptions(*scan, options, settingsInUse);
    scan->add_flag("--json", options.json, "print the spawn points as JSON");

    auto* loadoutCommand = app.add_subcommand("loadout", "write the MapLoadouts text of a map");
    loadoutCommand->footer(LoadoutHelp);
    AddCommonOptions(*loadoutCommand, options, settingsInUse);
    loadoutCommand
        ->add_option("--set", options.sets,
                     "NAME=ENTITY[@DELAY]: every spawn point whose uniquename is NAME (up to the "
                     "first \"=\"; matching weapon and item spawn points alike) gets ENTITY, an "
                     "entry of its kind's pick list (the first entry means none), and DELAY "
                     "(after the last \"@\"; a whole number within min..max of the settings, "
                     "default min). May be repeated; a later --set wins.")
        ->type_name("NAME=ENTITY[@DELAY]")
        ->allow_extra_args(false);
    loadoutCommand
        ->add_option("-o,--output", options.output,
                     "write to FILE instead of standard output; the file is replaced "
                     "whole, or left as it was when anything fails")
        ->type_name("FILE");
    loadoutCommand
        ->add_option("--color", options.colour,
                     "auto|always|never: colour the text with 24-bit ANSI escapes; auto colours "
                     "only a terminal and never a file given with -o")
        ->type_name("MODE")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->capture_default_str();

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help, io.out, io.err) == 0 ? ExitSuccess : ExitBadInput;
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help, io.out, io.err) == 0 ? ExitSuccess : ExitBadInput;
    } catch (const CLI::ParseError& error) {
        return Fail(io, std::string(error.what()) + " (see --help)");
    }
    return scan->parsed() ? RunScan(io, options) : RunLoadout(io, options);
}

} // namespace

int RunCli(const std::vector<std::string>& args, CliIo io) {
    try {
        return Run(args, io);
    } catch (const std::exception& error) {
        return Fail(io, error.what());
    }
}

} // namespace tambrix::cli
