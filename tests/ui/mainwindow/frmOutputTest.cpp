// The output window and the two main-window commands that lead to it.

#include "ui/mainwindow/frmOutput.h"

#include "UiTestSupport.h"

#include "core/SettingsStore.h"
#include "ui/app/ProgramArt.h"
#include "ui/platform/QtCodePage.h"
#include "ui/platform/Twips.h"
#include "ui/widgets/LoadoutView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QListWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace tambrix;
using namespace tambrix::ui;
using test::MainFixture;
using test::Spawner;

namespace {

// A weapon named with the byte 0xE9 and a keyword, an item with a brace in its name.
const std::vector<Spawner> Spawners = {{"qm_weaponspawner", "caf\xE9_Delay"},
                                       {"qm_itemspawner", "crate{1}"}};

// The loadout of those two spawn points under the example settings: delay 1, no entity. The
// editor-map reader ends the item's entity block at the brace inside its name, before the name's
// closing quote, so the item is named empty.
const std::string LoadoutText = "//Created using Tambrix Beta\r\n"
                                "MapLoadouts\r\n"
                                "{\r\n"
                                "    WeaponLoadouts\r\n"
                                "    {\r\n"
                                "        \"Normal\"\r\n"
                                "        {\r\n"
                                "            caf\xE9_Delay\r\n"
                                "            {\r\n"
                                "                delay  \"1.0\"\r\n"
                                "                entities\r\n"
                                "                {\r\n"
                                "                    \"\"\r\n"
                                "                }\r\n"
                                "            }\r\n"
                                "        }\r\n"
                                "    }\r\n"
                                "    ItemLoadouts\r\n"
                                "    {\r\n"
                                "        \"Normal\"\r\n"
                                "        {\r\n"
                                "            \r\n"
                                "            {\r\n"
                                "                delay  \"1.0\"\r\n"
                                "                entities\r\n"
                                "                {\r\n"
                                "                    \"\"\r\n"
                                "                }\r\n"
                                "            }\r\n"
                                "        }\r\n"
                                "    }\r\n"
                                "}";

// Colours are written 0x00BBGGRR, with red in the lowest byte: 0xFF0000 is pure blue and 0x000080
// a dark red. Reading them as RRGGBB would swap the two.
constexpr std::uint32_t Grey = 0x808080;
constexpr std::uint32_t Blue = 0xFF0000;
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t DarkRed = 0x000080;
constexpr std::uint32_t Green = 0x008000;

// A stretch of one colour in LoadoutText. `start` and `length` count bytes of the \r\n text, not
// positions in the shown document. The first brace is at 43 because the 28 header bytes, a break
// of 2, the 11 letters of MapLoadouts and another break of 2 come before it.
struct Run {
    int start;
    int length;
    std::uint32_t colour;
};

// The coloured look of LoadoutText, laid in this order on green: the header grey, the words blue
// ("Delay" inside the weapon's name too), the braces black, the quoted values dark red.
const Run ColouredRuns[] = {
    {0, 28, Grey},     {30, 11, Blue},    {50, 14, Blue},   {296, 12, Blue},   {119, 5, Blue},
    {157, 5, Blue},    {391, 5, Blue},    {187, 8, Blue},   {421, 8, Blue},    {43, 1, Black},
    {70, 1, Black},    {99, 1, Black},    {138, 1, Black},  {213, 1, Black},   {314, 1, Black},
    {343, 1, Black},   {372, 1, Black},   {447, 1, Black},  {256, 1, Black},   {271, 1, Black},
    {282, 1, Black},   {289, 1, Black},   {490, 1, Black},  {505, 1, Black},   {516, 1, Black},
    {523, 1, Black},   {526, 1, Black},   {81, 8, DarkRed}, {164, 5, DarkRed}, {236, 2, DarkRed},
    {325, 8, DarkRed}, {398, 5, DarkRed}, {470, 2, DarkRed}};

/// The colour of each document position of LoadoutText as shown: all black when plain.
std::vector<std::uint32_t> ExpectedColours(bool coloured) {
    // One entry per byte. Bytes that no run covers keep the starting colour, so in the weapon's
    // name the five bytes at 114 to 118 stay green and the blue begins at 119 with Delay.
    std::vector<std::uint32_t> colours(LoadoutText.size(), coloured ? Green : Black);
    if (coloured) {
        for (const Run& run : ColouredRuns) {
            std::fill_n(colours.begin() + run.start, run.length, run.colour);
        }
    }
    // The document holds one position for a line break where the text has two bytes, so the byte
    // colours must be converted before they can be compared with what the box shows.
    return test::TextToDocumentColours(LoadoutText, colours);
}

// Create Loadout, as the user reaches it through the Output menu; `inWindow` runs while the output
// window is shown modally, which is then closed by its Close command.
void CreateLoadout(MainFixture& f, const std::function<void(frmOutput&)>& inWindow) {
    // Triggering mnuCreate blocks in the modal window's own event loop, so the checks have to be
    // queued beforehand. The zero timer fires inside that loop, and the locals it captures by
    // reference are still alive because this function has not returned yet.
    bool ran = false;
    QTimer::singleShot(0, f.window.get(), [&] {
        frmOutput* output = f.window->OutputWindow();
        // Set just when the output window is the active modal widget. It stays false if the
        // callback did not run, if there was no window, or if another modal window was on top; the
        // last line of the function turns that into a failure.
        ran = output != nullptr && QApplication::activeModalWidget() == output;
        if (output == nullptr) {
            return;
        }
        inWindow(*output);
        // A QCOMPARE that fails in `inWindow` returns from that callback alone, so this line still
        // closes the window and the blocked trigger can return. The window must still exist here
        // even if `inWindow` has closed it already, so its deletion may not happen during close().
        output->findChild<QAction*>("mnuClose")->trigger();
    });
    f.OpenOutputMenu();
    f.Action("mnuCreate")->trigger();
    // A failure here returns from this helper, not from the test that called it; the test is
    // marked as failed but goes on with its next lines.
    QVERIFY2(ran, "the output window was not shown modally");
}

// Finds a command by its object name, which is how the tests address the menu entries. A name that
// no child action carries gives null.
QAction* ActionOf(frmOutput& output, const char* name) {
    return output.findChild<QAction*>(name);
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for each row that its
// namesake ending in _data supplies. Every test builds its own MainFixture, so settings, map,
// queued dialog answers and recorded messages do not carry over from one to the next. The
// clipboard belongs to the whole process and does.
class frmOutputTest : public QObject {
    Q_OBJECT

private slots:
    void createLoadoutOfferedOnlyWithMap_data();
    void createLoadoutOfferedOnlyWithMap();
    void createShowsLoadout_data();
    void createShowsLoadout();
    void colorizedSwitchesAndStores_data();
    void colorizedSwitchesAndStores();
    void colorizedAddsMissingSection();
    void colorizedThatCannotStoreSaysSo();
    void colorizedWithNeverWrittenSettingsLastsForTheRun();
    void opensActiveWithTheFocusInItsBox();
    void saveWritesTextAndFinalBreak();
    void saveCancelWritesNothing();
    void saveKeepsANameOutsideAscii_data();
    void saveKeepsANameOutsideAscii();
    void saveOfANameWithAColon();
    void saveThatFailsSaysSoAndKeepsFile_data();
    void saveThatFailsSaysSoAndKeepsFile();
    void copyPutsTextWithoutFinalBreak();
    void boxFillsWindowUnderMenuBar_data();
    void boxFillsWindowUnderMenuBar();
    void isSizableToolWindowThatStaysShown();
    void busyCursorWhileLoadoutIsColoured();
    void closedWindowIsMadeAnew_data();
    void closedWindowIsMadeAnew();
};

// `before` is a word for the steps to take first: "empty" opens a map without spawners, "open"
// opens one with both spawners, and "close" opens that same map and then closes it. A map being
// open is therefore not enough; it must also contain spawn points.
void frmOutputTest::createLoadoutOfferedOnlyWithMap_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("no-map") << "" << false;
    QTest::newRow("map-open") << "open" << true;
    QTest::newRow("map-without-spawners") << "empty" << false;
    QTest::newRow("after-close-current") << "close" << false;
}

void frmOutputTest::createLoadoutOfferedOnlyWithMap() {
    QFETCH(QString, before);
    QFETCH(bool, enabled);
    MainFixture f;
    if (!before.isEmpty()) {
        f.OpenVmf(before == "empty" ? std::vector<Spawner>{} : Spawners);
    }
    if (before == "close") {
        f.Action("mnuClose")->trigger();
    }
    f.OpenOutputMenu();
    QCOMPARE(f.Action("mnuCreate")->isEnabled(), enabled);
    if (!enabled) {
        f.Action("mnuCreate")->trigger(); // a disabled command does nothing
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
}

// The flag has two readings: the text is coloured when it is exactly 1, but the menu entry is
// checked when it is anything other than 0. A value of 2 thus gives a checked entry over plain
// text, and the third row pins that down.
void frmOutputTest::createShowsLoadout_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("coloured");
    QTest::addColumn<bool>("checked");
    QTest::newRow("colour-on") << 1 << true << true;
    QTest::newRow("colour-off") << 0 << false << false;
    QTest::newRow("hand-edited-2") << 2 << false << true;
}

void frmOutputTest::createShowsLoadout() {
    QFETCH(int, flag);
    QFETCH(bool, coloured);
    QFETCH(bool, checked);
    MainFixture f(test::ExampleSettings(flag));
    f.OpenVmf(Spawners);
    f.Find<QListWidget>("lstWeapons")->setCurrentRow(0);
    const std::string& text = LoadoutText;

    CreateLoadout(f, [&](frmOutput& output) {
        QCOMPARE(output.windowTitle(), QStringLiteral("Loadout Created"));
        QCOMPARE(output.Box().Text(), text);
        // Box().Text() returns the Windows-1252 bytes with \r\n, while the widget holds Unicode
        // with \n as its break. The expected text goes through both conversions before it is
        // compared.
        QCOMPARE(output.Text1->toPlainText(),
                 Cp1252ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(test::ShownColours(*output.Text1), ExpectedColours(coloured));
        // Filling and colouring the box moves its caret, so this checks that it ends at the start
        // with nothing left selected.
        QCOMPARE(output.Text1->textCursor().position(), 0);
        QVERIFY(!output.Text1->textCursor().hasSelection());
        QCOMPARE(ActionOf(output, "mnuColorize")->isChecked(), checked);
    });
    QCOMPARE(f.state.WeaponSpawnCount, 1); // the map stays open
    QCOMPARE(f.window->StatusText().isEmpty(), false);
}

// The switch follows the colour that is shown, not the check mark. From 2 the text is plain, so
// the first trigger stores 1 and not 0, and the entry is checked both before and after it.
void frmOutputTest::colorizedSwitchesAndStores_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("flagAfter");
    QTest::addColumn<bool>("colouredAfter");
    QTest::newRow("on-to-off") << 1 << "0" << 0 << false;
    QTest::newRow("off-to-on") << 0 << "1" << 1 << true;
    QTest::newRow("hand-edited-2-to-on") << 2 << "1" << 1 << true;
}

void frmOutputTest::colorizedSwitchesAndStores() {
    QFETCH(int, flag);
    QFETCH(QString, stored);
    QFETCH(int, flagAfter);
    QFETCH(bool, colouredAfter);
    MainFixture f(test::ExampleSettings(flag));
    f.OpenVmf(Spawners);
    const std::string path = QFile::encodeName(f.settingsPath).toStdString();
    const std::string& text = LoadoutText;

    CreateLoadout(f, [&](frmOutput& output) {
        QAction* colorize = ActionOf(output, "mnuColorize");
        colorize->trigger();
        // Read back from the file while the window is still open, so the setting has to be written
        // by the trigger itself and not when the window closes.
        QCOMPARE(QString::fromStdString(core::ReadSetting("appinfo", "colorize", path)), stored);
        QCOMPARE(f.state.ColorizeFlag, flagAfter);
        QCOMPARE(colorize->isChecked(), flagAfter != 0);
        QCOMPARE(test::ShownColours(*output.Text1), ExpectedColours(colouredAfter));

        colorize->trigger(); // twice brings back the look of colour on or off
        // The three rows run 1, 0, 1 and 0, 1, 0 and 2, 1, 0. The second trigger restores the look
        // the window opened with, but a 2 is not written back.
        QCOMPARE(QString::fromStdString(core::ReadSetting("appinfo", "colorize", path)),
                 flagAfter == 1 ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(test::ShownColours(*output.Text1), ExpectedColours(!colouredAfter));
        // Switching the colour changes formatting alone; the text that Save and Copy work from
        // must remain the same bytes.
        QCOMPARE(output.Box().Text(), text);
    });
    QVERIFY(f.dialogs.messages.isEmpty());
}

void frmOutputTest::colorizedAddsMissingSection() {
    // These settings lack the [appinfo] section. The flag must then start as something other than
    // 1, since a single trigger is expected to end in COLORIZE=1.
    MainFixture f("[weapons]\r\ncount=1\r\n0=None\r\n[items]\r\ncount=1\r\n0=None\r\n"
                  "[entdelay]\r\nmin=1\r\nmax=60\r\n");
    f.OpenVmf(Spawners);
    CreateLoadout(f, [&](frmOutput& output) { ActionOf(output, "mnuColorize")->trigger(); });
    const std::string saved = test::ReadFile(f.settingsPath);
    QVERIFY2(saved.find("[appinfo]") != std::string::npos, saved.c_str());
    QVERIFY2(saved.find("COLORIZE=1") != std::string::npos, saved.c_str());
    // Reads the file the way a program start does, which shows that the added section is found
    // again and not merely present as text.
    QCOMPARE(core::ReadStartupSettings(QFile::encodeName(f.settingsPath).toStdString()).colorize,
             1);
}

void frmOutputTest::colorizedThatCannotStoreSaysSo() {
    MainFixture f;
    f.OpenVmf(Spawners);
    // A folder where the settings file should be: no write can replace it, also for root.
    QVERIFY(QFile::remove(f.settingsPath));
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("appinfo.ini")));
    // Drops whatever was reported while the map was opened, so that the single message counted
    // below belongs to the failed store.
    f.dialogs.messages.clear();

