// The main window's "Import Loadout...": when it is offered, what a saved, a hand-edited and a bad
// loadout file do to the open map and what the user is told; and the note on the names of a map
// just opened.

#include "UiTestSupport.h"

#include "loadout/LoadoutWriter.h"
#include "ui/mainwindow/frmOutput.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/LoadoutView.h"
#include "ui/widgets/ScrollBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace tambrix;
using namespace tambrix::ui;
using test::MainFixture;
using test::Spawner;

namespace {

// A Choice in the map state is an index into these lists: "None" is 0, so "weapon_beta" is 2 and
// "item_alpha" is 1. The entries and their order have to match what the window offers, because
// importsTheExampleMapsLoadouts compares a text built from these lists with the one Create Loadout
// shows.
core::PickLists ExampleLists() {
    core::PickLists lists;
    lists.WeaponChoices = {"None", "weapon_alpha", "weapon_beta"};
    lists.ItemChoices = {"None", "item_alpha"};
    return lists;
}

/// Hall and yard weapons, a crate item: names a loadout tells apart.
const std::vector<Spawner> TidySpawners = {
    {"qm_weaponspawner", "hall"}, {"qm_weaponspawner", "yard"}, {"qm_itemspawner", "crate"}};

// The answer is queued before the action is triggered, because the file dialog takes it from
// openAnswers while trigger() runs. With nothing queued the dialog counts as cancelled, which
// asksForATextFile relies on.
void Import(MainFixture& f, const QString& path) {
    f.dialogs.openAnswers.append(path);
    f.Action("mnuImport")->trigger();
}

// Takes the second paragraph of a message and splits it into lines: "a\n\nb\nc" gives "b" and "c".
// A text without a blank line gives an empty list, so a caller should check the size before it
// indexes; whatever follows a second blank line is dropped.
QStringList MessageLinesAfterBlank(const QString& text) {
    const auto parts = text.split(QStringLiteral("\n\n"));
    return parts.size() < 2 ? QStringList() : parts[1].split(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, which supplies its rows; renaming one of a pair means renaming the other. Tests carry
// nothing over to each other: those that need a main window build their own MainFixture, with its
// scripted dialogs and temporary folder, and a data-driven test does so again for each row.
class frmMainImportTest : public QObject {
    Q_OBJECT

private slots:
    void offeredOnlyWithAMapOpenAndNoReading();
    void asksForATextFile();
    void importsTheExampleMapsLoadouts_data();
    void importsTheExampleMapsLoadouts();
    void handEditedAndBadFiles_data();
    void handEditedAndBadFiles();
    void messageListsAtMostTwentyLines();
    void notesEmptyAndSharedNamesWithoutBlocking();
    void noteWindowDoesNotBlock();
    void namesOutsideAscii_data();
    void namesOutsideAscii();
};

// Follows the action through no map, an open map, a closed map, a map that could not stay open and
// a map still being read, checking in each whether it is enabled.
void frmMainImportTest::offeredOnlyWithAMapOpenAndNoReading() {
    MainFixture f;
    QAction* import = f.Action("mnuImport");
    QCOMPARE(test::Caption(import), QStringLiteral("Import Loadout..."));
    QCOMPARE(import->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    // After the two open items.
    const QList<QAction*> items = f.window->findChild<QMenu*>("mnuFile")->actions();
    // Positions count from 0 among all actions of the File menu, separators included, so anything
    // inserted above the import shifts this number.
    QCOMPARE(items.indexOf(import), 2);
    QCOMPARE(items.indexOf(f.OpenAction(1)), 1);
    QVERIFY(!import->isEnabled());

    f.OpenVmf(TidySpawners);
    QVERIFY(import->isEnabled());
    f.Action("mnuClose")->trigger();
    QVERIFY(!import->isEnabled());
    f.OpenVmf({{"light", "lamp"}}, "empty.vmf"); // no spawn point: no map stays open
    QVERIFY(!import->isEnabled());

    std::vector<Spawner> many(200, Spawner{"qm_weaponspawner", "w"});
    const QString big = test::WriteFile(f.dir, "big.vmf", test::MakeVmf(many));
    const QString loadout = test::WriteFile(f.dir, "l.txt", "MapLoadouts{}");
    // Turns true only if the callback runs while the window reports reading. A callback that never
    // ran, or ran after reading had ended, leaves it false and fails the check after Open, so the
    // refusal below cannot pass untested.
    bool checked = false;
    // Set before Open, so that the callback fires from the events handled while the map is being
    // read. A QVERIFY that fails inside the lambda returns from the lambda only, though the
    // failure is still recorded for the test.
    QTimer::singleShot(0, f.window.get(), [&] {
        checked = f.window->IsReading();
        QVERIFY(!import->isEnabled());
        // With an answer waiting, an import that wrongly went ahead would show up as a further
        // request. The slot is called directly because trigger() does nothing on a disabled
        // action.
        f.dialogs.openAnswers.append(loadout);
        f.window->mnuImport_Click(); // refused: the map is still being read
    });
    f.Open(1, big);
    QVERIFY(checked);
    // One request for each of the three maps opened; an import that got as far as its dialog would
    // make it four.
    QCOMPARE(f.dialogs.openRequests.size(), 3); // the import asked for no file
    QVERIFY(import->isEnabled());
}

void frmMainImportTest::asksForATextFile() {
    MainFixture f;
    const QString map = f.OpenVmf(TidySpawners);
    // Gives "yard" a delay of 9 instead of the 1 a fresh map has, so that a cancelled import that
    // reset the map would be noticed.
    f.Find<QListWidget>("lstWeapons")->setCurrentRow(1);
    QVERIFY(f.Find<ScrollBar>("scrWeapon")->SetValue(9));
    // A copy, not a reference: f.state is the live state that the import would change.
    const core::MapState before = f.state;

    f.Action("mnuImport")->trigger(); // cancelled
    QCOMPARE(f.dialogs.openRequests.size(), 2);
    QCOMPARE(f.dialogs.openRequests[1].title, QStringLiteral("Import Loadout"));
    QCOMPARE(f.dialogs.openRequests[1].filter, QStringLiteral("Text File|*.txt|All Files|*.*"));
    QCOMPARE(f.dialogs.openRequests[1].fileName, QString());
    QCOMPARE(f.state.WeaponSpawns, before.WeaponSpawns);
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(f.window->StatusText(), map);
}

void frmMainImportTest::importsTheExampleMapsLoadouts_data() {
    // The index picks which of the two open actions loads the file: 0 for the compiled map, 1 for
    // the VMF source.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    QTest::newRow("vmf") << 1 << "quillmere_example.vmf";
    QTest::newRow("bsp") << 0 << "quillmere_example.bsp";
}

// A round trip: edit every spawn point through the controls, write the loadout, reopen the map so
// that the edits are gone, import, and expect the edited state again. Create Loadout must then
// give back the saved text.
void frmMainImportTest::importsTheExampleMapsLoadouts() {
    QFETCH(int, index);
    QFETCH(QString, file);
    const QString map = QStringLiteral(TAMBRIX_EXAMPLES_DIR "/") + file;
    MainFixture f;
    f.Open(index, map);
    QVERIFY(f.state.WeaponSpawnCount > 0 && f.state.ItemSpawnCount > 0);
    // The user sets every spawn point, through the controls, and saves the loadout.
    int value = 2;
    for (const char* kind : {"Weapon", "Item"}) {
        const bool weapon = QByteArray(kind) == "Weapon";
        auto* list = f.Find<QListWidget>(weapon ? "lstWeapons" : "lstItems");
        auto* bar = f.Find<ScrollBar>(weapon ? "scrWeapon" : "scrItem");
        auto* pick = f.Find<DropDownList>(weapon ? "cmbWeapons" : "cmbItem");
        for (int row = 0; row < list->count(); ++row) {
            list->setCurrentRow(row);
            // The counter starts at 2 and runs on from weapons into items, so no two spawn points
            // share a delay and none has the default 1. A value that was skipped or landed on the
            // wrong point therefore shows in the comparison.
            QVERIFY(bar->SetValue(static_cast<std::int16_t>(value++)));
            // Starts at entry 1 and wraps round: with three entries, rows 0, 1, 2 and 3 get 1, 2,
            // 0 and 1. "None" is thus covered as well as real entities.
            QVERIFY(pick->SetListIndex((row + 1) % pick->count()));
        }
    }
    // Copied before the map is opened again, since that replaces f.state.
    const core::MapState edited = f.state;
    // The built text has no line break at its end; the one added here is taken off again before
    // the comparison with Create Loadout.
    const std::string saved = loadout::BuildLoadoutText(f.state, ExampleLists()) + "\r\n";
    const QString loadoutPath = test::WriteFile(f.dir, "saved.txt", saved);

    // Recompiled: the map opens afresh, the first weapon selected, and the loadout goes back on.
    f.Open(index, map);
    f.Find<QListWidget>("lstWeapons")->setCurrentRow(0);
    // Row 0 was set to 2 above, so a 1 here proves that the edits are gone and that later values
    // can only come from the import.
    QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), 1);
    Import(f, loadoutPath);

    // The description may be evaluated even when the check passes, so messages[0] is read only if
    // there is a message.
    QVERIFY2(f.dialogs.messages.isEmpty(),
             qPrintable(f.dialogs.messages.isEmpty() ? "" : f.dialogs.messages[0].first));
    QCOMPARE(f.state.WeaponSpawns, edited.WeaponSpawns);
    QCOMPARE(f.state.ItemSpawns, edited.ItemSpawns);
    // The selected entry shows its new values.
    QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), edited.WeaponSpawns[0].Delay);
    QCOMPARE(f.Find<QLabel>("Label1")->text(),
             QStringLiteral("Entity Delay - %1").arg(edited.WeaponSpawns[0].Delay));
    QCOMPARE(f.Find<DropDownList>("cmbWeapons")->ListIndex(), edited.WeaponSpawns[0].Choice);
    // Said in the status bar, for a while; the path stays what Create Loadout reads.
    const int all = f.state.WeaponSpawnCount + f.state.ItemSpawnCount;
    // A single arg() fills both places, because it replaces every occurrence of the
    // lowest-numbered marker.
    QCOMPARE(f.window->statusBar()->currentMessage(),
             QStringLiteral("Loadout imported: %1 of %1 spawn points set from saved.txt").arg(all));
    QCOMPARE(f.window->StatusText(), map);
    // Create Loadout, as the user reaches it, shows again the text that was saved.
    QString created;
    // Scheduled before the action is triggered, so that it can read and close the output window
    // while that is open. If no window is found, created stays empty and the last comparison
    // fails.
    QTimer::singleShot(0, f.window.get(), [&] {
        if (frmOutput* output = f.window->OutputWindow()) {
            created = output->Text1->toPlainText();
            output->done(0);
        }
    });
    f.OpenOutputMenu();
    QVERIFY(f.Action("mnuCreate")->isEnabled());
    f.Action("mnuCreate")->trigger();
    QString expected = QString::fromLatin1(saved.data(), static_cast<qsizetype>(saved.size()));
    // Has to come before the replacement: once "\r\n" has become "\n", cutting two characters
    // would also take the last character of the text.
    expected.chop(2); // the final line break is the saved file's, not the text's
    // toPlainText() separates lines with "\n" alone.
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(created, expected);
}

