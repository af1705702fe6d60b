// The copies of a map's edits as the user meets them: edits made, the program left (or killed),
// the map opened again, and the edits restored or discarded at the user's word; and the status
// bar's note on values not saved as a loadout.

#include "UiTestSupport.h"

#include "loadout/Recovery.h"
#include "ui/mainwindow/RecoveryKeeper.h"
#include "ui/mainwindow/SpawnEditGroup.h"
#include "ui/mainwindow/UserPrefs.h"
#include "ui/mainwindow/frmOutput.h"
#include "ui/platform/FilePaths.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/ScrollBar.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QUrl>
#include <QtTest>

#include <string_view>

using namespace tambrix;
using namespace tambrix::ui;
using test::MainFixture;
using test::Spawner;

namespace {

/// 2027-01-02 15:20:31 UTC.
constexpr std::int64_t SessionTime = 1798903231;

/// A clock the test turns by hand: the wait after the last change ends when the test says so.
class HandClock final : public RecoveryClock {
public:
    // The time a copy gets. Restoring tests move it forward in the second session, so that a time
    // read from the copy can be told from the current one.
    std::int64_t now = SessionTime;
    // True from Start until Stop or Pass. The tests read it to learn whether a write is still
    // waiting.
    bool running = false;
    // Counts the calls of Start, also those made while a wait is already running, so a wait begun
    // anew can be seen.
    int starts = 0;

    std::int64_t Now() const override { return now; }
    // The length of the wait is ignored, as Pass ends it. A second Start replaces the callback of
    // the first, so one wait leads to one call at most.
    void Start(int, std::function<void()> due) override {
        m_due = std::move(due);
        running = true;
        ++starts;
    }
    // The callback stays in m_due, but with `running` false Pass will not call it.
    void Stop() override { running = false; }
    /// Ends the wait, as the time passing would.
    void Pass() {
        // `running` is cleared before the call, not after it: a Start made from within the
        // callback then stays in force. A second Pass without a new Start does nothing.
        if (std::exchange(running, false) && m_due) {
            m_due();
        }
    }

private:
    std::function<void()> m_due;
};

// The order matters, as the tests pick spawn points by their place among those of their kind:
// w_dock, w_crane and w_roof are weapons 0, 1 and 2, i_hut and i_pier items 0 and 1.
const std::vector<Spawner> Harbour = {{"qm_weaponspawner", "w_dock"},
                                      {"qm_weaponspawner", "w_crane"},
                                      {"qm_weaponspawner", "w_roof"},
                                      {"qm_itemspawner", "i_hut"},
                                      {"qm_itemspawner", "i_pier"}};

/// One run of the program: a main window that keeps its copies in `folder`.
struct Session {
    MainFixture f;
    // Not owned: the constructor hands the clock over to the window and keeps this pointer for
    // turning it.
    HandClock* clock = nullptr;

    // The pointer is taken before the move, which leaves `hand` empty. Sessions given the same
    // folder one after another find each other's copies.
    explicit Session(const QString& folder) {
        auto hand = std::make_unique<HandClock>();
        clock = hand.get();
        f.window->KeepRecoveryCopies(PathFromQt(folder), std::move(hand));
    }
    // Relies on KeepRecoveryCopies having been called, which the constructor does.
    RecoveryKeeper& Keeper() const { return *f.window->Recovery(); }

