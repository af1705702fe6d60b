// The main window as a desktop program: a map named on the command line, maps dropped on the
// window, File > Recent Maps, the folders the dialogs start in, the keyboard, and the settings
// file an installed program makes for its user.

#include "UiTestSupport.h"

#include "core/SettingsLocation.h"
#include "core/SettingsStore.h"
#include "loadout/LoadoutWriter.h"
#include "ui/mainwindow/UserPrefs.h"
#include "ui/mainwindow/frmAbout.h"
#include "ui/mainwindow/frmOutput.h"
#include "ui/widgets/PathLabel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace tambrix;
using namespace tambrix::ui;
using test::MainFixture;
using test::Spawner;

namespace {

// Drives the main window as a desktop user does and checks what it opens, remembers and reports.
// Tests build a MainFixture with the window, its state, a temporary folder and scripted dialogs,
// except the last, which assembles these by hand. Answers are queued in the dialogs before an
// action; the recorded requests and messages are read afterwards. Modal windows block whoever
// opens them, so code meant to run under one is put on a timer before the action that shows it.
// Opening by path finishes later and is awaited through OpeningDone.
const std::vector<Spawner> OneWeapon = {{"qm_weaponspawner", "w1"}};

/// Drags `files` over the window and drops them, as a file manager does; gives whether the
/// window took the drag and the drop.
std::pair<bool, bool> Drop(frmMain& window, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) {
        urls << QUrl::fromLocalFile(file);
    }
    data.setUrls(urls);
    const QPointF at(window.width() / 2.0, window.height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the window, past the platform's drag handling. The drop therefore follows
    // even when the drag was refused, and the two answers can be checked separately.
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QCoreApplication::processEvents(); // the opening runs once the drop has ended
    return {enter.isAccepted(), drop.isAccepted()};
}

// Emitting the signal fills the menu without showing it. Call this again after the list has
// changed instead of keeping actions from an earlier call.
QMenu* RecentMenu(const MainFixture& f) {
    emit f.Find<QMenu>("mnuFile")->aboutToShow(); // filled as the File menu opens
    return f.Find<QMenu>("mnuRecent");
}

QStringList RecentCaptions(const MainFixture& f) {
    QStringList captions;
    for (QAction* action : RecentMenu(f)->actions()) {
        captions << action->text();
    }
    return captions;
}

/// Runs Create Loadout; `inWindow` runs while the output window is shown, which is then closed.
void WithOutputWindow(MainFixture& f, const std::function<void(frmOutput&)>& inWindow) {
    // Stays false when no output window appears, so the work in inWindow cannot be skipped
    // unnoticed.
    bool ran = false;
    // Queued before the trigger, which does not return until the output window closes; the timer
    // fires in that window's event loop.
    QTimer::singleShot(0, f.window.get(), [&] {
        auto* output = qobject_cast<frmOutput*>(QApplication::activeModalWidget());
        if (output == nullptr) {
            return;
        }
        ran = true;
        inWindow(*output);
        // Ends the modal loop, so that the trigger below returns.
        output->close();
    });
    // Goes by way of the Output menu as a mouse user would; shortcutKeysRunTheirCommands covers
    // the way without it.
    f.OpenOutputMenu();
    f.Action("mnuCreate")->trigger();
    // A failure here returns from this helper only: it is recorded, but the calling test runs on.
    QVERIFY(ran);
}

} // namespace

// A slot ending in _data supplies rows for the slot of the same name, which Qt Test runs once per
// row. Each row so gets a fixture of its own, and nothing opened in one row is there in the next.
class frmMainDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void opensMapFromCommandLine_data();
    void opensMapFromCommandLine();
    void opensDroppedMap();
    void opensFirstOfSeveralDroppedFiles();
    void refusesDropsWhileReadingOrUnderModalWindow();
    void droppedLoadoutsAreImported_data();
    void droppedLoadoutsAreImported();
    void importStartsWhereLoadoutsWereLast();
    void recentMapsKeepEightNewestFirst();
    void recentMapThatVanishedIsReportedAndDropped();
    void recentMapInDeepFolderShowsItsFileName();
    void recentMapsHoldEachFileOnce_data();
    void recentMapsHoldEachFileOnce();
    void recentMapsOutsideAscii_data();
    void recentMapsOutsideAscii();
    void dialogsStartWhereUserWasLast();
    void menusHaveMnemonicsAndShortcuts_data();
    void menusHaveMnemonicsAndShortcuts();
    void shortcutKeysRunTheirCommands();
    void installedProgramMakesAndWritesUserCopy();
};