void frmMainImportTest::namesOutsideAscii_data() {
    QTest::addColumn<QString>("name");
    // The rows go further from ASCII step by step: letters that Latin-1 still holds, letters
    // outside it, and a character that takes two UTF-16 units in a QString.
    QTest::newRow("accents") << QStringLiteral("José Zoë");
    QTest::newRow("cyrillic") << QStringLiteral("карта");
    QTest::newRow("emoji") << QStringLiteral("map 🗺");
}

// The loadout and its folder carry the name, as in a Windows profile that is not ASCII.
void frmMainImportTest::namesOutsideAscii() {
    QFETCH(QString, name);
    MainFixture f;
    // The folder must exist before the map and the loadout are written into it.
    QVERIFY(QDir(f.dir.path()).mkpath(name));
    f.OpenVmf(TidySpawners, name + QStringLiteral("/") + name + QStringLiteral(".vmf"));
    const QString file = name + QStringLiteral(" loadout.txt");
    const QString loadout =
        test::WriteFile(f.dir, name + QStringLiteral("/") + file,
                        "MapLoadouts{WeaponLoadouts{Normal{hall{delay 7 entities{weapon_beta}}\n"
                        "yard{delay 2 entities{\"\"}}}} ItemLoadouts{Normal{crate{delay 3}}}}");
    Import(f, loadout);
    QVERIFY2(f.dialogs.messages.isEmpty(),
             qPrintable(f.dialogs.messages.isEmpty() ? "" : f.dialogs.messages[0].first));
    QCOMPARE(f.state.WeaponSpawns[0].Delay, 7);
    // "weapon_beta" is entry 2 of the weapon list.
    QCOMPARE(f.state.WeaponSpawns[0].Choice, 2);
    QCOMPARE(f.window->statusBar()->currentMessage(),
             QStringLiteral("Loadout imported: 3 of 3 spawn points set from ") + file);

    // A loadout that is not there is named as the system writes it.
    QVERIFY(QFile::remove(loadout));
    // The same path again, now without a file. The first import left no message, so exactly one is
    // expected below.
    Import(f, loadout);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY2(f.dialogs.messages[0].first.contains(QStringLiteral("\"") +
                                                  QDir::toNativeSeparators(loadout) +
                                                  QStringLiteral("\": the file does not exist")),
             qPrintable(f.dialogs.messages[0].first));
}