    CreateLoadout(f, [&](frmOutput& output) {
        ActionOf(output, "mnuColorize")->trigger();
        QCOMPARE(f.state.ColorizeFlag, 0); // switched for this run all the same
        QVERIFY(!ActionOf(output, "mnuColorize")->isChecked());
    });
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY2(f.dialogs.messages[0].first.contains(QStringLiteral("appinfo.ini")),
             qPrintable(f.dialogs.messages[0].first));
    QCOMPARE(f.dialogs.messageIcons[0], MessageIcon::Warning);
}

// The installation's default settings are never written: Colorized lasts for the run, and the
// main window's status bar says so once.
void frmOutputTest::colorizedWithNeverWrittenSettingsLastsForTheRun() {
    MainFixture f;
    f.window->SetSettingsReadOnly(true);
    f.OpenVmf(Spawners);
    // Kept as raw bytes so that the comparison at the end catches any rewrite of the file, even
    // one that stores the same values.
    const std::string before = test::ReadFile(f.settingsPath);
    auto* bar = f.window->statusBar();
    const QString path = f.window->StatusText();

    CreateLoadout(f, [&](frmOutput& output) {
        ActionOf(output, "mnuColorize")->trigger();
        QCOMPARE(f.state.ColorizeFlag, 0);
        QVERIFY(!ActionOf(output, "mnuColorize")->isChecked());
        QVERIFY2(bar->currentMessage().contains(QStringLiteral("off for this run only")),
                 qPrintable(bar->currentMessage()));
        // Emptied on purpose: if a later switch told the user again, the message would reappear
        // and the check after the second window would see it.
        bar->clearMessage();
        ActionOf(output, "mnuColorize")->trigger();
        QCOMPARE(f.state.ColorizeFlag, 1);
    });
    CreateLoadout(f, [&](frmOutput& output) {
        QVERIFY(ActionOf(output, "mnuColorize")->isChecked());
        ActionOf(output, "mnuColorize")->trigger();
        QCOMPARE(f.state.ColorizeFlag, 0);
    });
    // Three switches were made, two in the first window and one in the second, and the bar was
    // cleared after the first. An empty bar here means the later two stayed silent, even across a
    // new window.
    QCOMPARE(bar->currentMessage(), QString()); // told once per run
    QCOMPARE(f.window->StatusText(), path);
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(test::ReadFile(f.settingsPath), before);
}