void frmMainDesktopTest::opensMapFromCommandLine_data() {
    // With write off the file is never made, for names that must fail to open. With brokenSettings
    // on, a start-up message is expected before the map opens. The last column is part of the
    // expected refusal and stays empty where the map opens.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("brokenSettings");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("message");
    QTest::newRow("editor-map") << "map.vmf" << true << false << true << QString();
    QTest::newRow("compiled-map-in-capitals") << "MAP.BSP" << true << false << true << QString();
    QTest::newRow("after-start-up-message") << "map.vmf" << true << true << true << QString();
    QTest::newRow("not-a-map") << "notes.txt" << true << false << false << "is not a map";
    QTest::newRow("missing-map") << "gone.vmf" << false << false << false << "could not be opened";
#ifdef Q_OS_WIN
    // The data stream "map.vmf" of the file "bad", which is not looked for.
    QTest::newRow("colon-in-name") << "bad:map.vmf" << false << false << false
                                   << "Windows takes the \":\" in its name for a data stream of "
                                      "another file; choose a name without \":\"";
#else
    // Elsewhere a colon is an ordinary character in a file name, so the file is written and must
    // open.
    QTest::newRow("colon-in-name") << "bad:map.vmf" << true << false << true << QString();
#endif
}

void frmMainDesktopTest::opensMapFromCommandLine() {
    QFETCH(QString, name);
    QFETCH(bool, write);
    QFETCH(bool, brokenSettings);
    QFETCH(bool, opened);
    QFETCH(QString, message);
    // A count that is not a number makes the program start with a message, which the map named on
    // the command line has to wait for.
    MainFixture f(brokenSettings ? std::string("[weapons]\ncount=x\n") : test::ExampleSettings(1));
    // The comparison heeds letter case, so only MAP.BSP gets the compiled form. The file notes.txt
    // gets the same bytes as map.vmf, so its refusal rests on its name and not on its content.
    const std::string bytes = name.endsWith(QStringLiteral(".BSP"))
                                  ? test::MakeBsp({{"qm_itemspawner", "i1"}})
                                  : test::MakeVmf({{"qm_itemspawner", "i1"}});
    const QString path = write ? test::WriteFile(f.dir, name, bytes) : f.dir.filePath(name);
    // Watches from before the call, so that a signal sent early is not missed.
    QSignalSpy done(f.window.get(), &frmMain::OpeningDone);
    f.window->OpenAfterStartUp(path);
    // The opening goes on after OpenAfterStartUp has returned; this runs the event loop until it
    // reports its end, whether the map opened or not.
    QTRY_COMPARE(done.size(), 1);

    QCOMPARE(done.at(0).at(0).toBool(), opened);
    QCOMPARE(f.window->StatusText(), opened ? path : QString());
    // The one item spawner written above is counted in the title; without a map the title carries
    // no number.
    QCOMPARE(f.Find<QGroupBox>("Frame2")->title(),
             opened ? QStringLiteral("ItemSpawns - 1") : QStringLiteral("ItemSpawns"));
    // A map that failed to open must not enter the list.
    QCOMPARE(RecentMaps(), opened ? QStringList{path} : QStringList());
    // The path is already known, so no dialog may ask for one.
    QVERIFY(f.dialogs.openRequests.isEmpty());
    if (brokenSettings) { // the start-up message comes first, then the map opens
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY(f.dialogs.messages[0].first.startsWith(QStringLiteral("Tambrix started")));
    } else if (!message.isEmpty()) {
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY2(f.dialogs.messages[0].first.contains(message), qPrintable(message));
        QVERIFY(f.dialogs.messages[0].first.contains(QDir::toNativeSeparators(path)));
    } else {
        QVERIFY(f.dialogs.messages.isEmpty());
    }
}

void frmMainDesktopTest::opensDroppedMap() {
    MainFixture f;
    const QString map = test::WriteFile(f.dir, "dropped.vmf", test::MakeVmf(OneWeapon));
    const auto [entered, dropped] = Drop(*f.window, {map});
    QVERIFY(entered);
    QVERIFY(dropped);
    // Drop has run the pending events, so the opening is over by now and needs no further wait.
    QCOMPARE(f.window->StatusText(), map);
    QCOMPARE(f.state.WeaponSpawnCount, 1);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void frmMainDesktopTest::opensFirstOfSeveralDroppedFiles() {
    MainFixture f;
    const QString notes = test::WriteFile(f.dir, "notes.txt", "text");
    const QString first = test::WriteFile(f.dir, "first.vmf", test::MakeVmf(OneWeapon));
    const QString second = test::WriteFile(f.dir, "second.bsp", test::MakeBsp(OneWeapon));
    // The text file comes first on purpose: what opens is the first map in the list, not the first
    // file.
    Drop(*f.window, {notes, first, second});
    QCOMPARE(f.window->StatusText(), first);
    // The other map is named as left; the other file is taken for a loadout, which it is not.
    QCOMPARE(f.dialogs.messages.size(), 2);
    // The map left unopened is reported before the failed import, and the checks rely on that
    // order.
    const QString text = f.dialogs.messages[0].first;
    QVERIFY2(text.contains(QDir::toNativeSeparators(second)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("left")), qPrintable(text));
    const QString import = f.dialogs.messages[1].first;
    QVERIFY2(import.contains(QStringLiteral("could not be imported")), qPrintable(import));
    QVERIFY2(import.contains(QStringLiteral("notes.txt")), qPrintable(import));

    // Nothing but other files: a message names the file, and the open map stays.
    f.dialogs.messages.clear();
    Drop(*f.window, {notes});
    QCOMPARE(f.window->StatusText(), first);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.messages[0].first.contains(QStringLiteral("notes.txt")));
}

