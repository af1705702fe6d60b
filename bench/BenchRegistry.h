#pragma once

#include <string>
#include <vector>

namespace tambrix::bench {

/// What the benchmark program was asked to measure.
struct BenchOptions {
    std::string mapFolder;                  ///< where the generated maps live
    std::vector<int> mapSizes{20, 80, 200}; ///< sizes of the synthetic maps, in MB
    std::string settingsPath;               ///< appinfo.ini for the window's start-up
    std::string realMapFolder;              ///< maps that real users made, read in place
};

/// BM_Floor_Vmf_, BM_LoadMapText_Vmf_, BM_OpenVmf_, BM_OpenVmfWithYield_, BM_HashFile_Vmf_,
/// BM_Floor_Bsp_, BM_FloorPieces_Bsp_ (the streaming floor), BM_HashFile_Bsp_ and BM_OpenBsp_ for
/// every map size; the maps are made on first use.
void RegisterReaderBenchmarks(const BenchOptions& options);

/// Figure and floor for the largest real editor and compiled maps in `folder`, read in place:
/// BM_OpenVmf_RealLockdown, BM_OpenBsp_RealBackground. Nothing when they are absent.
void RegisterRealMapBenchmarks(const std::string& folder);

/// BM_OpenVmfWorst_ and BM_Floor_Worst_ for the damaged editor maps with many "entity" before one
/// pair of braces (shapes Stretch, Name, Words at 1, 10 and 64 MB); the maps are made on first use.
void RegisterWorstShapeBenchmarks(const BenchOptions& options);

/// BM_ReadMapGeometry_Vmf_ and BM_ReadMapGeometry_Bsp_ for every map size, with the geometry's
/// memory and the reading's heap peak per byte of the file as counters.
void RegisterGeometryBenchmarks(const BenchOptions& options);

/// BM_HostileGeometry_ and BM_Floor_Hostile_ for compiled and editor maps built to make the
/// overview's reading work hard, and BM_GeometryStop_ for the largest: the time from a request to
/// stop to the end of the reading. The maps are made on first use.
void RegisterHostileGeometryBenchmarks(const BenchOptions& options);

/// BM_BuildLoadoutText_, BM_ReservedWrite_, BM_LoadoutColourRuns_ and BM_Memchr_ for 1,000,
/// 10,000 and 100,000 spawn points.
void RegisterLoadoutBenchmarks();

/// BM_ImportLoadout_ (reading a saved loadout and applying it to its map) and its floor
/// BM_ImportFloor_ (one memchr pass over the text plus BuildLoadoutText of the map) for 1,000,
/// 10,000 and 100,000 spawn points; BM_ReadLoadout_<shape>_<n> for loadout texts of hostile
/// shapes (a line of 1,000,000 words, 200,000 blocks on one line, 1,000,000 comment lines) beside
/// BM_ReadLoadout_Written_200000, 200,000 blocks as the program writes them.
void RegisterImportBenchmarks();

/// BM_WindowOpenVmf_ and BM_WindowOpenVmfHashInline_ for every map size; BM_CreateLoadoutPlain_ and
/// BM_CreateLoadoutColoured_ for 5,000 and 25,000 spawn points; BM_ColorizedSwitch_25000;
/// BM_SetDelayOnSelected_5000 and BM_ChangeSelection_5000. Registers nothing unless a QApplication
/// exists.
void RegisterWindowBenchmarks(const BenchOptions& options);

/// BM_OverviewFirstPicture_ for every map size (editor maps), BM_OverviewFrame_1000000 and its
/// _Zoomed2, _Zoomed4 and _Zoomed8 (the last drawn line by line); BM_OverviewReading_<command>_64MB
/// for Close, Exit, Reload and OpenAnother while the overview reads a compiled map whose shape is
/// slow to read, beside BM_OverviewFloor_<command>_64MB (the same without the overview) and
/// BM_OverviewSlowShape_WholeReading_64MB (that reading when nothing stops it). Registers nothing
/// unless a QApplication exists.
void RegisterOverviewBenchmarks(const BenchOptions& options);

/// BM_UndoChange_25000 and BM_RedoChange_25000 (a change of 25,000 selected spawn points taken
/// back and made again in the window); BM_StepMemory_1_of_25000 and BM_StepMemory_25000_of_25000
/// (the bytes a step holds); BM_Reload_25000 (File > Reload of the map written again, with the
/// readings it keeps) and BM_ReloadUnchanged_25000 (File > Reload of the same bytes);
/// BM_HistoryDay_25000 and BM_HistoryDayMixed_25000 (1,000 group edits and 50 reloads, then Undo
/// of every step, on the values the map opens with or on mixed ones).
/// Registers nothing unless a QApplication exists.
void RegisterUndoBenchmarks(const BenchOptions& options);

} // namespace tambrix::bench
