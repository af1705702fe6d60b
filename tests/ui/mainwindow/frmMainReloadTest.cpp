// File > Reload and the watch on the open map's file: a map recompiled under the window is read
// again with its edits and selection carried over by name (or, renamed in the editor, by id or
// place), a file that cannot be read leaves the open map as it was, and Undo Reload brings the
// earlier reading back whole.

#include "UiTestSupport.h"

#include "readers/Origins.h"
#include "ui/mainwindow/frmOutput.h"
#include "ui/platform/FilePaths.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/LoadoutView.h"
#include "ui/widgets/ScrollBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

using namespace tambrix;
using namespace tambrix::ui;
using test::ClickEntry;
using test::CreatedLoadout;
using test::Entries;
using test::MainFixture;
using test::SelectedRows;
using test::Spawner;

namespace {

/// How a compiler puts its new map where the old one was.
enum class Writing { RenamedOver, InPlace };

/// Deletes the map file as its user would, once the window has let it go: Windows deletes no
/// file that a program still reads.
bool RemoveMap(const QString& path) {
    return QTest::qWaitFor([&] { return QFile::remove(path); }, 10000);
}

void Recompile(const QString& path, const std::string& bytes, Writing writing) {
    if (writing == Writing::RenamedOver) {
        const QString fresh = path + QStringLiteral(".new");
        QFile file(fresh);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.close();
        // Windows renames no file over one that a program still reads, as the window hashes a map
        // it has just read: the compiler's save goes through once the window has let it go.
        std::error_code error;
        QVERIFY(QTest::qWaitFor(
            [&] {
                std::filesystem::rename(PathFromQt(fresh), PathFromQt(path), error);
                return !error;
            },
            10000));
        return;
    }
    // Rewritten in place, in two writes.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const qint64 half = static_cast<qint64>(bytes.size() / 2);
    file.write(bytes.data(), half);
    file.flush();
    file.write(bytes.data() + half, static_cast<qint64>(bytes.size()) - half);
}

const std::vector<Spawner> FirstBuild = {{"qm_weaponspawner", "hall"},
                                         {"qm_weaponspawner", "yard"},
                                         {"qm_weaponspawner", "yard"},
                                         {"qm_itemspawner", "crate"},
                                         {"qm_itemspawner", "shelf"}};

/// The map after more work in the editor: a spawn point added before the others, "hall" gone,
/// a third "yard" and the items in another order.
const std::vector<Spawner> SecondBuild = {
    {"qm_weaponspawner", "gate"}, {"qm_weaponspawner", "yard"}, {"qm_weaponspawner", "yard"},
    {"qm_weaponspawner", "yard"}, {"qm_itemspawner", "shelf"},  {"qm_itemspawner", "crate"}};

} // namespace

class frmMainReloadTest : public QObject {
    Q_OBJECT

private slots:
    void offeredWhileAMapIsOpenAndNotBeingRead();
    void followsTheCompilerKeepingEditsAndSelection_data();
    void followsTheCompilerKeepingEditsAndSelection();
    void valuesHoldingBracesAreReadAgain();
    void renamedInTheEditorKeepsItsValues_data();
    void renamedInTheEditorKeepsItsValues();
    void undoReloadBringsTheEarlierReadingBack();
    void unreadableNewFileKeepsTheOpenMap_data();
    void unreadableNewFileKeepsTheOpenMap();
    void goneFileIsToldAndNothingElseChanges();
    void editsMadeWhileTheFileIsReadAreKept();
    void compilesThenUndoBackToTheEditsBefore_data();
    void compilesThenUndoBackToTheEditsBefore();
    void overItsBudgetTheHistoryLetsTheOldestGo_data();
    void overItsBudgetTheHistoryLetsTheOldestGo();
    void openingOrClosingStartsWithNoSteps_data();
    void openingOrClosingStartsWithNoSteps();
    void compiledMapsAreReadAgainByTheirReader();
    void compiledMapThatCannotBeWholeKeepsTheOpenMap_data();
    void compiledMapThatCannotBeWholeKeepsTheOpenMap();
    void fileChangedWhileReadIsNotTaken();
    void sameBytesAreNotReadAgain_data();
    void sameBytesAreNotReadAgain();
    void noteOnlyWhenTheBytesChanged_data();
    void noteOnlyWhenTheBytesChanged();
    void namesOutsideAscii_data();
    void namesOutsideAscii();
};

void frmMainReloadTest::namesOutsideAscii_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("accents") << QStringLiteral("José Zoë");
    QTest::newRow("cyrillic") << QStringLiteral("карта");
    QTest::newRow("emoji") << QStringLiteral("map 🗺");
}

// The map and its folder carry the name: it is read again, and named as the system writes it
// once it is gone.
void frmMainReloadTest::namesOutsideAscii() {
    QFETCH(QString, name);
    MainFixture f;
    QVERIFY(QDir(f.dir.path()).mkpath(name));
    const QString path =
        f.OpenVmf(FirstBuild, name + QStringLiteral("/") + name + QStringLiteral(".vmf"));
    Recompile(path, test::MakeVmf(SecondBuild), Writing::InPlace);
    f.window->mnuReload_Click();
    QCOMPARE(Entries(f.Find<QListWidget>("lstWeapons")),
             (QStringList{"gate", "yard", "yard", "yard"}));
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY2(f.dialogs.messages[0].first.startsWith(QStringLiteral("Reloaded: ")),
             qPrintable(f.dialogs.messages[0].first));

    QVERIFY(RemoveMap(path));
    f.window->mnuReload_Click();
    QCOMPARE(f.dialogs.messages.size(), 2);
    QVERIFY2(f.dialogs.messages[1].first.contains(
                 QStringLiteral("\"") + QDir::toNativeSeparators(path) + QStringLiteral("\"")),
             qPrintable(f.dialogs.messages[1].first));
    QCOMPARE(Entries(f.Find<QListWidget>("lstWeapons")),
             (QStringList{"gate", "yard", "yard", "yard"}));
}

