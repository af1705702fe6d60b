// tambrix-bench-report: the figure table of docs/PERFORMANCE.md from one benchmark run.
//
//   tambrix-bench-report RESULTS.json [MEMORY.txt]
//
// RESULTS.json is tambrix-bench's --benchmark_out (median aggregates); MEMORY.txt has one line per
// measured command: "<label> <peak resident kB> <file bytes> [<limit, × file; default 1.5>]".
// Prints Markdown; exits 1 when a figure misses its target, 2 when the input cannot be read.

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Medians = std::map<std::string, double>; // base name -> median real time in ms

// Units other than ns, us and s fall through unchanged, so "ms" and an unknown unit are both taken
// as milliseconds. 250000 us becomes 250.
double ToMilliseconds(double value, const std::string& unit) {
    if (unit == "ns") {
        return value / 1e6;
    }
    if (unit == "us") {
        return value / 1e3;
    }
    if (unit == "s") {
        return value * 1e3;
    }
    return value;
}

Medians ReadMedians(const nlohmann::json& results) {
    Medians medians;
    for (const auto& run : results.at("benchmarks")) {
        // The median of the repetitions, or the one run of a case measured once.
        const bool single =
            run.value("run_type", "") == "iteration" && run.value("repetitions", 0) == 1;
        if ((run.value("aggregate_name", "") != "median" && !single) ||
            run.contains("error_occurred")) {
            continue;
        }
        std::string name = run.value("run_name", run.value("name", ""));
        name = name.substr(0, name.find('/'));
        for (const char* counter : {"longest_pause_ms", "ticks", "heap_peak_per_file_byte",
                                    "geometry_per_file_byte", "minor_faults", "major_faults",
                                    "held_last_in_readings", "heap_peak_beyond_stretch_mib"}) {
            if (run.contains(counter) && run.at(counter).is_number()) {
                medians[name + "." + counter] = run.at(counter).get<double>();
            }
        }
        // The time Google Benchmark reports for the case: the wall clock where the case asked
        // for it (a window waiting for its events, drawing on several threads, a time it takes
        // itself), else the process's processor time, which leaves out the moments the system
        // gave the core to other programs.
        const std::string full = run.value("run_name", run.value("name", ""));
        const bool wall = full.find("/real_time") != std::string::npos ||
                          full.find("/manual_time") != std::string::npos;
        const char* field = wall ? "real_time" : "cpu_time";
        if (run.contains(field) && run.at(field).is_number()) {
            medians[name] =
                ToMilliseconds(run.at(field).get<double>(), run.value("time_unit", "ns"));
        }
        if (run.contains("cpu_time") && run.at("cpu_time").is_number()) {
            medians[name + ".cpu"] =
                ToMilliseconds(run.at("cpu_time").get<double>(), run.value("time_unit", "ns"));
        }
    }
    return medians;
}

// The pattern must take exactly one double. Output longer than 63 bytes is cut off, and signs such
// as × or µ count as more than one byte in UTF-8.
std::string Format(double value, const char* pattern) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string Time(double ms) {
    return ms >= 10    ? Format(ms, "%.1f ms")
           : ms >= 0.1 ? Format(ms, "%.3f ms")
                       : Format(ms * 1e3, "%.1f µs");
}

class Report {
public:
    explicit Report(Medians medians) : m_medians(std::move(medians)) {}

