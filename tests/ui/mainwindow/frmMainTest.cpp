// The main window: start-up, opening and closing maps, the busy reading, leaving the program.

#include "UiTestSupport.h"

#include "ui/mainwindow/frmOutput.h"
#include "ui/platform/FilePaths.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/ScrollBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace tambrix;
using namespace tambrix::ui;
using test::Entries;
using test::MainFixture;
using test::Spawner;

namespace {

// The state "No map": what start-up and Close Current leave.
void VerifyNoMap(const MainFixture& f) {
    // A failing QCOMPARE or QVERIFY leaves just this helper, not the test that called it. The
    // failure is still recorded, but the caller goes on to its next line, so callers must not rely
    // on these checks having passed.
    QCOMPARE(f.Find<QGroupBox>("Frame1")->title(), QStringLiteral("WeaponSpawns"));
    QCOMPARE(f.Find<QGroupBox>("Frame2")->title(), QStringLiteral("ItemSpawns"));
    // Both lists must be empty and also locked. A list that was merely cleared would still take
    // the focus and clicks.
    for (const char* name : {"lstWeapons", "lstItems"}) {
        QCOMPARE(f.Find<QListWidget>(name)->count(), 0);
        QVERIFY(!f.Find<QListWidget>(name)->isEnabled());
    }
    for (const char* name : {"scrWeapon", "scrItem"}) {
        const auto* bar = f.Find<ScrollBar>(name);
        QVERIFY(!bar->isEnabled());
        // The expected position is 1 pushed into the range of the bar. The two ends are sorted
        // first because std::clamp needs its lower bound not above its upper one, and the settings
        // may give them the other way round. With 5 to 30 the result is 5, with 0 to 60 it is 1,
        // and with Min 40 and Max 10 it is clamp(1, 10, 40) = 10.
        QCOMPARE(bar->Value(), std::clamp(std::int16_t{1}, std::min(bar->Min(), bar->Max()),
                                          std::max(bar->Min(), bar->Max())));
    }
    for (const char* name : {"cmbWeapons", "cmbItem"}) {
        QVERIFY(!f.Find<DropDownList>(name)->isEnabled());
        // Index -1 means that nothing is chosen. The entries themselves stay in the drop-down, so
        // the count is no sign of this state.
        QCOMPARE(f.Find<DropDownList>(name)->ListIndex(), -1);
    }
    // The labels carry no number here; with a spawner selected they read like "Entity Delay - 7".
    QCOMPARE(f.Find<QLabel>("Label1")->text(), QStringLiteral("Entity Delay"));
    QCOMPARE(f.Find<QLabel>("Label2")->text(), QStringLiteral("Entity Delay"));
    QCOMPARE(f.window->StatusText(), QString());
}

/// The program's own preferences, where the fixture keeps them.
std::unique_ptr<QSettings> Prefs() {
#ifdef Q_OS_WIN
    // On Windows QSettings would go to the registry by default, so the file format has to be asked
    // for. Organisation and application name must match those the window uses, or the tests would
    // read and write a store the window never looks at.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("tambrix"), QStringLiteral("tambrix"));
#else
    return std::make_unique<QSettings>(QStringLiteral("tambrix"), QStringLiteral("tambrix"));
#endif
}

/// Writes `word` as the choice of View > Colour By into the preferences, as an earlier run (or
/// another version of the program) left it.
void SetStoredColouring(const QString& word) {
    const std::unique_ptr<QSettings> store = Prefs();
    store->setValue(QStringLiteral("overview/colourBy"), word);
    // Writes the word out at once, so that a window built after this call finds it.
    store->sync();
}

} // namespace

// Each private slot is one test that builds its own MainFixture, so no window, document or
// recorded message passes from one test to the next. Qt Test pairs a slot with the one of the same
// name plus "_data", which fills a table, and then runs the test once for each row. The two must
// agree on column names and types, because QFETCH looks the columns up by name at run time. A new
// test has to be declared here to be run at all.
class frmMainTest : public QObject {
    Q_OBJECT

private slots:
    void startsInNoMapState();
    void colourChoiceIsOneOfThreeAndSurvivesARestart_data();
    void colourChoiceIsOneOfThreeAndSurvivesARestart();
    void readsStartupSettings_data();
    void readsStartupSettings();
    void openShowsDialogOfItsKind_data();
    void openShowsDialogOfItsKind();
    void opensMapsOfBothKinds_data();
    void opensMapsOfBothKinds();
    void opensBundledExampleMaps_data();
    void opensBundledExampleMaps();
    void opensRealMapsWithoutSpawners();
    void cancelKeepsOpenMap();
    void mapWithoutSpawnersIsReported();
    void fileThatIsNoCompiledMapIsSaidSo_data();
    void fileThatIsNoCompiledMapIsSaidSo();
    void createLoadoutRefusesATextTooLongForALoadout();
    void unreadableMapIsReported_data();
    void unreadableMapIsReported();
    void closeCurrentResetsWindowAndState();
    void stateKnowsTheOpenMap_data();
    void stateKnowsTheOpenMap();
    void statusBarShowsFileNameOfLongPath_data();
    void statusBarShowsFileNameOfLongPath();
    void readingLocksOpenAndCloseAndShowsProgress_data();
    void readingLocksOpenAndCloseAndShowsProgress();
    void exitDuringReadingEndsCleanly();
    void exitAndCloseBoxEndTheProgram_data();
    void exitAndCloseBoxEndTheProgram();
    void tabRunsThroughEveryControlInOrder();
};