    /// Opens `map` with Open VMF or Open BSP, as its ending says, and waits until its copy was
    /// looked for.
    void Open(const QString& map) {
        // The spy must exist before the map is opened, or a signal sent during the opening would
        // be missed and the wait would run into its time limit.
        QSignalSpy looked(&Keeper(), &RecoveryKeeper::LookedFor);
        f.Open(map.endsWith(QStringLiteral(".bsp")) ? 0 : 1, map);
        QVERIFY(looked.wait());
    }
    /// Lets the time after the last change pass and waits for the copy to be written.
    void WaitForCopy() {
        QSignalSpy written(&Keeper(), &RecoveryKeeper::Written);
        // Without a running wait Pass would do nothing. Checked first, a missing edit fails here
        // at once and not as a write that never came.
        QVERIFY(clock->running);
        clock->Pass();
        QVERIFY(written.wait());
    }
    // Looks the note up anew at each call and gives null when there is none. The tests use that
    // null to check that nothing is offered or that the note is gone.
    QMessageBox* Offer() const { return f.Find<QMessageBox>("frmRecoveryNote"); }
    // Leaves as the user does. An edit whose wait has not ended gets no copy this way, so tests
    // that need one call WaitForCopy first.
    void Exit() { f.Action("mnuExit")->trigger(); }
};

/// The values of every spawn point, as the tables hold them.
struct Values {
    std::vector<core::SpawnSlot> weapons;
    std::vector<core::SpawnSlot> items;
    // Compares both lists slot by slot, their lengths included, so maps with different numbers of
    // spawn points are unequal too.
    bool operator==(const Values&) const = default;
};

// Returns copies, so the values can still be compared after the session they came from has ended.
Values ValuesOf(const core::MapState& state) {
    const auto part = [&state](core::SpawnKind kind) {
        const auto& table = state.Table(kind);
        // Takes the first SpawnCount slots of the table and leaves out whatever lies behind them.
        // For Harbour that gives three weapons and two items.
        return std::vector<core::SpawnSlot>(
            table.begin(), table.begin() + static_cast<std::ptrdiff_t>(state.SpawnCount(kind)));
    };
    return {part(core::WeaponKind), part(core::ItemKind)};
}

/// Edits as the user does: w_crane gets delay 4 and weapon_beta, i_pier item_alpha.
void EditHarbour(MainFixture& f) {
    SpawnEditGroup* weapons = f.window->Weapons();
    SpawnEditGroup* items = f.window->Items();
    test::ClickEntry(weapons->List, 1);
    // Three steps to the right raise the delay by 3 from the bar's minimum, to 4.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(weapons->Scroll, Qt::Key_Right);
    }
    // End goes to the last entry, which is choice 2 here. The step Down on i_pier goes from choice
    // 0 to 1. With these, two spawn points differ from the map, the number the offer later names.
    QTest::keyClick(weapons->Pick, Qt::Key_End);
    test::ClickEntry(items->List, 1);
    QTest::keyClick(items->Pick, Qt::Key_Down);
}

/// Drops `file` on the window, as a file manager does.
void Drop(frmMain& window, const QString& file) {
    // The events hold a pointer to this data. It may live on the stack because sendEvent returns
    // only after the event was handled.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    const QPointF at(window.width() / 2.0, window.height() / 2.0);
    // The enter event goes first, as in a real drag, where a widget has to accept it before Qt
    // delivers the drop.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

// The time is formatted as local time, so the expected text changes with the time zone of the
// machine running the test. One spawn point gives "1 spawn point", two give "2 spawn points".
QString ExpectedOffer(const QString& name, int spawnPoints, std::int64_t time) {
    return QStringLiteral("Edits of your last session on %1 can be restored (%2 spawn %3, %4)")
        .arg(name)
        .arg(spawnPoints)
        .arg(spawnPoints == 1 ? QStringLiteral("point") : QStringLiteral("points"))
        .arg(QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

// A folder that does not exist gives an empty list, so this can be asked before a copy was ever
// written.
QStringList CopiesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.recovery")}, QDir::Files);
}

/// The child run of killedProgramKeepsItsEdit: opens the map, edits it, waits for the copy and
/// says so on standard output, then waits to be killed.
int EditAndWaitToBeKilled(const QString& map, const QString& folder) {
    // Keeps the session alive while the event loop runs. The kill therefore meets an open map, and
    // neither Exit nor the destructors get their turn.
    Session run(folder);
    run.Open(map);
    EditHarbour(run.f);
    run.WaitForCopy();
    return QApplication::exec();
}

} // namespace

// Lets the way of reopening be a column of the data table. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace and after Session.
Q_DECLARE_METATYPE(std::function<void(Session&, const QString&)>)

class frmMainRecoveryTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data is not a test itself but
    // fills the table for the slot of the same name without that ending.
    void restoreGivesBackTheValuesBeforeExit_data();
    void restoreGivesBackTheValuesBeforeExit();
    void discardDeletesTheCopyAndAppliesNothing();
    void mapChangedOnDiskIsRestoredByName();
    void killedProgramKeepsItsEdit();
    void heldKeyWritesTheCopyOnce_data();
    void heldKeyWritesTheCopyOnce();
    void copyCutShortIsSetAside();
    void twoMapsOfOneNameKeepTwoCopies();
    void folderThatCannotBeWrittenIsToldOnce();
    void copiesComeOnlyWithEdits_data();
    void copiesComeOnlyWithEdits();
    void unsavedNoteFollowsTheValues();
};

