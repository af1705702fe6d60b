/*
 * Builds a main window for a test on data of the test's own, works it as a user would and reads
 * back what it shows. To open a map, MakeVmf or MakeBsp turns spawners into bytes, WriteFile
 * stores them, and MainFixture::Open queues the path with FakeDialogs and triggers the menu
 * action, which then finds its answer waiting. Both map writers take ids and origins from
 * WrittenSpawners, so the same spawners agree in both formats. ShownColours and
 * TextToDocumentColours both give one entry per document position, so their results can be
 * compared directly.
 */
#include "UiTestSupport.h"

#include "ui/mainwindow/frmOutput.h"
#include "ui/widgets/LoadoutView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace tambrix::ui::test {

#ifdef TAMBRIX_TEST_FONT_DIR
namespace {
// Qt's offscreen platform on Windows finds no fonts unless QT_QPA_FONTDIR names a folder of them,
// and Wine hands no QT_ variable over from the environment; without fonts text has no size. Set
// before any test's application object is made.
[[maybe_unused]] const bool FontFolderSet = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
        qputenv("QT_QPA_FONTDIR", QByteArray(TAMBRIX_TEST_FONT_DIR));
    }
    return true;
}();
} // namespace
#endif

QString FakeDialogs::GetOpenFileName(QWidget*, const QString& title, const QString& filter,
                                     const QString& fileName, const QString& folder) {
    openRequests.append({title, filter, fileName, folder});
    // With the queue empty the dialog counts as cancelled, so a test that queues no answer does
    // not wait for a user.
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}

QString FakeDialogs::GetSaveFileName(QWidget*, const QString& title, const QString& filter,
                                     const QString& fileName, const QString& folder) {
    saveRequests.append({title, filter, fileName, folder});
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

void FakeDialogs::Message(QWidget*, const QString& text, const QString& title, MessageIcon icon) {
    // Both lists grow together, so the icon at an index belongs to the message at the same index.
    messages.append({text, title});
    messageIcons.append(icon);
}

void FakeDialogs::Note(QWidget*, const QString& text, const QString& title) {
    notes.append({text, title});
}

void FakeDialogs::CloseNote(QWidget*) {
    ++notesClosed;
}

std::string ExampleSettings(int colorize) {
    return "[weapons]\r\ncount=3\r\n0=None\r\n1=weapon_alpha\r\n2=weapon_beta\r\n"
           "[items]\r\ncount=2\r\n0=None\r\n1=item_alpha\r\n"
           "[entdelay]\r\nmin=1\r\nmax=60\r\n"
           "[appinfo]\r\ncolorize=" +
           std::to_string(colorize) + "\r\n";
}

namespace {

std::uint64_t NameHash(const std::string& name) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : name) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would change the hash from one platform to another.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    }
    return hash;
}

/// A spawner's id (nothing for none) and origin, as it is written into a map.
struct Written {
    std::optional<std::int32_t> id;
    std::string origin;
};

std::vector<Written> WrittenSpawners(const std::vector<Spawner>& spawners) {
    std::map<std::string, int> seen;
    std::vector<Written> written;
    for (const Spawner& spawner : spawners) {
        // The line break keeps class and name apart in the key, so "ab" with "c" does not count as
        // "a" with "bc". The count is taken before it is raised: the first of its kind gets 0.
        const int nth = seen[spawner.classname + '\n' + spawner.uniquename]++;
        Written one;
        if (spawner.id > 0) {
            one.id = spawner.id;
        } else if (spawner.id == 0) {
            one.id = SpawnerId(spawner.uniquename, nth);
        }
        const std::uint64_t hash = NameHash(spawner.uniquename);
        // A derived origin takes x from the lowest 12 bits of the hash and y from the next 12,
        // each 0 to 4095. The height keeps repeated spawners apart: the third, nth 2, stands at
        // 128.
        one.origin = !spawner.origin.empty()
                         ? spawner.origin
                         : std::to_string(hash % 4096) + " " + std::to_string((hash >> 12) % 4096) +
                               " " + std::to_string(64 * nth);
        written.push_back(std::move(one));
    }
    return written;
}

} // namespace

