/*
 * Parses a command line into one Options, runs the scan, check or loadout command it names and
 * gives back an exit code. The commands share ReadInputs, which loads the settings and then the
 * map into objects local to the command, or gives the code to stop with. Scan and check print what
 * they find; loadout changes the map state in steps, first from a saved file, then from the --set
 * arguments, and turns it into text last. Failures go through Fail, which writes one line to
 * standard error and gives the code for bad input.
 */
#include "cli/CliApp.h"

#include "cli/AnsiColouring.h"
#include "cli/CliInputs.h"
#include "cli/LoadoutFrom.h"
#include "cli/ScanListing.h"
#include "cli/SetArgument.h"
#include "core/MapState.h"
#include "core/Paths.h"
#include "core/Text.h"
#include "loadout/LoadoutWriter.h"
#include "readers/BspReader.h"
#include "readers/MapCut.h"
#include "readers/MapLoader.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>

namespace tambrix::cli {

namespace {

// Names the program in the help and starts the failure lines that Fail writes.
constexpr const char* Program = "tambrix-cli";

// Ends the top-level help, after the settings file in use. Scripts rely on these codes, so a
// change to what Fail, ReadInputs or RunCheck return must be made here too.
constexpr const char* Footer = R"(Exit codes: 0 done; 1 the map holds no weapon or item spawn point
("No qm_entites found."); 2 bad arguments, an unreadable map or settings file, a
.bsp file without spawn points that is cut short (its header or entity lump runs
past the end of the file) or does not start as a compiled map does, a settings
file without a valid "count", "min" or "max", an unknown name or entity in
--set, a pattern of --set-matching that matches no spawn point or an unknown
entity in it, a loadout file (--from) that cannot be read or is no loadout text,
or an output file that cannot be written (an existing file then stays as it
was). Every failure is one line on standard error. "check" ends with 0 when it
has nothing to report and 1 when it has.)";

// Describes the output of RunScan as scripts read it; the listing functions and this text have to
// change together.
constexpr const char* ScanHelp = R"(List the weapon and item spawn points of MAP.

Plain output (UTF-8, one line each):
  WeaponSpawns - <count>
  <uniquename of each weapon spawn point, in map order>
  ItemSpawns - <count>
  <uniquename of each item spawn point, in map order>
Control characters in a name are shown as \xNN; use --json for names exactly.
--json prints {"weapons":[{"uniquename":...,"delay":...,"choice":...,
"origin":[x, y, z],"editor_id":...}],"items":[...]} with the names converted
from Windows-1252 to UTF-8, and both lists empty for a map without spawn points
(exit code 1). Every delay is "min" of [entdelay] in the settings, every choice
0. "origin" is the spawn point's position, or null when its "origin" value is
not three numbers. "editor_id" is the map editor's id of the entity (its "id"
in a .vmf, its "hammerid" in a .bsp), or null when the map holds no whole
number there.
Spawn points whose uniquename is empty or shared by several spawn points of one
kind are reported on standard error as "warning:" lines (a loadout cannot tell
them apart); the exit code stays as it is.)";

// Gives the order RunLoadout keeps: defaults from the settings, then --from, then the --set and
// --set-matching arguments. Moving a step there makes this text untrue.
constexpr const char* LoadoutHelp = R"(Write the MapLoadouts text of MAP.

Every spawn point gets "min" of [entdelay] as its delay and no entity, unless
--from, a --set or a --set-matching gives it others. The output is the loadout
text followed by one CR LF, in the maps' Windows-1252 bytes, exactly as the
desktop program saves it. Coloured output is for a terminal: names and entities
in UTF-8, control bytes as \xNN, braces in the terminal's own colour.

--from FILE applies a saved (or hand-edited) loadout first: each block of its
"Normal" loadouts goes to the spawn points of its name and kind, the n-th block
of a name to the n-th spawn point of that name in map order; spawn points
beyond the blocks of their name take its last block. A delay must be a whole
number ("5", "5.0") within min..max; an entity is the pick-list entry equal to
it, else the first equal in any letter case; "" means none. Whatever does not
fit keeps its value and is reported on standard error, one "warning:" line
each with the line of FILE: names the map lacks (with "did you mean" a spawn
point new since whose name differs only in letter case, or is the other one
followed by "_" and more; nothing is applied to it), spawn points new since the
loadout, names given twice, unknown entities, bad delays, ignored parts. Then
every --set and --set-matching applies, in the order given. --strict makes any
such finding an error: exit 2, nothing written. This keeps a map's delays and
entities across recompiles:
  tambrix-cli loadout new.bsp --from saved.txt -o saved.txt)";