// Create Loadout shows the output window active, with the focus in its box, every time.
void frmOutputTest::opensActiveWithTheFocusInItsBox() {
    MainFixture f;
    f.OpenVmf(Spawners);
    // The main window is made active first, so the output window has to take the activation over
    // from it and cannot pass by being the first window on the screen.
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // Closing discards the output window, so the second round tests a newly made one and not the
    // first window shown again.
    for (int round = 0; round < 2; ++round) {
        CreateLoadout(f, [&](frmOutput& output) {
            // Activation and focus arrive from the window system through events, so both are
            // polled; a plain check made directly after showing could come too early.
            QTRY_VERIFY(output.isActiveWindow());
            QCOMPARE(QApplication::activeWindow(), &output);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(output.Text1));
        });
    }
}

void frmOutputTest::saveWritesTextAndFinalBreak() {
    MainFixture f;
    f.OpenVmf(Spawners);
    const std::string& text = LoadoutText;
    const QString target = f.dir.filePath(QStringLiteral("loadout.txt"));
    // The old file is longer than the new one on purpose. The loadout is 527 bytes and 529 with
    // its final break, so a save that overwrote without cutting the file would leave a tail of x
    // behind.
    test::WriteFile(f.dir, "loadout.txt", std::string(5000, 'x')); // replaced without a question
    // Answers are queued before the window opens, because the save dialog is asked for while
    // CreateLoadout is still running.
    f.dialogs.saveAnswers << target;

    CreateLoadout(f, [&](frmOutput& output) { ActionOf(output, "mnuSave")->trigger(); });

    QCOMPARE(f.dialogs.saveRequests.size(), 1);
    QCOMPARE(f.dialogs.saveRequests[0].title, QStringLiteral("Save as what?"));
    QCOMPARE(f.dialogs.saveRequests[0].filter, QStringLiteral("Text File|*.txt|All Files|*.*"));
    QCOMPARE(f.dialogs.saveRequests[0].fileName, QString());
    const std::string saved = test::ReadFile(target);
    // Save adds one closing \r\n that the box text does not have; Copy leaves it out.
    QCOMPARE(saved, text + "\r\n");
    QVERIFY(saved.find("caf\xE9_Delay") != std::string::npos); // the map's byte, unchanged
    QVERIFY(f.dialogs.messages.isEmpty());
}