void frmMainTest::startsInNoMapState() {
    MainFixture f;
    VerifyNoMap(f);
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Tambrix Beta"));
    // Equal minimum and maximum sizes are what keep the user from resizing the window, and the
    // missing maximise button goes with that.
    QCOMPARE(f.window->minimumSize(), f.window->maximumSize()); // fixed size
    QVERIFY(!(f.window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(f.window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(f.window->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(f.Find<QGroupBox>("Frame3")->title(), QStringLiteral("WeaponControl"));
    QCOMPARE(f.Find<QGroupBox>("Frame4")->title(), QStringLiteral("ItemControl"));
    // Index 0 is the command for compiled maps and index 1 the one for editor maps. The index
    // columns in the tables below use the same numbers.
    QCOMPARE(test::Caption(f.OpenAction(0)), QStringLiteral("Open BSP"));
    QCOMPARE(test::Caption(f.OpenAction(1)), QStringLiteral("Open VMF"));
    QCOMPARE(test::Caption(f.Action("mnuClose")), QStringLiteral("Close Current"));
    QCOMPARE(test::Caption(f.Action("mnuExit")), QStringLiteral("Exit"));
    QCOMPARE(test::Caption(f.Action("mnuCreate")), QStringLiteral("Create Loadout"));
    QCOMPARE(test::Caption(f.Action("mnuAbout")), QStringLiteral("About"));
    QVERIFY(f.Find<QStatusBar>("SB") != nullptr);
    QVERIFY(!f.Find<QProgressBar>("readProgress")->isVisible());
    QVERIFY(!f.window->windowIcon().isNull());
    QCOMPARE(f.Find<DropDownList>("cmbWeapons")->count(), 3);
    QCOMPARE(f.Find<DropDownList>("cmbItem")->itemText(1), QStringLiteral("item_alpha"));
    // There are 15 twips to a pixel at 96 dots per inch: 2295 / 15 = 153 and 1425 / 15 = 95.
    QCOMPARE(f.Find<QListWidget>("lstWeapons")->size(), QSize(153, 95)); // 2295 x 1425 twips
    // The output window exists from the start but stays hidden, so its actions can be looked up
    // before it was ever shown.
    QVERIFY(f.window->OutputWindow() != nullptr);
    QVERIFY(!f.window->OutputWindow()->isVisible());
    // Complaints about the settings are shown from the event loop after the window is built.
    // Without this call the check below would pass before such a message had its chance to appear.
    QCoreApplication::processEvents();
    QVERIFY(f.dialogs.messages.isEmpty());
}

// The rows cover a known stored word, nothing stored and an unknown word. Each starts from a
// choice other than the one it then picks (Delay to Kind, Kind to Entry, Kind to Delay), so the
// trigger has to change something for the test to pass.
void frmMainTest::colourChoiceIsOneOfThreeAndSurvivesARestart_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("stored"); // what the preferences hold before the first run
    QTest::addColumn<int>("by");
    QTest::newRow("Kind") << "mnuColourByKind"
                          << "delay" << int(ColourBy::Kind);
    QTest::newRow("Weapon or item") << "mnuColourByEntry"
                                    << "" << int(ColourBy::Entry);
    QTest::newRow("Delay") << "mnuColourByDelay"
                           << "rainbow" << int(ColourBy::Delay);
}

void frmMainTest::colourChoiceIsOneOfThreeAndSurvivesARestart() {
    QFETCH(QString, action);
    QFETCH(QString, stored);
    QFETCH(int, by);
    const QStringList choices{"mnuColourByKind", "mnuColourByEntry", "mnuColourByDelay"};
    // Collects the names of all checked choices instead of testing one of them. Comparing the
    // result with a list of one name thus fails when none is checked and also when two are.
    const auto checked = [&choices](const MainFixture& f) {
        QStringList on;
        for (const QString& name : choices) {
            if (f.Action(name)->isChecked()) {
                on << name;
            }
        }
        return on;
    };
    MainFixture f;
    if (!stored.isEmpty()) {
        SetStoredColouring(stored);
        // The fixture's own window was built before the word was stored, so a second window is
        // needed to read it. It uses the same document, dialogs and settings file.
        f.window = std::make_unique<frmMain>(f.document, f.dialogs,
                                             QFile::encodeName(f.settingsPath).toStdString());
    }
    // A word the program does not know reads as Kind, as nothing stored does.
    const QString before = stored == "delay" ? "mnuColourByDelay" : "mnuColourByKind";
    QCOMPARE(checked(f), QStringList{before});

    QMenu* view = f.window->findChild<QMenu*>("mnuView");
    QMenu* colourBy = f.window->findChild<QMenu*>("mnuColourBy");
    // A submenu is found in its parent menu through its menuAction(), not as the QMenu itself.
    QVERIFY(view->actions().contains(colourBy->menuAction()));
    QCOMPARE(test::Caption(colourBy->menuAction()), QStringLiteral("Colour By"));
    QStringList captions;
    for (QAction* choice : colourBy->actions()) {
        captions << test::Caption(choice);
        QVERIFY(choice->isEnabled()); // also before a map is open
    }
    QCOMPARE(captions, (QStringList{"Kind", "Weapon or item", "Delay"}));

    f.Action(action)->trigger();
    QCOMPARE(checked(f), QStringList{action});
    QCOMPARE(int(f.window->ColouredBy()), by);
    // Uses the value of the enumerator as an index, so Kind, Entry and Delay must stay 0, 1 and 2
    // in this order. For the "Weapon or item" row, by is 1 and the word is "entry".
    const QString word = QStringList{"kind", "entry", "delay"}[by];
    // Read through a fresh QSettings while the window is still open: the choice must be stored
    // when it is made, not when the program ends.
    QCOMPARE(Prefs()->value(QStringLiteral("overview/colourBy")).toString(), word);

    // The next run starts with the choice.
    f.window.reset();
    // A plain assignment would build the new window while the old one still stood. The reset()
    // above makes the old one go first, as one run ends before the next begins.
    f.window = std::make_unique<frmMain>(f.document, f.dialogs,
                                         QFile::encodeName(f.settingsPath).toStdString());
    QCOMPARE(checked(f), QStringList{action});
    QCOMPARE(int(f.window->ColouredBy()), by);
}

// Each row gives the text of a settings file and what the window must make of it. The value column
// is 1 pushed into the range, the position VerifyNoMap works out too. The last four rows hold bad
// input: the faulty entry falls back to its default, the good ones are kept, and a message names
// the culprit.
void frmMainTest::readsStartupSettings_data() {
    QTest::addColumn<QByteArray>("settings"); // empty: no settings file at all
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("weaponEntries");
    QTest::addColumn<QString>("problem"); // a word the one message must hold; empty: no message

    // Two weapon entries and one item entry, shared by the rows that are about other sections. It
    // ends in a line break so that a further section can be appended directly.
    const QByteArray lists = "[weapons]\ncount=2\n0=None\n1=w\n[items]\ncount=1\n0=None\n";
    QTest::newRow("example") << QByteArray(test::ExampleSettings(1).c_str()) << 1 << 60 << 1 << 1
                             << 3 << QString();
    // The smallest delay is above 1, so the bars start at 5 and not at 1.
    QTest::newRow("range-5-to-30") << lists + "[entdelay]\nmin=5\nmax=30\n[appinfo]\ncolorize=0\n"
                                   << 5 << 30 << 5 << 0 << 2 << QString();
    // A reversed range is taken as it is written, without a message: Min stays 40 and Max stays
    // 10. The value is 1 pushed into 10 to 40, which gives 10. With no [appinfo] section the flag
    // is 0.
    QTest::newRow("min-above-max") << lists + "[entdelay]\nmin=40\nmax=10\n"
                                   << 40 << 10 << 10 << 0 << 2 << QString();
    // Section and key names are matched without regard to case. A count of 0 is a valid, empty
    // list and raises no message.
    QTest::newRow("capital-names")
        << QByteArray("[WEAPONS]\nCOUNT=1\n0=None\n[Items]\nCount=0\n"
                      "[EntDelay]\nMin=2\nMAX=9\n[AppInfo]\nColorize=1\n")
        << 2 << 9 << 2 << 1 << 1 << QString();
    // The flag keeps the number 2 as it was read; the menu entry shows it as checked, like any
    // value but 0.
    QTest::newRow("colorize-2") << lists + "[entdelay]\nmin=0\nmax=60\n[appinfo]\ncolorize=2\n"
                                << 0 << 60 << 1 << 2 << 2 << QString();
    // With no file the range is 0 to 60, the flag is 0 and both the lists and the weapon drop-down
    // are empty. These are the defaults that the rows below fall back to one by one.
    QTest::newRow("missing-file") << QByteArray() << 0 << 60 << 1 << 0 << 0 << "appinfo.ini";
    // Only max is unusable, so it becomes 60 while min keeps its 3, and the bars start at 3.
    QTest::newRow("max-not-a-number") << lists + "[entdelay]\nmin=3\nmax=abc\n"
                                      << 3 << 60 << 3 << 0 << 2 << "max";
    // 40000 does not fit the 16-bit range of a scroll bar, which ends at 32767. Min falls back to
    // 0 while max keeps its 20, and so the value is 1.
    QTest::newRow("min-out-of-range") << lists + "[entdelay]\nmin=40000\nmax=20\n"
                                      << 0 << 20 << 1 << 0 << 2 << "min";
    // An empty count gives no entries, even though an entry 0 is written below it.
    QTest::newRow("count-empty") << QByteArray(
                                        "[weapons]\ncount=\n0=None\n[entdelay]\nmin=1\nmax=60\n")
                                 << 1 << 60 << 1 << 0 << 0 << "count";
}

void frmMainTest::readsStartupSettings() {
    QFETCH(QByteArray, settings);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(int, flag);
    QFETCH(int, weaponEntries);
    QFETCH(QString, problem);

    MainFixture f(settings.toStdString());
    for (const char* name : {"scrWeapon", "scrItem"}) {
        const auto* bar = f.Find<ScrollBar>(name);
        QCOMPARE(bar->Min(), min);
        QCOMPARE(bar->Max(), max);
        QCOMPARE(bar->Value(), value);
    }
    // The state keeps the number itself, while the menu entry in the output window can tell only
    // zero from non-zero. That is why the two are compared in different ways.
    QCOMPARE(f.state.ColorizeFlag, flag);
    QCOMPARE(f.window->OutputWindow()->findChild<QAction*>("mnuColorize")->isChecked(), flag != 0);
    QCOMPARE(f.Find<DropDownList>("cmbWeapons")->count(), weaponEntries);
    VerifyNoMap(f);

    QVERIFY(f.dialogs.messages.isEmpty()); // shown once the window is up, not while it is built
    // Lets the delayed message come up. The fake dialogs record it instead of showing it, so
    // nothing waits here for a click.
    QCoreApplication::processEvents();
    if (problem.isEmpty()) {
        QVERIFY(f.dialogs.messages.isEmpty());
    } else {
        // One message, however many defaults had to be used. The missing-file row relies on this,
        // since there every setting is absent.
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY2(f.dialogs.messages[0].first.contains(problem),
                 qPrintable(f.dialogs.messages[0].first));
        QCOMPARE(f.dialogs.messages[0].second, QStringLiteral("Tambrix Beta"));
        QCOMPARE(f.dialogs.messageIcons[0], MessageIcon::Warning);
    }
}

// The filter has the form "description|pattern", and the pattern must fit the kind of map the
// command opens.
void frmMainTest::openShowsDialogOfItsKind_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");

    QTest::newRow("open-bsp") << 0 << "Open BSP"
                              << "Quillmere Map|*.bsp";
    QTest::newRow("open-vmf") << 1 << "Open VMF"
                              << "Valve Map File|*.vmf";
}

void frmMainTest::openShowsDialogOfItsKind() {
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QString, filter);

    MainFixture f;
    // This is the first of the two requests counted below; the one under test is at index 1.
    f.OpenVmf({{"qm_weaponspawner", "w1"}}); // leaves a file name behind in the dialog
    f.OpenAction(index)->trigger();          // and is cancelled
    QCOMPARE(f.dialogs.openRequests.size(), 2);
    QCOMPARE(f.dialogs.openRequests[1].title, title);
    QCOMPARE(f.dialogs.openRequests[1].filter, filter);
    // The name field must start empty although a map was opened just before.
    QCOMPARE(f.dialogs.openRequests[1].fileName, QString());
}

// Every case is run once as a compiled map and once as an editor map, with the same expected
// result. The frame titles show a number only when there is something to count.
void frmMainTest::opensMapsOfBothKinds_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("weapons");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("frame1");
    QTest::addColumn<QString>("frame2");

    const QStringList twelve = {"i1", "i2", "i3", "i4",  "i5",  "i6",
                                "i7", "i8", "i9", "i10", "i11", "i12"};
    for (int index : {0, 1}) {
        const QByteArray kind = index == 0 ? "bsp-" : "vmf-";
        // The names are unsorted and one of them comes twice, so a list that sorted its entries or
        // dropped duplicates would fail.
        QTest::newRow(kind + "three-weapons")
            << index << QStringList{"w_b", "w_a", "w_b"} << QStringList{} << "WeaponSpawns - 3"
            << "ItemSpawns";
        // With twelve names, sorting as text would put i10 before i2. The row thus also pins the
        // order of the file.
        QTest::newRow(kind + "twelve-items") << index << QStringList{} << twelve << "WeaponSpawns"
                                             << "ItemSpawns - 12";
        // A spawner with an empty name is still a spawner: it gets its own, blank line in the list
        // and is counted, hence 2.
        QTest::newRow(kind + "both-kinds")
            << index << QStringList{"w"} << QStringList{"", "i"} << "WeaponSpawns - 1"
            << "ItemSpawns - 2";
    }
}