void frmMainDesktopTest::refusesDropsWhileReadingOrUnderModalWindow() {
    MainFixture f;
    // Enough spawners to keep the reading busy while events run, so the timer below fires in the
    // middle of it. The number also tells this map from the other one, which has a single spawner.
    std::vector<Spawner> spawners(300, Spawner{"qm_weaponspawner", "w"});
    const QString big = test::WriteFile(f.dir, "big.vmf", test::MakeVmf(spawners));
    const QString other = test::WriteFile(f.dir, "other.vmf", test::MakeVmf(OneWeapon));
    bool ranDuringReading = false;
    // Starts as accepted, so the two refusals expected below can only come from the Drop call.
    std::pair<bool, bool> duringReading{true, true};
    QTimer::singleShot(0, f.window.get(), [&] {
        // Proves that the drop came during the reading; without it a drop before or after would
        // test something else.
        ranDuringReading = f.window->IsReading();
        duringReading = Drop(*f.window, {other});
    });
    f.Open(1, big);
    QVERIFY(ranDuringReading);
    QCOMPARE(duringReading, std::make_pair(false, false));
    QCOMPARE(f.window->StatusText(), big);
    // All 300 were read: the refused drop neither cut the reading short nor put the other map's
    // single spawner in their place.
    QCOMPARE(f.state.WeaponSpawnCount, 300);

    std::pair<bool, bool> underOutput{true, true};
    // The drop is aimed at the main window while the modal output window lies over it.
    WithOutputWindow(f, [&](frmOutput&) { underOutput = Drop(*f.window, {other}); });
    QCOMPARE(underOutput, std::make_pair(false, false));
    // Gives an opening wrongly queued by the refused drop the chance to run before the status is
    // checked.
    QCoreApplication::processEvents();
    QCOMPARE(f.window->StatusText(), big);
}

void frmMainDesktopTest::recentMapsKeepEightNewestFirst() {
    MainFixture f;
    QVERIFY(!f.Find<QMenu>("mnuRecent")->isEnabled()); // nothing opened yet
    QStringList opened;
    // Ten maps against a limit of eight: map9 down to map2 stay, and map1 and map0 fall off the
    // end.
    for (int i = 0; i < 10; ++i) {
        if (i == 1) {
            QVERIFY(f.Find<QMenu>("mnuRecent")->isEnabled()); // reachable from the first map on
        }
        // Putting each path in front keeps this list newest first, so its beginning can be
        // compared directly with RecentMaps.
        opened.prepend(f.OpenVmf(OneWeapon, QStringLiteral("map%1.vmf").arg(i)));
    }
    QCOMPARE(RecentMaps(), opened.mid(0, RecentMapsLimit));
    const QStringList captions = RecentCaptions(f);
    QCOMPARE(captions.size(), RecentMapsLimit);
    // The digit after the ampersand is the entry's mnemonic, counted from 1 while the list counts
    // from 0.
    QCOMPARE(captions.first(), QStringLiteral("&1 ") + QDir::toNativeSeparators(opened[0]));
    QCOMPARE(captions.last(), QStringLiteral("&8 ") + QDir::toNativeSeparators(opened[7]));

    // Opening one again moves it to the top, once; a map without spawn points is not kept.
    RecentMenu(f)->actions().at(4)->trigger();
    QCOMPARE(f.window->StatusText(), opened[4]);
    const QString empty = test::WriteFile(f.dir, "empty.vmf", test::MakeVmf({}));
    f.Open(1, empty);
    const QStringList recent = RecentMaps();
    QCOMPARE(recent.first(), opened[4]);
    QCOMPARE(recent.count(opened[4]), 1);
    QCOMPARE(recent.size(), RecentMapsLimit);
    QVERIFY(!recent.contains(empty));
    // With map5 on top, map9 to map6 each move down one place and keep their order among
    // themselves.
    QCOMPARE(recent.mid(1, 4), opened.mid(0, 4));
}

void frmMainDesktopTest::recentMapThatVanishedIsReportedAndDropped() {
    MainFixture f;
    const QString kept = f.OpenVmf(OneWeapon, "kept.vmf");
    const QString gone = f.OpenVmf({{"qm_itemspawner", "i"}}, "gone.vmf");
    QVERIFY(QFile::remove(gone));
    // Deleting the file alone does not shorten the list; the entry goes only when it is chosen and
    // cannot be opened.
    QCOMPARE(RecentMaps(), (QStringList{gone, kept}));
    f.dialogs.messages.clear();

    RecentMenu(f)->actions().at(0)->trigger();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.messages[0].first.contains(QDir::toNativeSeparators(gone)));
    QCOMPARE(RecentMaps(), QStringList{kept});
    // The menu is filled again here, so it must agree with the shortened list.
    QCOMPARE(RecentCaptions(f).size(), 1);
    QCOMPARE(f.window->StatusText(), gone); // the open map stays as it was
}

