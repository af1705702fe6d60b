// The desktop program's figures: choosing the 200 MB editor map until both lists are filled
// (beside OpenVmf alone, in the same run), Create Loadout coloured beside Create Loadout plain
// for 5,000 and 25,000 spawn points, and editing 5,000 selected spawn points of one list at once.
// The main window runs offscreen, driven through its handlers.

#include "bench/BenchRegistry.h"
#include "bench/PageFaults.h"
#include "bench/SpawnFixture.h"
#include "bench/WindowFixture.h"

#include "core/MapState.h"
#include "ui/mainwindow/SpawnEditGroup.h"
#include "ui/mainwindow/frmMain.h"
#include "ui/mainwindow/frmOutput.h"
#include "ui/mainwindow/frmSelectMatching.h"
#include "ui/overview/MapOverview.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/ScrollBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace tambrix::bench {
namespace {

/// Ticks every 5 ms while a handler runs and keeps the longest wait between two ticks: how long
/// the window went without handling its events (painting, input).
class PauseMeter {
public:
    PauseMeter() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }

    void Start() {
        m_longest = 0;
        m_ticks = 0;
        m_clock.start();
        m_timer.start();
    }

    void Stop() {
        Tick();
        m_timer.stop();
    }

    qint64 longest() const { return m_longest; }
    int ticks() const { return m_ticks; }

private:
    void Tick() {
        m_longest = std::max(m_longest, m_clock.restart());
        ++m_ticks;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

/// With `hashInline` the window hashes the map's bytes on its own thread, as it does only for
/// the F5 of a file whose hash nothing has yet; by default a worker hashes them beside it.
void ChooseMap(benchmark::State& run, const BenchOptions& options, int megabytes, bool hashInline) {
    std::string path;
    if (const auto manifest = StandardMap(options, MapKind::Vmf, megabytes, path); !manifest) {
        run.SkipWithError(manifest.error().message.c_str());
        return;
    }
    MapWindow open(path, options.settingsPath);
    ui::frmMain& window = open.window;
    if (hashInline) {
        window.SetInlineHashLimit(std::numeric_limits<std::uint64_t>::max());
    }
    PauseMeter meter;
    qint64 longest = 0;
    int ticks = 0;
    const PageFaults faults;
    for (auto _ : run) {
        meter.Start();
        window.mnuBSPorVMF_Click(1);
        meter.Stop();
        longest = std::max(longest, meter.longest());
        ticks = meter.ticks();
        if (window.Weapons()->List->count() == 0 || window.Items()->List->count() == 0) {
            run.SkipWithError("the spawn lists stayed empty");
            return;
        }
    }
    faults.Report(run);
    run.counters["longest_pause_ms"] = static_cast<double>(longest);
    run.counters["ticks"] = static_cast<double>(ticks); // of the 5 ms timer, during one reading
    run.counters["spawns"] =
        static_cast<double>(window.Weapons()->List->count() + window.Items()->List->count());
}

/// Gives the window's map state `spawnPoints` spawn points, three weapons to every two items, with
/// varied delays and choices from the window's pick lists, as after a user has worked through a
/// large map.
void FillState(core::MapDocument& document, std::int32_t spawnPoints, std::int16_t weaponChoices,
               std::int16_t itemChoices) {
    // The map stays open: only its spawn points are replaced.
    const std::filesystem::path path = document.State().MapPath;
    const auto reader = document.State().MapReader;
    core::MapState state;
    core::ResetMapState(state);
    if (reader) {
        state.SetOpenMap(path, *reader);
    }
    FillSpawnPoints(state, {.spawnPoints = spawnPoints,
                            .weaponParts = 3,
                            .itemParts = 2,
                            .seed = 0xC0105u + static_cast<std::uint64_t>(spawnPoints),
                            .weaponChoices = weaponChoices,
                            .itemChoices = itemChoices});
    document.SwapReading(state);
}

/// The main window, shown, with a map open (as Create Loadout requires) whose state then takes
/// `spawnPoints` spawn points, with choices from the window's own pick lists.
struct FilledWindow : MapWindow {
    FilledWindow(const BenchOptions& options, std::int32_t spawnPoints,
                 const std::string& settingsPath)
        : MapWindow(WeaponSpawnMap(options, 1), settingsPath) {
        OpenMap();
        FillState(document, spawnPoints, static_cast<std::int16_t>(window.Weapons()->Pick->count()),
                  static_cast<std::int16_t>(window.Items()->Pick->count()));
    }
};

/// Create Loadout as the menu runs it: the text is built, put into the output window, coloured or
/// made black, and the window shown; it closes as soon as it runs its own event loop.
void CreateLoadout(benchmark::State& run, const BenchOptions& options, std::int32_t spawnPoints,
                   bool coloured) {
    FilledWindow filled(options, spawnPoints, options.settingsPath);
    const core::MapState& state = filled.state;
    ui::frmMain& window = filled.window;
    filled.document.SetColorize(coloured ? 1 : 0);
    std::size_t length = 0;
    for (auto _ : run) {
        QTimer::singleShot(0, &window, [&window, &length] {
            if (ui::frmOutput* output = window.OutputWindow()) {
                length = output->Box().Text().size();
                output->done(0);
            }
        });
        window.mnuCreate_Click();
    }
    if (length == 0) {
        run.SkipWithError("the output window showed no loadout");
        return;
    }
    run.counters["spawns"] = static_cast<double>(state.WeaponSpawnCount + state.ItemSpawnCount);
    run.counters["characters"] = static_cast<double>(length);
}

/// The longest time the program goes without handling its events from the click on Create Loadout
/// coloured until the output window has shown and painted its text: what a window manager's ping,
/// or the user, waits at most for an answer. The window stays up for 100 ms and is then closed.
void CreateLoadoutStall(benchmark::State& run, const BenchOptions& options,
                        std::int32_t spawnPoints) {
    FilledWindow filled(options, spawnPoints, options.settingsPath);
    ui::frmMain& window = filled.window;
    filled.document.SetColorize(1);
    PauseMeter meter;
    qint64 longest = 0;
    qint64 worst = 0;
    bool shown = false;
    for (auto _ : run) {
        QTimer::singleShot(0, &window, [&window, &shown] {
            if (ui::frmOutput* output = window.OutputWindow()) {
                shown = !output->Box().Text().empty();
                QTimer::singleShot(100, output, [output] { output->done(0); });
            }
        });
        meter.Start();
        window.mnuCreate_Click();
        meter.Stop();
        longest = meter.longest();
        worst = std::max(worst, longest);
        run.SetIterationTime(static_cast<double>(longest) / 1000.0);
    }
    if (!shown) {
        run.SkipWithError("the output window showed no loadout");
        return;
    }
    run.counters["longest_pause_ms"] = static_cast<double>(worst);
}

/// The Colorized switch in the output window, each turn switching colouring on or off for the
/// loadout shown, the settings file written each time (a copy, so that the program's own stays).
void SwitchColorized(benchmark::State& run, const BenchOptions& options, std::int32_t spawnPoints) {
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("appinfo.ini"));
    QFile::copy(QString::fromStdString(options.settingsPath), settings);
    FilledWindow filled(options, spawnPoints, QFile::encodeName(settings).toStdString());
    const core::MapState& state = filled.state;
    ui::frmMain& window = filled.window;
    filled.document.SetColorize(0);
    bool shown = false;
    // Measured inside the output window's own event loop, as the user switches it there.
    QTimer::singleShot(0, &window, [&] {
        ui::frmOutput* output = window.OutputWindow();
        if (output == nullptr) {
            return;
        }
        shown = output->Box().Text().size() > 0;
        for (auto _ : run) {
            output->mnuColorize_Click();
        }
        output->done(0);
    });
    window.mnuCreate_Click();
    if (!shown) {
        run.SkipWithError("the output window showed no loadout");
        return;
    }
    run.counters["spawns"] = static_cast<double>(state.WeaponSpawnCount + state.ItemSpawnCount);
}

/// Opens the map of 5,000 weapon spawn points with differing delays, in a shown window.
struct ManySpawnWindow : MapWindow {
    explicit ManySpawnWindow(const BenchOptions& options)
        : MapWindow(WeaponSpawnMap(options, 5000), options.settingsPath) {
        OpenMap();
        std::vector<std::uint32_t> positions;
        std::vector<core::SpawnUpdate> delays;
        for (std::size_t i = 0; i < state.WeaponSpawns.size(); ++i) {
            positions.push_back(static_cast<std::uint32_t>(i));
            delays.emplace_back(static_cast<std::int16_t>(1 + i % 7), std::nullopt);
        }
        document.Change(core::WeaponKind, positions, delays);
        QCoreApplication::processEvents();
    }
    int Entries() const { return window.Weapons()->List->count(); }
};

// One move of the delay bar with every one of the 5,000 entries selected, and the repaint.
void SetDelayOnSelected(benchmark::State& run, const BenchOptions& options) {
    ManySpawnWindow many(options);
    ui::SpawnEditGroup& group = *many.window.Weapons();
    group.List->selectAll();
    QCoreApplication::processEvents();
    if (many.Entries() != 5000 || group.SelectedRows().size() != 5000) {
        run.SkipWithError("the 5,000 entries are not all selected");
        return;
    }
    std::int16_t value = 20;
    for (auto _ : run) {
        value = value == 20 ? 21 : 20;
        group.Scroll->SetValue(value);
        QCoreApplication::processEvents();
    }
    if (many.state.WeaponSpawns.back().Delay != value) {
        run.SkipWithError("the delay did not reach the last entry");
    }
    run.counters["selected"] = static_cast<double>(group.SelectedRows().size());
}

// A change of the selection among 5,000 entries (mixed delays), shown in the group and repainted,
// in turn: every entry (Ctrl+A), every entry but one (Ctrl+click on a selected one), one entry.
void ChangeSelection(benchmark::State& run, const BenchOptions& options) {
    ManySpawnWindow many(options);
    ui::SpawnEditGroup& group = *many.window.Weapons();
    if (many.Entries() != 5000) {
        run.SkipWithError("the map did not give 5,000 entries");
        return;
    }
    const QModelIndex middle = group.List->model()->index(2500, 0);
    int step = 0;
    std::size_t selected = 0;
    for (auto _ : run) {
        switch (step) {
        case 0:
            group.List->selectAll();
            break;
        case 1:
            group.List->selectionModel()->select(middle, QItemSelectionModel::Toggle);
            break;
        default:
            group.List->setCurrentRow(2500);
            break;
        }
        step = (step + 1) % 3;
        QCoreApplication::processEvents();
        selected += group.SelectedRows().size();
    }
    if (selected == 0 || group.Label->text().isEmpty()) {
        run.SkipWithError("the group did not show the selection");
    }
}

/// An editor map of `weapons` weapon and `items` item spawn points named "w_<n>" and "i_<n>",
/// each on its own point of a square grid, written once into the map folder; its path.
std::string NamedSpawnMap(const BenchOptions& options, int weapons, int items) {
    const std::filesystem::path path =
        std::filesystem::path(options.mapFolder) /
        ("window_named_" + std::to_string(weapons) + "_" + std::to_string(items) + ".vmf");
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << "world\r\n{\r\n\t\"id\" \"1\"\r\n\t\"classname\" \"worldspawn\"\r\n}\r\n";
        const int side = 200;
        for (int i = 0; i < weapons + items; ++i) {
            const bool weapon = i < weapons;
            const int n = weapon ? i : i - weapons;
            out << "entity\r\n{\r\n\t\"id\" \"" << i + 2 << "\"\r\n\t\"classname\" \""
                << (weapon ? "qm_weaponspawner" : "qm_itemspawner") << "\"\r\n\t\"uniquename\" \""
                << (weapon ? "w_" : "i_") << n << "\"\r\n\t\"origin\" \"" << (i % side) * 64 << " "
                << (i / side) * 64 << " 0\"\r\n}\r\n";
        }
    }
    return path.string();
}