std::int32_t SpawnerId(const std::string& uniquename, int nth) {
    // Each remainder gets a block of 64 ids: remainder 3 and nth 2 give 100 + 192 + 2 = 294. The
    // largest remainder, 999999, stays near 64 million, well inside 32 bits, and starting at 100
    // keeps clear of the ids 1 and 2 that MakeVmf uses itself.
    return 100 + static_cast<std::int32_t>(NameHash(uniquename) % 1000000) * 64 + nth;
}

std::string MakeVmf(const std::vector<Spawner>& spawners) {
    std::string text = "versioninfo\r\n{\r\n\t\"editorversion\" \"400\"\r\n}\r\n"
                       "world\r\n{\r\n\t\"id\" \"1\"\r\n\t\"classname\" \"worldspawn\"\r\n}\r\n";
    auto entity = [&](const std::string& classname, const std::string& uniquename,
                      const Written& written) {
        text += "entity\r\n{\r\n";
        if (written.id) {
            text += "\t\"id\" \"" + std::to_string(*written.id) + "\"\r\n";
        }
        text += "\t\"classname\" \"" + classname + "\"\r\n\t\"uniquename\" \"" + uniquename +
                "\"\r\n\t\"origin\" \"" + written.origin +
                "\"\r\n\teditor\r\n\t{\r\n\t\t\"color\" \"220 30 220\"\r\n\t}\r\n}\r\n";
    };
    entity("light", "lamp", Written{2, "0 0 0"});
    const std::vector<Written> written = WrittenSpawners(spawners);
    for (std::size_t i = 0; i < spawners.size(); ++i) {
        entity(spawners[i].classname, spawners[i].uniquename, written[i]);
    }
    return text;
}

std::string MakeBsp(const std::vector<Spawner>& spawners) {
    std::string entities = "{\n\"world_maxs\" \"512 512 512\"\n\"classname\" \"worldspawn\"\n}\n";
    const std::vector<Written> written = WrittenSpawners(spawners);
    for (std::size_t i = 0; i < spawners.size(); ++i) {
        entities += "{\n\"origin\" \"" + written[i].origin + "\"\n";
        if (written[i].id) {
            entities += "\"hammerid\" \"" + std::to_string(*written[i].id) + "\"\n";
        }
        entities += "\"uniquename\" \"" + spawners[i].uniquename + "\"\n\"classname\" \"" +
                    spawners[i].classname + "\"\n}\n";
    }
    // The lump ends with a zero byte, added before its size is taken below so that the length
    // includes it.
    entities.push_back('\0');
    auto le32 = [](std::string& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
        }
    };
    std::string file = "VBSP";
    le32(file, 20);
    // The entities follow straight after the header: mark, version, 64 lump records of four 4-byte
    // numbers and one last number, 1036 bytes in all.
    const std::uint32_t entityOffset = 4 + 4 + 64 * 16 + 4;
    for (int lump = 0; lump < 64; ++lump) {
        le32(file, lump == 0 ? entityOffset : 0);
        le32(file, lump == 0 ? static_cast<std::uint32_t>(entities.size()) : 0);
        le32(file, 0);
        le32(file, 0);
    }
    le32(file, 1);
    return file + entities;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    return path;
}

std::string ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

std::vector<std::uint32_t> ShownColours(LoadoutView& view) {
    QScrollBar* bar = view.verticalScrollBar();
    const int kept = bar->value();
    // Steps by pages and stops only after the bottom was painted: with a maximum of 250 and a page
    // of 100 it paints at 0, 100, 200 and 250. The step is at least 1, so a page step of 0 cannot
    // loop for ever.
    for (int value = 0;; value += std::max(1, bar->pageStep())) {
        bar->setValue(std::min(value, bar->maximum()));
        view.viewport()->grab(); // paints it, as the screen would
        if (value >= bar->maximum()) {
            break;
        }
    }
    bar->setValue(kept);

    std::vector<std::uint32_t> colours;
    const QTextDocument& document = *view.document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        std::vector<std::uint32_t> line(static_cast<std::size_t>(text.size()), NotDrawn);
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            const QColor colour = range.format.foreground().color();
            // Red is the lowest byte, so pure red gives 0x0000FF.
            const auto bgr = static_cast<std::uint32_t>(colour.blue() << 16 | colour.green() << 8 |
                                                        colour.red());
            for (int i = range.start; i < range.start + range.length && i < text.size(); ++i) {
                line[static_cast<std::size_t>(i)] = bgr;
            }
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            colours.push_back(text[i] == QChar::LineSeparator ? LineBreak
                                                              : line[static_cast<std::size_t>(i)]);
        }
        // The break between two blocks takes one position, but nothing follows the last block:
        // blocks "ab" and "cd" give five entries.
        if (block.next().isValid()) {
            colours.push_back(LineBreak);
        }
    }
    return colours;
}