void frmMainTest::opensMapsOfBothKinds() {
    QFETCH(int, index);
    QFETCH(QStringList, weapons);
    QFETCH(QStringList, items);
    QFETCH(QString, frame1);
    QFETCH(QString, frame2);

    // The weapons are written before the items, so the position of a spawner in the file differs
    // from its position in the item list when both kinds are present.
    std::vector<Spawner> spawners;
    for (const QString& name : weapons) {
        spawners.push_back({"qm_weaponspawner", name.toStdString()});
    }
    for (const QString& name : items) {
        spawners.push_back({"qm_itemspawner", name.toStdString()});
    }
    MainFixture f;
    const QString path = index == 0 ? test::WriteFile(f.dir, "map.bsp", test::MakeBsp(spawners))
                                    : test::WriteFile(f.dir, "map.vmf", test::MakeVmf(spawners));
    f.Open(index, path);

    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(Entries(f.Find<QListWidget>("lstWeapons")), weapons);
    QCOMPARE(Entries(f.Find<QListWidget>("lstItems")), items);
    QCOMPARE(f.Find<QListWidget>("lstWeapons")->isEnabled(), !weapons.isEmpty());
    QCOMPARE(f.Find<QListWidget>("lstItems")->isEnabled(), !items.isEmpty());
    // Opening a map selects nothing. The scroll bars and drop-downs act on a selected spawner, and
    // so they stay locked below although the lists are filled.
    QCOMPARE(f.Find<QListWidget>("lstWeapons")->selectedItems().size(), 0);
    QCOMPARE(f.Find<QGroupBox>("Frame1")->title(), frame1);
    QCOMPARE(f.Find<QGroupBox>("Frame2")->title(), frame2);
    QCOMPARE(f.window->StatusText(), path); // the full path, folder included
    QVERIFY(!f.Find<ScrollBar>("scrWeapon")->isEnabled());
    QVERIFY(!f.Find<DropDownList>("cmbItem")->isEnabled());
    QCOMPARE(f.state.WeaponSpawnCount, weapons.size());
    QCOMPARE(f.state.ItemSpawnCount, items.size());
    f.OpenOutputMenu();
    QVERIFY(f.Action("mnuCreate")->isEnabled());
}