void frmMainRecoveryTest::restoreGivesBackTheValuesBeforeExit_data() {
    using Reopen = std::function<void(Session&, const QString&)>;
    // The columns must agree in order with the values of each row, and in name and type with the
    // QFETCH lines of the test.
    QTest::addColumn<QString>("mapName");
    QTest::addColumn<Reopen>("reopen");
    QTest::addColumn<bool>("byMenu");
    const Reopen byDialog = [](Session& run, const QString& map) { run.Open(map); };
    const Reopen byRecentMaps = [](Session& run, const QString& map) {
        QSignalSpy looked(&run.Keeper(), &RecoveryKeeper::LookedFor);
        // The menu is not really shown here, so its signal is sent by hand before the entries of
        // Recent Maps are read.
        emit run.f.Find<QMenu>("mnuFile")->aboutToShow();
        const auto entries = run.f.Find<QMenu>("mnuRecent")->actions();
        // The map added last is expected at the top, with its full path as the entry's data.
        QCOMPARE(entries.first()->data().toString(), map);
        entries.first()->trigger();
        QVERIFY(looked.wait());
    };
    const Reopen byArgument = [](Session& run, const QString& map) {
        QSignalSpy looked(&run.Keeper(), &RecoveryKeeper::LookedFor);
        run.f.window->OpenAfterStartUp(map);
        QVERIFY(looked.wait());
    };
    const Reopen byDrop = [](Session& run, const QString& map) {
        QSignalSpy looked(&run.Keeper(), &RecoveryKeeper::LookedFor);
        // The spy was made before the drop for the same reason as in Session::Open.
        Drop(*run.f.window, map);
        QVERIFY(looked.wait());
    };
    // name, how the map is opened again, Restore by the menu (else by the note's button)
    QTest::newRow("open-vmf") << "harbour.vmf" << byDialog << false;
    QTest::newRow("open-bsp") << "harbour.bsp" << byDialog << false;
    QTest::newRow("recent-maps") << "harbour.vmf" << byRecentMaps << true;
    QTest::newRow("argument") << "harbour.vmf" << byArgument << false;
    QTest::newRow("drop") << "harbour.bsp" << byDrop << true;
}

void frmMainRecoveryTest::restoreGivesBackTheValuesBeforeExit() {
    QFETCH(QString, mapName);
    QFETCH(std::function<void(Session&, const QString&)>, reopen);
    QFETCH(bool, byMenu);
    QTemporaryDir home;
    // Neither folder of this path is made here, so the copy can be written only if the program
    // creates both.
    const QString folder = home.filePath(QStringLiteral("state/recovery"));
    const bool bsp = mapName.endsWith(QStringLiteral(".bsp"));
    const QString map =
        test::WriteFile(home, mapName, bsp ? test::MakeBsp(Harbour) : test::MakeVmf(Harbour));

    // Declared outside the block: the first session must be gone before the second opens the
    // folder, while its values are still needed.
    Values before;
    QString loadoutBefore;
    {
        Session first(folder);
        first.Open(map);
        EditHarbour(first.f);
        first.WaitForCopy();
        before = ValuesOf(first.f.state);
        loadoutBefore = test::CreatedLoadout(first.f);
        first.Exit();
    }

    Session second(folder);
    // Recent Maps are kept per run's own folder: the map is one of them in this run too.
    AddRecentMap(map);
    // One hour later. The offer must still show SessionTime, the time of the copy, so a note made
    // with the current time would fail.
    second.clock->now = SessionTime + 3600;
    reopen(second, map);
    // The opening ends as it always does, with the values of the map, and then the offer.
    const Values fresh = ValuesOf(second.f.state);
    // Makes the later comparison mean something: if the map already opened with the edited values,
    // a restore that did nothing would pass.
    QVERIFY(fresh != before);
    QCOMPARE(second.f.window->StatusText(), map);
    QMessageBox* offer = second.Offer();
    QVERIFY(offer != nullptr);
    // The user can go on working with the map while the note stands.
    QVERIFY(!offer->isModal());
    // The 2 spawn points are w_crane and i_pier, the ones EditHarbour changes.
    QCOMPARE(offer->text(), ExpectedOffer(mapName, 2, SessionTime));
    QVERIFY(second.f.Action("mnuRestore")->isEnabled());
    QCOMPARE(ValuesOf(second.f.state), fresh); // nothing applied without the user's word

    if (byMenu) {
        // The note closed by its close box: the offer stays in the File menu.
        QVERIFY(offer->close());
        // Retried, as a closed window may be deleted only once the event loop runs again.
        QTRY_VERIFY(second.Offer() == nullptr);
        QVERIFY(second.f.Action("mnuRestore")->isEnabled());
        QCOMPARE(ValuesOf(second.f.state), fresh);
        second.f.Action("mnuRestore")->trigger();
    } else {
        offer->findChild<QPushButton*>(QStringLiteral("cmdRestore"))->click();
    }
    QCOMPARE(ValuesOf(second.f.state), before);
    QCOMPARE(test::CreatedLoadout(second.f), loadoutBefore);
    // Every spawn point found its values, so there is nothing to report in a message. Compare
    // mapChangedOnDiskIsRestoredByName, where one is shown.
    QVERIFY(second.f.dialogs.messages.isEmpty());
    QVERIFY(second.f.window->statusBar()->currentMessage().startsWith(
        QStringLiteral("Edits restored: 5 of 5 spawn points set")));
    // An offer can be taken once: after the restore both the menu entry and the note go.
    QVERIFY(!second.f.Action("mnuRestore")->isEnabled());
    QTRY_VERIFY(second.Offer() == nullptr);
    QCOMPARE(second.f.Action("mnuUndo")->text(), QStringLiteral("&Undo Restore Edits"));
    QCOMPARE(second.f.window->UnsavedNote(), QString());
    // One step: undo gives back the values the map was opened with.
    second.f.Action("mnuUndo")->trigger();
    QCOMPARE(ValuesOf(second.f.state), fresh);
    // Restoring and undoing leave the copy on the disk, where Discard deletes it.
    QCOMPARE(CopiesIn(folder).size(), 1);
}