std::vector<std::uint32_t> TextToDocumentColours(const std::string& text,
                                                 const std::vector<std::uint32_t>& colours) {
    std::vector<std::uint32_t> result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The CR has already given this pair its one LineBreak. "a", CR, LF, "b" thus gives three
        // entries, the last with colours[3].
        if (text[i] == '\n' && i > 0 && text[i - 1] == '\r') {
            continue;
        }
        result.push_back(text[i] == '\r' || text[i] == '\n' ? LineBreak : colours[i]);
    }
    return result;
}

QString Caption(const QAction* action) {
    QString text = action->text();
    // A doubled mark stands for a real "&", so it is set aside before the single marks go: "A &&
    // &B" reads "A & B".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

void KeepUserSettingsIn(const QString& folder) {
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        // setPath does not reach QSettings objects that exist already, so the fixture calls this
        // before it makes the window.
        QSettings::setPath(format, QSettings::UserScope, folder);
    }
}

MainFixture::MainFixture(const std::string& settings) {
    KeepUserSettingsIn(dir.filePath(QStringLiteral("user")));
    settingsPath = dir.filePath(QStringLiteral("appinfo.ini"));
    if (!settings.empty()) {
        WriteFile(dir, QStringLiteral("appinfo.ini"), settings);
    }
    // window is declared after document, dialogs and dir, so it is destroyed before the things it
    // was made with.
    window =
        std::make_unique<frmMain>(document, dialogs, QFile::encodeName(settingsPath).toStdString());
    window->SetYieldInterval(0);
    window->show();
}

MainFixture::~MainFixture() = default;

QAction* MainFixture::Action(const QString& name) const {
    return window->findChild<QAction*>(name);
}

QAction* MainFixture::OpenAction(int index) const {
    // Actions of this name are told apart by their index property, so findChild, which gives just
    // one, is not enough.
    for (QAction* action : window->findChildren<QAction*>(QStringLiteral("mnuBSPorVMF"))) {
        if (action->property("index").toInt() == index) {
            return action;
        }
    }
    return nullptr;
}

void MainFixture::Open(int index, const QString& path) {
    // The answer has to be queued first, since trigger runs the dialog before it returns.
    dialogs.openAnswers.append(path);
    OpenAction(index)->trigger();
}

QString MainFixture::OpenVmf(const std::vector<Spawner>& spawners, const QString& name) {
    const QString path = WriteFile(dir, name, MakeVmf(spawners));
    Open(1, path);
    return path;
}

void MainFixture::SetValues(core::SpawnKind kind, std::size_t position, std::optional<int> delay,
                            std::optional<int> choice) {
    const auto at = static_cast<std::uint32_t>(position);
    const core::SpawnUpdate update(
        delay ? std::optional<std::int16_t>(static_cast<std::int16_t>(*delay)) : std::nullopt,
        choice ? std::optional<std::int16_t>(static_cast<std::int16_t>(*choice)) : std::nullopt);
    document.Change(kind, std::span(&at, 1), std::span(&update, 1));
}

void MainFixture::OpenOutputMenu() {
    auto* menu = window->findChild<QMenu*>(QStringLiteral("mnuOutput"));
    menu->popup(window->mapToGlobal(QPoint(0, 0)));
    menu->hide();
}

void ClickEntry(QListWidget* list, int row) {
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

QStringList Entries(const QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        entries << list->item(i)->text();
    }
    return entries;
}

std::vector<int> SelectedRows(const QListWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected()) {
            rows.push_back(i);
        }
    }
    return rows;
}

QString CreatedLoadout(MainFixture& f) {
    QString text;
    // Queued before the trigger, which does not return while the output window is open: the timer
    // fires in that window's event loop, reads the text and closes it with done. Without an output
    // window the text stays empty.
    QTimer::singleShot(0, f.window.get(), [&] {
        if (frmOutput* output = f.window->OutputWindow()) {
            text = output->Text1->toPlainText();
            output->done(0);
        }
    });
    f.OpenOutputMenu();
    f.Action("mnuCreate")->trigger();
    return text;
}

} // namespace tambrix::ui::test