void frmMainTest::opensBundledExampleMaps_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    QTest::newRow("vmf") << 1 << "quillmere_example.vmf";
    QTest::newRow("bsp") << 0 << "quillmere_example.bsp";
}

void frmMainTest::opensBundledExampleMaps() {
    QFETCH(int, index);
    QFETCH(QString, file);
    // The folder is a string literal supplied by the build, which the compiler joins with the "/"
    // next to it. It must therefore be defined with its quotes.
    const QString path = QStringLiteral(TAMBRIX_EXAMPLES_DIR "/") + file;
    if (!QFile::exists(path)) {
        // In a test with a table QSKIP ends the current row alone; the other example is still
        // tried.
        QSKIP("the example map is not in examples/ yet");
    }
    MainFixture f;
    f.Open(index, path);
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(f.window->StatusText(), path);
    // The test does not fix what the examples contain. It asks for at least one spawner and for
    // lists that agree with the counts in the state.
    QVERIFY(f.state.WeaponSpawnCount + f.state.ItemSpawnCount > 0);
    QCOMPARE(f.Find<QListWidget>("lstWeapons")->count(), f.state.WeaponSpawnCount);
    QCOMPARE(f.Find<QListWidget>("lstItems")->count(), f.state.ItemSpawnCount);
}

void frmMainTest::opensRealMapsWithoutSpawners() {
    const QDir real(QStringLiteral(TAMBRIX_REAL_MAPS_DIR));
    if (!real.exists()) {
        QSKIP("the folder of real maps is not on this machine");
    }
    // Sorted by name, so that the maps are opened in the same order on each run over the same
    // folder.
    const QFileInfoList maps = real.entryInfoList({"*.vmf", "*.bsp"}, QDir::Files, QDir::Name);
    if (maps.isEmpty()) {
        QSKIP("the folder of real maps holds no map");
    }
    MainFixture f;
    for (const QFileInfo& map : maps) {
        // All maps go through one window, one after the other. The messages have to be emptied
        // each time, or the count of 1 would fail from the second map on.
        f.dialogs.messages.clear();
        f.Open(map.suffix() == QStringLiteral("bsp") ? 0 : 1, map.absoluteFilePath());
        // None of them holds a spawner: each ends in the message and the state "No map".
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages[0].first, QStringLiteral("No qm_entites found. Closing file."));
        VerifyNoMap(f);
    }
}