// In the long row the folder is 150 + 1 + 120 = 271 characters and the file name 120 + 4 = 124.
// With the slash between them that makes 396, whatever the fixture's own folder is called. No
// single part passes 255, the usual limit for one name, so it is the whole path that is tested.
void frmOutputTest::saveKeepsANameOutsideAscii_data() {
    QTest::addColumn<QString>("folder"); // inside the fixture's folder; empty for itself
    QTest::addColumn<QString>("name");
    // Windows-1252 has no Cyrillic letters, and the map symbol takes a surrogate pair in UTF-16,
    // so the name survives only if it is passed on as Unicode all the way.
    QTest::newRow("outside-ascii") << QString() << QStringLiteral("Иван Zoë 🗺.txt");
    // More than the 260 characters Windows once allowed for a whole path.
    QTest::newRow("long-path") << QStringLiteral("long-name-").repeated(15) + QStringLiteral("/") +
                                      QStringLiteral("Zoë-").repeated(30)
                               << QStringLiteral("Zoë-").repeated(30) + QStringLiteral(".txt");
}

void frmOutputTest::saveKeepsANameOutsideAscii() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    MainFixture f;
    f.OpenVmf(Spawners);
    const std::string& text = LoadoutText;
    QVERIFY(QDir(f.dir.path()).mkpath(folder.isEmpty() ? QStringLiteral(".") : folder));
    const QDir into(f.dir.filePath(folder));
    const QString target = into.filePath(name);
    // Guards the test data itself: should the long row ever shrink, this fails instead of letting
    // the test pass on a short path.
    QVERIFY(folder.isEmpty() || target.size() > 300);
    f.dialogs.saveAnswers << target;

    CreateLoadout(f, [&](frmOutput& output) { ActionOf(output, "mnuSave")->trigger(); });

    QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.messages.value(0).first));
    // The folder listing is compared with the name because reading the file back would also
    // succeed if writing and reading garbled the name in the same way.
    QVERIFY(into.entryList(QDir::Files).contains(name));
    QCOMPARE(test::ReadFile(target), text + "\r\n");
}