// Check prints its findings on standard output because they are its result, where loadout sends
// the same kind of line to standard error.
constexpr const char* CheckHelp =
    R"(Check MAP, and with --from a loadout file against it, writing nothing.

Prints one line per finding on standard output: spawn points whose uniquename
is empty or shared by several spawn points of one kind, then, with --from, what
importing FILE would not apply (as "loadout --from" reports it), then a summary
line. Exit codes: 0 nothing to report; 1 something to report (or no spawn
point in the map); 2 bad arguments, an unreadable map, settings or loadout
file.)";

// The values CLI11 fills in while parsing. The subcommands bind the same fields, for example map
// and from, which works because exactly one subcommand is accepted per run.
struct Options {
    std::string map;
    std::string settings;
    bool json = false;
    // Raw argument texts, kept in two lists by kind; RunLoadout parses them and uses setOrder to
    // weave the two back together.
    std::vector<std::string> sets;
    std::vector<std::string> setsMatching;
    /// Whether each --set or --set-matching, in the order given, is a --set-matching.
    std::vector<bool> setOrder;
    // Empty means standard output, and only then can "auto" turn colour on.
    std::string output;
    std::string colour = "auto";
    // Empty means no loadout is imported.
    std::string from;
    bool strict = false;
};

// CLI11 keeps references to the fields of options, so that object must outlive the parse. The path
// in settingsInUse is only shown in the help; ReadInputs makes the choice again once --settings is
// known.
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
    // Each character is replaced by itself, so a CR LF leaves two spaces: "a\r\nb" becomes "a  b".
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::replace(message.begin(), message.end(), '\r', ' ');
    return message;
}

// Gives back the exit code, so that a caller can report and stop in a single return statement.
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
    // Stays without a value when --settings was not given, which leaves the choice of file to
    // ChooseSettingsFile and the places in io.
    std::optional<std::filesystem::path> given;
    if (!options.settings.empty()) {
        given = core::PathFromUtf8(options.settings);
    }
    // The file is prepared before it is loaded. A problem met in preparing does not stop the
    // command by itself; it is added to the message below if loading then fails.
    const core::SettingsReady ready =
        core::PrepareSettingsFile(core::ChooseSettingsFile(io.places, given));
    auto loaded = LoadCliSettings(ready.choice.file);
    if (!loaded) {
        return Fail(io, loaded.error().message +
                            (ready.problem.empty() ? std::string() : ". " + ready.problem));
    }
    settings = std::move(loaded).value();
    // The settings have to be loaded by now, because their smallest delay is handed to the map
    // reader.
    if (auto opened = OpenMapFile(state, options.map, settings.minDelay); !opened) {
        return Fail(io, opened.error().message);
    }
    if (!HasSpawners(state)) {
        // An empty, cut-short or foreign file finds no spawn point either; a build script must
        // be able to tell it from a map that merely has none.
        const std::filesystem::path mapPath = core::PathFromUtf8(options.map);
        // These checks run only when no spawn point was found, so a cut-short .bsp that still gave
        // some is accepted. An editor map skips them and gets the plain message below.
        if (readers::MapKindOf(mapPath) == readers::MapKind::Compiled) {
            const readers::MapCut cut = readers::CompiledFileHeaderCut(mapPath);
            // Only these two cuts are errors here; any other result goes on to the check of how
            // the file starts.
            if (cut == readers::MapCut::HeaderPastEnd ||
                cut == readers::MapCut::EntityLumpPastEnd) {
                return Fail(io, core::Quoted(core::ShownFileName(mapPath)) +
                                    " is cut short: " + readers::CutShortReason(cut) + ".");
            }
            if (!readers::FileStartsAsCompiledMap(mapPath)) {
                return Fail(io, core::Quoted(core::ShownFileName(mapPath)) +
                                    " does not start as a compiled map does.");
            }
        }
        // Goes to standard error, so that standard output stays empty or holds nothing but the
        // JSON that RunScan adds.
        io.err << "No qm_entites found.\n";
        return ExitNoSpawners;
    }
    // No value means that settings and state are both filled and the map has at least one spawn
    // point.
    return std::nullopt;
}