/// Select Matching on a map of 25,000 spawn points (15,000 weapons, 10,000 items), from Return
/// until both lists (and the overview, with `overview`) show the matches: each turn another
/// pattern, so that the selection changes every time. "*3?" and "*7?" each match one name in
/// ten, scattered through both lists (thousands of stretches); "*" and "w_*" match every name or
/// every weapon.
void SelectMatching(benchmark::State& run, const BenchOptions& options, bool overview,
                    std::vector<QString> patterns) {
    MapWindow open(NamedSpawnMap(options, 15000, 10000), options.settingsPath);
    if (!open.OpenMap()) {
        run.SkipWithError("the map did not open");
        return;
    }
    ui::frmMain& window = open.window;
    if (overview) {
        window.mnuOverview_Click();
        while (window.OverviewWindow()->GeometryPending()) {
            QCoreApplication::processEvents();
        }
    }
    window.mnuSelectMatching_Click();
    ui::frmSelectMatching* select = window.SelectMatchingWindow();
    QCoreApplication::processEvents();
    std::size_t turn = 0;
    std::size_t selected = 0;
    double selecting = 0; // until both lists and the overview hold the matches, unpainted
    for (auto _ : run) {
        select->Field()->setText(patterns[turn++ % patterns.size()]);
        const auto start = std::chrono::steady_clock::now();
        if (!select->SelectMatches()) {
            run.SkipWithError("the pattern matched nothing");
            return;
        }
        selecting +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        QCoreApplication::processEvents(); // the lists and the overview repaint
        selected = window.Weapons()->SelectedRows().size() + window.Items()->SelectedRows().size();
    }
    run.counters["selecting_ms"] =
        selecting / static_cast<double>(std::max<benchmark::IterationCount>(1, run.iterations()));
    run.counters["spawns"] =
        static_cast<double>(window.Weapons()->List->count() + window.Items()->List->count());
    run.counters["selected"] = static_cast<double>(selected);
}

} // namespace