void frmMainTest::cancelKeepsOpenMap() {
    MainFixture f;
    const QString path = f.OpenVmf({{"qm_weaponspawner", "w1"}, {"qm_itemspawner", "i1"}});
    f.Find<QListWidget>("lstWeapons")->setCurrentRow(0);
    // The user's change to a delay is what could be lost here. It is looked for again at the end
    // as "Entity Delay - 7".
    QVERIFY(f.Find<ScrollBar>("scrWeapon")->SetValue(7));
    // A copy, taken after the change. A reference would compare the state with itself and could
    // not fail.
    const core::MapState before = f.state;

    // No answer is queued for the dialog, which the fake dialogs treat as a cancel. Both commands
    // are tried, since each has its own kind of map.
    f.OpenAction(1)->trigger(); // cancelled
    f.OpenAction(0)->trigger(); // cancelled

    QCOMPARE(f.window->StatusText(), path);
    QCOMPARE(f.state.WeaponSpawns, before.WeaponSpawns);
    QCOMPARE(f.Find<QListWidget>("lstWeapons")->currentRow(), 0);
    QCOMPARE(f.Find<QLabel>("Label1")->text(), QStringLiteral("Entity Delay - 7"));
    QCOMPARE(f.Find<QGroupBox>("Frame2")->title(), QStringLiteral("ItemSpawns - 1"));
}

void frmMainTest::createLoadoutRefusesATextTooLongForALoadout() {
    // A loadout past 2 GiB needs a map of a hundred megabytes; the window is given a smaller
    // limit here, which its Create Loadout must keep in the same way.
    bool shown = false;
    MainFixture f;
    // The expected refusal means that thirty spawners make a loadout of more than 4000 characters,
    // an average of about 133 for each. Shorter entries would need more spawners here.
    f.OpenVmf(std::vector<Spawner>(30, Spawner{"qm_weaponspawner", "rack"}));
    f.window->SetLoadoutLengthLimit(4000);
    f.OpenOutputMenu();
    // A modal dialog runs its own event loop inside trigger(), and this timer fires in that loop.
    // It notes that a dialog came up and closes it, because otherwise trigger() would not return
    // and the test would hang. When nothing is shown, shown stays false.
    QTimer::singleShot(0, f.window.get(), [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    f.Action("mnuCreate")->trigger();

    QVERIFY(!shown);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY2(f.dialogs.messages[0].first.contains(QStringLiteral("damaged")),
             qPrintable(f.dialogs.messages[0].first));
    QCOMPARE(f.dialogs.messages[0].second, QStringLiteral("Tambrix Beta"));
    QVERIFY(!f.window->StatusText().isEmpty()); // the map stays open

    // The same map with the ordinary limit is the counter-check: the refusal came from the limit,
    // not from the map or the menu.
    f.window->SetLoadoutLengthLimit(loadout::MaxLoadoutLength);
    f.OpenOutputMenu();
    QTimer::singleShot(0, f.window.get(), [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    f.Action("mnuCreate")->trigger();
    QVERIFY(shown);
    // Still the one message from the refused attempt.
    QCOMPARE(f.dialogs.messages.size(), 1);
}

void frmMainTest::mapWithoutSpawnersIsReported() {
    MainFixture f;
    // A map with a spawner is opened first, so that the test shows what becomes of it: the failed
    // opening leaves no map at all and does not go back to the earlier one.
    f.OpenVmf({{"qm_weaponspawner", "w1"}});
    f.OpenVmf({{"light_spot", "none"}}, "empty.vmf");

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].first, QStringLiteral("No qm_entites found. Closing file."));
    QCOMPARE(f.dialogs.messages[0].second, QStringLiteral("Tambrix Beta"));
    // A map without spawners is a normal result and gets the information icon, unlike a file that
    // cannot be read, which gets a warning.
    QCOMPARE(f.dialogs.messageIcons[0], MessageIcon::Information);
    VerifyNoMap(f);
    QCOMPARE(f.state.WeaponSpawnCount, 0);
    f.OpenOutputMenu();
    QVERIFY(!f.Action("mnuCreate")->isEnabled());
}

// Each row gives the bytes of a file and the sentence the message must add for it. An empty
// sentence means that the plain message is enough, and a spawn point count above 0 means that the
// map opens with no message.
void frmMainTest::fileThatIsNoCompiledMapIsSaidSo_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("bytes");
    // What the message says of the file after its name: that it is no compiled map, or cut short.
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("spawnPoints");

    QByteArray garbage(4096, '\0');
    // A fixed seed gives the same 4096 bytes on each run, so a failure can be repeated. The
    // arithmetic wraps at 32 bits. The byte is taken from bits 16 to 23, because the low bits of
    // such a generator repeat after a short time. The first step gives 7 * 1103515245 + 12345,
    // which wraps to 3429651764 and yields the byte 108.
    quint32 seed = 7;
    for (char& byte : garbage) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>((seed >> 16) & 0xFF);
    }
    const std::string spawner = test::MakeBsp({{"qm_itemspawner", "crate"}});
    const std::string bare = test::MakeBsp({});
    const QString foreign = QStringLiteral(" does not start as a compiled map does.");
    const QString unfinished = QStringLiteral(" (the compiler may still be writing it).");
    // Returns the first size bytes of a file, or the whole file if it is shorter. The length is
    // passed along explicitly because a compiled map holds zero bytes, at which a plain C string
    // would end.
    const auto bytes = [](const std::string& file, std::size_t size) {
        return QByteArray(file.data(), static_cast<qsizetype>(std::min(size, file.size())));
    };
    // An empty file counts as foreign, not as cut short: there is not one byte that speaks for a
    // compiled map.
    QTest::newRow("empty") << 0 << QByteArray() << foreign << 0;
    QTest::newRow("four-bytes") << 0 << QByteArray("\x01\x02\x03\x04", 4) << foreign << 0;
    QTest::newRow("random-bytes") << 0 << garbage << foreign << 0;
    QTest::newRow("text") << 0 << QByteArray("These are my notes.\n") << foreign << 0;
    // The file is whole and starts as it should, so there is nothing to add to the plain message.
    QTest::newRow("compiled-map-without-spawners")
        << 0 << bytes(bare, bare.size()) << QString() << 0;
    // Written by a compiler that is not done yet: the spawn point is not in the file so far.
    QTest::newRow("cut-inside-the-header")
        << 0 << bytes(spawner, 600) << " is cut short: it ends inside its header" + unfinished << 0;
    // Two bytes are enough if they are the right ones: a file that stops within the opening
    // letters is called cut short. The four-bytes row above has wrong letters and is called
    // foreign.
    QTest::newRow("cut-after-two-letters")
        << 0 << bytes(spawner, 2) << " is cut short: it ends inside its header" + unfinished << 0;
    QTest::newRow("cut-inside-the-entity-lump")
        << 0 << bytes(spawner, 1036 + 30)
        << " is cut short: its entity lump runs past the end of the file" + unfinished << 0;
    // The entities are read wherever they stand, header or not.
    QTest::newRow("spawners-without-the-header")
        << 0 << QByteArray(spawner.data() + 4, static_cast<qsizetype>(spawner.size() - 4))
        << QString() << 1;
    // Editor maps have no header to start with.
    QTest::newRow("random-bytes-as-editor-map") << 1 << garbage << QString() << 0;
}