/// "1 value refused", "2 values refused".
std::string ValuesRefused(std::int32_t count) {
    return std::to_string(count) + (count == 1 ? " value refused" : " values refused");
}

// The listing goes to standard output and the warnings to standard error, so that a script can
// read the first without filtering out the second.
int RunScan(CliIo& io, const Options& options) {
    CliSettings settings;
    core::MapState state;
    if (auto stop = ReadInputs(io, options, settings, state)) {
        // A JSON reader is given its two lists also when they are empty.
        if (*stop == ExitNoSpawners && options.json) {
            // Only the code for a map without spawn points gets here. After a failure such as an
            // unreadable map nothing is printed, so a reader can't take the failure for an empty
            // map.
            io.out << ScanListingJson(state);
            io.out.flush();
        }
        return *stop;
    }
    io.out << (options.json ? ScanListingJson(state) : ScanListingText(state));
    // Flushed before the warnings, so that the listing comes first when both streams end up in the
    // same place.
    io.out.flush();
    // Warnings leave the exit code at success; check is the command that turns them into a code of
    // its own.
    for (const auto& line : MapCheckLines(state)) {
        io.err << "warning: " << line << '\n';
    }
    return ExitSuccess;
}

int RunCheck(CliIo& io, const Options& options) {
    CliSettings settings;
    core::MapState state;
    if (auto stop = ReadInputs(io, options, settings, state)) {
        return *stop;
    }
    // Taken before the import, so the lines about the map itself come first in the output.
    std::vector<std::string> lines = MapCheckLines(state);
    std::uint64_t findings = lines.size();
    std::string summary = std::to_string(state.WeaponSpawnCount) + " weapon and " +
                          std::to_string(state.ItemSpawnCount) + " item spawn points";
    if (!options.from.empty()) {
        // The import works on the local state, which is dropped at the end, so the map and the
        // loadout file stay as they are. Strictness is not asked for: a misfit is a finding here,
        // and only a failed import ends the command.
        auto imported = ImportLoadoutFile(state, options.from, settings);
        if (!imported) {
            return Fail(io, imported.error().message);
        }
        lines.insert(lines.end(), imported.value().findings.begin(),
                     imported.value().findings.end());
        summary += ", " + std::to_string(imported.value().spawnPointsSet) + " set from the loadout";
        if (imported.value().valuesRefused > 0) {
            summary += ", " + ValuesRefused(imported.value().valuesRefused);
        }
        // Adds the importer's own count, not the number of lines it returned, so the summary and
        // the exit code rest on that count.
        findings += imported.value().findingCount;
    }
    for (const auto& line : lines) {
        io.out << line << '\n';
    }
    // A run with --from may end in "12 weapon and 3 item spawn points, 14 set from the loadout, 1
    // value refused; 2 findings". Without --from the two middle parts are left out.
    io.out << summary << "; " << findings << (findings == 1 ? " finding" : " findings") << '\n';
    io.out.flush();
    return findings == 0 ? ExitSuccess : ExitFindings;
}