    /// One row: figure / floor against a limit on the ratio. `target` empty: shown, not judged.
    void Ratio(const std::string& what, const std::string& figure, const std::string& floor,
               double limit, const std::string& target) {
        const auto a = m_medians.find(figure);
        const auto b = m_medians.find(floor);
        // A floor of zero or less counts as not measured, which also keeps the division below from
        // giving infinity or NaN. Only a row with a target marks the report as incomplete.
        if (a == m_medians.end() || b == m_medians.end() || b->second <= 0) {
            Row(what, "not measured", "", "", target, target.empty() ? "" : "not measured");
            if (!target.empty()) {
                m_missing = true;
            }
            return;
        }
        // Both values share a unit, so the ratio has none: 450 ms over a floor of 250 ms gives
        // 1.80 and meets a limit of 2.0. The growth rows use the same method with the smaller size
        // as the floor.
        const double ratio = a->second / b->second;
        // The verdict comes from `limit` alone; `target` is only the text printed for it. Change
        // both together, or the table will state a different limit from the one applied.
        Row(what, Time(a->second), Time(b->second) + " (" + floor + ")", Format(ratio, "%.2f ×"),
            target, Judge(target, ratio <= limit));
    }

    /// One figure against an absolute limit in milliseconds.
    void Under(const std::string& what, const std::string& figure, double limitMs,
               const std::string& target) {
        const auto a = m_medians.find(figure);
        if (a == m_medians.end()) {
            Row(what, "not measured", "", "", target, "not measured");
            m_missing = true;
            return;
        }
        // The comparison is strict, unlike in the other checks: a figure of exactly 250 ms misses
        // a limit of 250.
        Row(what, Time(a->second), "", "", target, Judge(target, a->second < limitMs));
    }

    /// The extra cost of `figure` over `base`, as a share of `base`.
    void Overhead(const std::string& what, const std::string& figure, const std::string& base,
                  double limit, const std::string& target) {
        const auto a = m_medians.find(figure);
        const auto b = m_medians.find(base);
        if (a == m_medians.end() || b == m_medians.end() || b->second <= 0) {
            Row(what, "not measured", "", "", target, "not measured");
            m_missing = true;
            return;
        }
        // 550 ms over a base of 500 ms is a share of 0.10, printed as "+10.0 %" and still within a
        // limit of 0.10. A figure faster than its base gives a negative share and passes.
        const double share = (a->second - b->second) / b->second;
        Row(what, Time(a->second), Time(b->second) + " (" + base + ")",
            Format(share * 100, "%+.1f %%"), target, Judge(target, share <= limit));
    }

    /// The growth of `figure` from `small` to `large`, divided by the growth of `floor` over the
    /// same step in the same run, against `limit`; with the page faults per call of both.
    void Growth(const std::string& figure, const std::string& floor, const std::string& small,
                const std::string& large, double limit) {
        const std::string what = Family(figure) + ", " + small + " → " + large;
        const double* values[4] = {Find(figure + small), Find(figure + large), Find(floor + small),
                                   Find(floor + large)};
        for (const double* value : values) {
            if (value == nullptr || *value <= 0) {
                GrowthRow(what, "not measured", "", "", "", "", limit, "not measured");
                m_missing = true;
                return;
            }
        }
        const double growth = *values[1] / *values[0];
        const double floorGrowth = *values[3] / *values[2];
        const double relative = growth / floorGrowth;
        GrowthRow(what, Format(growth, "%.2f ×"), Family(floor), Format(floorGrowth, "%.2f ×"),
                  Format(relative, "%.2f"),
                  Faults(figure + small) + " → " + Faults(figure + large) + "; " +
                      Faults(floor + small) + " → " + Faults(floor + large),
                  limit, Judge("x", relative <= limit));
    }

    void GrowthHeading(const std::string& title) {
        std::printf("\n### %s\n\n| Figure | Growth | Floor | Floor's growth | Relative growth "
                    "| Page faults per call: figure; floor | Target | Met |\n"
                    "|---|---:|---|---:|---:|---|---|---|\n",
                    title.c_str());
    }

    /// A counter of a benchmark against an upper limit.
    void CounterAtMost(const std::string& what, const std::string& counter, double limit,
                       const char* pattern, const std::string& target) {
        // `counter` is the full key, benchmark name, dot and counter name, as ReadMedians builds
        // it.
        const auto a = m_medians.find(counter);
        if (a == m_medians.end()) {
            Row(what, "not measured", "", "", target, target.empty() ? "" : "not measured");
            if (!target.empty()) {
                m_missing = true;
            }
            return;
        }
        Row(what, Format(a->second, pattern), "", "", target, Judge(target, a->second <= limit));
    }