void frmMainReloadTest::offeredWhileAMapIsOpenAndNotBeingRead() {
    MainFixture f;
    QAction* reload = f.Action("mnuReload");
    QCOMPARE(test::Caption(reload), QStringLiteral("Reload"));
    QCOMPARE(reload->shortcut(), QKeySequence(QKeySequence::Refresh));
    const QList<QAction*> items = f.window->findChild<QMenu*>("mnuFile")->actions();
    QCOMPARE(items.indexOf(reload), items.indexOf(f.Action("mnuImport")) + 1);
    QVERIFY(!reload->isEnabled());

    f.OpenVmf(FirstBuild);
    QVERIFY(reload->isEnabled());
    bool checked = false;
    QTimer::singleShot(0, f.window.get(), [&] {
        checked = f.window->IsReading();
        QVERIFY(!reload->isEnabled());
        QVERIFY(!f.Action("mnuUndo")->isEnabled());
        // While a map is being opened its lists are empty: nothing can be edited.
        QCOMPARE(f.Find<QListWidget>("lstWeapons")->count(), 0);
        QVERIFY(!f.Find<QListWidget>("lstWeapons")->isEnabled());
    });
    f.OpenVmf(std::vector<Spawner>(300, Spawner{"qm_weaponspawner", "w"}), "big.vmf");
    QVERIFY(checked);
    QVERIFY(reload->isEnabled());

    // Not while a modal window is shown, as no other command of the main window.
    bool whileModal = true;
    QTimer::singleShot(0, f.window.get(), [&] {
        if (frmOutput* output = f.window->OutputWindow()) {
            const auto before = f.state.Revision;
            f.window->mnuReload_Click();
            whileModal = f.state.Revision != before;
            output->done(0);
        }
    });
    f.OpenOutputMenu();
    f.Action("mnuCreate")->trigger();
    QVERIFY(!whileModal);

    f.Action("mnuClose")->trigger();
    QVERIFY(!reload->isEnabled());
}

void frmMainReloadTest::followsTheCompilerKeepingEditsAndSelection_data() {
    QTest::addColumn<int>("writing");
    QTest::newRow("renamed-over") << static_cast<int>(Writing::RenamedOver);
    QTest::newRow("rewritten-in-place") << static_cast<int>(Writing::InPlace);
}

void frmMainReloadTest::followsTheCompilerKeepingEditsAndSelection() {
    QFETCH(int, writing);
    MainFixture f;
    const QString path = f.OpenVmf(FirstBuild);
    auto* weapons = f.Find<QListWidget>("lstWeapons");
    auto* items = f.Find<QListWidget>("lstItems");
    auto* weaponBar = f.Find<ScrollBar>("scrWeapon");
    // hall 5, the second yard 9 with weapon_beta, crate item_alpha; the second yard and the
    // crate stay selected.
    ClickEntry(weapons, 0);
    QVERIFY(weaponBar->SetValue(5));
    ClickEntry(weapons, 2);
    QVERIFY(weaponBar->SetValue(9));
    QVERIFY(f.Find<DropDownList>("cmbWeapons")->SetListIndex(2));
    ClickEntry(items, 0);
    QVERIFY(f.Find<DropDownList>("cmbItem")->SetListIndex(1));
    QCOMPARE(f.window->DiskNote(), QString());

    Recompile(path, test::MakeVmf(SecondBuild), static_cast<Writing>(writing));
    QTRY_COMPARE(f.window->DiskNote(), QStringLiteral("Changed on disk: F5 reloads"));
    QCOMPARE(f.window->StatusText(), path);     // the map's path stays
    QCOMPARE(f.state.WeaponSpawns[2].Delay, 9); // nothing is read without the user's word

    f.Action("mnuReload")->trigger();

    QCOMPARE(Entries(weapons), (QStringList{"gate", "yard", "yard", "yard"}));
    QCOMPARE(Entries(items), (QStringList{"shelf", "crate"}));
    QCOMPARE(f.Find<QGroupBox>("Frame1")->title(), QStringLiteral("WeaponSpawns - 4"));
    using test::SpawnerId;
    const std::vector<core::SpawnSlot> weaponsAfter = {{1, 0, "gate", SpawnerId("gate")},
                                                       {1, 0, "yard", SpawnerId("yard", 0)},
                                                       {9, 2, "yard", SpawnerId("yard", 1)},
                                                       {1, 0, "yard", SpawnerId("yard", 2)}};
    QCOMPARE(f.state.WeaponSpawns, weaponsAfter);
    const std::vector<core::SpawnSlot> itemsAfter = {{1, 0, "shelf", SpawnerId("shelf")},
                                                     {1, 1, "crate", SpawnerId("crate")}};
    QCOMPARE(f.state.ItemSpawns, itemsAfter);
    QCOMPARE(SelectedRows(weapons), std::vector<int>{2});
    QCOMPARE(SelectedRows(items), std::vector<int>{1});
    QCOMPARE(weaponBar->Value(), 9);
    QCOMPARE(f.Find<DropDownList>("cmbItem")->ListIndex(), 1);
    QCOMPARE(f.window->StatusText(), path);
    QCOMPARE(f.window->DiskNote(), QString());
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].first,
             QStringLiteral("Reloaded: 4 of 6 spawn points kept their values. The map changed "
                            "since the last reading:\n\n"
                            "No longer in the map:\n"
                            "  weapon spawn point \"hall\" is no longer in the map\n"
                            "New since the last reading (least delay, no choice):\n"
                            "  weapon spawn point \"gate\" is new since the last reading\n"
                            "  1 of 3 weapon spawn points \"yard\" is new since the last reading"));
    QCOMPARE(f.dialogs.messageIcons[0], MessageIcon::Information);
    QCOMPARE(test::Caption(f.Action("mnuUndo")), QStringLiteral("Undo Reload"));
    QVERIFY(f.Action("mnuReload")->isEnabled());
}