// Malformed --set texts are refused before any file is read. After that the order matters: the
// import comes before the --set arguments so that they win over it, and the output is written
// last, so an earlier failure leaves nothing written.
int RunLoadout(CliIo& io, const Options& options) {
    // Exact names and patterns apply in the order given, so that a later one wins either way.
    std::vector<SetArgument> sets;
    std::size_t exact = 0;
    std::size_t matching = 0;
    // Two cursors walk the two lists as setOrder directs. For --set A=x --set-matching B=y --set
    // C=z the order is false, true, false, which takes sets[0], setsMatching[0] and sets[1] and
    // leaves exact at 2 and matching at 1.
    for (const bool isMatching : options.setOrder) {
        const std::vector<std::string>& texts = isMatching ? options.setsMatching : options.sets;
        // A reference, so that the increment below moves the cursor of the list just used.
        std::size_t& next = isMatching ? matching : exact;
        if (next >= texts.size()) {
            continue;
        }
        auto parsed = ParseSetArgument(texts[next++], isMatching);
        if (!parsed) {
            return Fail(io, parsed.error().message);
        }
        sets.push_back(std::move(parsed).value());
    }
    // Both cursors must have reached the end of their lists; otherwise an argument the user gave
    // would be dropped without a word.
    if (exact != options.sets.size() || matching != options.setsMatching.size()) {
        return Fail(io, "the --set and --set-matching arguments could not be put in order");
    }
    CliSettings settings;
    core::MapState state;
    if (auto stop = ReadInputs(io, options, settings, state)) {
        return *stop;
    }
    if (!options.from.empty()) {
        auto imported = ImportLoadoutFile(state, options.from, settings, options.strict);
        if (!imported) {
            return Fail(io, imported.error().message);
        }
        for (const auto& line : imported.value().findings) {
            // With --strict the findings are still listed one by one before the closing failure
            // line, so the user sees all the reported lines at once.
            io.err << (options.strict ? "error: " : "warning: ") << line << '\n';
        }
        const std::uint64_t findings = imported.value().findingCount;
        if (options.strict && findings > 0) {
            return Fail(io,
                        "the loadout does not fit the map (--strict): " + std::to_string(findings) +
                            (findings == 1 ? " finding" : " findings") + "; nothing written");
        }
    }
    if (auto applied =
            ApplySetArguments(state, sets, settings.lists, settings.minDelay, settings.maxDelay);
        !applied) {
        return Fail(io, applied.error().message);
    }
    // BuildLoadoutText has no error result to test, so a text that would be too long is refused
    // here, before it is built.
    if (const auto length = loadout::LoadoutTextLength(state, settings.lists); !length) {
        return Fail(io, length.error().message);
    }
    constexpr std::string_view LineEnd = "\r\n";
    // A console of Windows acts on the escapes only once told to, and gets its mode back after.
    std::optional<core::ConsoleEscapes> escapes;
    bool colour = options.colour == "always";
    // "always" comes in here too, because a Windows console must still be switched on for it. With
    // a file given by -o it skips this step and stays true, so the file gets the escapes.
    if (options.colour != "never" && io.outIsTerminal && options.output.empty()) {
        bool shown = true;
        // Without a way to read the console's mode there is nothing to switch, and the terminal is
        // taken to show colour.
        if (io.consoleMode.get) {
            shown = escapes.emplace(io.consoleMode).TurnOn();
        }
        // "always" keeps its colour even when the console could not be switched; "auto" follows
        // what the console answered.
        colour = colour || shown;
    }
    // Coloured text is for a terminal, in UTF-8; plain text keeps the map's bytes exactly.
    std::string bytes;
    if (colour) {
        // Can fail although the length check above passed, because control bytes written as \xNN
        // take four characters in place of one.
        auto shown = LoadoutForTerminal(state, settings.lists, LineEnd);
        if (!shown) {
            return Fail(io, shown.error().message);
        }
        bytes = std::move(shown).value();
    } else {
        bytes = loadout::BuildLoadoutText(state, settings.lists) + std::string(LineEnd);
    }
    if (options.output.empty()) {
        // The encoding has to match the branch that made the bytes: UTF-8 for coloured text,
        // Windows-1252 for plain.
        io.out << core::Encoded{bytes,
                                colour ? core::TextEncoding::Utf8 : core::TextEncoding::Cp1252};
        // Flushed before the stream is tested, since a buffered write may fail only at this point,
        // for example on a full disk.
        io.out.flush();
        return io.out ? ExitSuccess : Fail(io, "standard output cannot be written");
    }
    if (auto written =
            core::WriteFileAtomically(core::PathFromUtf8(options.output), bytes, io.faults);
        !written) {
        return Fail(io, written.error().message);
    }
    return ExitSuccess;
}

