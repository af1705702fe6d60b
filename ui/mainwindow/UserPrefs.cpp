#include "ui/mainwindow/UserPrefs.h"

#include "ui/platform/FilePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QVariant>

#include <string>

namespace tambrix::ui {

namespace {

const QString RecentKey = QStringLiteral("recentMaps");
const QString MapFolderKey = QStringLiteral("dialogs/mapFolder");
const QString LoadoutFolderKey = QStringLiteral("dialogs/loadoutFolder");
// Relative to the main window; the key of the screen positions kept before is not read.
const QString OverviewPlaceKey = QStringLiteral("windows/overviewFromMain");
const QString RecoveryKey = QStringLiteral("recovery/keepCopies");
const QString ColouringKey = QStringLiteral("overview/colourBy");

/// Where the store lives for this run: empty for the user's own settings place, else the INI
/// file beside a portable program.
QString& PrefsFile() {
    static QString file;
    return file;
}

/// What could not be stored, kept for the rest of the run; it wins over the store.
QHash<QString, QVariant>& RunOnly() {
    static QHash<QString, QVariant> values;
    return values;
}

/// The program's own store, whatever the application's names are. On Windows it is a file in the
/// user's application data rather than the registry, so that a program unpacked from a zip leaves
/// nothing behind in the system.
QSettings Store() {
    if (!PrefsFile().isEmpty()) {
        return QSettings(PrefsFile(), QSettings::IniFormat);
    }
#ifdef Q_OS_WIN
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tambrix"),
                     QStringLiteral("tambrix"));
#else
    return QSettings(QStringLiteral("tambrix"), QStringLiteral("tambrix"));
#endif
}

QVariant Value(const QString& key) {
    const auto kept = RunOnly().constFind(key);
    return kept != RunOnly().constEnd() ? *kept : Store().value(key);
}

void SetValue(const QString& key, const QVariant& value) {
    QSettings store = Store();
    store.setValue(key, value);
    store.sync();
    if (store.status() == QSettings::NoError) {
        RunOnly().remove(key);
    } else {
        RunOnly().insert(key, value);
    }
}

QString ExistingFolder(const QString& key) {
    const QString folder = Value(key).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void RememberFolderOf(const QString& key, const QString& filePath) {
    SetValue(key, QDir::toNativeSeparators(QFileInfo(filePath).absolutePath()));
}

} // namespace

void KeepPrefsIn(const QString& file) {
    PrefsFile() = file;
    RunOnly().clear();
}

QString PrefsFileInUse() {
    return PrefsFile().isEmpty() ? Store().fileName() : PrefsFile();
}

QStringList RecentMaps() {
    QStringList maps = Value(RecentKey).toStringList();
    maps.removeAll(QString());
    // One entry a name: on Windows "C:\\MAPS\\A.VMF" and "C:\\maps\\a.vmf" are one file, the
    // first (newest) spelling stays.
    QStringList seen;
    maps.removeIf([&seen](const QString& map) {
        const QString key = SameNameKey(map);
        if (seen.contains(key)) {
            return true;
        }
        seen << key;
        return false;
    });
    return maps.mid(0, RecentMapsLimit);
}

void AddRecentMap(const QString& path) {
    QStringList maps = RecentMaps();
    // Entries that name the same file go: the entry is the name it was opened under last.
    const QString key = SameFileKey(path);
    maps.removeIf([&key](const QString& map) { return SameFileKey(map) == key; });
    maps.prepend(path);
    SetValue(RecentKey, maps.mid(0, RecentMapsLimit));
}

void RemoveRecentMap(const QString& path) {
    QStringList maps = RecentMaps();
    maps.removeAll(path);
    SetValue(RecentKey, maps);
}

QString MapFolder() {
    return ExistingFolder(MapFolderKey);
}

void RememberMapFolder(const QString& mapPath) {
    RememberFolderOf(MapFolderKey, mapPath);
}

QString LoadoutFolder() {
    return ExistingFolder(LoadoutFolderKey);
}

void RememberLoadoutFolder(const QString& loadoutPath) {
    RememberFolderOf(LoadoutFolderKey, loadoutPath);
}

bool KeepsRecoveryCopies() {
    return Value(RecoveryKey).toBool() || !Value(RecoveryKey).isValid();
}

QRect OverviewPlace() {
    return Value(OverviewPlaceKey).toRect();
}

void RememberOverviewPlace(const QRect& place) {
    if (Value(OverviewPlaceKey).toRect() != place) {
        SetValue(OverviewPlaceKey, place);
    }
}

ColourBy OverviewColourBy() {
    const std::string key = Value(ColouringKey).toString().toStdString();
    return ColourByFromKey(key).value_or(ColourBy::Kind);
}

void RememberOverviewColourBy(ColourBy by) {
    const std::string_view key = ColourByKey(by);
    SetValue(ColouringKey, QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
}

} // namespace tambrix::ui