// Braces inside quoted values are no blocks: such a map is whole and is read again.
void frmMainReloadTest::valuesHoldingBracesAreReadAgain() {
    MainFixture f;
    const QString path = f.OpenVmf(FirstBuild);
    const std::vector<Spawner> braced = {
        {"qm_weaponspawner", "gate}"}, {"qm_weaponspawner", "yard}}"}, {"qm_itemspawner", "crate"}};
    // Every entity also says something with an opening brace, after its name.
    QString text = QString::fromStdString(test::MakeVmf(braced));
    text.replace(QRegularExpression(QStringLiteral("(\"origin\" \"[^\"]*\"\r\n)")),
                 QStringLiteral("\\1\t\"message\" \"{ {{\"\r\n"));
    Recompile(path, text.toStdString(), Writing::InPlace);
    f.window->mnuReload_Click();
    QCOMPARE(Entries(f.Find<QListWidget>("lstWeapons")), (QStringList{"gate}", "yard}}"}));
    QCOMPARE(Entries(f.Find<QListWidget>("lstItems")), (QStringList{"crate"}));
    QCOMPARE(test::Caption(f.Action("mnuUndo")), QStringLiteral("Undo Reload"));
}

void frmMainReloadTest::renamedInTheEditorKeepsItsValues_data() {
    QTest::addColumn<bool>("compiled");
    QTest::addColumn<qint64>("idBefore"); // as test::Spawner takes it
    QTest::addColumn<qint64>("idAfter");
    QTest::addColumn<QString>("origin"); // before and after; empty: the one the name gives
    const qint64 kept = test::SpawnerId("w_02");
    QTest::newRow("editor-map-same-id") << false << qint64{0} << kept << QString();
    QTest::newRow("editor-map-new-id-same-place") << false << qint64{0} << qint64{0} << "96 32 0";
    QTest::newRow("compiled-map-same-hammerid") << true << qint64{0} << kept << QString();
    QTest::newRow("compiled-map-no-hammerid-same-place")
        << true << qint64{-1} << qint64{-1} << "96 32 0";
}

// A spawn point renamed in the editor (as the map check asks for spawn points that share a name)
// keeps its values and its selection through F5, and the message says what it is now called.
void frmMainReloadTest::renamedInTheEditorKeepsItsValues() {
    QFETCH(bool, compiled);
    QFETCH(qint64, idBefore);
    QFETCH(qint64, idAfter);
    QFETCH(QString, origin);
    const auto build = [&](const std::string& name, qint64 id) {
        const std::vector<Spawner> spawners = {
            {"qm_weaponspawner", "hall"},
            {"qm_weaponspawner", name, static_cast<std::int32_t>(id), origin.toStdString()},
            {"qm_itemspawner", "crate"}};
        return compiled ? test::MakeBsp(spawners) : test::MakeVmf(spawners);
    };
    MainFixture f;
    const QString path =
        test::WriteFile(f.dir, compiled ? "arena.bsp" : "arena.vmf", build("w_02", idBefore));
    f.Open(compiled ? 0 : 1, path);
    auto* weapons = f.Find<QListWidget>("lstWeapons");
    ClickEntry(weapons, 1);
    QVERIFY(f.Find<ScrollBar>("scrWeapon")->SetValue(9));
    QVERIFY(f.Find<DropDownList>("cmbWeapons")->SetListIndex(2));

    Recompile(path, build("w_02_renamed", idAfter), Writing::RenamedOver);
    f.Action("mnuReload")->trigger();

    QCOMPARE(Entries(weapons), (QStringList{"hall", "w_02_renamed"}));
    QCOMPARE(f.state.WeaponSpawns[1].Delay, 9);
    QCOMPARE(f.state.WeaponSpawns[1].Choice, 2);
    QCOMPARE(SelectedRows(weapons), std::vector<int>{1});
    QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), 9);
    QCOMPARE(f.Find<DropDownList>("cmbWeapons")->ListIndex(), 2);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].first,
             QStringLiteral("Reloaded: 3 of 3 spawn points kept their values. The map changed "
                            "since the last reading:\n\n"
                            "Renamed since the last reading:\n"
                            "  weapon spawn point \"w_02\" is now \"w_02_renamed\" (kept its "
                            "values)"));
    const QString loadout = CreatedLoadout(f);
    QVERIFY2(loadout.contains(QStringLiteral("w_02_renamed\n            {\n"
                                             "                delay  \"9.0\"")),
             qPrintable(loadout));
}