void frmMainRecoveryTest::discardDeletesTheCopyAndAppliesNothing() {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("recovery"));
    const QString map =
        test::WriteFile(home, QStringLiteral("harbour.vmf"), test::MakeVmf(Harbour));
    {
        Session first(folder);
        first.Open(map);
        EditHarbour(first.f);
        first.WaitForCopy();
        first.Exit();
    }
    Session second(folder);
    second.Open(map);
    const Values fresh = ValuesOf(second.f.state);
    QVERIFY(second.Offer() != nullptr);
    second.Offer()->findChild<QPushButton*>(QStringLiteral("cmdDiscard"))->click();
    QCOMPARE(ValuesOf(second.f.state), fresh);
    QVERIFY(!second.f.Action("mnuRestore")->isEnabled());
    // Retried, as the file may still be there when the click returns.
    QTRY_VERIFY(CopiesIn(folder).isEmpty());
    // Discarding is no edit, so it adds no step to undo.
    QVERIFY(!second.f.Action("mnuUndo")->isEnabled());

    // Opened again: nothing is offered.
    second.f.Action("mnuClose")->trigger();
    second.Open(map);
    // Open has waited for the search to end, so a missing note means that no copy was found and
    // not that it is still to come.
    QVERIFY(second.Offer() == nullptr);
    QVERIFY(!second.f.Action("mnuRestore")->isEnabled());
}