void frmMainTest::fileThatIsNoCompiledMapIsSaidSo() {
    QFETCH(int, index);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    QFETCH(int, spawnPoints);

    MainFixture f;
    const QString path =
        test::WriteFile(f.dir, index == 0 ? QStringLiteral("map.bsp") : QStringLiteral("map.vmf"),
                        bytes.toStdString());
    f.Open(index, path);

    // Rows with a spawn point end here: the map is open, and the message checks below do not apply
    // to them.
    if (spawnPoints > 0) {
        QVERIFY(f.dialogs.messages.isEmpty());
        QCOMPARE(f.Find<QListWidget>("lstItems")->count(), spawnPoints);
        QCOMPARE(f.window->StatusText(), path);
        return;
    }
    QString expected = QStringLiteral("No qm_entites found. Closing file.");
    if (!said.isEmpty()) {
        // The addition stands after a blank line and begins with the quoted path in the system's
        // own spelling. For the "text" row it is the path of map.bsp followed by " does not start
        // as a compiled map does." The sentence is appended after arg() has run, so it is never
        // searched for place markers.
        expected += QStringLiteral("\n\n\"%1\"").arg(QDir::toNativeSeparators(path)) + said;
    }
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].first, expected);
    QCOMPARE(f.dialogs.messages[0].second, QStringLiteral("Tambrix Beta"));
    QCOMPARE(f.dialogs.messageIcons[0], MessageIcon::Information);
    VerifyNoMap(f);
}

// Two ways for reading to fail, for each kind of map: nothing stands at the path, or a folder
// does. The folder exists, so a mere check for existence would not catch it.
void frmMainTest::unreadableMapIsReported_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");

    QTest::newRow("vmf-vanished") << 1 << "gone.vmf" << false;
    QTest::newRow("bsp-vanished") << 0 << "gone.bsp" << false;
    QTest::newRow("vmf-is-a-folder") << 1 << "folder.vmf" << true;
    QTest::newRow("bsp-is-a-folder") << 0 << "folder.bsp" << true;
}

void frmMainTest::unreadableMapIsReported() {
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(bool, folder);

    MainFixture f;
    // Gives the window something to lose: a failed reading must close the earlier map as well,
    // with both counts back at 0.
    f.OpenVmf({{"qm_weaponspawner", "w1"}});
    const QString path = f.dir.filePath(name);
    if (folder) {
        QVERIFY(QDir(f.dir.path()).mkdir(name));
    }
    f.Open(index, path);

    QCOMPARE(f.dialogs.messages.size(), 1);
    // Only the file name is looked for, since the rest of the text may depend on the system.
    QVERIFY2(f.dialogs.messages[0].first.contains(name), qPrintable(f.dialogs.messages[0].first));
    QCOMPARE(f.dialogs.messages[0].second, QStringLiteral("Tambrix Beta"));
    QCOMPARE(f.dialogs.messageIcons[0], MessageIcon::Warning);
    VerifyNoMap(f);
    QCOMPARE(f.state.WeaponSpawnCount, 0);
    QCOMPARE(f.state.ItemSpawnCount, 0);
}

// The smallest delay is 4 here so that the reset value of the bars differs from the usual 1: 1
// pushed into 4 to 20 gives 4.
void frmMainTest::closeCurrentResetsWindowAndState() {
    MainFixture f("[weapons]\ncount=2\n0=None\n1=w\n[items]\ncount=2\n0=None\n1=i\n"
                  "[entdelay]\nmin=4\nmax=20\n");
    f.OpenVmf({{"qm_weaponspawner", "w1"}, {"qm_itemspawner", "i1"}});
    f.Find<QListWidget>("lstWeapons")->setCurrentRow(0);
    f.Find<QListWidget>("lstItems")->setCurrentRow(0);
    QVERIFY(f.Find<ScrollBar>("scrItem")->SetValue(12));
    QVERIFY(f.Find<DropDownList>("cmbWeapons")->SetListIndex(1));
    // The colouring flag belongs to the program and not to the map. It is set here to show that
    // closing leaves it alone.
    f.document.SetColorize(1);

    for (int round = 0; round < 2; ++round) { // twice in a row gives the same state as once
        f.Action("mnuClose")->trigger();
        VerifyNoMap(f);
        QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), 4);
        QCOMPARE(f.Find<ScrollBar>("scrItem")->Value(), 4);
        // Closing takes away the choice in the drop-down but not its entries, which come from the
        // settings.
        QCOMPARE(f.Find<DropDownList>("cmbWeapons")->count(), 2);
        // The closed state is not made of empty lists: the spawn lists and the entity blocks each
        // hold two default elements. Code that expects a size of 0 without a map would be wrong;
        // the counts and IsMapOpen() are what tell.
        QCOMPARE(f.state.WeaponSpawns, std::vector<core::SpawnSlot>(2));
        QCOMPARE(f.state.ItemSpawns, std::vector<core::SpawnSlot>(2));
        QVERIFY(f.state.EntityBlocks == core::EntityBlockList(2, core::EntityBlock()));
        QCOMPARE(f.state.ColorizeFlag, 1);
        QVERIFY(f.state.MapText.empty());
    }
}