void frmMainReloadTest::undoReloadBringsTheEarlierReadingBack() {
    MainFixture f;
    const QString path = f.OpenVmf(FirstBuild);
    auto* weapons = f.Find<QListWidget>("lstWeapons");
    ClickEntry(weapons, 1);
    QTest::keyClick(f.Find<ScrollBar>("scrWeapon"), Qt::Key_Right);
    const core::MapState before = f.state;
    const QString loadoutBefore = CreatedLoadout(f);
    Recompile(path, test::MakeVmf(SecondBuild), Writing::RenamedOver);
    f.Action("mnuReload")->trigger();
    ClickEntry(weapons, 3);
    const core::MapState after = f.state;
    const QString loadoutAfter = CreatedLoadout(f);
    QVERIFY(loadoutAfter != loadoutBefore);

    f.Action("mnuUndo")->trigger();
    QCOMPARE(f.state.WeaponSpawns, before.WeaponSpawns);
    QCOMPARE(f.state.ItemSpawns, before.ItemSpawns);
    QCOMPARE(f.state.WeaponSpawnCount, 3);
    // Of the text, the step keeps the spawn points' blocks: what their places are read from.
    QVERIFY(readers::SpawnPositionsOf(f.state).Weapons ==
            readers::SpawnPositionsOf(before).Weapons);
    QVERIFY(readers::SpawnPositionsOf(f.state).Items == readers::SpawnPositionsOf(before).Items);
    QCOMPARE(f.state.MapPath, before.MapPath);
    QCOMPARE(f.state.MapReader, before.MapReader);
    QCOMPARE(Entries(weapons), (QStringList{"hall", "yard", "yard"}));
    QCOMPARE(f.Find<QGroupBox>("Frame1")->title(), QStringLiteral("WeaponSpawns - 3"));
    QCOMPARE(SelectedRows(weapons), std::vector<int>{1});
    QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), 2);
    QCOMPARE(CreatedLoadout(f), loadoutBefore);
    QCOMPARE(f.window->StatusText(), path);
    // The file on disk is newer than the reading brought back.
    QCOMPARE(f.window->DiskNote(), QStringLiteral("Changed on disk: F5 reloads"));
    QCOMPARE(test::Caption(f.Action("mnuRedo")), QStringLiteral("Redo Reload"));
    // The edit before the reload is still a step.
    QCOMPARE(test::Caption(f.Action("mnuUndo")),
             QStringLiteral("Undo Delay 2 (1 weapon spawn point)"));

    f.Action("mnuRedo")->trigger();
    QCOMPARE(f.state.WeaponSpawns, after.WeaponSpawns);
    QCOMPARE(Entries(weapons), (QStringList{"gate", "yard", "yard", "yard"}));
    QCOMPARE(SelectedRows(weapons), std::vector<int>{3});
    QCOMPARE(CreatedLoadout(f), loadoutAfter);
    QCOMPARE(f.window->DiskNote(), QString());
}

void frmMainReloadTest::unreadableNewFileKeepsTheOpenMap_data() {
    QTest::addColumn<QString>("content"); // what the file holds when F5 is pressed
    QTest::addColumn<QString>("reason");  // part of the message
    QTest::newRow("no-spawn-point-left") << "no-spawner"
                                         << "no qm_entites";
    QTest::newRow("no-byte-yet") << "empty"
                                 << "The map file is empty";
    // Written up to a spawn point's name: the spawn points behind it are not in the file yet.
    QTest::newRow("cut-inside-a-spawn-point") << "cut"
                                              << "ends inside an open block";
    QTest::newRow("deleted") << "deleted"
                             << "could not be read again";
    QTest::newRow("a-folder-in-its-place") << "folder"
                                           << "could not be read again";
}

void frmMainReloadTest::unreadableNewFileKeepsTheOpenMap() {
    QFETCH(QString, content);
    QFETCH(QString, reason);
    MainFixture f;
    const QString path = f.OpenVmf(FirstBuild);
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 2);
    QVERIFY(f.Find<ScrollBar>("scrWeapon")->SetValue(9));
    const core::MapState before = f.state;
    const QString loadoutBefore = CreatedLoadout(f);
    if (content == "no-spawner") {
        Recompile(path, test::MakeVmf({{"light_spot", "lamp"}}), Writing::InPlace);
    } else if (content == "empty") {
        Recompile(path, std::string(), Writing::InPlace);
    } else if (content == "cut") {
        const std::string whole = test::MakeVmf(SecondBuild);
        Recompile(path, whole.substr(0, whole.rfind("\"yard\"") + 3), Writing::InPlace);
    } else {
        QVERIFY(RemoveMap(path));
        if (content == "folder") {
            QVERIFY(QDir().mkdir(path));
        }
    }

    f.window->mnuReload_Click();

    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY2(f.dialogs.messages[0].first.contains(reason), qPrintable(f.dialogs.messages[0].first));
    QVERIFY(f.dialogs.messages[0].first.contains(QStringLiteral("with every edit")));
    if (content == "empty" || content == "cut") {
        QVERIFY(f.dialogs.messages[0].first.endsWith(
            QStringLiteral("press F5 again once the compiler is done.")));
    }
    QCOMPARE(f.dialogs.messageIcons[0], MessageIcon::Warning);
    QCOMPARE(f.state.WeaponSpawns, before.WeaponSpawns);
    QVERIFY(f.state.MapText == before.MapText);
    QCOMPARE(Entries(f.Find<QListWidget>("lstWeapons")), (QStringList{"hall", "yard", "yard"}));
    QCOMPARE(SelectedRows(f.Find<QListWidget>("lstWeapons")), std::vector<int>{2});
    QCOMPARE(CreatedLoadout(f), loadoutBefore);
    QCOMPARE(f.window->StatusText(), path);
    QVERIFY(f.state.IsMapOpen());
    // The steps stay as they were: the edit is still the one to take back.
    QCOMPARE(test::Caption(f.Action("mnuUndo")),
             QStringLiteral("Undo Delay 9 (1 weapon spawn point)"));
    QVERIFY(f.Action("mnuReload")->isEnabled());
}