void frmMainDesktopTest::recentMapInDeepFolderShowsItsFileName() {
    MainFixture f;
    const QString deep = QStringLiteral("a_folder_with_a_rather_long_name/another_long_folder_name/"
                                        "and_one_more_level_of_folders/and_yet_another_one");
    QVERIFY(QDir(f.dir.path()).mkpath(deep));
    const QString path = f.OpenVmf(OneWeapon, deep + QStringLiteral("/lockdown_final.vmf"));
    QCOMPARE(f.window->StatusText(), path);

    QAction* entry = RecentMenu(f)->actions().at(0);
    const QString whole = QDir::toNativeSeparators(path);
    // Shortening may only take from the middle: the mnemonic in front and the file name at the end
    // both have to survive.
    QVERIFY(entry->text().startsWith(QStringLiteral("&1 ")));
    QVERIFY(entry->text().endsWith(QStringLiteral("lockdown_final.vmf")));
    QVERIFY(entry->text().size() < whole.size());
    QCOMPARE(entry->toolTip(), whole);
    // Qt menus do not show the tooltips of their actions unless told to, and the tooltip is the
    // only place in the menu with the whole path.
    QVERIFY(RecentMenu(f)->toolTipsVisible());
    entry->trigger(); // the shortened caption still opens the whole path
    QCOMPARE(f.window->StatusText(), path);
}

void frmMainDesktopTest::recentMapsHoldEachFileOnce_data() {
    QTest::addColumn<QStringList>("opened"); // inside the fixture's folder, in this order
    QTest::addColumn<QStringList>("recent"); // the entries then, newest first
    // The folder "Карты Zoë" holds "Map.vmf".
    QTest::newRow("same-name") << QStringList{"Карты Zoë/Map.vmf", "other.vmf", "Карты Zoë/Map.vmf"}
                               << QStringList{"Карты Zoë/Map.vmf", "other.vmf"};
    // Three spellings of one path, opened in this order; where case is ignored they must leave a
    // single entry, spelled like the last.
    const QStringList spellings{"КАРТЫ ZOË/MAP.VMF", "Карты Zoë/Map.vmf", "карты zoë/map.vmf"};
#ifdef Q_OS_WIN
    // Windows ignores case in names: one file, named as it was opened last.
    QTest::newRow("letter-case") << spellings << QStringList{"карты zoë/map.vmf"};
    // Opening the map again in capitals must both rename its entry and lift it above other.vmf,
    // which was opened in between.
    QTest::newRow("letter-case-and-another-map")
        << QStringList{"Карты Zoë/Map.vmf", "other.vmf", "КАРТЫ ZOË/MAP.VMF"}
        << QStringList{"КАРТЫ ZOË/MAP.VMF", "other.vmf"};
#else
    Q_UNUSED(spellings); // elsewhere a name of other letter case names another file
#endif
}

void frmMainDesktopTest::recentMapsHoldEachFileOnce() {
    QFETCH(QStringList, opened);
    QFETCH(QStringList, recent);
    MainFixture f;
    const QString folder = QStringLiteral("Карты Zoë");
    QVERIFY(QDir(f.dir.path()).mkpath(folder));
    const std::string map = test::MakeVmf(OneWeapon);
    // Each file is written once, under one spelling. The loop below only opens them, so a second
    // entry cannot come from a second file.
    test::WriteFile(f.dir, folder + QStringLiteral("/Map.vmf"), map);
    test::WriteFile(f.dir, QStringLiteral("other.vmf"), map);
    for (const QString& name : opened) {
        const QString path = f.dir.filePath(name);
        // A new spy for each opening keeps the expected count at 1.
        QSignalSpy done(f.window.get(), &frmMain::OpeningDone);
        f.window->OpenPath(path);
        QTRY_COMPARE(done.size(), 1);
        QVERIFY2(done.at(0).at(0).toBool(), qPrintable(path));
        QCOMPARE(f.window->StatusText(), path);
    }
    QStringList expected;
    for (const QString& name : recent) {
        expected << f.dir.filePath(name);
    }
    QCOMPARE(RecentMaps(), expected);
    QCOMPARE(RecentMenu(f)->actions().size(), expected.size());
    // The tooltip is compared because the caption may be shortened.
    QCOMPARE(RecentMenu(f)->actions().at(0)->toolTip(), QDir::toNativeSeparators(expected[0]));
}

void frmMainDesktopTest::recentMapsOutsideAscii_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("accents") << QStringLiteral("José Zoë");
    QTest::newRow("cyrillic") << QStringLiteral("карта");
    QTest::newRow("emoji") << QStringLiteral("map 🗺");
    // Folder and map together more than the 260 characters Windows once allowed for a path.
    QTest::newRow("long-path") << QStringLiteral("long-name-").repeated(15);
}