void frmMainImportTest::handEditedAndBadFiles_data() {
    QTest::addColumn<QByteArray>("file");   // empty: no such file
    QTest::addColumn<QList<int>>("delays"); // hall, yard, crate afterwards
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<QStringList>("message"); // lines it must hold; empty: no message
    QTest::addColumn<QString>("status");      // the status bar's passing message

    const QList<int> untouched{1, 1, 1};
    const QList<int> none{0, 0, 0};
    // Everything a tolerant reader has to accept at once: a byte order mark, mixed line endings,
    // keywords and entity names in other letter case, quoted and bare words, a comment, and
    // entities before delay. "9.00" counts as the whole number 9. In the literal, the "m" ends the
    // last hex escape; a letter from a to f there would be read as part of it.
    QTest::newRow("hand-edited-all-applied")
        << QByteArray("\xEF\xBB\xBFmaploadouts {\r  WeaponLoadouts { normal {\n"
                      "    hall { DELAY \"7\" entities { WEAPON_BETA } }\r\n"
                      "    yard { entities { \"\" } delay 9.00 } // no entity\n"
                      "  } }\n  itemloadouts { \"Normal\" { crate { delay 5 entities "
                      "{ item_alpha } } } }\n}")
        << QList<int>{7, 9, 5} << QList<int>{2, 0, 1} << QStringList()
        << "Loadout imported: 3 of 3 spawn points set from hand.txt";
    QTest::newRow("hand-edited-with-findings")
        << QByteArray("MapLoadouts\n{\n  WeaponLoadouts\n  {\n    \"Normal\"\n    {\n"
                      "      hall { delay \"7.5\" entities { \"weapon_gamma\" } }\n"
                      "      cellar { delay 3 }\n"
                      "    }\n  }\n  Extras { }\n}\n")
        << untouched << none
        << QStringList{"Loadout imported: 0 of 3 spawn points set from hand.txt, 2 values "
                       "refused. Not applied as the file reads:",
                       "Not in the map:",
                       "  line 8: weapon spawn point \"cellar\" is not in the map",
                       "New since this loadout (kept as they were):",
                       "  weapon spawn point \"yard\" is new since this loadout: not in the file, "
                       "it keeps its values",
                       "  item spawn point \"crate\" is new since this loadout: not in the file, "
                       "it keeps its values",
                       "Entities not applied:",
                       "  line 7: entity \"weapon_gamma\" of \"hall\" is not in the weapon pick "
                       "list; its choice stays as it was",
                       "Delays not applied:",
                       "  line 7: delay \"7.5\" of \"hall\" is not a whole number; its delay "
                       "stays as it was",
                       "Ignored:",
                       "  line 11: ignored section \"Extras\"; only \"WeaponLoadouts\" and "
                       "\"ItemLoadouts\" are read"}
        << QString();
    // Names the map has under other letters, or with more behind an underscore, are named as
    // the ones meant, and nothing of them is applied.
    QTest::newRow("renamed-since-the-loadout")
        << QByteArray("MapLoadouts{WeaponLoadouts{Normal{\n"
                      "Hall{delay 7}\n"
                      "yard_old{delay 8}\n"
                      "}}ItemLoadouts{Normal{crate{delay 5}}}}")
        << QList<int>{1, 1, 5} << none
        << QStringList{"Loadout imported: 1 of 3 spawn points set from hand.txt. Not applied as "
                       "the file reads:",
                       "Not in the map:",
                       "  line 2: weapon spawn point \"Hall\" is not in the map; did you mean "
                       "\"hall\"?",
                       "  line 3: weapon spawn point \"yard_old\" is not in the map; did you mean "
                       "\"yard\"?"}
        << QString();
    QTest::newRow("brace-without-partner")
        << QByteArray("MapLoadouts\n{\n  WeaponLoadouts\n  {\n    Normal { hall { delay 7 } }\n")
        << untouched << none
        << QStringList{"The loadout could not be imported; nothing was applied.",
                       "line 4: this \"{\" has no \"}\"."}
        << QString();
    QTest::newRow("not-a-loadout") << QByteArray("[weapons]\ncount=3\n") << untouched << none
                                   << QStringList{"The loadout could not be imported; nothing "
                                                  "was applied.",
                                                  "line 1: a loadout text begins with a "
                                                  "\"MapLoadouts\" block."}
                                   << QString();
    QTest::newRow("vanished") << QByteArray() << untouched << none
                              << QStringList{"The loadout could not be imported; nothing was "
                                             "applied.",
                                             "the file does not exist."}
                              << QString();
}

