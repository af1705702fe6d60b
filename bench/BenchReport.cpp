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

// Builds the one table that the report's lookups go to. Times are stored under the benchmark's
// base name in milliseconds, counters under "name.counter" in the unit they were written in, for
// example BM_WindowOpenVmf_200MB.longest_pause_ms. If two runs share a base name, the later one
// overwrites the earlier.
Medians ReadMedians(const nlohmann::json& results) {
    Medians medians;
    for (const auto& run : results.at("benchmarks")) {
        // Plain repetitions, means and deviations are skipped, so a run without median aggregates
        // yields an empty table. A benchmark that ended in an error gets no entry either and later
        // shows as "not measured".
        if (run.value("aggregate_name", "") != "median" || run.contains("error_occurred")) {
            continue;
        }
        // run_name lacks the "_median" suffix that Google Benchmark appends to the name of an
        // aggregate. With the suffix, the lookups by base name would find nothing.
        std::string name = run.value("run_name", run.value("name", ""));
        // Drops the options Google Benchmark appends after a slash: BM_OpenVmf_200MB/iterations:5
        // is stored as BM_OpenVmf_200MB. Without a slash, find gives npos and the whole name
        // stays.
        name = name.substr(0, name.find('/'));
        for (const char* counter :
             {"longest_pause_ms", "ticks", "heap_peak_per_file_byte", "geometry_per_file_byte"}) {
            // main turns NaN counters into null. The number test keeps those out of the table,
            // where get<double>() would throw on them.
            if (run.contains(counter) && run.at(counter).is_number()) {
                medians[name + "." + counter] = run.at(counter).get<double>();
            }
        }
        if (run.contains("real_time") && run.at("real_time").is_number()) {
            medians[name] =
                ToMilliseconds(run.at("real_time").get<double>(), run.value("time_unit", "ns"));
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

// Turns the medians into Markdown tables. Each call prints its row at once, so the order of calls
// in main is the order of the document, and a Heading has to come before the rows of its table.
// The two flags collect the outcome over all rows and are only meaningful after the last one.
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
        // A file that cannot be opened leaves the text empty. Parsing then throws, so this case
        // ends in the same message and exit code 2 as malformed JSON.
        std::ifstream in(argv[1]);
        std::stringstream whole;
        whole << in.rdbuf();
        std::string text = whole.str();
        // Aggregates of a counter that never varies can be NaN, which JSON cannot hold.
        for (const char* bad : {": -nan", ": nan", ": -NaN", ": NaN", ": -inf", ": inf"}) {
            // The leading ": " limits the replacement to places where a value begins, so a
            // benchmark name that merely contains "nan" or "inf" stays intact.
            const std::string token = bad;
            // Searching on from the same position ends, because the inserted ": null" contains
            // none of the tokens.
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
    // These suffixes are part of the benchmark names and match the default map sizes in
    // BenchOptions. A run with other sizes leaves the rows "not measured".
    const char* sizes[] = {"20MB", "80MB", "200MB"};

    report.Heading("Reading maps, against the floor (read whole + memchr pass over \"{\")");
    for (const char* size : sizes) {
        const std::string s = size;
        // Only the largest map has a target here; the smaller sizes are shown for comparison and
        // cannot fail the report.
        const bool judged = s == "200MB";
        report.Ratio("OpenVmf " + s, "BM_OpenVmf_" + s, "BM_Floor_Vmf_" + s, 2.0,
                     judged ? "≤ 2 × floor" : "");
        // The limit of 0 has no effect, since an empty target keeps the row from being judged. The
        // same holds for the other rows with 0 and "".
        report.Ratio("LoadMapText (editor map) " + s, "BM_LoadMapText_Vmf_" + s,
                     "BM_Floor_Vmf_" + s, 0, "");
        report.Ratio("OpenBsp " + s, "BM_OpenBsp_" + s, "BM_Floor_Bsp_" + s, 2.0,
                     judged ? "≤ 2 × floor" : "");
    }

    // The real maps may be absent, in which case their benchmarks are not registered. With no
    // target, these rows then read "not measured" without marking the report as incomplete.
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
            // The counter is heap per byte of the file, so the fixed 64 MiB has to be divided by
            // the map size: it adds 64 at 1 MB but only 6.4 at 10 MB.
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

    report.Heading("Growth from 20 MB to 200 MB (linear: at most 12 ×)");
    // The size grows tenfold, so a limit of 12 leaves a fifth above linear growth: 40 ms at 20 MB
    // allows up to 480 ms at 200 MB.
    for (const char* family : {"BM_Floor_Vmf_", "BM_LoadMapText_Vmf_", "BM_OpenVmf_",
                               "BM_OpenVmfWithYield_", "BM_Floor_Bsp_", "BM_OpenBsp_"}) {
        const std::string f = family;
        const bool floor = f.find("Floor") != std::string::npos; // the floors are shown, not judged
        // Here the 20 MB run of the same family stands in the floor column. substr(3) drops the
        // "BM_" from the label.
        report.Ratio(f.substr(3) + "200MB / 20MB", f + "200MB", f + "20MB", 12.0,
                     floor ? "" : "≤ 12 ×");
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
    // Ten times the spawn points may take at most eleven times as long, a tenth above linear.
    // Quadratic work would show up as a ratio near 100.
    report.Ratio("LoadoutColourRuns 10000 / 1000", "BM_LoadoutColourRuns_10000",
                 "BM_LoadoutColourRuns_1000", 11.0, "≤ 11 × (linear)");
    report.Ratio("LoadoutColourRuns 100000 / 10000", "BM_LoadoutColourRuns_100000",
                 "BM_LoadoutColourRuns_10000", 11.0, "≤ 11 × (linear)");
    // Shows how a bare memchr pass grows over the same step, to set beside the growth of
    // LoadoutColourRuns.
    report.Ratio("Memchr 10000 / 1000 (for comparison)", "BM_Memchr_10000", "BM_Memchr_1000", 0,
                 "");
    report.Ratio("Memchr 100000 / 10000 (for comparison)", "BM_Memchr_100000", "BM_Memchr_10000", 0,
                 "");
    report.Ratio("BuildLoadoutText 100000 / 10000", "BM_BuildLoadoutText_100000",
                 "BM_BuildLoadoutText_10000", 0, "");
    report.Ratio("ReservedWrite 100000 / 10000 (for comparison)", "BM_ReservedWrite_100000",
                 "BM_ReservedWrite_10000", 0, "");

    report.Heading("Importing a saved loadout");
    for (const char* count : {"1000", "10000", "100000"}) {
        const std::string c = count;
        report.Ratio("read and apply " + c, "BM_ImportLoadout_" + c, "BM_ImportFloor_" + c, 3.0,
                     c == "10000" ? "≤ 3 × memchr pass + BuildLoadoutText" : "");
    }
    report.Ratio("ImportLoadout 100000 / 10000", "BM_ImportLoadout_100000",
                 "BM_ImportLoadout_10000", 11.0, "≤ 11 × (linear)");
    // All three shapes are held against the same ordinary text of 200,000 blocks. Their item
    // counts differ, so the ratio compares whole readings, not the cost per item.
    for (const char* shape :
         {"WordsOnOneLine_1000000", "BlocksOnOneLine_200000", "CommentLines_1000000"}) {
        report.Ratio(std::string("reading ") + shape, std::string("BM_ReadLoadout_") + shape,
                     "BM_ReadLoadout_Written_200000", 20.0, "≤ 20 × 200,000 blocks as written");
    }

    report.Heading("The window");
    // The window benchmarks exist only in a build with the desktop program. Without them these
    // rows read "not measured" and the closing sentence says so, but the exit code does not
    // change.
    report.Ratio("choosing the 200 MB editor map until both lists are filled",
                 "BM_WindowOpenVmf_200MB", "BM_OpenVmf_200MB", 1.5, "≤ 1.5 × OpenVmf");
    // This figure is a counter, not a run time. Under can judge it because its value is already in
    // milliseconds.
    report.Under("longest wait for the window's events while choosing the 200 MB map",
                 "BM_WindowOpenVmf_200MB.longest_pause_ms", 250.0, "< 250 ms, no visible hang");
    report.Ratio("Create Loadout coloured, 5,000 spawn points", "BM_CreateLoadoutColoured_5000",
                 "BM_CreateLoadoutPlain_5000", 1.5, "≤ 1.5 × plain");
    // The coloured loadout is judged twice: above relative to the plain one, here in absolute
    // time. A slow plain version could otherwise hide a slow coloured one.
    report.Under("Create Loadout coloured, 5,000 spawn points", "BM_CreateLoadoutColoured_5000",
                 100.0, "< 100 ms");
    report.Under("Create Loadout coloured, 25,000 spawn points", "BM_CreateLoadoutColoured_25000",
                 500.0, "< 500 ms");
    report.Under("a delay set on 5,000 selected spawn points", "BM_SetDelayOnSelected_5000", 50.0,
                 "< 50 ms");
    report.Under("a change of the selection among 5,000 entries", "BM_ChangeSelection_5000", 50.0,
                 "< 50 ms");

    report.Heading("The map overview");
    for (const char* kind : {"Vmf", "Bsp"}) {
        const std::string k = kind;
        // The floor is the one used for OpenVmf and OpenBsp, so the rows of both sections can be
        // compared directly.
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

    if (argc > 2) {
        std::ifstream memory(argv[2]);
        report.Heading("Peak memory of tambrix-cli (/usr/bin/time -v)");
        std::string line;
        while (std::getline(memory, line)) {
            std::istringstream fields(line);
            std::string label;
            double kilobytes = 0;
            double bytes = 0;
            // Declared inside the loop, so a limit given on one line does not carry over to the
            // next.
            double limit = 1.5;
            // The label ends at the first blank, so it must be a single word. Blank lines, lines
            // without both numbers and lines with a size of zero give no row.
            if (fields >> label >> kilobytes >> bytes && bytes > 0) {
                // When the line ends after the size, the extraction fails before it writes
                // anything and 1.5 stays. A fourth field must be a number, as a failed conversion
                // stores 0.
                fields >> limit;
                report.Memory(label, kilobytes, bytes, limit);
            }
        }
    }
    // A missed target takes precedence over a missing figure. Rows without a target count towards
    // neither, so the last sentence speaks only of the judged ones.
    std::printf("\n%s\n", report.missed()    ? "Some figures miss their target."
                          : report.missing() ? "Some figures were not measured."
                                             : "Every figure meets its target.");
    return report.missed() ? 1 : 0;
}