// The map and its folder carry the name; the entry reopens it, and the status bar names it as the
// menu does.
void frmMainDesktopTest::recentMapsOutsideAscii() {
    QFETCH(QString, name);
    MainFixture f;
    QVERIFY(QDir(f.dir.path()).mkpath(name));
    // In the long-path row the name has 15 times 10, or 150, characters, so folder, slash and file
    // name alone take 150 + 1 + 154 = 305. Each part still stays below the 255 that common file
    // systems allow for one name.
    const QString map =
        f.OpenVmf(OneWeapon, name + QStringLiteral("/") + name + QStringLiteral(".vmf"));
    // Holds an item spawner and no weapon spawner, so the weapon count checked after reopening
    // shows that the other map was really loaded.
    const QString other = f.OpenVmf({{"qm_itemspawner", "i"}}, "plain.vmf");
    QCOMPARE(RecentMaps(), (QStringList{other, map}));
    // The map opened first is the older of the two and so stands second.
    QAction* entry = RecentMenu(f)->actions().at(1);
    QCOMPARE(entry->toolTip(), QDir::toNativeSeparators(map));

    entry->trigger();
    QCOMPARE(f.window->StatusText(), map);
    QCOMPARE(f.state.WeaponSpawnCount, 1);
    QCOMPARE(f.window->statusBar()->findChild<PathLabel*>()->toolTip(),
             QDir::toNativeSeparators(map));
    QCOMPARE(RecentMaps(), (QStringList{map, other}));

    // The reopened map now stands first, so choosing entry 0 below runs into the deleted file. The
    // message must still spell its name correctly.
    QVERIFY(QFile::remove(map));
    f.dialogs.messages.clear();
    RecentMenu(f)->actions().at(0)->trigger();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.messages[0].first.contains(QDir::toNativeSeparators(map)));
    QCOMPARE(RecentMaps(), QStringList{other});
}

void frmMainDesktopTest::droppedLoadoutsAreImported_data() {
    QTest::addColumn<bool>("mapOpen");     // before the drop
    QTest::addColumn<QStringList>("drop"); // "map", or loadouts by name
    QTest::addColumn<int>("delay");        // of w1 afterwards; 0 when no map is open
    QTest::addColumn<QString>("message");  // part of the one message shown; empty for none

    QTest::newRow("onto-the-open-map") << true << QStringList{"seven.txt"} << 7 << QString();
    QTest::newRow("no-map-open") << false << QStringList{"seven.txt"} << 0 << "open a map first";
    // The loadout stands before the map in the drop, yet the map has to be opened first, or there
    // would be nothing to import into.
    QTest::newRow("map-and-loadout") << false << QStringList{"seven.txt", "map"} << 7 << QString();
    QTest::newRow("several-loadouts")
        << true << QStringList{"seven.txt", "nine.txt", "ten.txt"} << 7 << "the first";
}

void frmMainDesktopTest::droppedLoadoutsAreImported() {
    QFETCH(bool, mapOpen);
    QFETCH(QStringList, drop);
    QFETCH(int, delay);
    QFETCH(QString, message);

    MainFixture f;
    // The saved weapon is stored as a number into this list: choice 1 is weapon_alpha, and 0 is
    // None.
    core::PickLists lists;
    lists.WeaponChoices = {"None", "weapon_alpha", "weapon_beta"};
    lists.ItemChoices = {"None", "item_alpha"};
    const auto loadoutWith = [&](const QString& name, std::int16_t value) {
        core::MapState saved;
        core::ResetMapState(saved);
        // Delay, choice and spawner name, in this order. The name w1 is that of the weapon spawner
        // in the dropped map, and the delay tells afterwards which loadout was imported.
        saved.WeaponSpawns = {{value, 1, "w1"}};
        saved.WeaponSpawnCount = 1;
        return test::WriteFile(f.dir, name, loadout::BuildLoadoutText(saved, lists));
    };
    const QString map = test::WriteFile(f.dir, "dropped.vmf", test::MakeVmf(OneWeapon));
    QStringList files;
    for (const QString& name : drop) {
        // Each loadout's delay matches its name: 7, 9, and 10 for the remaining one. A delay of 7
        // thus proves that seven.txt was taken.
        files << (name == "map" ? map
                                : loadoutWith(name, name == "seven.txt"  ? 7
                                                    : name == "nine.txt" ? 9
                                                                         : 10));
    }
    if (mapOpen) {
        f.Open(1, map);
    }

    const auto [entered, dropped] = Drop(*f.window, files);
    QVERIFY(entered);
    QVERIFY(dropped);
    // A delay of 0 in the row means that no map may be open afterwards, so the spawn list is
    // looked at only for other values.
    QCOMPARE(f.state.IsMapOpen(), delay != 0);
    if (delay != 0) {
        QCOMPARE(f.state.WeaponSpawns[0].Delay, delay);
        QCOMPARE(f.state.WeaponSpawns[0].Choice, 1);
        // The whole import must be one step to undo, named as such in the menu.
        QCOMPARE(test::Caption(f.Action("mnuUndo")), QStringLiteral("Undo Import Loadout"));
    }
    QCOMPARE(f.dialogs.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        const QString text = f.dialogs.messages[0].first;
        QVERIFY2(text.contains(message), qPrintable(text));
        // Starts at 1 because the first loadout is the one imported. With seven, nine and ten
        // dropped, nine and ten must be named; with a single file the loop does nothing.
        for (qsizetype i = 1; i < files.size(); ++i) { // every file not imported is named
            QVERIFY2(text.contains(QDir::toNativeSeparators(files[i])), qPrintable(text));
        }
    }
}