// On Windows "bad:name.txt" names the data stream "name.txt" of the file "bad": refused, and
// nothing is written; the next Save starts with an empty name again. Elsewhere it is a name.
void frmOutputTest::saveOfANameWithAColon() {
    MainFixture f;
    f.OpenVmf(Spawners);
    const QString target = f.dir.filePath(QStringLiteral("bad:name.txt"));
    const QStringList before = QDir(f.dir.path()).entryList(QDir::Files);
    // The queue holds two answers, and the empty one stands for a cancelled dialog. The second
    // request exists to show that the first name is not offered again, whether it was refused or
    // saved.
    f.dialogs.saveAnswers << target << QString();
    CreateLoadout(f, [&](frmOutput& output) {
        ActionOf(output, "mnuSave")->trigger();
        ActionOf(output, "mnuSave")->trigger(); // cancelled
    });
    QCOMPARE(f.dialogs.saveRequests.size(), 2);
    QCOMPARE(f.dialogs.saveRequests[1].fileName, QString());
#ifdef Q_OS_WIN
    QCOMPARE(f.dialogs.messages.size(), 1);
    const QString message = f.dialogs.messages[0].first;
    QVERIFY2(message.contains(QStringLiteral("\"") + QDir::toNativeSeparators(target) +
                              QStringLiteral("\"")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Windows takes the \":\" in its name for a data "
                                             "stream of another file; choose a name without "
                                             "\":\"")),
             qPrintable(message));
    // Opening the stream would create a file "bad" in the folder, so an unchanged listing shows
    // that the name was refused before anything was opened.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), before);