void frmMainImportTest::handEditedAndBadFiles() {
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, delays);
    QFETCH(QList<int>, choices);
    QFETCH(QStringList, message);
    QFETCH(QString, status);

    MainFixture f;
    f.OpenVmf(TidySpawners);
    // An empty file column means that nothing is written, so the import gets a path in the
    // temporary folder at which no file exists.
    const QString path = file.isEmpty() ? f.dir.filePath("hand.txt")
                                        : test::WriteFile(f.dir, "hand.txt", file.toStdString());
    Import(f, path);

    // Same order as TidySpawners: hall and yard are weapons 0 and 1, crate is item 0.
    const QList<int> gotDelays{f.state.WeaponSpawns[0].Delay, f.state.WeaponSpawns[1].Delay,
                               f.state.ItemSpawns[0].Delay};
    const QList<int> gotChoices{f.state.WeaponSpawns[0].Choice, f.state.WeaponSpawns[1].Choice,
                                f.state.ItemSpawns[0].Choice};
    QCOMPARE(gotDelays, delays);
    QCOMPARE(gotChoices, choices);
    if (message.isEmpty()) {
        QVERIFY(f.dialogs.messages.isEmpty());
    } else {
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages[0].second, QStringLiteral("Tambrix Beta"));
        const QString& text = f.dialogs.messages[0].first;
        // Each expected line must occur somewhere in the message; extra lines and a different
        // order go unnoticed here.
        for (const QString& line : message) {
            QVERIFY2(text.contains(line), qPrintable(text));
        }
    }
    // Complements the message check: a row expects either a status text or a message box, and an
    // empty status means the bar shows nothing passing.
    QCOMPARE(f.window->statusBar()->currentMessage(), status);
}