void frmMainRecoveryTest::mapChangedOnDiskIsRestoredByName() {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("recovery"));
    const QString map =
        test::WriteFile(home, QStringLiteral("harbour.vmf"), test::MakeVmf(Harbour));
    Values before;
    {
        Session first(folder);
        first.Open(map);
        EditHarbour(first.f);
        first.WaitForCopy();
        before = ValuesOf(first.f.state);
        first.Exit();
    }
    // Between the sessions the mapper removes i_pier and w_roof and adds w_tower.
    test::WriteFile(home, QStringLiteral("harbour.vmf"),
                    test::MakeVmf({{"qm_weaponspawner", "w_tower"},
                                   {"qm_weaponspawner", "w_dock"},
                                   {"qm_weaponspawner", "w_crane"},
                                   {"qm_itemspawner", "i_hut"}}));
    Session second(folder);
    second.Open(map);
    QVERIFY(second.Offer() != nullptr);
    // Only w_crane is counted: i_pier was edited too but is no longer in the map, and w_roof had
    // not been edited.
    QCOMPARE(second.Offer()->text(), ExpectedOffer(QStringLiteral("harbour.vmf"), 1, SessionTime));
    second.f.Action("mnuRestore")->trigger();

    // w_crane, found by its name, has its values back; the rest is named.
    const Values now = ValuesOf(second.f.state);
    // The added w_tower moves the others down by one: w_crane was weapon 1 and is now weapon 2.
    // Values given back by position would land on w_dock.
    QCOMPARE(now.weapons[2], before.weapons[1]);
    // w_tower, now weapon 0, has nothing in the copy and keeps the lowest delay.
    QCOMPARE(now.weapons[0].Delay, second.f.window->Weapons()->Scroll->Min());
    QCOMPARE(second.f.dialogs.messages.size(), 1);
    const QString report = second.f.dialogs.messages.first().first;
    // The 3 are w_dock, w_crane and i_hut, the names found in both the map and the copy. The
    // fourth spawn point of the map is w_tower.
    QVERIFY2(report.startsWith(QStringLiteral("Edits restored: 3 of 4 spawn points set. Not "
                                              "applied as the copy reads:")),
             qPrintable(report));
    // The report names both sides of the mismatch: w_roof and i_pier are in the copy alone,
    // w_tower in the map alone.
    for (const char* name : {"w_roof", "i_pier", "w_tower"}) {
        QVERIFY2(report.contains(QLatin1String(name)), qPrintable(report));
    }
}

void frmMainRecoveryTest::killedProgramKeepsItsEdit() {
    // QProcess::kill sends SIGKILL, or on Windows ends the program with TerminateProcess.
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("recovery"));
    const QString map =
        test::WriteFile(home, QStringLiteral("harbour.vmf"), test::MakeVmf(Harbour));

    // The child's copy is awaited on the disk, where it lands whole or not at all.
    const QString copy =
        PathToQt(loadout::RecoveryFolder(PathFromQt(folder)).FileOf(PathFromQt(map)));
    // Killed, the child removes nothing it made: its scratch folders go into this test's own.
    const QString childTemp = home.filePath(QStringLiteral("temp"));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("temp")));
    // Starts from the environment of this process, so that the child still finds its libraries,
    // and changes just the places for temporary files. The names differ between systems, so all
    // three are set.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name :
         {QStringLiteral("TMPDIR"), QStringLiteral("TMP"), QStringLiteral("TEMP")}) {
        environment.insert(name, QDir::toNativeSeparators(childTemp));
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child is this same program. QApplication takes out "-platform offscreen", so main sees
    // four arguments: the program, the switch, the map and the folder.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                 QStringLiteral("--edit-and-wait"), map, folder});
    QVERIFY(child.waitForStarted());
    // Waits up to a minute for the copy, but stops as soon as the child has ended by itself. The
    // check after it then tells which of the two happened.
    QVERIFY(QTest::qWaitFor(
        [&] { return QFileInfo::exists(copy) || child.state() != QProcess::Running; }, 60000));
    QVERIFY2(QFileInfo::exists(copy), qPrintable(copy));
    child.kill(); // SIGKILL: nothing of the program runs any more
    QVERIFY(child.waitForFinished());
    // Qt reports a killed process as crashed. A normal exit would mean that the child had left by
    // its own way, which is not what is tested.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY2(!QDir(childTemp).isEmpty(), "the child kept its settings outside this test's folder");

    Session next(folder);
    next.Open(map);
    QVERIFY(next.Offer() != nullptr);
    next.f.Action("mnuRestore")->trigger();
    // Shows that entry 1 is w_crane, so the values checked below at index 1 belong to the edited
    // spawn point.
    QCOMPARE(next.f.window->Weapons()->List->item(1)->text(), QStringLiteral("w_crane"));
    const Values restored = ValuesOf(next.f.state);
    // The child's state cannot be read from here, so the expected values are those EditHarbour
    // makes: three steps above the minimum, choice 2 and choice 1.
    QCOMPARE(restored.weapons[1].Delay, next.f.window->Weapons()->Scroll->Min() + 3);
    QCOMPARE(restored.weapons[1].Choice, 2);
    QCOMPARE(restored.items[1].Choice, 1);
}