    // `fileBytes` must be above zero; main checks this before the call.
    void Memory(const std::string& label, double kilobytes, double fileBytes, double limit) {
        // Resident memory is in units of 1024 bytes, the file size in bytes. 307,200 kB for a file
        // of 209,715,200 bytes gives 1.50.
        const double ratio = kilobytes * 1024 / fileBytes;
        // The "x" is never printed. It only has to be non-empty so that Judge gives a verdict; the
        // target column gets its text from the limit.
        Row("peak memory, " + label, Format(kilobytes / 1024, "%.1f MiB"),
            Format(fileBytes / 1048576, "%.1f MiB (file size)"), Format(ratio, "%.2f ×"),
            Format(limit, "≤ %.1f × file"), Judge("x", ratio <= limit));
    }

    // The blank lines end the previous table and set the title apart from the next, as Markdown
    // needs. The six columns must match the six cells that Row prints.
    void Heading(const std::string& title) {
        std::printf("\n### %s\n\n| Figure | Median | Floor or base | Ratio | Target | Met |\n"
                    "|---|---:|---:|---:|---|---|\n",
                    title.c_str());
    }

    bool missed() const { return m_missed; }
    bool missing() const { return m_missing; }

private:
    // Besides choosing the cell text, this records a miss for the exit code. The flag is never
    // cleared, so one missed target decides the whole run. An empty target returns before that and
    // can't fail the report.
    std::string Judge(const std::string& target, bool met) {
        if (target.empty()) {
            return "";
        }
        if (!met) {
            m_missed = true;
        }
        return met ? "yes" : "**no**";
    }

    // Cells are printed as given, without escaping, so their texts must not contain a pipe or a
    // line break.
    static void Row(const std::string& what, const std::string& median, const std::string& floor,
                    const std::string& ratio, const std::string& target, const std::string& met) {
        std::printf("| %s | %s | %s | %s | %s | %s |\n", what.c_str(), median.c_str(),
                    floor.c_str(), ratio.c_str(), target.c_str(), met.c_str());
    }

    /// "BM_OpenVmf_" as "OpenVmf".
    static std::string Family(const std::string& prefix) {
        return prefix.substr(3, prefix.size() - 4);
    }

    const double* Find(const std::string& name) const {
        const auto found = m_medians.find(name);
        return found == m_medians.end() ? nullptr : &found->second;
    }

    /// The page faults per call of a benchmark: minor ones, and the major ones (the file read
    /// from the disk) when there were any; "?" when it did not count them.
    std::string Faults(const std::string& name) const {
        const double* minor = Find(name + ".minor_faults");
        const double* major = Find(name + ".major_faults");
        if (minor == nullptr || major == nullptr) {
            return "?";
        }
        std::string text = Format(*minor, *minor >= 10 ? "%.0f" : "%.1f");
        if (*major > 0) {
            text += Format(*major, *major >= 10 ? " (%.0f major)" : " (%.1f major)");
        }
        return text;
    }