void frmMainImportTest::messageListsAtMostTwentyLines() {
    MainFixture f;
    f.OpenVmf(TidySpawners);
    std::string text = "MapLoadouts{WeaponLoadouts{Normal{\n";
    for (int i = 0; i < 30; ++i) {
        text += "gone" + std::to_string(i) + "{delay 5}\n";
    }
    text += "}}}";
    Import(f, test::WriteFile(f.dir, "many.txt", text));
    QCOMPARE(f.dialogs.messages.size(), 1);
    const QStringList lines = MessageLinesAfterBlank(f.dialogs.messages[0].first);
    // One heading, 18 names and the closing "more" line make up the 20.
    QCOMPARE(lines.size(), 20);
    QCOMPARE(lines[0], QStringLiteral("Not in the map:"));
    QCOMPARE(lines[1], QStringLiteral("  line 2: weapon spawn point \"gone0\" is not in the map"));
    // 18 of the 30 shown; the 12 left and the 3 spawn points new since the loadout counted.
    QCOMPARE(lines[19], QStringLiteral("... and 15 more"));
}

// Two weapons named "twin" and an item without a name must produce a single note with a line for
// each finding, while the import stays available.
void frmMainImportTest::notesEmptyAndSharedNamesWithoutBlocking() {
    MainFixture f;
    f.OpenVmf({{"qm_weaponspawner", "twin"},
               {"qm_weaponspawner", "twin"},
               {"qm_itemspawner", ""},
               {"qm_itemspawner", "crate"}});
    QVERIFY(f.dialogs.messages.isEmpty()); // nothing that waits for the user
    QCOMPARE(f.dialogs.notes.size(), 1);
    QCOMPARE(f.dialogs.notes[0].second, QStringLiteral("Tambrix Beta"));
    const QString& note = f.dialogs.notes[0].first;
    QVERIFY2(note.contains("2 weapon spawn points share the uniquename \"twin\"\n"
                           "1 item spawn point has an empty uniquename"),
             qPrintable(note));
    QVERIFY(f.Action("mnuImport")->isEnabled());

    // Read just before the next map is opened, because the counter may already be above zero; only
    // a further rise shows that this opening closed the note.
    const int closed = f.dialogs.notesClosed;
    f.OpenVmf(TidySpawners, "tidy.vmf");
    QCOMPARE(f.dialogs.notes.size(), 1); // a tidy map: no new note, the old one closed
    QVERIFY(f.dialogs.notesClosed > closed);
}