void frmMainRecoveryTest::heldKeyWritesTheCopyOnce_data() {
    QTest::addColumn<bool>("onDelayBar");
    QTest::addColumn<int>("key");
    QTest::newRow("delay-bar-right") << true << int(Qt::Key_Right);
    QTest::newRow("pick-list-down") << false << int(Qt::Key_Down);
}

void frmMainRecoveryTest::heldKeyWritesTheCopyOnce() {
    QFETCH(bool, onDelayBar);
    QFETCH(int, key);
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("recovery"));
    const QString map =
        test::WriteFile(home, QStringLiteral("harbour.vmf"), test::MakeVmf(Harbour));
    Session run(folder);
    run.Open(map);
    SpawnEditGroup* weapons = run.f.window->Weapons();
    test::ClickEntry(weapons->List, 0);
    // The two controls have different types. The cast gives both branches the common type
    // QWidget*.
    QWidget* control = onDelayBar ? static_cast<QWidget*>(weapons->Scroll) : weapons->Pick;
    control->setFocus();
    // Held down: one press, then the keyboard's repeats, then the release.
    for (int i = 0; i < 2; ++i) {
        // The last argument marks a repeat: false for the first press, true for the second.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(control, &press);
    }
    QCOMPARE(run.Keeper().CopiesWritten(), 0); // not at every key
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(control, &release);
    // Each of the two key events changed the value and began the wait anew. More starts would do
    // no harm, as a single copy results.
    QVERIFY(run.clock->starts >= 2);
    run.WaitForCopy();
    QCOMPARE(run.Keeper().CopiesWritten(), 1);
    // Writing the copy does not itself begin another wait.
    QVERIFY(!run.clock->running);

    // The file is found by the name made from the map's path, so this also checks that name
    // against the one the keeper wrote to.
    const auto copy = loadout::ReadRecoveryFileText(test::ReadFile(
        QDir(folder).filePath(QString::fromStdString(loadout::RecoveryFileName(PathFromQt(map))))));
    QVERIFY(copy);
    // The text of Create Loadout, whose box shows its CR LF line breaks as line breaks.
    QCOMPARE(QString::fromStdString(copy.value().Loadout),
             test::CreatedLoadout(run.f).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    // The time comes from the clock given to the keeper, not from the system.
    QCOMPARE(copy.value().Time, SessionTime);
}

void frmMainRecoveryTest::copyCutShortIsSetAside() {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("recovery"));
    const QString map =
        test::WriteFile(home, QStringLiteral("harbour.vmf"), test::MakeVmf(Harbour));
    QString copyFile;
    {
        Session first(folder);
        first.Open(map);
        EditHarbour(first.f);
        first.WaitForCopy();
        copyFile = QDir(folder).filePath(CopiesIn(folder).first());
    }
    // Read before the file is opened for writing, as Truncate empties it at once.
    const std::string whole = test::ReadFile(copyFile);
    QFile cut(copyFile);
    QVERIFY(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cut.write(whole.data(), static_cast<qint64>(whole.size() / 2));
    // Closing writes out what is buffered, so the second session reads exactly the first half.
    cut.close();

    Session second(folder);
    second.Open(map);
    QVERIFY(second.Offer() == nullptr);
    QVERIFY(!second.f.Action("mnuRestore")->isEnabled());
    // A damaged copy must not hold up the opening with a message. The status bar's line is all
    // that is said.
    QVERIFY(second.f.dialogs.messages.isEmpty());
    const QString line = second.f.window->statusBar()->currentMessage();
    QVERIFY2(line.startsWith(QStringLiteral("The copy of the last session's edits on harbour.vmf "
                                            "was set aside as ")),
             qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("cut short")), qPrintable(line));
    QVERIFY(!QFileInfo::exists(copyFile));
    // The new name begins with the old one, so the pattern finds the file whatever was added
    // behind it.
    const QStringList aside = QDir(folder).entryList({QFileInfo(copyFile).fileName() + "*"});
    QCOMPARE(aside.size(), 1);
    // The damaged copy is kept byte for byte under its new name.
    QCOMPARE(test::ReadFile(QDir(folder).filePath(aside.first())),
             whole.substr(0, whole.size() / 2));
}