void frmMainReloadTest::goneFileIsToldAndNothingElseChanges() {
    MainFixture f;
    const QString path = f.OpenVmf(FirstBuild);
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    ClickEntry(f.Find<QListWidget>("lstItems"), 1);
    QCOMPARE(QApplication::focusWidget(), f.Find<QListWidget>("lstItems"));
    const core::MapState before = f.state;
    const QString moved = path + QStringLiteral(".moved");
    QVERIFY(QFile::rename(path, moved));
    QTRY_COMPARE(f.window->DiskNote(), QStringLiteral("The map file is gone"));
    QCOMPARE(f.state.ItemSpawns, before.ItemSpawns);
    QCOMPARE(f.window->StatusText(), path);
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(QApplication::focusWidget(), f.Find<QListWidget>("lstItems"));

    // Back where it was: the same file as read, nothing to tell.
    QVERIFY(QFile::rename(moved, path));
    QTRY_COMPARE(f.window->DiskNote(), QString());

    // Closing, or opening another map, ends the note.
    QVERIFY(RemoveMap(path));
    QTRY_COMPARE(f.window->DiskNote(), QStringLiteral("The map file is gone"));
    f.Action("mnuClose")->trigger();
    QCOMPARE(f.window->DiskNote(), QString());
}

void frmMainReloadTest::editsMadeWhileTheFileIsReadAreKept() {
    MainFixture f;
    std::vector<Spawner> spawners(300, Spawner{"qm_itemspawner", "filler"});
    spawners.insert(spawners.begin(), Spawner{"qm_weaponspawner", "hall"});
    const QString path = f.OpenVmf(spawners);
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);
    spawners.push_back({"qm_weaponspawner", "gate"});
    Recompile(path, test::MakeVmf(spawners), Writing::RenamedOver);

    bool edited = false;
    QTimer::singleShot(0, f.window.get(), [&] {
        // The open map stays in the window while its file is read, and can be edited.
        edited = f.window->IsReading() && f.Find<ScrollBar>("scrWeapon")->SetValue(12);
        QVERIFY(!f.Action("mnuUndo")->isEnabled());
        QVERIFY(!f.Action("mnuReload")->isEnabled());
        QVERIFY(!f.Action("mnuCreate")->isEnabled());
    });
    f.Action("mnuReload")->trigger();

    QVERIFY(edited);
    QCOMPARE(f.state.WeaponSpawnCount, 2);
    QCOMPARE(f.state.WeaponSpawns[0], (core::SpawnSlot{12, 0, "hall", test::SpawnerId("hall")}));
    QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), 12);
    // The edit is a step of its own, below the reload.
    f.Action("mnuUndo")->trigger();
    QCOMPARE(f.state.WeaponSpawnCount, 1);
    QCOMPARE(f.state.WeaponSpawns[0].Delay, 12);
    f.Action("mnuUndo")->trigger();
    QCOMPARE(f.state.WeaponSpawns[0].Delay, 1);
}

namespace {

/// The builds a day of compiles goes through, by number.
const std::vector<Spawner>& Build(int number) {
    static const std::vector<Spawner> third = {
        {"qm_weaponspawner", "gate"}, {"qm_weaponspawner", "yard"}, {"qm_itemspawner", "crate"}};
    // The first build with every spawn point moved: the same names, another text.
    static const std::vector<Spawner> moved = [] {
        std::vector<Spawner> spawners = FirstBuild;
        for (std::size_t i = 0; i < spawners.size(); ++i) {
            spawners[i].origin = std::to_string(64 * i) + " 512 8";
        }
        return spawners;
    }();
    static const std::vector<const std::vector<Spawner>*> builds = {&FirstBuild, &SecondBuild,
                                                                    &third, &moved};
    return *builds[static_cast<std::size_t>(number)];
}

/// What the user sees of the open map: both lists, the loadout it gives, and where the overview
/// puts its weapons.
struct Shown {
    std::vector<core::SpawnSlot> weapons;
    std::vector<core::SpawnSlot> items;
    QStringList weaponEntries;
    QString loadout;
    std::vector<std::optional<readers::Point3>> weaponPlaces;

    bool operator==(const Shown&) const = default;
};

Shown ShownNow(MainFixture& f) {
    return {f.state.WeaponSpawns, f.state.ItemSpawns, Entries(f.Find<QListWidget>("lstWeapons")),
            CreatedLoadout(f), readers::SpawnPositionsOf(f.state).Weapons};
}

void Keys(QWidget* widget, Qt::Key key, int times) {
    for (int i = 0; i < times; ++i) {
        QTest::keyClick(widget, key);
    }
}

/// One edit of its own: entry `row` of the weapons selected and its delay moved up.
void EditWeapon(MainFixture& f, int row) {
    auto* weapons = f.Find<QListWidget>("lstWeapons");
    ClickEntry(weapons, row % weapons->count());
    QTest::keyClick(f.Find<ScrollBar>("scrWeapon"), Qt::Key_Right);
}

} // namespace

void frmMainReloadTest::compilesThenUndoBackToTheEditsBefore_data() {
    QTest::addColumn<QList<int>>("builds"); // compiled one after the other, F5 after each
    QTest::addColumn<bool>("editBetween");  // an edit after each reload

    QTest::newRow("two-compiles") << QList<int>{1, 2} << false;
    QTest::newRow("three-compiles") << QList<int>{1, 2, 0} << false;
    QTest::newRow("two-compiles-with-edits-between") << QList<int>{1, 2} << true;
    QTest::newRow("back-to-the-first-build") << QList<int>{1, 0} << true;
    QTest::newRow("spawn-points-moved-names-kept") << QList<int>{3, 0, 3} << false;
    QTest::newRow("moved-with-edits-between") << QList<int>{3, 1, 3} << true;
}