// Every row starts with first.vmf open and then takes one step. A failed opening ends with no map,
// while a cancelled dialog keeps the one that was there.
void frmMainTest::stateKnowsTheOpenMap_data() {
    QTest::addColumn<QString>("steps"); // after a first map was opened
    QTest::addColumn<QString>("open");  // the file open at the end; empty for none
    QTest::addColumn<int>("reader");    // 0 compiled, 1 editor, -1 none

    QTest::newRow("editor-map") << ""
                                << "first.vmf" << 1;
    QTest::newRow("compiled-map") << "bsp"
                                  << "second.bsp" << 0;
    QTest::newRow("closed") << "close"
                            << "" << -1;
    QTest::newRow("map-without-spawn-points") << "empty"
                                              << "" << -1;
    QTest::newRow("unreadable-map") << "gone"
                                    << "" << -1;
    QTest::newRow("cancelled-dialog") << "cancel"
                                      << "first.vmf" << 1;
}

void frmMainTest::stateKnowsTheOpenMap() {
    QFETCH(QString, steps);
    QFETCH(QString, open);
    QFETCH(int, reader);

    MainFixture f;
    f.OpenVmf({{"qm_weaponspawner", "w1"}}, "first.vmf");
    if (steps == "bsp") {
        f.Open(0, test::WriteFile(f.dir, "second.bsp", test::MakeBsp({{"qm_itemspawner", "i"}})));
    } else if (steps == "close") {
        f.Action("mnuClose")->trigger();
    } else if (steps == "empty") {
        f.OpenVmf({{"light_spot", "none"}}, "empty.vmf");
    } else if (steps == "gone") {
        f.Open(1, f.dir.filePath("gone.vmf"));
    } else if (steps == "cancel") {
        // An empty path stands for a dialog that was cancelled.
        f.Open(1, QString());
    }

    QCOMPARE(f.state.IsMapOpen(), !open.isEmpty());
    // Checked before the value is read: if the reader is missing, QCOMPARE ends the test here and
    // the dereference below is not reached.
    QCOMPARE(f.state.MapReader.has_value(), reader >= 0);
    if (reader >= 0) {
        QCOMPARE(*f.state.MapReader, reader == 0 ? core::MapKind::Compiled : core::MapKind::Editor);
    }
    const QString path = open.isEmpty() ? QString() : f.dir.filePath(open);
    QCOMPARE(f.state.MapPath, PathFromQt(path));
    QCOMPARE(f.window->StatusText(), path);
    // Create Loadout and Import Loadout are offered exactly while a map is open.
    QCOMPARE(f.Action("mnuCreate")->isEnabled(), !open.isEmpty());
    f.OpenOutputMenu();
    // Asked once before and once after the menu was opened, so the command must already be right
    // without anyone having opened the menu.
    QCOMPARE(f.Action("mnuCreate")->isEnabled(), !open.isEmpty());
    QCOMPARE(f.Action("mnuImport")->isEnabled(), !open.isEmpty());
}

void frmMainTest::statusBarShowsFileNameOfLongPath_data() {
    QTest::addColumn<int>("depth"); // folders between the test folder and the map
    QTest::newRow("short-path") << 0;
    QTest::newRow("deep-folder") << 8;
}

void frmMainTest::statusBarShowsFileNameOfLongPath() {
    QFETCH(int, depth);
    MainFixture f;
    QString folder;
    for (int i = 0; i < depth; ++i) {
        // Each folder name with its slash is 40 characters long, so a depth of 8 adds 320
        // characters. That is meant to be too wide for the label whatever the test folder is
        // called.
        folder += QStringLiteral("maps_of_the_quillmere_mapping_contest_%1/").arg(i);
    }
    // With depth 0 the folder is empty, and mkpath() refuses an empty path. "." names the test
    // folder itself.
    QVERIFY(QDir(f.dir.path()).mkpath(folder.isEmpty() ? QStringLiteral(".") : folder));
    const QString path =
        f.OpenVmf({{"qm_weaponspawner", "w"}}, folder + QStringLiteral("lockdown_final.vmf"));
    const auto* label = f.Find<QLabel>("SBText");
    QCOMPARE(f.window->StatusText(), path);               // what the commands read: the whole path
    const QString shown = QDir::toNativeSeparators(path); // as the system writes names
    QCOMPARE(label->toolTip(), shown);
    QVERIFY2(label->text().endsWith(QStringLiteral("lockdown_final.vmf")),
             qPrintable(label->text()));
    // Measured to the fraction of a pixel: a width rounded to whole pixels calls a path that is
    // a little too wide a fit.
    const QFontMetricsF metrics(label->font());
    QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(),
             qPrintable(label->text()));
    // Shown whole when it fits, shortened in the middle when it does not.
    const bool fits = metrics.horizontalAdvance(shown) <= label->contentsRect().width();
    // The deep path must not fit, or the shortening would go untested. For the short path either
    // result is allowed, because the length of the test folder differs between machines.
    QVERIFY(depth == 0 || !fits);
    // Holds in both directions: a path that fits must not be shortened, and one that does not fit
    // must not be shown whole.
    QCOMPARE(label->text() == shown, fits);
    if (!fits) {
        // 0x2026 is the ellipsis character. Together with the intact file name checked above and
        // the first four characters below, it shows that the cut was made in the middle.
        QVERIFY(label->text().contains(QChar(0x2026)));
        QVERIFY(label->text().startsWith(shown.left(4)));
    }
    f.OpenOutputMenu();
    QVERIFY(f.Action("mnuCreate")->isEnabled());
    f.Action("mnuClose")->trigger();
    QCOMPARE(label->text(), QString());
    QCOMPARE(label->toolTip(), QString());
}

void frmMainTest::readingLocksOpenAndCloseAndShowsProgress_data() {
    QTest::addColumn<int>("index"); // of the open command
    QTest::newRow("editor-map") << 1;
    QTest::newRow("compiled-map") << 0;
}