void frmMainDesktopTest::importStartsWhereLoadoutsWereLast() {
    MainFixture f;
    for (const char* folder : {"maps", "loadouts", "saved"}) {
        QDir(f.dir.path()).mkpath(QString::fromLatin1(folder));
    }
    const QString maps = f.dir.filePath(QStringLiteral("maps"));
    const QString loadouts = f.dir.filePath(QStringLiteral("loadouts"));
    const QString saved = f.dir.filePath(QStringLiteral("saved"));
    // Opening this map sets the folder that import falls back on.
    f.OpenVmf(OneWeapon, "maps/a.vmf");
    // Queues an answer, runs the import and gives the folder its dialog was asked to start in. An
    // empty answer cancels, so the folder can be looked up without importing anything.
    const auto import = [&f](const QString& answer) {
        f.dialogs.openAnswers.append(answer);
        f.Action("mnuImport")->trigger();
        return f.dialogs.openRequests.last().folder;
    };

    // Until a loadout was imported or saved, beside the map.
    QCOMPARE(import(QString()), maps);
    // The loadout has no entries, yet its import is enough to make its folder the remembered one.
    const QString loadout = test::WriteFile(
        f.dir, "loadouts/a.txt", "MapLoadouts\n{\nWeaponLoadouts\n{\n\"Normal\"\n{\n}\n}\n}\n");
    import(loadout);
    // The new folder shows only in the next request, since the dialog that chose the loadout had
    // already been given its start; hence this cancelled import.
    QCOMPARE(import(QString()), QDir::toNativeSeparators(loadouts));

    // A loadout saved elsewhere moves it there.
    f.dialogs.saveAnswers = {QDir(saved).filePath(QStringLiteral("b.txt"))};
    // Import and save share one remembered folder, so the save here moves the start of the next
    // import.
    WithOutputWindow(f, [](frmOutput& output) { output.mnuSave_Click(); });
    QCOMPARE(import(QString()), QDir::toNativeSeparators(saved));
}

void frmMainDesktopTest::dialogsStartWhereUserWasLast() {
    MainFixture f;
    QDir(f.dir.path()).mkpath(QStringLiteral("maps"));
    QDir(f.dir.path()).mkpath(QStringLiteral("loadouts"));
    const QString maps = f.dir.filePath(QStringLiteral("maps"));
    const QString loadouts = f.dir.filePath(QStringLiteral("loadouts"));

    f.OpenVmf(OneWeapon, "maps/a.vmf");
    QCOMPARE(f.dialogs.openRequests.last().folder, QString()); // first start: the platform's
    QCOMPARE(f.dialogs.openRequests.last().fileName, QString());
    // The cancelled dialog has still recorded its request, and that is what the next two lines
    // read.
    f.Open(0, QString()); // cancelled
    QCOMPARE(f.dialogs.openRequests.last().folder, QDir::toNativeSeparators(maps));
    QCOMPARE(f.dialogs.openRequests.last().fileName, QString());

    // Saving starts beside the map until a loadout was saved, then where that was.
    f.dialogs.saveAnswers = {QDir(loadouts).filePath(QStringLiteral("a.txt")), QString()};
    // Two saves in one window: the first writes into the loadouts folder, the second is cancelled
    // by its empty answer. Its request must already start in the new folder, without the window
    // being opened again.
    WithOutputWindow(f, [](frmOutput& output) {
        output.mnuSave_Click();
        output.mnuSave_Click();
    });
    QCOMPARE(f.dialogs.saveRequests.size(), 2);
    // The map's folder arrives with Qt's forward slashes and a remembered one with native
    // separators, so the two are compared in different forms on purpose.
    QCOMPARE(f.dialogs.saveRequests[0].folder, maps);
    QCOMPARE(f.dialogs.saveRequests[1].folder, QDir::toNativeSeparators(loadouts));
    QVERIFY(QFile::exists(QDir(loadouts).filePath(QStringLiteral("a.txt"))));
    // A new output window must start there too: the folder is remembered outside the window that
    // saved.
    WithOutputWindow(f, [](frmOutput& output) { output.mnuSave_Click(); });
    QCOMPARE(f.dialogs.saveRequests.last().folder, QDir::toNativeSeparators(loadouts));

    // A remembered folder that is gone leaves the choice to the map's folder again.
    QVERIFY(QDir(loadouts).removeRecursively());
    WithOutputWindow(f, [](frmOutput& output) { output.mnuSave_Click(); });
    // The folder vanished between two windows, so its existence has to be checked when it is used
    // and not only when it is stored.
    QCOMPARE(f.dialogs.saveRequests.last().folder, maps);
}