void frmMainRecoveryTest::twoMapsOfOneNameKeepTwoCopies() {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("recovery"));
    // The folders must be there before the maps are written into them.
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("a")) &&
            QDir(home.path()).mkpath(QStringLiteral("b")));
    const QString mapA =
        test::WriteFile(home, QStringLiteral("a/harbour.vmf"), test::MakeVmf(Harbour));
    const QString mapB =
        test::WriteFile(home, QStringLiteral("b/harbour.vmf"), test::MakeVmf(Harbour));
    Values editedA;
    Values editedB;
    {
        Session first(folder);
        first.Open(mapA);
        EditHarbour(first.f);
        first.WaitForCopy();
        editedA = ValuesOf(first.f.state);
        first.Open(mapB);
        // Map B gets a different edit, on w_dock in place of w_crane and i_pier. Copies mixed up
        // between the maps would then show in the values.
        test::ClickEntry(first.f.window->Weapons()->List, 0);
        QTest::keyClick(first.f.window->Weapons()->Pick, Qt::Key_Down);
        first.WaitForCopy();
        editedB = ValuesOf(first.f.state);
        first.Exit();
    }
    // Both maps are named harbour.vmf, so the name of a copy has to depend on the folder of the
    // map as well.
    QCOMPARE(CopiesIn(folder).size(), 2);
    Session second(folder);
    // Map B is opened while A is still open with its restored values. Its offer must replace that
    // of A.
    for (const auto& [map, edited] : {std::pair(mapA, editedA), std::pair(mapB, editedB)}) {
        second.Open(map);
        QVERIFY(second.Offer() != nullptr);
        second.f.Action("mnuRestore")->trigger();
        QCOMPARE(ValuesOf(second.f.state), edited);
    }
}

void frmMainRecoveryTest::folderThatCannotBeWrittenIsToldOnce() {
    QTemporaryDir home;
    // A plain file stands where the folder would be made.
    test::WriteFile(home, QStringLiteral("state"), "not a folder");
    const QString folder = home.filePath(QStringLiteral("state/recovery"));
    const QString map =
        test::WriteFile(home, QStringLiteral("harbour.vmf"), test::MakeVmf(Harbour));
    Session run(folder);
    run.Open(map);
    // Both spies are made after the opening, so they hold just what the edits cause.
    QSignalSpy problems(&run.Keeper(), &RecoveryKeeper::Problem);
    QSignalSpy failed(&run.Keeper(), &RecoveryKeeper::NotWritten);
    // Each round edits another spawn point, w_dock and then w_crane, so that each starts a wait
    // and ends in a failed write.
    for (int edit = 0; edit < 2; ++edit) {
        test::ClickEntry(run.f.window->Weapons()->List, edit);
        QTest::keyClick(run.f.window->Weapons()->Scroll, Qt::Key_Right);
        run.clock->Pass();
        QVERIFY(failed.wait());
    }
    // Two writes failed, but the user is told of the first alone.
    QCOMPARE(problems.size(), 1);
    const QString line = run.f.window->statusBar()->currentMessage();
    QVERIFY2(line.startsWith(QStringLiteral("Edits are not kept for after Exit or a crash: ")),
             qPrintable(line));
    QVERIFY2(line.contains(QDir::toNativeSeparators(folder)), qPrintable(line));
    // Nothing else changes: no message, the edits stand.
    QVERIFY(run.f.dialogs.messages.isEmpty());
    // The second edit, one step on w_crane, is still in the tables although no copy could be
    // written.
    QCOMPARE(run.f.state.WeaponSpawns[1].Delay, run.f.window->Weapons()->Scroll->Min() + 1);
}

void frmMainRecoveryTest::copiesComeOnlyWithEdits_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<bool>("copyKept");
    // edited, how the map is left before the wait after the edit ends, copy left
    QTest::newRow("no-edit-close") << false << "mnuClose" << false;
    QTest::newRow("no-edit-exit") << false << "mnuExit" << false;
    QTest::newRow("edit-close") << true << "mnuClose" << true;
    // The edited map gets a copy on Close Current but not on Exit, when the wait has not ended.
    QTest::newRow("edit-exit") << true << "mnuExit" << false;
}