    static void GrowthRow(const std::string& what, const std::string& growth,
                          const std::string& floor, const std::string& floorGrowth,
                          const std::string& relative, const std::string& faults, double limit,
                          const std::string& met) {
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", what.c_str(), growth.c_str(),
                    floor.c_str(), floorGrowth.c_str(), relative.c_str(), faults.c_str(),
                    Format(limit, "≤ %.1f × the floor's").c_str(), met.c_str());
    }

    // Times are in milliseconds, but counters stand in the same map in their own units.
    Medians m_medians;
    // Makes the program exit with 1.
    bool m_missed = false;
    // Changes only the closing sentence; the exit code stays 0 when figures are merely missing.
    bool m_missing = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tambrix-bench-report RESULTS.json [MEMORY.txt]\n");
        return 2;
    }
    nlohmann::json results;
    try {
        std::ifstream in(argv[1]);
        std::stringstream whole;
        whole << in.rdbuf();
        std::string text = whole.str();
        // Aggregates of a counter that never varies can be NaN, which JSON cannot hold.
        for (const char* bad : {": -nan", ": nan", ": -NaN", ": NaN", ": -inf", ": inf"}) {
            const std::string token = bad;
            for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
                text.replace(at, token.size(), ": null");
            }
        }
        results = nlohmann::json::parse(text);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tambrix-bench-report: cannot read %s: %s\n", argv[1], error.what());
        return 2;
    }
    Report report(ReadMedians(results));
    const char* sizes[] = {"20MB", "80MB", "200MB"};

    report.Heading("Reading maps, against the floor (read whole + memchr pass over \"{\")");
    for (const char* size : sizes) {
        const std::string s = size;
        const bool judged = s == "200MB";
        report.Ratio("OpenVmf " + s, "BM_OpenVmf_" + s, "BM_Floor_Vmf_" + s, 2.0,
                     judged ? "≤ 2 × floor" : "");
        report.Ratio("LoadMapText (editor map) " + s, "BM_LoadMapText_Vmf_" + s,
                     "BM_Floor_Vmf_" + s, 0, "");
        report.Ratio("OpenBsp " + s, "BM_OpenBsp_" + s, "BM_Floor_Bsp_" + s, 2.0,
                     judged ? "≤ 2 × floor" : "");
        report.Ratio("OpenBsp " + s + ", against the streaming floor (1 MiB reads + memchr)",
                     "BM_OpenBsp_" + s, "BM_FloorPieces_Bsp_" + s, 2.5,
                     judged ? "≤ 2.5 × streaming floor" : "");
        report.CounterAtMost("OpenBsp " + s + ", heap at its peak beyond the stretch (MiB)",
                             "BM_OpenBsp_" + s + ".heap_peak_beyond_stretch_mib", 16.0, "%.1f MiB",
                             judged ? "≤ 16 MiB" : "");
    }

    report.Ratio("OpenVmf, largest real editor map (3.9 MB)", "BM_OpenVmf_RealLockdown",
                 "BM_Floor_Vmf_RealLockdown", 0, "");
    report.Ratio("OpenBsp, largest real compiled map (3.9 MB)", "BM_OpenBsp_RealBackground",
                 "BM_Floor_Bsp_RealBackground", 0, "");

    report.Heading("Damaged editor maps: many \"entity\" before one pair of braces");
    for (const char* shape : {"Stretch", "Name", "Words", "Spawners"}) {
        for (const int megabytes : {1, 10, 64}) {
            const std::string label = std::string(shape) + "_" + std::to_string(megabytes) + "MB";
            const bool judged = std::string(shape) != "Spawners";
            // A map read in full may take its tables up to four times the map and 64 MiB more.
            const bool readInFull = std::string(shape) == "Words" && megabytes < 64;
            report.Ratio("OpenVmf, " + label, "BM_OpenVmfWorst_" + label, "BM_Floor_Worst_" + label,
                         4.0, judged ? "≤ 4 × floor" : "");
            report.CounterAtMost("heap at its peak, " + label + " (× file)",
                                 "BM_OpenVmfWorst_" + label + ".heap_peak_per_file_byte",
                                 readInFull ? 5.0 + 64.0 / megabytes : 4.0, "%.2f ×",
                                 !judged      ? ""
                                 : readInFull ? "≤ 4 × file + 64 MiB"
                                              : "≤ 4 × file");
        }
    }

    report.Heading("Event yield");
    for (const char* size : sizes) {
        const std::string s = size;
        report.Overhead("OpenVmf with the window's yield " + s, "BM_OpenVmfWithYield_" + s,
                        "BM_OpenVmf_" + s, 0.10, s == "200MB" ? "≤ +10 % of OpenVmf" : "");
    }

    report.Heading("Loadout text and colour runs");
    for (const char* count : {"1000", "10000", "100000"}) {
        const std::string c = count;
        const bool judged = c == "10000";
        report.Ratio("BuildLoadoutText " + c, "BM_BuildLoadoutText_" + c, "BM_ReservedWrite_" + c,
                     3.0, judged ? "≤ 3 × reserved write" : "");
        report.Ratio("LoadoutColourRuns " + c, "BM_LoadoutColourRuns_" + c, "BM_Memchr_" + c, 15.0,
                     judged ? "≤ 15 × memchr pass" : "");
    }

    report.Heading("Importing a saved loadout");
    for (const char* count : {"1000", "10000", "100000"}) {
        const std::string c = count;
        report.Ratio("read and apply " + c, "BM_ImportLoadout_" + c, "BM_ImportFloor_" + c, 3.0,
                     c == "10000" ? "≤ 3 × memchr pass + BuildLoadoutText" : "");
    }
    for (const char* shape :
         {"WordsOnOneLine_1000000", "BlocksOnOneLine_200000", "CommentLines_1000000"}) {
        report.Ratio(std::string("reading ") + shape, std::string("BM_ReadLoadout_") + shape,
                     "BM_ReadLoadout_Written_200000", 20.0, "≤ 20 × 200,000 blocks as written");
    }

    // Linear work takes as much longer for ten times the input as the floor does: each figure's
    // growth over a tenfold step against its floor's over the same step, in the same run and
    // the same memory state (the instructions themselves are counted by scripts/callgrind.sh).
    report.GrowthHeading("Growth with size against the floor's growth (memory warm)");
    // The readers and their floors start every call with the processor's caches emptied: a map
    // of 20 MB would partly stay there, as much as the other programs on the machine leave room.
    for (const char* family : {"BM_OpenVmf_", "BM_OpenVmfWithYield_", "BM_LoadMapText_Vmf_"}) {
        report.Growth(family, "BM_Floor_Vmf_", "20MB", "200MB", 1.2);
    }
    report.Growth("BM_OpenBsp_", "BM_Floor_Bsp_", "20MB", "200MB", 1.2);
    for (const auto& [small, large] : {std::pair<const char*, const char*>{"1000", "10000"},
                                       std::pair<const char*, const char*>{"10000", "100000"}}) {
        report.Growth("BM_LoadoutColourRuns_", "BM_Memchr_", small, large, 1.2);
        report.Growth("BM_BuildLoadoutText_", "BM_ReservedWrite_", small, large, 1.2);
        report.Growth("BM_ImportLoadout_", "BM_ImportFloor_", small, large, 1.2);
    }

    report.Heading("The window");
    // Processor time against processor time: on a shared machine the wall clock of the window
    // also counts the moments its core ran other programs, which OpenVmf's time leaves out.
    report.Ratio("choosing the 200 MB editor map until both lists are filled (processor time)",
                 "BM_WindowOpenVmf_200MB.cpu", "BM_OpenVmf_200MB", 1.5, "≤ 1.5 × OpenVmf");
    report.Under("the same, wall clock (shown)", "BM_WindowOpenVmf_200MB", 1e9, "");
    report.Under("longest wait for the window's events while choosing the 200 MB map",
                 "BM_WindowOpenVmf_200MB.longest_pause_ms", 250.0, "< 250 ms, no visible hang");
    report.Ratio("Create Loadout coloured, 5,000 spawn points", "BM_CreateLoadoutColoured_5000",
                 "BM_CreateLoadoutPlain_5000", 1.5, "≤ 1.5 × plain");
    report.Under("Create Loadout coloured, 5,000 spawn points", "BM_CreateLoadoutColoured_5000",
                 100.0, "< 100 ms");
    report.Under("Create Loadout coloured, 25,000 spawn points", "BM_CreateLoadoutColoured_25000",
                 500.0, "< 500 ms");
    report.Under("longest wait for the window's events, Create Loadout coloured, 25,000 spawn "
                 "points (mean of 9 clicks)",
                 "BM_CreateLoadoutStall_25000", 100.0, "within 100 ms");
    report.Under("a delay set on 5,000 selected spawn points", "BM_SetDelayOnSelected_5000", 50.0,
                 "< 50 ms");
    report.Under("a change of the selection among 5,000 entries", "BM_ChangeSelection_5000", 50.0,
                 "< 50 ms");

    report.Heading("Undo, redo and reload");
    report.Under("Undo of one change of 25,000 selected spawn points", "BM_UndoChange_25000", 50.0,
                 "within 50 ms");
    report.Under("Redo of the same", "BM_RedoChange_25000", 50.0, "within 50 ms");
    // The history keeps its reload steps (up to its budget), so this is shown, not judged.
    report.CounterAtMost("heap held beyond the open map after ten reloads (× one reading)",
                         "BM_Reload_25000.held_last_in_readings", 0, "%.2f", "");

    report.Heading("The map overview");
    for (const char* kind : {"Vmf", "Bsp"}) {
        const std::string k = kind;
        report.Ratio("reading the geometry of the 200 MB " +
                         std::string(k == "Vmf" ? "editor" : "compiled") + " map",
                     "BM_ReadMapGeometry_" + k + "_200MB", "BM_Floor_" + k + "_200MB", 3.0,
                     "≤ 3 × floor");
        report.CounterAtMost("memory of that geometry (× file)",
                             "BM_ReadMapGeometry_" + k + "_200MB.geometry_per_file_byte", 0.5,
                             "%.3f ×", "≤ 0.5 × file");
    }
    report.Under("Map Overview on the 200 MB editor map until its first picture is drawn",
                 "BM_OverviewFirstPicture_200MB", 300.0, "< 300 ms");
    report.Under("one frame of 1,000,000 edges, 1600 × 1000", "BM_OverviewFrame_1000000", 33.0,
                 "< 33 ms");
    // By kind, then coloured by entry and by delay with the legend: every colouring at every zoom.
    for (const auto& [colouring, by] : {std::pair<const char*, const char*>{"", ""},
                                        {", coloured by weapon or item, with the legend", "_Entry"},
                                        {", coloured by delay, with the legend", "_Delay"}}) {
        for (const auto& [zoom, suffix] : {std::pair<const char*, const char*>{"the whole map", ""},
                                           {"zoomed out 4 ×", "_Out4"},
                                           {"zoomed in 1.5 ×", "_Zoomed1_5"},
                                           {"zoomed in 2 ×", "_Zoomed2"},
                                           {"zoomed in 3 ×", "_Zoomed3"},
                                           {"zoomed in 4 ×", "_Zoomed4"},
                                           {"zoomed in 8 ×", "_Zoomed8"},
                                           {"zoomed in 32 ×", "_Zoomed32"}}) {
            report.Under(std::string("one overview frame of 25,000 markers with their names over "
                                     "1,000,000 edges, ") +
                             zoom + colouring,
                         std::string("BM_OverviewCanvasFrame_25000_1000000") + by + suffix, 33.0,
                         "< 33 ms");
        }
    }

    if (argc > 2) {
        std::ifstream memory(argv[2]);
        report.Heading("Peak memory of tambrix-cli (/usr/bin/time -v)");
        std::string line;
        while (std::getline(memory, line)) {
            std::istringstream fields(line);
            std::string label;
            double kilobytes = 0;
            double bytes = 0;
            double limit = 1.5;
            if (fields >> label >> kilobytes >> bytes && bytes > 0) {
                fields >> limit;
                report.Memory(label, kilobytes, bytes, limit);
            }
        }
    }
    std::printf("\n%s\n", report.missed()    ? "Some figures miss their target."
                          : report.missing() ? "Some figures were not measured."
                                             : "Every figure meets its target.");
    return report.missed() ? 1 : 0;
}