void RegisterWindowBenchmarks(const BenchOptions& options) {
    if (QApplication::instance() == nullptr) {
        return;
    }
    // The maps opened here stay out of the user's recent maps.
    static QTemporaryDir userSettings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings.path());
    for (const int megabytes : options.mapSizes) {
        for (const bool hashInline : {false, true}) {
            benchmark::RegisterBenchmark(
                (std::string(hashInline ? "BM_WindowOpenVmfHashInline_" : "BM_WindowOpenVmf_") +
                 std::to_string(megabytes) + "MB")
                    .c_str(),
                [options, megabytes, hashInline](benchmark::State& run) {
                    ChooseMap(run, options, megabytes, hashInline);
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.05)
                ->Repetitions(9)
                ->ReportAggregatesOnly(true);
        }
    }
    // Plain and coloured side by side for each size, in the same run.
    for (const std::int32_t spawnPoints : {5000, 25000}) {
        for (const bool coloured : {false, true}) {
            const std::string name =
                std::string(coloured ? "BM_CreateLoadoutColoured_" : "BM_CreateLoadoutPlain_") +
                std::to_string(spawnPoints);
            benchmark::RegisterBenchmark(name.c_str(),
                                         [options, spawnPoints, coloured](benchmark::State& run) {
                                             CreateLoadout(run, options, spawnPoints, coloured);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.2)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
    }
    for (const std::int32_t spawnPoints : {5000, 25000}) {
        const std::string name = "BM_CreateLoadoutStall_" + std::to_string(spawnPoints);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [options, spawnPoints](benchmark::State& run) {
                                         CreateLoadoutStall(run, options, spawnPoints);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(9)
            ->Repetitions(1);
    }
    benchmark::RegisterBenchmark(
        "BM_ColorizedSwitch_25000",
        [options](benchmark::State& run) { SwitchColorized(run, options, 25000); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.2)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(
        "BM_SetDelayOnSelected_5000",
        [options](benchmark::State& run) { SetDelayOnSelected(run, options); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.2)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    for (const bool overview : {false, true}) {
        const std::string suffix = overview ? "WithOverview_25000" : "_25000";
        benchmark::RegisterBenchmark(("BM_SelectMatchingScattered" + suffix).c_str(),
                                     [options, overview](benchmark::State& run) {
                                         SelectMatching(run, options, overview, {"*3?", "*7?"});
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.2)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("BM_SelectMatchingEvery" + suffix).c_str(),
                                     [options, overview](benchmark::State& run) {
                                         SelectMatching(run, options, overview, {"*", "w_*"});
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.2)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark(
        "BM_ChangeSelection_5000",
        [options](benchmark::State& run) { ChangeSelection(run, options); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.2)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

} // namespace tambrix::bench
