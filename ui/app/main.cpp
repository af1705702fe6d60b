// Starts the desktop program: reads the command line, finds the settings file, shows the main
// window and opens the map named on the command line once start-up is done.

#include "core/ConsoleText.h"
#include "core/MapDocument.h"
#include "core/Paths.h"
#include "core/SettingsLocation.h"
#include "ui/mainwindow/SpawnEditGroup.h"
#include "ui/mainwindow/UserPrefs.h"
#include "ui/mainwindow/frmMain.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/FilePaths.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QGroupBox>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {

/// Prints UTF-8 on every system: a console of Windows shows every name, a file or pipe gets the
/// bytes of the Linux build. The ANSI code page would turn a name outside it into "?".
void Print(std::FILE* stream, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    (void)tambrix::core::WriteText(
        stream, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

/// For --check: no dialog is shown; messages go to standard error and the file dialog cancels.
class ConsoleDialogs final : public tambrix::ui::Dialogs {
public:
    QString GetOpenFileName(QWidget*, const QString&, const QString&, const QString&,
                            const QString&) override {
        return {};
    }
    QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&,
                            const QString&) override {
        return {};
    }
    void Message(QWidget*, const QString& text, const QString& title,
                 tambrix::ui::MessageIcon) override {
        Print(stderr, title + QStringLiteral(": ") + text + QLatin1Char('\n'));
    }
};

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption settings{QStringLiteral("settings"),
                                QStringLiteral("Use FILE as the settings file."),
                                QStringLiteral("FILE")};
    QCommandLineOption check{QStringLiteral("check"),
                             QStringLiteral("Open MAP, print what the window then shows and quit, "
                                            "without showing any window or message (exit status "
                                            "0 when the map opened); for checking an "
                                            "installation.")};

    CommandLine() {
        parser.setApplicationDescription(
            QStringLiteral("Gives the weapon and item spawn points of a Quillmere map their "
                           "delays and entities, and writes the MapLoadouts text."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(settings);
        parser.addOption(check);
        parser.addPositionalArgument(QStringLiteral("MAP"),
                                     QStringLiteral("a map to open: .bsp compiled or .vmf editor"),
                                     QStringLiteral("[MAP]"));
    }
};

/// Whether `argument` is the Qt option `name`, written with one dash or two.
bool IsQtOption(std::string_view argument, std::string_view name) {
    if (argument.substr(0, 2) == "--") {
        argument.remove_prefix(2);
    } else if (argument.substr(0, 1) == "-") {
        argument.remove_prefix(1);
    } else {
        return false;
    }
    return argument == name;
}

/// The options that Qt's window system takes for itself, each with the value that follows it.
constexpr std::string_view QtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "style",
    "stylesheet"};
/// The ones without a value.
constexpr std::string_view QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

/// The command line without the options Qt's window system takes for itself, which the window's
/// own parsing later never sees; so they are not refused as unknown before the window is made.
QStringList WithoutQtOptions(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray argument = arguments[i].toUtf8();
        const std::string_view text(argument.constData(),
                                    static_cast<std::size_t>(argument.size()));
        const auto is = [text](std::string_view name) { return IsQtOption(text, name); };
        if (i > 0 &&
            std::any_of(std::begin(QtOptionsWithValue), std::end(QtOptionsWithValue), is)) {
            ++i; // and its value
            continue;
        }
        if (i > 0 && std::any_of(std::begin(QtFlags), std::end(QtFlags), is)) {
            continue;
        }
        kept << arguments[i];
    }
    return kept;
}

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
/// Whether the command line or the environment chooses Qt's window system.
bool PlatformIsChosen(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return true;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (IsQtOption(argv[i], "platform")) {
            return true;
        }
    }
    return false;
}
#endif