#else
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(test::ReadFile(target), LoadoutText + "\r\n");
    // `before` is compared in the Windows branch alone; this keeps other builds free of an
    // unused-variable warning.
    Q_UNUSED(before);
#endif
}

void frmOutputTest::saveCancelWritesNothing() {
    MainFixture f;
    f.OpenVmf(Spawners);
    const QString first = f.dir.filePath(QStringLiteral("first.txt"));
    f.dialogs.saveAnswers << first << QString();
    CreateLoadout(f, [&](frmOutput& output) {
        ActionOf(output, "mnuSave")->trigger();
        // The saved file is removed between the two saves. If cancelling wrote to the earlier
        // name, the file would be back when it is checked at the end.
        QVERIFY(QFile::remove(first));
        ActionOf(output, "mnuSave")->trigger(); // cancelled
    });
    QCOMPARE(f.dialogs.saveRequests.size(), 2);
    QCOMPARE(f.dialogs.saveRequests[1].fileName, QString());
    QVERIFY(!QFile::exists(first));
}

// One target lies in a folder that does not exist, the other is itself a folder. Both must end in
// one warning that names the target.
void frmOutputTest::saveThatFailsSaysSoAndKeepsFile_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("missing-folder") << "no-such-folder/loadout.txt";
    QTest::newRow("target-is-a-folder") << "taken";
}