void frmMainReloadTest::compilesThenUndoBackToTheEditsBefore() {
    QFETCH(QList<int>, builds);
    QFETCH(bool, editBetween);
    MainFixture f;
    const QString path = f.OpenVmf(FirstBuild);
    const Shown opened = ShownNow(f);
    // The morning's edits: a delay of one weapon, the weapon of another, an item's delay.
    auto* weapons = f.Find<QListWidget>("lstWeapons");
    ClickEntry(weapons, 1);
    Keys(f.Find<ScrollBar>("scrWeapon"), Qt::Key_Right, 3);
    ClickEntry(weapons, 2);
    QTest::keyClick(f.Find<DropDownList>("cmbWeapons"), Qt::Key_End);
    ClickEntry(f.Find<QListWidget>("lstItems"), 1);
    Keys(f.Find<ScrollBar>("scrItem"), Qt::Key_Right, 2);
    const Shown morning = ShownNow(f);
    const int morningSteps = f.window->History().Stack().count();
    QCOMPARE(morningSteps, 3);

    int steps = 0;
    for (const int build : builds) {
        Recompile(path, test::MakeVmf(Build(build)), Writing::RenamedOver);
        f.Action("mnuReload")->trigger();
        ++steps;
        if (editBetween) {
            EditWeapon(f, steps);
            ++steps;
        }
    }
    QCOMPARE(f.window->History().Stack().count(), morningSteps + steps);
    const Shown evening = ShownNow(f);

    for (int i = 0; i < steps; ++i) {
        QVERIFY(f.Action("mnuUndo")->isEnabled());
        f.Action("mnuUndo")->trigger();
    }
    QVERIFY(ShownNow(f) == morning);
    QCOMPARE(f.window->StatusText(), path);
    // The file on disk is the last build: changed, unless that is the first one again.
    QCOMPARE(f.window->DiskNote(),
             builds.back() == 0 ? QString() : QStringLiteral("Changed on disk: F5 reloads"));
    // And the morning's edits themselves still come back one by one.
    for (int i = 0; i < morningSteps; ++i) {
        f.Action("mnuUndo")->trigger();
    }
    QVERIFY(!f.Action("mnuUndo")->isEnabled());
    QVERIFY(ShownNow(f) == opened);
    // Made again, every step leads to the same end.
    for (int i = 0; i < morningSteps + steps; ++i) {
        f.Action("mnuRedo")->trigger();
    }
    QVERIFY(ShownNow(f) == evening);
    QVERIFY(!f.Action("mnuRedo")->isEnabled());
}

void frmMainReloadTest::overItsBudgetTheHistoryLetsTheOldestGo_data() {
    QTest::addColumn<QString>("steps"); // e: an edit of one spawn point, r: a compile and F5
    QTest::addColumn<int>("letGo");     // how many of the oldest steps must go

    QTest::newRow("edits-only") << "eeee" << 2;
    QTest::newRow("the-oldest-reload-goes") << "errr" << 2;
    QTest::newRow("edits-after-the-reload-stay") << "eree" << 2;
    QTest::newRow("one-step-goes") << "erer" << 1;
}

void frmMainReloadTest::overItsBudgetTheHistoryLetsTheOldestGo() {
    QFETCH(QString, steps);
    QFETCH(int, letGo);
    MainFixture f;
    const QString path = f.OpenVmf(FirstBuild);
    EditHistory& history = f.window->History();

    // The steps as the row gives them, with what each leaves and what the history then holds.
    std::vector<std::size_t> held{history.HeldBytes()};
    std::vector<Shown> after{ShownNow(f)};
    int builds = 0;
    for (const QChar step : steps) {
        if (step == QLatin1Char('e')) {
            EditWeapon(f, static_cast<int>(held.size()));
        } else {
            ++builds;
            Recompile(path, test::MakeVmf(Build(builds % 2)), Writing::RenamedOver);
            f.Action("mnuReload")->trigger();
        }
        held.push_back(history.HeldBytes());
        after.push_back(ShownNow(f));
    }
    const int made = static_cast<int>(steps.size());
    QCOMPARE(history.Stack().count(), made);
    const std::size_t oneEdit = held[1] - held[0]; // every row starts with one

    // A budget that holds every step but the oldest `letGo`, and one more edit of one spawn point.
    const std::size_t keptBytes = held.back() - held[static_cast<std::size_t>(letGo)] + oneEdit;
    history.SetBudget(keptBytes);
    EditWeapon(f, made + 1); // another entry than the last step's: a step of its own
    QCOMPARE(history.Stack().count(), made - letGo + 1);
    QVERIFY(history.HeldBytes() <= keptBytes);

    // Every step kept still goes back exactly: to what the oldest step kept began with.
    f.Action("mnuUndo")->trigger();
    QVERIFY(ShownNow(f) == after.back());
    for (int i = made; i > letGo; --i) {
        f.Action("mnuUndo")->trigger();
        QVERIFY2(ShownNow(f) == after[static_cast<std::size_t>(i - 1)],
                 qPrintable(QStringLiteral("after the undo of step %1").arg(i)));
    }
    QVERIFY(!f.Action("mnuUndo")->isEnabled());
}

void frmMainReloadTest::openingOrClosingStartsWithNoSteps_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("close-current") << "close";
    QTest::newRow("open-another-map") << "other";
    QTest::newRow("open-the-same-map-again") << "same";
}

void frmMainReloadTest::openingOrClosingStartsWithNoSteps() {
    QFETCH(QString, then);
    MainFixture f;
    const QString path = f.OpenVmf(FirstBuild);
    EditWeapon(f, 0);
    for (const int build : {1, 0}) {
        Recompile(path, test::MakeVmf(Build(build)), Writing::RenamedOver);
        f.Action("mnuReload")->trigger();
    }
    f.Action("mnuUndo")->trigger(); // a step to make again, too
    QCOMPARE(f.window->History().Stack().count(), 3);

    if (then == QLatin1String("close")) {
        f.Action("mnuClose")->trigger();
    } else if (then == QLatin1String("other")) {
        f.OpenVmf(SecondBuild, "other.vmf");
    } else {
        f.Open(1, path);
    }
    QCOMPARE(f.window->History().Stack().count(), 0);
    QCOMPARE(f.window->History().HeldBytes(), std::size_t{0});
    QVERIFY(!f.Action("mnuUndo")->isEnabled());
    QVERIFY(!f.Action("mnuRedo")->isEnabled());
}