// Uses the real QtDialogs instead of the fixture's recording one, to check the actual window: a
// single, non-modal note per parent, placed beside it.
void frmMainImportTest::noteWindowDoesNotBlock() {
    QWidget window;
    window.resize(200, 150);
    // Near the screen's corner and small, which leaves room beside the window for the note.
    window.move(10, 10);
    window.show();
    QtDialogs dialogs;
    dialogs.Note(&window, QStringLiteral("first"), QStringLiteral("Tambrix Beta"));
    dialogs.Note(&window, QStringLiteral("second"), QStringLiteral("Tambrix Beta"));
    // The note is looked up by its object name among the window's children, so both the name and
    // the parent are part of what is tested.
    const auto notes = window.findChildren<QMessageBox*>(QStringLiteral("frmNote"));
    QCOMPARE(notes.size(), 1); // the second replaced the first
    QVERIFY(notes[0]->isVisible());
    QVERIFY(!notes[0]->isModal());
    QCOMPARE(notes[0]->text(), QStringLiteral("second"));
    QCOMPARE(notes[0]->icon(), QMessageBox::Warning);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!notes[0]->frameGeometry().intersects(window.frameGeometry())); // beside it
    dialogs.CloseNote(&window);
    // The pointer is still used after CloseNote, so this relies on the box being hidden at once
    // but not yet deleted. The next check wants it no longer to be found under the window by that
    // name.
    QVERIFY(!notes[0]->isVisible());
    QVERIFY(window.findChildren<QMessageBox*>(QStringLiteral("frmNote")).isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(frmMainImportTest)
#include "frmMainImportTest.moc"