void frmOutputTest::saveThatFailsSaysSoAndKeepsFile() {
    QFETCH(QString, target);
    MainFixture f;
    f.OpenVmf(Spawners);
    // The folder is given content so that the last check can tell whether a failed save removed or
    // replaced it.
    QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("taken/inside")));
    f.dialogs.saveAnswers << f.dir.filePath(target);
    CreateLoadout(f, [&](frmOutput& output) { ActionOf(output, "mnuSave")->trigger(); });
    QCOMPARE(f.dialogs.messages.size(), 1);
    // The name as the system writes it, "\\" on Windows.
    QVERIFY2(f.dialogs.messages[0].first.contains(QDir::toNativeSeparators(target)),
             qPrintable(f.dialogs.messages[0].first));
    QCOMPARE(f.dialogs.messages[0].second, QStringLiteral("Tambrix Beta"));
    QCOMPARE(f.dialogs.messageIcons[0], MessageIcon::Warning);
    QVERIFY(QDir(f.dir.filePath(QStringLiteral("taken/inside"))).exists());
}

void frmOutputTest::copyPutsTextWithoutFinalBreak() {
    MainFixture f;
    f.OpenVmf(Spawners);
    const std::string& text = LoadoutText;
    // Replaces whatever an earlier test left on the clipboard, so the comparison below can succeed
    // only through this test's own Copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("something old"));
    CreateLoadout(f, [&](frmOutput& output) { ActionOf(output, "mnuCopy")->trigger(); });
    // Read after the window has been closed and discarded, so the copied text must not depend on
    // the window still being there.
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, Cp1252ToQString(text));
    QVERIFY(copied.contains(QChar(0xE9)));
    QVERIFY(copied.endsWith(QLatin1Char('}')));
}

void frmOutputTest::boxFillsWindowUnderMenuBar_data() {
    QTest::addColumn<QSize>("outer"); // empty: as first shown
    QTest::newRow("first-showing") << QSize();
    QTest::newRow("larger") << QSize(700, 520);
    QTest::newRow("narrow") << QSize(200, 400);
    QTest::newRow("smaller-than-its-menu") << QSize(5, 20);
}

// The box takes all the window has below the menu bar: no band under it, no edge cut off.
void frmOutputTest::boxFillsWindowUnderMenuBar() {
    QFETCH(QSize, outer);
    MainFixture f;
    f.OpenVmf(Spawners);
    CreateLoadout(f, [&](frmOutput& output) {
        if (outer.isValid()) {
            // The window's own minimum would otherwise hold back the small sizes, such as 5 by 20.
            // A default QSize is invalid, so the first row skips this block and measures the
            // window as it was shown.
            output.setMinimumSize(1, 1);
            output.resize(outer);
            // Delivers the pending resize and layout events, so that the geometry read below is
            // the new one.
            QCoreApplication::processEvents();
        }
        const QMenuBar* menu = output.findChild<QMenuBar*>();
        // QRect takes both corners as inclusive, hence the + 1 and - 1. With a menu bar 22 pixels
        // high in a window 520 high, bottom() is 21 and the box must cover rows 22 to 519, which
        // is 498 rows.
        const QRect below(QPoint(0, menu->geometry().bottom() + 1),
                          QPoint(output.width() - 1, output.height() - 1));
        QCOMPARE(output.Text1->geometry(), below);
        QCOMPARE(output.Text1->x(), 0);
        QVERIFY(output.Text1->height() > 0);
    });
}