void frmMainReloadTest::compiledMapsAreReadAgainByTheirReader() {
    MainFixture f;
    const QString path = test::WriteFile(f.dir, "arena.bsp", test::MakeBsp(FirstBuild));
    f.Open(0, path);
    ClickEntry(f.Find<QListWidget>("lstItems"), 1);
    QVERIFY(f.Find<ScrollBar>("scrItem")->SetValue(30));
    Recompile(path, test::MakeBsp(SecondBuild), Writing::RenamedOver);
    f.Action("mnuReload")->trigger();

    QCOMPARE(f.state.MapReader, core::MapKind::Compiled);
    QCOMPARE(Entries(f.Find<QListWidget>("lstItems")), (QStringList{"shelf", "crate"}));
    QCOMPARE(f.state.ItemSpawns[0], (core::SpawnSlot{30, 0, "shelf", test::SpawnerId("shelf")}));
    QCOMPARE(SelectedRows(f.Find<QListWidget>("lstItems")), std::vector<int>{0});
}

void frmMainReloadTest::compiledMapThatCannotBeWholeKeepsTheOpenMap_data() {
    QTest::addColumn<QByteArray>("bytes"); // what the file holds when F5 is pressed
    QTest::addColumn<QString>("reason");
    const std::string whole = test::MakeBsp(SecondBuild);
    const auto first = [&whole](std::size_t size) {
        return QByteArray(whole.data(), static_cast<qsizetype>(size));
    };
    const QString pastTheEnd = QStringLiteral("its entity lump runs past the end of the file");
    QTest::newRow("empty") << QByteArray() << "The map file is empty";
    QTest::newRow("cut-inside-the-header") << first(600) << "it ends inside its header";
    // The spawn points up to the cut would be read, and those after it lose their values.
    QTest::newRow("cut-after-a-spawn-point") << first(whole.find("\"shelf\"") - 30) << pastTheEnd;
    // The last spawn point has no closing brace: the reading itself fails.
    QTest::newRow("cut-inside-a-spawn-point")
        << first(whole.rfind("qm_itemspawner") + 5) << pastTheEnd;
    std::string open = whole;
    open.back() = '{'; // in place of the closing NUL: a block begun and not ended
    QTest::newRow("entity-text-ends-inside-a-block")
        << QByteArray(open.data(), static_cast<qsizetype>(open.size()))
        << "ends inside an open block";
}

void frmMainReloadTest::compiledMapThatCannotBeWholeKeepsTheOpenMap() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    MainFixture f;
    const QString path = test::WriteFile(f.dir, "arena.bsp", test::MakeBsp(FirstBuild));
    f.Open(0, path);
    ClickEntry(f.Find<QListWidget>("lstItems"), 1);
    QVERIFY(f.Find<ScrollBar>("scrItem")->SetValue(30));
    const core::MapState before = f.state;
    Recompile(path, bytes.toStdString(), Writing::InPlace);

    f.Action("mnuReload")->trigger();

    QCOMPARE(f.dialogs.messages.size(), 1);
    const QString& message = f.dialogs.messages[0].first;
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("with every edit; press F5 again once the compiler "
                                             "is done.")),
             qPrintable(message));
    QCOMPARE(f.state.ItemSpawns, before.ItemSpawns);
    QCOMPARE(f.state.WeaponSpawns, before.WeaponSpawns);
    QCOMPARE(Entries(f.Find<QListWidget>("lstItems")), (QStringList{"crate", "shelf"}));
    QCOMPARE(SelectedRows(f.Find<QListWidget>("lstItems")), std::vector<int>{1});
    QCOMPARE(test::Caption(f.Action("mnuUndo")),
             QStringLiteral("Undo Delay 30 (1 item spawn point)"));

    // Once the compiler is done, F5 reads the map.
    Recompile(path, test::MakeBsp(SecondBuild), Writing::InPlace);
    f.Action("mnuReload")->trigger();
    QCOMPARE(Entries(f.Find<QListWidget>("lstItems")), (QStringList{"shelf", "crate"}));
    QCOMPARE(f.state.ItemSpawns[0], (core::SpawnSlot{30, 0, "shelf", test::SpawnerId("shelf")}));
}

// A file written again while it is read gives a reading of neither version.
void frmMainReloadTest::fileChangedWhileReadIsNotTaken() {
    MainFixture f;
    std::vector<Spawner> spawners(300, Spawner{"qm_itemspawner", "filler"});
    spawners.insert(spawners.begin(), Spawner{"qm_weaponspawner", "hall"});
    const QString path = f.OpenVmf(spawners);
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);
    QVERIFY(f.Find<ScrollBar>("scrWeapon")->SetValue(12));
    spawners.push_back({"qm_weaponspawner", "gate"});
    Recompile(path, test::MakeVmf(spawners), Writing::RenamedOver);
    bool rewritten = false;
    QTimer::singleShot(0, f.window.get(), [&] {
        rewritten = f.window->IsReading();
        spawners.push_back({"qm_weaponspawner", "yard"});
#ifdef _WIN32
        // Windows renames no file over one a program reads: the compiler writes it in place,
        // and the reading holds the start of the one and the rest of the other.
        Recompile(path, test::MakeVmf(spawners), Writing::InPlace);
#else
        Recompile(path, test::MakeVmf(spawners), Writing::RenamedOver);
#endif
    });
    f.Action("mnuReload")->trigger();

    QVERIFY(rewritten);
    QCOMPARE(f.dialogs.messages.size(), 1);
#ifdef _WIN32
    const QString said = QStringLiteral(", so it cannot be the whole map");
