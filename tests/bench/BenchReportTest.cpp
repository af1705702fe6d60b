// The benchmark report's verdicts, from results files as tambrix-bench writes them: the growth of
// a figure against its floor's, which time of a case is judged, and cases measured only once.

#include "TempDir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// One case of a results file: its median over the repetitions, or its one run.
struct Case {
    std::string runName; ///< as Google Benchmark names it, e.g. "BM_Memchr_1000/repeats:9"
    double realMs = 0;
    double cpuMs = 0;
    std::string counters; ///< extra JSON members, e.g. "\"minor_faults\": 3"
    bool once = false;    ///< measured once: no aggregates, the run itself
};

std::string ResultsJson(const std::vector<Case>& cases) {
    std::ostringstream json;
    json << "{\"context\": {}, \"benchmarks\": [";
    const char* separator = "";
    for (const Case& c : cases) {
        json << separator << "{\"name\": \"" << c.runName << (c.once ? "" : "_median")
             << "\", \"run_name\": \"" << c.runName << "\", \"run_type\": \""
             << (c.once ? "iteration" : "aggregate") << "\", \"repetitions\": " << (c.once ? 1 : 9);
        if (!c.once) {
            json << ", \"aggregate_name\": \"median\"";
        }
        json << ", \"real_time\": " << c.realMs << ", \"cpu_time\": " << c.cpuMs
             << ", \"time_unit\": \"ms\"";
        if (!c.counters.empty()) {
            json << ", " << c.counters;
        }
        json << "}";
        separator = ", ";
    }
    json << "]}";
    return json.str();
}

/// The report on `cases`: its whole output.
std::string Report(const std::vector<Case>& cases, const std::string& name) {
    // In a folder of its own: another run of the tests at the same time writes its own report.
    const tambrix::test::TempDir dir;
    const std::filesystem::path path = dir.path() / (name + ".json");
    std::ofstream(path) << ResultsJson(cases);
    const std::string command = std::string(TAMBRIX_BENCH_REPORT_PROGRAM) + " " + path.string();
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
            output.append(buffer, read);
        }
        pclose(pipe);
    }
    return output;
}

/// The table row of the report that starts with `label`, cut into its cells.
std::vector<std::string> RowCells(const std::string& report, const std::string& label) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| " + label + " |", 0) != 0) {
            continue;
        }
        std::vector<std::string> cells;
        std::istringstream parts(line.substr(1));
        for (std::string cell; std::getline(parts, cell, '|');) {
            const auto first = cell.find_first_not_of(' ');
            const auto last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        return cells;
    }
    return {};
}

struct ReportRow {
    const char* name;
    std::vector<Case> cases;
    std::string label;    ///< the row looked at
    std::size_t cell = 0; ///< the cell holding the judged value
    std::string value;    ///< that cell
    std::string met;      ///< the last cell
};

void PrintTo(const ReportRow& row, std::ostream* out) {
    *out << row.name;
}

// The colour runs and their floor at 1,000 and 10,000 spawn points, in processor time.
std::vector<Case> ColourRuns(double figureSmall, double figureLarge, double floorSmall,
                             double floorLarge) {
    return {{"BM_LoadoutColourRuns_1000/repeats:9", figureSmall, figureSmall, ""},
            {"BM_LoadoutColourRuns_10000/repeats:9", figureLarge, figureLarge, ""},
            {"BM_Memchr_1000/repeats:9", floorSmall, floorSmall, ""},
            {"BM_Memchr_10000/repeats:9", floorLarge, floorLarge, ""}};
}