void frmOutputTest::isSizableToolWindowThatStaysShown() {
    MainFixture f;
    f.OpenVmf(Spawners);
    CreateLoadout(f, [&](frmOutput& output) {
        const Qt::WindowFlags flags = output.windowFlags();
        // Qt::Tool is made of bits that other window types such as Dialog and Popup also use, so
        // the type is masked out and compared whole; testing single bits would accept the wrong
        // type.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // A window of fixed size has equal minimum and maximum sizes.
        QVERIFY(output.minimumSize() != output.maximumSize()); // sizable
        // QIcon has no comparison of its own, so both icons are drawn at 32 pixels and the images
        // compared.
        QCOMPARE(output.windowIcon().pixmap(32).toImage(), ProgramIcon().pixmap(32).toImage());

        // A window manager that minimises it anyway: it comes back, still modal over the main
        // window, which would otherwise stay blocked behind nothing.
        output.showMinimized();
        // The window restores itself through later events, so this waits for it instead of
        // checking at once.
        QTRY_VERIFY(!output.isMinimized());
        QVERIFY(output.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &output);
    });
}

void frmOutputTest::busyCursorWhileLoadoutIsColoured() {
    MainFixture f(test::ExampleSettings(1));
    f.OpenVmf(Spawners);
    QList<bool> busyAtEachMove; // the box's caret moves while the text is put in and coloured
    // Connected before Create Loadout is chosen, so the moves made while the box is filled are
    // recorded too. This depends on OutputWindow() handing out the same window that is then shown.
    QObject::connect(f.window->OutputWindow()->Text1, &QPlainTextEdit::cursorPositionChanged,
                     f.window.get(), [&] {
                         const QCursor* cursor = QApplication::overrideCursor();
                         busyAtEachMove << (cursor != nullptr && cursor->shape() == Qt::WaitCursor);
                     });
    CreateLoadout(f, [&](frmOutput& output) {
        // Needed beside the next check: an empty list contains no false either, so without it the
        // test would pass if the caret had not moved at all.
        QVERIFY(!busyAtEachMove.isEmpty());
        QVERIFY(!busyAtEachMove.contains(false));
        QVERIFY(QApplication::overrideCursor() == nullptr); // not while the user reads it
        // The user put the caret at the end; Colorized brings it back to the start.
        output.Text1->moveCursor(QTextCursor::End);
        // Moving the caret to the end has just recorded a move without the busy cursor. That entry
        // must go before Colorized is tried, or the check for false would fail on it.
        busyAtEachMove.clear();
        ActionOf(output, "mnuColorize")->trigger();
        QVERIFY(!busyAtEachMove.isEmpty());
        QVERIFY(!busyAtEachMove.contains(false));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    });
}

void frmOutputTest::closedWindowIsMadeAnew_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("close-command") << false;
    QTest::newRow("close-box") << true;
}

void frmOutputTest::closedWindowIsMadeAnew() {
    QFETCH(bool, closeBox);
    MainFixture f(test::ExampleSettings(1));
    f.OpenVmf(Spawners);
    // A QPointer turns null when its object is deleted, which lets the test see the window's end
    // without touching freed memory.
    QPointer<frmOutput> first;
    CreateLoadout(f, [&](frmOutput& output) {
        first = &output;
        // Gives the first window a size unlike the default, so that a reused window would be
        // noticed by its size in the second showing.
        output.resize(700, 600);
        if (closeBox) {
            output.close();
        }
    });
    // Checked as soon as Create Loadout has returned, so the window must be gone by then and not
    // at some later event. In the close-box row it was closed before the helper triggered mnuClose
    // as well.
    QVERIFY(first.isNull()); // discarded with its text
    CreateLoadout(f, [&](frmOutput& output) {
        // A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel and the size is 430
        // by 374. The window is passed along because the result depends on its resolution.
        QCOMPARE(output.size(), QSize(TwipsToPixels(6450, &output), TwipsToPixels(5610, &output)));
        QVERIFY(ActionOf(output, "mnuColorize")->isChecked());
        QCOMPARE(test::ShownColours(*output.Text1), ExpectedColours(true));
    });
}

// Supplies main() with the QApplication that widgets need. The include after it brings in the
// generated meta-object code, which is required here because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_MAIN(frmOutputTest)
#include "frmOutputTest.moc"