void frmMainTest::readingLocksOpenAndCloseAndShowsProgress() {
    QFETCH(int, index);
    MainFixture f;
    std::vector<Spawner> spawners;
    // Even numbers become weapons and odd ones items, which gives the 150 of each expected below.
    // The size also gives the reading cause to yield to the event loop.
    for (int i = 0; i < 300; ++i) {
        spawners.push_back(
            {i % 2 == 0 ? "qm_weaponspawner" : "qm_itemspawner", "s" + std::to_string(i)});
    }
    const QString big = index == 0 ? test::WriteFile(f.dir, "big.bsp", test::MakeBsp(spawners))
                                   : test::WriteFile(f.dir, "big.vmf", test::MakeVmf(spawners));
    const QString other =
        test::WriteFile(f.dir, "other.vmf", test::MakeVmf({{"qm_itemspawner", "x"}}));

    bool ranDuringReading = false;
    // Runs at the first yield of the reading: the user tries to open another map and to close.
    QTimer::singleShot(0, f.window.get(), [&] {
        // Records whether the timer really fired during the reading. The check after Open()
        // depends on it, since otherwise the whole block could run too late, or not at all,
        // unnoticed. A failed check in here leaves just the lambda.
        ranDuringReading = f.window->IsReading();
        QVERIFY(!f.OpenAction(0)->isEnabled());
        QVERIFY(!f.OpenAction(1)->isEnabled());
        QVERIFY(!f.Action("mnuClose")->isEnabled());
        QVERIFY(f.Find<QProgressBar>("readProgress")->isVisible());
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        // The path appears when the reading is done, not when it starts.
        QCOMPARE(f.window->StatusText(), QString());
        // Queues a valid answer, so that a second opening would go through if the window let it
        // start. A dialog without an answer would count as cancelled and hide the mistake.
        f.dialogs.openAnswers.append(other);
        // The handlers are called directly because a disabled action ignores trigger(). They have
        // to refuse by themselves while a map is being read.
        f.window->mnuBSPorVMF_Click(1);
        f.window->mnuClose_Click();
        f.OpenOutputMenu();
        QVERIFY(!f.Action("mnuCreate")->isEnabled());
    });
    f.Open(index, big);

    QVERIFY(ranDuringReading);
    QCOMPARE(f.dialogs.openRequests.size(), 1); // the second opening never started
    QCOMPARE(f.state.WeaponSpawnCount, 150);
    QCOMPARE(f.state.ItemSpawnCount, 150);
    QCOMPARE(f.Find<QListWidget>("lstItems")->count(), 150);
    QCOMPARE(f.window->StatusText(), big);
    // Everything locked for the reading must be released again. The override cursor belongs to the
    // whole application, so one left behind would show in other windows too.
    QVERIFY(f.OpenAction(1)->isEnabled());
    QVERIFY(f.Action("mnuClose")->isEnabled());
    QVERIFY(!f.Find<QProgressBar>("readProgress")->isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void frmMainTest::exitDuringReadingEndsCleanly() {
    MainFixture f;
    std::vector<Spawner> spawners(50, Spawner{"qm_weaponspawner", "w"});
    const QString big = test::WriteFile(f.dir, "big.vmf", test::MakeVmf(spawners));
    // Exit arrives while Open() is still at work further up the call stack. The fixture owns the
    // window, so the object is still there for the reading to end in and for the checks below.
    QTimer::singleShot(0, f.window.get(), [&] { f.Action("mnuExit")->trigger(); });
    f.Open(1, big);

    QVERIFY(!f.window->isVisible());
    QVERIFY(!f.window->IsReading());
    QVERIFY(f.dialogs.messages.isEmpty());
    // The reading had found nothing the user should still see: an abandoned map must neither fill
    // the lists nor raise a message.
    QCOMPARE(f.Find<QListWidget>("lstWeapons")->count(), 0); // nothing more is shown
}

void frmMainTest::exitAndCloseBoxEndTheProgram_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("exit") << false;
    QTest::newRow("close-box") << true;
}

void frmMainTest::exitAndCloseBoxEndTheProgram() {
    QFETCH(bool, closeBox);
    MainFixture f;
    f.OpenVmf({{"qm_weaponspawner", "w1"}});
    f.Find<QListWidget>("lstWeapons")->setCurrentRow(0);
    // Leaves an edited delay behind, so that the program has something it could ask about on
    // leaving.
    QVERIFY(f.Find<ScrollBar>("scrWeapon")->SetValue(9));
    const std::string before = test::ReadFile(f.settingsPath);
    if (closeBox) {
        // close() returns false when the window refuses to close, so this also shows that nothing
        // held it back.
        QVERIFY(f.window->close());
    } else {
        f.Action("mnuExit")->trigger();
    }
    QVERIFY(!f.window->isVisible());
    QVERIFY(f.dialogs.messages.isEmpty()); // no question
    // Leaving the program must not write to the settings file; its bytes are the same as before.
    QCOMPARE(test::ReadFile(f.settingsPath), before);
}

void frmMainTest::tabRunsThroughEveryControlInOrder() {
    MainFixture f;
    f.OpenVmf({{"qm_weaponspawner", "w1"}, {"qm_itemspawner", "i1"}});
    // Keyboard focus exists only in the active window. Without this wait focusWidget() could still
    // be null when the first key is sent.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // Every control that can take the focus is enabled once an entry of each kind is selected.
    f.Find<QListWidget>("lstItems")->setCurrentRow(0);
    f.Find<QListWidget>("lstWeapons")->setCurrentRow(0);
    f.Find<QListWidget>("lstWeapons")->setFocus(Qt::OtherFocusReason);

    // The walk starts on lstWeapons, which is why that name stands last: six steps lead once round
    // and back to the start.
    const QStringList order = {"lstItems", "scrWeapon", "cmbWeapons",
                               "cmbItem",  "scrItem",   "lstWeapons"};
    for (const QString& name : order) {
        // The widget is asked for anew at each step, since the key has to go to the control that
        // has the focus by then.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    // Walks back from lstWeapons, the last entry, so the first control expected is the one at
    // index 4, scrItem, and the last is lstItems at index 0. The index must be signed, or the
    // condition i >= 0 would never end the loop.
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still
        // set.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
    }
}

// Supplies main() with a QApplication, which the widgets need. The .moc file has to be included
// after the class, because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(frmMainTest)
#include "frmMainTest.moc"