void frmMainDesktopTest::menusHaveMnemonicsAndShortcuts_data() {
    // The output column picks the window, which is needed because both have an mnuClose. An index
    // of 0 or 1 picks one of the two open commands under the shared name mnuBSPorVMF; -1 means a
    // search by object name.
    QTest::addColumn<bool>("output");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("index");
    QTest::addColumn<QKeySequence>("keys");
    const QKeySequence none;
    QTest::newRow("open-bsp") << false << "mnuBSPorVMF" << 0 << QKeySequence("Ctrl+Shift+O");
    // Standard keys are resolved for the platform the test runs on. Where one has no binding the
    // expected sequence is empty, and the action must then have none either.
    QTest::newRow("open-vmf") << false << "mnuBSPorVMF" << 1 << QKeySequence(QKeySequence::Open);
    QTest::newRow("close-current")
        << false << "mnuClose" << -1 << QKeySequence(QKeySequence::Close);
    QTest::newRow("exit") << false << "mnuExit" << -1 << QKeySequence(QKeySequence::Quit);
    QTest::newRow("reload") << false << "mnuReload" << -1 << QKeySequence(QKeySequence::Refresh);
    QTest::newRow("restore-edits") << false << "mnuRestore" << -1 << QKeySequence("Ctrl+Shift+R");
    QTest::newRow("undo") << false << "mnuUndo" << -1 << QKeySequence(QKeySequence::Undo);
    QTest::newRow("redo") << false << "mnuRedo" << -1 << QKeySequence(QKeySequence::Redo);
    QTest::newRow("create-loadout") << false << "mnuCreate" << -1 << QKeySequence("Ctrl+L");
    QTest::newRow("about") << false << "mnuAbout" << -1 << none;
    QTest::newRow("save") << true << "mnuSave" << -1 << QKeySequence(QKeySequence::Save);
    QTest::newRow("close") << true << "mnuClose" << -1 << QKeySequence(QKeySequence::Close);
    QTest::newRow("copy") << true << "mnuCopy" << -1 << QKeySequence(QKeySequence::Copy);
    QTest::newRow("colorized") << true << "mnuColorize" << -1 << none;
}

void frmMainDesktopTest::menusHaveMnemonicsAndShortcuts() {
    QFETCH(bool, output);
    QFETCH(QString, action);
    QFETCH(int, index);
    QFETCH(QKeySequence, keys);
    MainFixture f;
    // The cast gives both branches one type; the two window classes do not convert to each other.
    QWidget* window = output ? static_cast<QWidget*>(f.window->OutputWindow()) : f.window.get();
    QAction* found = index >= 0 ? f.OpenAction(index) : window->findChild<QAction*>(action);
    QVERIFY(found != nullptr);
    QCOMPARE(found->shortcut(), keys);

    // Every menu and item carries one mnemonic, none taken twice within its menu.
    QList<QMenu*> menus;
    // Collects the menus of the bar and the submenus directly in them, such as Recent Maps, but
    // goes no deeper.
    for (QAction* top : window->findChild<QMenuBar*>()->actions()) {
        menus << top->menu();
        for (QAction* item : top->menu()->actions()) {
            if (item->menu() != nullptr) {
                menus << item->menu();
            }
        }
    }
    // Without this, a bar with no menus would let the loop below pass without checking anything.
    QVERIFY(menus.size() >= 2);
    for (QMenu* menu : menus) {
        QSet<QChar> letters;
        for (QAction* item : menu->actions()) {
            // Separators have no caption, and the recent maps carry digits that depend on what was
            // opened.
            if (item->isSeparator() || item->objectName() == QStringLiteral("mnuRecentMap")) {
                continue;
            }
            const QString text = item->text();
            // In a caption such as &Open the mark is at 0 and the letter after it counts. An
            // ampersand at the very end marks nothing and fails. Letters are compared in lower
            // case, since the keyboard makes no difference between them.
            const qsizetype mark = text.indexOf(QLatin1Char('&'));
            QVERIFY2(mark >= 0 && mark + 1 < text.size(), qPrintable(text));
            QVERIFY2(!letters.contains(text[mark + 1].toLower()), qPrintable(text));
            letters.insert(text[mark + 1].toLower());
        }
        QVERIFY2(menu->title().contains(QLatin1Char('&')),
                 qPrintable(menu->objectName() + QLatin1Char(' ') + menu->title()));
    }
}

void frmMainDesktopTest::shortcutKeysRunTheirCommands() {
    MainFixture f;
    f.window->activateWindow();
    // Shortcuts reach their actions only in the active window, and activation comes from the
    // window system, so it is awaited before any key is sent.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    const QString map = test::WriteFile(f.dir, "keys.vmf", test::MakeVmf(OneWeapon));
    f.dialogs.openAnswers.append(map);
    QTest::keySequence(f.window.get(), QKeySequence::Open);
    QCOMPARE(f.dialogs.openRequests.size(), 1);
    // Two commands open maps; the title shows that the standard key belongs to the one for VMF
    // files.
    QCOMPARE(f.dialogs.openRequests[0].title, QStringLiteral("Open VMF"));
    QCOMPARE(f.window->StatusText(), map);

    // Create Loadout by its key, with no trip through the Output menu; Save by its key there.
    bool shown = false;
    bool closedByKey = false;
    // An empty answer cancels the save, so the key can be tested by its request alone and no file
    // is written.
    f.dialogs.saveAnswers.append(QString());
    // Runs inside the modal loop that Ctrl+L starts further down, which is why it is set up first.
    QTimer::singleShot(0, f.window.get(), [&] {
        auto* output = qobject_cast<frmOutput*>(QApplication::activeModalWidget());
        shown = output != nullptr;
        if (output != nullptr) {
            QVERIFY(QTest::qWaitForWindowActive(output));
            QTest::keySequence(output, QKeySequence::Save);
            QTest::keySequence(output, QKeySequence::Close);
            closedByKey = !output->isVisible();
            if (!closedByKey) {
                output->close(); // the key did not work: end the test's wait all the same
            }
        }
    });
    // Returns only after the output window has closed, so both flags are final in the next lines.
    QTest::keySequence(f.window.get(), QKeySequence("Ctrl+L"));
    QVERIFY(shown);
    QVERIFY(closedByKey);
    QCOMPARE(f.dialogs.saveRequests.size(), 1);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // The modal window had taken the activation, so the main window has to get it back before
    // further keys are sent.
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));

    QTest::keySequence(f.window.get(), QKeySequence::Close);
    // In the main window the key closes the map, not the window.
    QCOMPARE(f.window->StatusText(), QString());
    // With no map open its key does nothing.
    QTest::keySequence(f.window.get(), QKeySequence("Ctrl+L"));
    // A disabled action ignores its shortcut, so no output window may have come up.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!f.Action("mnuCreate")->isEnabled());
}