// Declares the commands, parses the arguments and starts the command they name. Help texts need
// the settings file in use, so that is looked up before anything is parsed.
int Run(const std::vector<std::string>& args, CliIo& io) {
    CLI::App app{"Lists the weapon and item spawn points of a Quillmere map and writes its "
                 "MapLoadouts text.",
                 Program};
    const std::string settingsInUse =
        core::DescribeSettings(core::ChooseSettingsFile(io.places, std::nullopt));
    app.footer("Settings file in use unless --settings names another:\n  " + settingsInUse +
               "\n\n" + Footer);
    // On Windows CLI11 would take "/maps/x.vmf" for an option "/maps"; a map path is never one.
    // Subcommands copy this setting when they are added.
    app.allow_windows_style_options(false);
    // Exactly one subcommand: none or two is a parse error. The choice at the end of this function
    // relies on it.
    app.require_subcommand(1);
    Options options;

    auto* scan = app.add_subcommand("scan", "list the weapon and item spawn points of a map");
    scan->footer(ScanHelp);
    AddCommonOptions(*scan, options, settingsInUse);
    scan->add_flag("--json", options.json, "print the spawn points as JSON");

    auto* loadoutCommand = app.add_subcommand("loadout", "write the MapLoadouts text of a map");
    loadoutCommand->footer(LoadoutHelp);
    AddCommonOptions(*loadoutCommand, options, settingsInUse);
    // Kept so that parse_order can be compared with it later. Refusing extra arguments makes each
    // --set take one value; a list option would otherwise also swallow a MAP that follows, as in
    // "--set a=b map.bsp".
    CLI::Option* setOption =
        loadoutCommand
            ->add_option(
                "--set", options.sets,
                "NAME=ENTITY, NAME=@DELAY or NAME=ENTITY@DELAY: every spawn point whose "
                "uniquename is NAME (up to the first \"=\"; matching weapon and item spawn "
                "points alike) gets ENTITY, an entry of its kind's pick list (equal byte for "
                "byte, else in any letter case; the first entry or an empty ENTITY means "
                "none), and DELAY (after the last \"@\"; a whole number within min..max of "
                "the settings). What is not given stays: min, or what --from gave. May be "
                "repeated; a later --set or --set-matching wins.")
            ->type_name("NAME=ENTITY[@DELAY]")
            ->allow_extra_args(false);
    CLI::Option* setMatchingOption =
        loadoutCommand
            ->add_option(
                "--set-matching", options.setsMatching,
                "PATTERN=ENTITY, PATTERN=@DELAY or PATTERN=ENTITY@DELAY: as --set, for "
                "every spawn point whose uniquename matches PATTERN in any ASCII letter "
                "case. With \"*\" (any run of characters) or \"?\" (one character) "
                "PATTERN must match the whole name; without them, any part of it. A "
                "PATTERN that matches no spawn point is an error. May be repeated; a later "
                "--set or --set-matching wins.")
            ->type_name("PATTERN=ENTITY[@DELAY]")
            ->allow_extra_args(false);
    loadoutCommand
        ->add_option("-o,--output", options.output,
                     "write to FILE instead of standard output; the file is replaced "
                     "whole, or left as it was when anything fails")
        ->type_name("FILE");
    // The check leaves three possible values, so RunLoadout can treat whatever is neither "always"
    // nor "never" as "auto".
    loadoutCommand
        ->add_option("--color", options.colour,
                     "auto|always|never: colour the text with 24-bit ANSI escapes; auto colours "
                     "only a terminal (on Windows a console that takes colour escapes) and never "
                     "a file given with -o")
        ->type_name("MODE")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->capture_default_str();
    loadoutCommand
        ->add_option("--from", options.from,
                     "apply the loadout FILE first (a text this program saved, or hand-edited), "
                     "by uniquename; what does not fit is reported as \"warning:\" lines")
        ->type_name("FILE");
    // Looked at only while importing, so without --from it changes nothing.
    loadoutCommand->add_flag("--strict", options.strict,
                             "with --from: any finding is an error (exit 2, nothing written)");

    auto* check = app.add_subcommand(
        "check", "report empty or shared uniquenames, and what a loadout would not apply");
    check->footer(CheckHelp);
    AddCommonOptions(*check, options, settingsInUse);
    check
        ->add_option("--from", options.from,
                     "also report what importing the loadout FILE onto the map would not apply")
        ->type_name("FILE");

    // CLI11 takes the arguments of a vector from its back, so they are handed over in reverse:
    // {"scan", "a.vmf"} goes in as {"a.vmf", "scan"}.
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
    if (scan->parsed()) {
        return RunScan(io, options);
    }
    // CLI11 stores the values of the two options apart, and only parse_order still knows how they
    // were mixed. It lists the other options as well, so those are passed over. This must run
    // after the parse and before RunLoadout.
    for (const CLI::Option* given : loadoutCommand->parse_order()) {
        if (given == setOption || given == setMatchingOption) {
            options.setOrder.push_back(given == setMatchingOption);
        }
    }
    // Scan has returned already, so what is not check can only be loadout.
    return check->parsed() ? RunCheck(io, options) : RunLoadout(io, options);
}

} // namespace

// Turns exceptions derived from std::exception, such as those of std::filesystem or a failed
// allocation, into the same one-line failure and exit code as other errors.
int RunCli(const std::vector<std::string>& args, CliIo io) {
    try {
        return Run(args, io);
    } catch (const std::exception& error) {
        return Fail(io, error.what());
    }
}

} // namespace tambrix::cli