#else
    const QString said = QStringLiteral("The map file changed while it was read");
#endif
    QVERIFY2(f.dialogs.messages[0].first.contains(said), qPrintable(f.dialogs.messages[0].first));
    QCOMPARE(f.state.WeaponSpawnCount, 1);
    QCOMPARE(f.state.WeaponSpawns[0].Delay, 12);
    f.Action("mnuReload")->trigger();
    QCOMPARE(f.state.WeaponSpawnCount, 3);
    QCOMPARE(f.state.WeaponSpawns[0].Delay, 12);
}

namespace {

/// What happens to the map file after it was read.
enum class Change { None, Touched, SameBytesWritten, SameSizeOtherBytes, OtherSize };

/// The map file last written a few seconds later, its bytes as they were. Through Qt, whose
/// times keep their milliseconds on every system (the C library of MinGW sets whole seconds).
void Touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(3),
                             QFileDevice::FileModificationTime));
}

void Make(Change change, const QString& path) {
    const std::string first = test::MakeVmf(FirstBuild);
    switch (change) {
    case Change::None:
        break;
    case Change::Touched:
        Touch(path);
        break;
    case Change::SameBytesWritten:
        Recompile(path, first, Writing::RenamedOver);
        Touch(path); // whatever the clock's steps, its time is another one
        break;
    case Change::SameSizeOtherBytes: {
        std::string other = first;
        other[other.rfind("yard")] = 'w'; // "ward"
        Recompile(path, other, Writing::InPlace);
        Touch(path);
        break;
    }
    case Change::OtherSize:
        Recompile(path, test::MakeVmf(SecondBuild), Writing::InPlace);
        break;
    }
}

/// The steps of a map opened, edited once, and whose file then went as `change` says.
void AddSizes(const char* name, Change change) {
    for (const bool offThread : {false, true}) {
        QTest::newRow(
            (std::string(name) + (offThread ? "" : "-hashed-on-the-window-thread")).c_str())
            << static_cast<int>(change) << offThread;
    }
}

} // namespace

void frmMainReloadTest::sameBytesAreNotReadAgain_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("offThread");
    AddSizes("untouched", Change::None);
    AddSizes("touched", Change::Touched);
    AddSizes("same-bytes-written-again", Change::SameBytesWritten);
}

// F5 on a file with the bytes of the reading keeps the reading and its steps, however often.
void frmMainReloadTest::sameBytesAreNotReadAgain() {
    QFETCH(int, change);
    QFETCH(bool, offThread);
    MainFixture f;
    if (!offThread) {
        f.window->SetInlineHashLimit(std::numeric_limits<std::uint64_t>::max());
    }
    const QString path = f.OpenVmf(FirstBuild);
    QTRY_VERIFY(!f.window->IsHashingMapFile());
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 1);
    QVERIFY(f.Find<ScrollBar>("scrWeapon")->SetValue(7));
    const core::MapState before = f.state;
    Make(static_cast<Change>(change), path);

    for (int press = 0; press < 3; ++press) {
        f.Action("mnuReload")->trigger();
        QCOMPARE(f.window->statusBar()->currentMessage(),
                 QStringLiteral("Reloaded: nothing changed"));
        QVERIFY(f.dialogs.messages.isEmpty());
        QCOMPARE(f.state.Revision, before.Revision);
        QCOMPARE(f.state.WeaponSpawns, before.WeaponSpawns);
        QCOMPARE(SelectedRows(f.Find<QListWidget>("lstWeapons")), std::vector<int>{1});
        QCOMPARE(f.window->History().Stack().count(), 1);
        QCOMPARE(test::Caption(f.Action("mnuUndo")),
                 QStringLiteral("Undo Delay 7 (1 weapon spawn point)"));
        QCOMPARE(f.window->DiskNote(), QString());
    }

    // Bytes that changed are read, and their reading is a step as always.
    Make(Change::SameSizeOtherBytes, path);
    f.Action("mnuReload")->trigger();
    QCOMPARE(Entries(f.Find<QListWidget>("lstWeapons")), (QStringList{"hall", "yard", "ward"}));
    QCOMPARE(test::Caption(f.Action("mnuUndo")), QStringLiteral("Undo Reload"));
    QCOMPARE(f.window->History().Stack().count(), 2);
}

void frmMainReloadTest::noteOnlyWhenTheBytesChanged_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("offThread");
    AddSizes("touched", Change::Touched);
    AddSizes("same-bytes-written-again", Change::SameBytesWritten);
    AddSizes("same-size-other-bytes", Change::SameSizeOtherBytes);
    AddSizes("other-size", Change::OtherSize);
}

void frmMainReloadTest::noteOnlyWhenTheBytesChanged() {
    QFETCH(int, change);
    QFETCH(bool, offThread);
    MainFixture f;
    if (!offThread) {
        f.window->SetInlineHashLimit(std::numeric_limits<std::uint64_t>::max());
    }
    const QString path = f.OpenVmf(FirstBuild);
    QTRY_VERIFY(!f.window->IsHashingMapFile());
    Make(static_cast<Change>(change), path);
    const auto kind = static_cast<Change>(change);
    if (kind == Change::Touched || kind == Change::SameBytesWritten) {
        // Once the file has been quiet for a while, and its bytes hashed, there is nothing to
        // tell.
        QTest::qWait(1500);
        QTRY_VERIFY(!f.window->IsHashingMapFile());
        QCOMPARE(f.window->DiskNote(), QString());
        // The watch goes on: a change of the bytes is told.
        Make(Change::SameSizeOtherBytes, path);
    }
    QTRY_COMPARE(f.window->DiskNote(), QStringLiteral("Changed on disk: F5 reloads"));
}

QTEST_MAIN(frmMainReloadTest)
#include "frmMainReloadTest.moc"
