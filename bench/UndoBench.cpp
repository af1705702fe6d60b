// Edit > Undo and Redo in the main window, offscreen and driven through its handlers: taking back
// and making again one change of 25,000 selected spawn points (the values set, the entries
// selected and shown, the window repainted), the memory one step holds for 1 and for 25,000
// changed spawn points of a map of 25,000, File > Reload of that map with what it keeps, and a
// day of group edits and compiles taken back step by step.

#include "bench/BenchRegistry.h"
#include "bench/HeapPeak.h"
#include "bench/WindowFixture.h"

#include "core/MapState.h"
#include "ui/mainwindow/EditHistory.h"
#include "ui/mainwindow/SpawnEditGroup.h"
#include "ui/mainwindow/frmMain.h"
#include "ui/platform/Dialogs.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/ScrollBar.h"

#include <QApplication>
#include <QListWidget>
#include <QUndoStack>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tambrix::bench {
namespace {

constexpr int SpawnPoints = 25000;

/// The window, shown, with the map of SpawnPoints weapon spawn points open (or its copy at
/// `path`).
struct OpenWindow : MapWindow {
    explicit OpenWindow(const BenchOptions& options, const std::string& path = {})
        : MapWindow(path.empty() ? WeaponSpawnMap(options, SpawnPoints) : path,
                    options.settingsPath) {
        OpenMap();
        QCoreApplication::processEvents();
    }
    ui::SpawnEditGroup& Weapons() { return *window.Weapons(); }
    /// Selects the first `count` entries.
    void Select(int count) {
        QListWidget& list = *Weapons().List;
        list.selectionModel()->select(
            QItemSelection(list.model()->index(0, 0), list.model()->index(count - 1, 0)),
            QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
    }
};

/// Undo (or Redo) of a delay set on all 25,000 entries at once; the other half of each turn is
/// left out of the time.
void TakeBack(benchmark::State& run, const BenchOptions& options, bool undo) {
    OpenWindow open(options);
    if (open.Weapons().List->count() != SpawnPoints) {
        run.SkipWithError("the map did not give 25,000 entries");
        return;
    }
    open.Select(SpawnPoints);
    open.Weapons().Scroll->SetValue(30);
    QCoreApplication::processEvents();
    if (open.window.History().Stack().count() != 1) {
        run.SkipWithError("the change did not make one step");
        return;
    }
    const auto turn = [&open](bool back) {
        if (back) {
            open.window.mnuUndo_Click();
        } else {
            open.window.mnuRedo_Click();
        }
        QCoreApplication::processEvents();
    };
    for (auto _ : run) {
        if (!undo) {
            run.PauseTiming();
            turn(true);
            run.ResumeTiming();
        }
        turn(undo);
        if (undo) {
            run.PauseTiming();
            turn(false);
            run.ResumeTiming();
        }
    }
    if (open.state.WeaponSpawns.back().Delay != 30 ||
        open.Weapons().SelectedRows().size() != SpawnPoints) {
        run.SkipWithError("the step did not come back whole and selected");
    }
    run.counters["spawns"] = SpawnPoints;
}

/// The bytes one step holds once pushed, for `changed` of the 25,000 spawn points.
void StepMemory(benchmark::State& run, const BenchOptions& options, int changed) {
    OpenWindow open(options);
    if (open.Weapons().List->count() != SpawnPoints) {
        run.SkipWithError("the map did not give 25,000 entries");
        return;
    }
    open.Select(changed);
    std::size_t held = 0;
    std::int16_t value = 20;
    for (auto _ : run) {
        open.window.History().Clear();
        value = value == 20 ? 21 : 20;
        const std::size_t before = HeapInUse();
        open.Weapons().Scroll->SetValue(value);
        held = HeapInUse() - before;
    }
    run.counters["changed"] = changed;
    run.counters["step_bytes"] = static_cast<double>(held);
    run.counters["bytes_per_changed"] = static_cast<double>(held) / changed;
    run.counters["map_text_bytes"] = static_cast<double>(open.state.MapText.size());
}

/// A copy of the map of 25,000 spawn points that a reload benchmark may write again.
std::string ReloadedMap(const BenchOptions& options) {
    const std::filesystem::path map = WeaponSpawnMap(options, SpawnPoints);
    const std::filesystem::path copy = map.parent_path() / ("reloaded_" + map.filename().string());
    std::filesystem::copy_file(map, copy, std::filesystem::copy_options::overwrite_existing);
    return copy.string();
}

/// The map at `path` written again with `bytes`, as a compiler does.
void Rewrite(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// File > Reload of the map of 25,000 spawn points with every entry selected: the reading, the
/// pairing by name, the lists refilled. Before each reload (out of the time) the file is written
/// again with a byte more or less at its end, so that there is something to read. The counters
/// give the heap held beyond the open map after one reload and after each later one, in readings.
/// With `unchanged` the file keeps its bytes: the reload finds that nothing changed.
void Reload(benchmark::State& run, const BenchOptions& options, bool unchanged) {
    const std::string path = ReloadedMap(options);
    const std::string bytes = [&path] {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    OpenWindow open(options, path);
    if (open.Weapons().List->count() != SpawnPoints) {
        run.SkipWithError("the map did not give 25,000 entries");
        return;
    }
    open.Select(SpawnPoints);
    open.Weapons().Scroll->SetValue(30);
    open.window.History().Clear();
    // One reading: what the heap holds for the open map (its state, lists and steps).
    const std::size_t opened = HeapInUse();
    open.window.mnuClose_Click();
    const std::size_t closed = HeapInUse();
    open.window.mnuBSPorVMF_Click(1);
    open.Select(SpawnPoints);
    open.Weapons().Scroll->SetValue(30);
    open.window.History().Clear();
    const double reading = static_cast<double>(opened - closed);
    while (open.window.IsHashingMapFile()) {
        QCoreApplication::processEvents(); // the bytes read are known once their hash is
    }
    const std::size_t base = HeapInUse();
    std::size_t firstHeld = 0;
    std::size_t held = 0;
    bool longer = false;
    for (auto _ : run) {
        if (!unchanged) {
            run.PauseTiming();
            longer = !longer;
            Rewrite(path, longer ? bytes + "\n" : bytes);
            run.ResumeTiming();
        }
        open.window.mnuReload_Click();
        QCoreApplication::processEvents();
        held = HeapInUse() - base;
        if (firstHeld == 0) {
            firstHeld = held;
        }
    }
    if (open.state.WeaponSpawns.back().Delay != 30 ||
        open.Weapons().SelectedRows().size() != SpawnPoints) {
        run.SkipWithError("the reload lost values or the selection");
    }
    if (unchanged && open.window.History().Stack().count() != 0) {
        run.SkipWithError("the reload of the same bytes made a step");
    }
    run.counters["reading_bytes"] = reading;
    if (!unchanged) { // nothing more is held when nothing is read
        run.counters["held_first_in_readings"] = static_cast<double>(firstHeld) / reading;
        run.counters["held_last_in_readings"] = static_cast<double>(held) / reading;
    }
}

/// A day on the map of 25,000 weapon spawn points, with the values it opens with or, with `mixed`,
/// values mixed as after earlier work (then each edit leaves out the spawn points that already
/// had its value, and its undo selects the rest, in many stretches): 1,000 group edits of all
/// 25,000 (a delay and a weapon in turn, each a step of its own), with a compile and F5 after every
/// 20th (50 reloads, each reading all 25,000 anew); then Undo of every step back to the first, each
/// shown. The counters give the steps, the memory the history holds at the end and at most along
/// the way against its budget, the longest undo of an edit and of a reload, and whether the values
/// at the end are exactly those before the first step.
void DayOfCompiles(benchmark::State& run, const BenchOptions& options, bool mixed) {
    constexpr int Edits = 1000;
    constexpr int EditsPerCompile = 20;
    const std::string path = ReloadedMap(options);
    const std::string bytes = [&path] {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    for (auto _ : run) {
        Rewrite(path, bytes);
        OpenWindow open(options, path);
        ui::SpawnEditGroup& weapons = open.Weapons();
        if (weapons.List->count() != SpawnPoints || weapons.Pick->count() < 3) {
            run.SkipWithError("the map did not give 25,000 entries, or the weapons are too few");
            return;
        }
        // Mixed values are the program's own write: no step.
        const int least = weapons.Scroll->Min();
        const int range = std::max(1, weapons.Scroll->Max() - least);
        std::vector<std::uint32_t> all;
        std::vector<core::SpawnUpdate> values;
        for (int i = 0; i < SpawnPoints; ++i) {
            all.push_back(static_cast<std::uint32_t>(i));
            values.emplace_back(static_cast<std::int16_t>(least + i % std::min(range, 7)),
                                static_cast<std::int16_t>(i % weapons.Pick->count()));
        }
        if (mixed) {
            open.document.Change(core::WeaponKind, all, values);
        }
        while (open.window.IsHashingMapFile()) {
            QCoreApplication::processEvents();
        }
        const std::vector<core::SpawnSlot> before = open.state.WeaponSpawns;
        open.Select(SpawnPoints);

        ui::EditHistory& history = open.window.History();
        std::size_t most = 0;
        bool longer = false;
        for (int edit = 0; edit < Edits; ++edit) {
            if (edit % 2 == 0) {
                weapons.Scroll->SetValue(static_cast<std::int16_t>(least + 1 + edit / 2 % range));
            } else {
                weapons.Pick->SetListIndex(1 + edit / 2 % (weapons.Pick->count() - 1));
            }
            history.EndRun(); // as when the control loses the focus
            QCoreApplication::processEvents();
            if ((edit + 1) % EditsPerCompile == 0) {
                longer = !longer;
                Rewrite(path, longer ? bytes + "\n" : bytes);
                open.window.mnuReload_Click();
                QCoreApplication::processEvents();
            }
            most = std::max(most, history.HeldBytes());
        }
        const int steps = history.Stack().count();
        const std::size_t held = history.HeldBytes();

        using Clock = std::chrono::steady_clock;
        double longestEdit = 0;
        double longestReload = 0;
        int undone = 0;
        while (history.Stack().canUndo()) {
            const bool reload = history.Stack().undoText() == QStringLiteral("Reload");
            const Clock::time_point start = Clock::now();
            open.window.mnuUndo_Click();
            QCoreApplication::processEvents();
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            (reload ? longestReload : longestEdit) =
                std::max(reload ? longestReload : longestEdit, ms);
            ++undone;
        }
        const bool back = open.state.WeaponSpawns == before;
        if (steps != Edits + Edits / EditsPerCompile || !back) {
            run.SkipWithError("steps were let go, or the values did not come back");
        }
        run.counters["steps"] = steps;
        run.counters["undone"] = undone;
        run.counters["held_MiB_end"] = static_cast<double>(held) / (1 << 20);
        run.counters["held_MiB_most"] = static_cast<double>(most) / (1 << 20);
        run.counters["budget_MiB"] = static_cast<double>(history.Budget()) / (1 << 20);
        run.counters["longest_undo_edit_ms"] = longestEdit;
        run.counters["longest_undo_reload_ms"] = longestReload;
        run.counters["values_back"] = back ? 1 : 0;
    }
}

} // namespace

void RegisterUndoBenchmarks(const BenchOptions& options) {
    if (QApplication::instance() == nullptr) {
        return;
    }
    for (const bool undo : {true, false}) {
        benchmark::RegisterBenchmark(
            (std::string(undo ? "BM_UndoChange_" : "BM_RedoChange_") + std::to_string(SpawnPoints))
                .c_str(),
            [options, undo](benchmark::State& run) { TakeBack(run, options, undo); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.2)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    for (const bool unchanged : {false, true}) {
        benchmark::RegisterBenchmark(
            (std::string(unchanged ? "BM_ReloadUnchanged_" : "BM_Reload_") +
             std::to_string(SpawnPoints))
                .c_str(),
            [options, unchanged](benchmark::State& run) { Reload(run, options, unchanged); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(10);
    }
    for (const bool mixed : {false, true}) {
        benchmark::RegisterBenchmark(
            (std::string(mixed ? "BM_HistoryDayMixed_" : "BM_HistoryDay_") +
             std::to_string(SpawnPoints))
                .c_str(),
            [options, mixed](benchmark::State& run) { DayOfCompiles(run, options, mixed); })
            ->Unit(benchmark::kSecond)
            ->UseRealTime()
            ->Iterations(1);
    }
    for (const int changed : {1, SpawnPoints}) {
        benchmark::RegisterBenchmark(
            ("BM_StepMemory_" + std::to_string(changed) + "_of_" + std::to_string(SpawnPoints))
                .c_str(),
            [options, changed](benchmark::State& run) { StepMemory(run, options, changed); })
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(20);
    }
}

} // namespace tambrix::bench