void frmMainDesktopTest::installedProgramMakesAndWritesUserCopy() {
    // An unpacked tree with no appinfo.ini beside the program, and a user with no copy yet.
    QTemporaryDir root;
    const std::filesystem::path tree = QFile::encodeName(root.path()).toStdString();
    // The program folder is made but left empty, the user's folder is not even made, and only the
    // shared default exists. A user's copy can therefore come from nowhere else.
    core::SettingsPlaces places;
    places.programFolder = tree / "usr" / "bin";
    places.userFolder = tree / "home" / ".config" / "tambrix";
    places.shippedDefaults = {tree / "usr" / "share" / "tambrix" / "appinfo.ini"};
    std::filesystem::create_directories(places.programFolder);
    std::filesystem::create_directories(places.shippedDefaults[0].parent_path());
    // Kept so that the default can be compared with its first content at the end.
    const std::string shipped = test::ExampleSettings(0);
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // read. Binary mode keeps the line ends as they are for the comparison below.
    std::ofstream(places.shippedDefaults[0], std::ios::binary) << shipped;

    const core::SettingsReady ready =
        core::PrepareSettingsFile(core::ChooseSettingsFile(places, std::nullopt));
    // Shows that the file was made just now and not found.
    QVERIFY(ready.madeCopy);
    test::KeepUserSettingsIn(root.filePath("user"));
    // Recent maps and dialog folders land in this test's own folder, not in an earlier one's.
    QVERIFY2(
        QDir::fromNativeSeparators(PrefsFileInUse()).startsWith(root.path(), Qt::CaseInsensitive),
        qPrintable(PrefsFileInUse()));
    // Declared before the window that is built on them, so that they are destroyed after it.
    core::MapDocument document;
    test::FakeDialogs dialogs;
    frmMain window(document, dialogs, ready.choice.file);
    const QString described = QString::fromStdString(core::DescribeSettings(ready.choice));
    window.SetSettingsDescription(described);
    window.show();
    // Lets a delayed start-up message appear before the list is checked to be empty.
    QCoreApplication::processEvents();
    QVERIFY(dialogs.messages.isEmpty());

    // The About window names the file in use.
    QString aboutSays;
    // Reads the tooltip while the window is up and stores it outside, because the About window is
    // gone once mnuAbout_Click returns.
    QTimer::singleShot(0, &window, [&] {
        auto* about = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
        if (about != nullptr) {
            aboutSays = about->findChild<QLabel*>("lblSettings")->toolTip();
            // Ends the modal loop; without it mnuAbout_Click would not return.
            about->accept();
        }
    });
    window.mnuAbout_Click();
    QVERIFY2(aboutSays.contains(QString::fromStdString(core::PathText(ready.choice.file))),
             qPrintable(aboutSays));

    // Colorized writes into the user's copy; the shipped default stays as it was.
    QTemporaryDir maps;
    // Must be queued before the next line, where the window asks its dialogs for a file.
    dialogs.openAnswers.append(test::WriteFile(maps, "m.vmf", test::MakeVmf(OneWeapon)));
    window.mnuBSPorVMF_Click(1);
    // The modal window is handled as in WithOutputWindow, which cannot be used here because it
    // needs a MainFixture.
    QTimer::singleShot(0, &window, [&] {
        if (auto* output = qobject_cast<frmOutput*>(QApplication::activeModalWidget())) {
            output->mnuColorize_Click();
            output->close();
        }
    });
    window.mnuCreate_Click();
    // Read from the file by name, not asked of the window, so the value must have reached the
    // user's copy.
    QCOMPARE(core::ReadSetting("appinfo", "colorize", core::PathText(ready.choice.file)),
             std::string("1"));
    // Compared as a whole, so that any write to the shipped default would show, not just one to
    // this setting.
    QCOMPARE(test::ReadFile(QString::fromStdString(core::PathText(places.shippedDefaults[0]))),
             shipped);
}

QTEST_MAIN(frmMainDesktopTest)
#include "frmMainDesktopTest.moc"