void frmMainRecoveryTest::copiesComeOnlyWithEdits() {
    QFETCH(bool, edit);
    QFETCH(QString, leave);
    QFETCH(bool, copyKept);
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("recovery"));
    const QString map =
        test::WriteFile(home, QStringLiteral("harbour.vmf"), test::MakeVmf(Harbour));
    Session run(folder);
    run.Open(map);
    if (edit) {
        EditHarbour(run.f);
    }
    QSignalSpy written(&run.Keeper(), &RecoveryKeeper::Written);
    // Close Current writes what waits to be written; Exit writes nothing.
    run.f.Action(leave)->trigger();
    // Both ways of leaving stop the wait, so no write can come due after the map is gone.
    QVERIFY(!run.clock->running);
    if (copyKept) {
        QVERIFY(written.wait());
    } else {
        QSignalSpy looked(&run.Keeper(), &RecoveryKeeper::LookedFor);
        // The answer does not matter here, so the callback is empty. The search is used as a
        // marker in the keeper's queue, which proves that no write happened without waiting for a
        // time limit.
        run.Keeper().LookFor(PathFromQt(map), [](const auto&, auto) {});
        QVERIFY(looked.wait()); // every job before it has ended
        QCOMPARE(written.size(), 0);
    }
    QCOMPARE(CopiesIn(folder).size(), copyKept ? 1 : 0);
}

void frmMainRecoveryTest::unsavedNoteFollowsTheValues() {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("recovery"));
    const QString map =
        test::WriteFile(home, QStringLiteral("harbour.vmf"), test::MakeVmf(Harbour));
    const QString saved = home.filePath(QStringLiteral("harbour.txt"));
    Session run(folder);
    MainFixture& f = run.f;
    const QString unsaved = QStringLiteral("Not saved as a loadout");
    QCOMPARE(f.window->UnsavedNote(), QString());
    run.Open(map);
    QCOMPARE(f.window->UnsavedNote(), QString());
    QLabel* note = f.Find<QLabel>("SBUnsaved");
    // The note is for reading: the Tab key must not stop at it.
    QCOMPARE(note->focusPolicy(), Qt::NoFocus);
    QCOMPARE(note->parentWidget(), f.Find<QLabel>("SBDisk")->parentWidget());

    const auto save = [&] {
        f.dialogs.saveAnswers.append(saved);
        // Set before the menu action, so that it is already queued when the output window opens.
        // It saves under the path put into saveAnswers and then closes the window.
        QTimer::singleShot(0, f.window.get(), [&] {
            f.window->OutputWindow()->mnuSave_Click();
            f.window->OutputWindow()->done(0);
        });
        f.OpenOutputMenu();
        f.Action("mnuCreate")->trigger();
    };
    const auto editDelay = [&](Qt::Key key) {
        // Selects w_dock each time, as the steps in between may have changed the selection.
        test::ClickEntry(f.window->Weapons()->List, 0);
        QTest::keyClick(f.window->Weapons()->Scroll, key);
    };
    // step, then what the status bar says
    const std::vector<std::pair<std::function<void()>, QString>> steps = {
        {[&] { editDelay(Qt::Key_Right); }, unsaved},
        {[&] { editDelay(Qt::Key_Left); }, QString()}, // back to the values of the map
        {[&] { editDelay(Qt::Key_Right); }, unsaved},
        {save, QString()},
        {[&] { f.Action("mnuUndo")->trigger(); }, unsaved},
        {[&] { f.Action("mnuRedo")->trigger(); }, QString()},
        {[&] { editDelay(Qt::Key_Right); }, unsaved},
        {[&] { f.window->ImportLoadout(saved); }, QString()},
        {[&] { f.Action("mnuClose")->trigger(); }, QString()},
    };
    // The steps share one window, so their order counts. With the minimum as 1, the delay of
    // w_dock is 2 when saved; undo makes it 1, which is the map's value but no longer the saved
    // one, so the note returns. Redo gives 2 and clears it, a further step gives 3, and the import
    // brings back 2.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].first();
        // On failure the message is the number of the step, counted from 0.
        QVERIFY2(f.window->UnsavedNote() == steps[i].second, qPrintable(QString::number(i)));
        // Unsaved values are told in the status bar alone; the title stays the same.
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Tambrix Beta"));
    }
}

// Written out in place of Qt Test's ready-made main, as the program also serves as the child of
// killedProgramKeepsItsEdit.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The application object has already removed the options meant for Qt, so the count is exact.
    // Other arguments go on to Qt Test.
    if (arguments.size() == 4 && arguments[1] == QStringLiteral("--edit-and-wait")) {
        return EditAndWaitToBeKilled(arguments[2], arguments[3]);
    }
    frmMainRecoveryTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "frmMainRecoveryTest.moc"