const ReportRow ReportRows[] = {
    // Growth cell 4: the figure's growth divided by the floor's.
    {"GrowthWithTheFloorMet", ColourRuns(0.1, 1.1, 0.01, 0.1), "LoadoutColourRuns, 1000 → 10000", 4,
     "1.10", "yes"},
    {"GrowthBeyondTheFloorMissed", ColourRuns(0.1, 1.3, 0.01, 0.1),
     "LoadoutColourRuns, 1000 → 10000", 4, "1.30", "**no**"},
    {"FloorSlowerThanLinearForgivesTheFigure", ColourRuns(0.1, 1.5, 0.01, 0.14),
     "LoadoutColourRuns, 1000 → 10000", 4, "1.07", "yes"},
    {"FloorMissingIsNotMeasured",
     {{"BM_LoadoutColourRuns_1000/repeats:9", 0.1, 0.1, ""},
      {"BM_LoadoutColourRuns_10000/repeats:9", 1.0, 1.0, ""}},
     "LoadoutColourRuns, 1000 → 10000",
     1,
     "not measured",
     "not measured"},
    // A case on the calling thread is judged by its processor time: the wall clock of the large
    // size counts the moments the core ran other programs.
    {"ProcessorTimeOfAThreadCase",
     {{"BM_OpenBsp_20MB/repeats:9", 5, 5, ""},
      {"BM_OpenBsp_200MB/repeats:9", 90, 50, ""},
      {"BM_Floor_Bsp_20MB/repeats:9", 4, 4, ""},
      {"BM_Floor_Bsp_200MB/repeats:9", 40, 40, ""}},
     "OpenBsp, 20MB → 200MB",
     4,
     "1.00",
     "yes"},
    // A case that asked for the wall clock is judged by it, also when measured once.
    {"WallClockOfACaseRunOnce",
     {{"BM_UndoChange_25000/iterations:10/real_time", 60, 2, "", true}},
     "Undo of one change of 25,000 selected spawn points",
     1,
     "60.0 ms",
     "**no**"},
    {"CounterOfACaseRunOnce",
     {{"BM_OpenBsp_200MB/iterations:10", 300, 200, "\"heap_peak_beyond_stretch_mib\": 17.5", true}},
     "OpenBsp 200MB, heap at its peak beyond the stretch (MiB)",
     1,
     "17.5 MiB",
     "**no**"},
    // Each colouring of the overview is judged on its own: the coloured frame over its goal
    // fails although the frame by kind meets it.
    {"OverviewFrameColouredByDelayMissed",
     {{"BM_OverviewCanvasFrame_25000_1000000_Zoomed2/min_time:0.200/repeats:5/real_time", 20, 20,
       ""},
      {"BM_OverviewCanvasFrame_25000_1000000_Delay_Zoomed2/min_time:0.200/repeats:5/real_time", 34,
       34, ""}},
     "one overview frame of 25,000 markers with their names over 1,000,000 edges, zoomed in 2 "
     "×, coloured by delay, with the legend",
     1,
     "34.0 ms",
     "**no**"},
    {"OverviewFrameColouredByEntryMet",
     {{"BM_OverviewCanvasFrame_25000_1000000_Entry_Zoomed2/min_time:0.200/repeats:5/real_time", 21,
       21, ""}},
     "one overview frame of 25,000 markers with their names over 1,000,000 edges, zoomed in 2 "
     "×, coloured by weapon or item, with the legend",
     1,
     "21.0 ms",
     "yes"},
    // The window against OpenVmf: processor time against processor time.
    {"WindowAgainstOpenVmfInProcessorTime",
     {{"BM_WindowOpenVmf_200MB/repeats:9/real_time", 100, 60, ""},
      {"BM_OpenVmf_200MB/repeats:9", 55, 50, ""}},
     "choosing the 200 MB editor map until both lists are filled (processor time)",
     3,
     "1.20 ×",
     "yes"},
};

class BenchReportTest : public testing::TestWithParam<ReportRow> {};

TEST_P(BenchReportTest, JudgesTheRow) {
    const ReportRow& row = GetParam();
    const std::string report = Report(row.cases, row.name);
    const std::vector<std::string> cells = RowCells(report, row.label);
    ASSERT_FALSE(cells.empty()) << "no row \"" << row.label << "\" in:\n" << report;
    ASSERT_GT(cells.size(), row.cell);
    EXPECT_EQ(cells[row.cell], row.value) << report;
    EXPECT_EQ(cells.back(), row.met) << report;
}

INSTANTIATE_TEST_SUITE_P(Rows, BenchReportTest, testing::ValuesIn(ReportRows),
                         [](const testing::TestParamInfo<ReportRow>& param) {
                             return std::string(param.param.name);
                         });

TEST(BenchReportFaults, ShowsThePageFaultsPerCallOfFigureAndFloor) {
    std::vector<Case> cases = ColourRuns(0.1, 1.0, 0.01, 0.1);
    cases[0].counters = "\"minor_faults\": 0, \"major_faults\": 0";
    cases[1].counters = "\"minor_faults\": 235, \"major_faults\": 0";
    cases[2].counters = "\"minor_faults\": 0, \"major_faults\": 0";
    cases[3].counters = "\"minor_faults\": 0.4, \"major_faults\": 2";
    const std::vector<std::string> cells =
        RowCells(Report(cases, "faults"), "LoadoutColourRuns, 1000 → 10000");
    ASSERT_GT(cells.size(), 5u);
    EXPECT_EQ(cells[5], "0.0 → 235; 0.0 → 0.4 (2.0 major)");
}

} // namespace