std::optional<std::filesystem::path> GivenSettings(const CommandLine& line) {
    if (!line.parser.isSet(line.settings)) {
        return std::nullopt;
    }
    return tambrix::ui::PathFromQt(line.parser.value(line.settings));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setOrganizationName(QStringLiteral("tambrix"));
    QCoreApplication::setApplicationName(QStringLiteral("tambrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAMBRIX_VERSION));
    const tambrix::core::SettingsPlaces places = tambrix::core::PlacesOfThisProgram();
    {
        // Help, version and wrong arguments need no display.
        QCoreApplication console(argc, argv);
        CommandLine line;
        const bool parsed = line.parser.parse(WithoutQtOptions(QCoreApplication::arguments()));
        // A settings file the system would take for a stream of another file is refused before
        // anything reads or writes it.
        std::optional<std::string> badSettings;
        if (parsed && line.parser.isSet(line.settings)) {
            badSettings = tambrix::core::WhyNotAFileName(*GivenSettings(line));
        }
        // A window program of Windows has no console: what it prints goes to the streams it was
        // given when they are redirected, else to the console it was started from.
        if (!parsed || badSettings || line.parser.isSet(QStringLiteral("help")) ||
            line.parser.isSet(QStringLiteral("help-all")) ||
            line.parser.isSet(QStringLiteral("version")) || line.parser.isSet(line.check) ||
            line.parser.positionalArguments().size() > 1) {
            tambrix::core::JoinParentConsole();
        }
        if (parsed && (line.parser.isSet(QStringLiteral("help")) ||
                       line.parser.isSet(QStringLiteral("help-all")))) {
            const std::string inUse = tambrix::core::DescribeSettings(
                tambrix::core::ChooseSettingsFile(places, GivenSettings(line)));
            Print(stdout, line.parser.helpText() + QStringLiteral("\nSettings file in use:\n  ") +
                              FromUtf8(inUse) + QLatin1Char('\n'));
            return 0;
        }
        if (parsed && line.parser.isSet(QStringLiteral("version"))) {
            Print(stdout, QStringLiteral("tambrix " TAMBRIX_VERSION "\n"));
            return 0;
        }
        QString error = parsed ? QString() : line.parser.errorText();
        if (parsed && line.parser.positionalArguments().size() > 1) {
            error = QStringLiteral("one map at a time, please");
        } else if (parsed && line.parser.isSet(line.check) &&
                   line.parser.positionalArguments().isEmpty()) {
            error = QStringLiteral("--check needs a MAP");
        } else if (badSettings) {
            error = QStringLiteral("settings file \"%1\": %2")
                        .arg(FromUtf8(tambrix::core::ShownFileName(*GivenSettings(line))),
                             FromUtf8(*badSettings));
        }
        if (!error.isEmpty()) {
            Print(stderr, QStringLiteral("tambrix: %1 (see --help)\n").arg(error));
            return 2;
        }
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
        // --check shows nothing, and is meant for machines without a display too: it needs no
        // window system unless the user names one. (Windows and macOS always have theirs, and a
        // program built there may carry no other.)
        if (parsed && line.parser.isSet(line.check) && !PlatformIsChosen(argc, argv)) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
#endif
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tambrix.Tambrix"));
    CommandLine line;
    line.parser.process(app);
    const bool check = line.parser.isSet(line.check);

    const tambrix::core::SettingsReady settings = tambrix::core::PrepareSettingsFile(
        tambrix::core::ChooseSettingsFile(places, GivenSettings(line)));
    // A portable copy keeps its recent maps beside it, never in the user's profile.
    if (const std::filesystem::path prefs = tambrix::core::PortablePrefsFile(places);
        !prefs.empty()) {
        tambrix::ui::KeepPrefsIn(FromUtf8(tambrix::core::PathText(prefs)));
    }
    tambrix::core::MapDocument document; // the open map, made once and handed down
    tambrix::ui::QtDialogs shownDialogs;
    ConsoleDialogs consoleDialogs;
    tambrix::ui::Dialogs& dialogs =
        check ? static_cast<tambrix::ui::Dialogs&>(consoleDialogs) : shownDialogs;
    tambrix::ui::frmMain window(document, dialogs, settings.choice.file);
    window.SetSettingsDescription(FromUtf8(tambrix::core::DescribeSettings(settings.choice)));
    window.SetSettingsReadOnly(tambrix::core::IsNeverWritten(settings.choice));
    if (!settings.problem.empty()) {
        window.AddStartUpProblem(FromUtf8(settings.problem));
    }
    // --check only looks: it neither keeps nor offers copies of edits, and leaves the recent
    // maps and the dialogs' folders as they were.
    window.RememberOpenedMaps(!check);
    if (const std::filesystem::path recovery = tambrix::core::RecoveryFolder(places);
        !check && !recovery.empty() && tambrix::ui::KeepsRecoveryCopies()) {
        window.KeepRecoveryCopies(recovery);
    }
    if (!line.parser.positionalArguments().isEmpty()) {
        window.OpenAfterStartUp(line.parser.positionalArguments().constFirst());
    }
    if (check) {
        QObject::connect(&window, &tambrix::ui::frmMain::OpeningDone, &app, [&window](bool opened) {
            Print(stdout, window.Weapons()->ListFrame->title() + QLatin1Char('\n') +
                              window.Items()->ListFrame->title() + QLatin1Char('\n') +
                              QDir::toNativeSeparators(window.StatusText()) + QLatin1Char('\n'));
            QCoreApplication::exit(opened ? 0 : 1);
        });
    } else {
        window.show();
    }
    return QApplication::exec();
}
