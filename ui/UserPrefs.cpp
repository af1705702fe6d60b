#include "ui/UserPrefs.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tambrix::ui {

namespace {

const QString RecentKey = QStringLiteral("recentMaps");
const QString MapFolderKey = QStringLiteral("dialogs/mapFolder");
const QString LoadoutFolderKey = QStringLiteral("dialogs/loadoutFolder");

/// The program's own store, whatever the application's names are. On Windows it is a file in the
/// user's application data rather than the registry, so that a program unpacked from a zip leaves
/// nothing behind in the system.
QSettings Store() {
#ifdef Q_OS_WIN
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tambrix"),
                     QStringLiteral("tambrix"));
#else
    return QSettings(QStringLiteral("tambrix"), QStringLiteral("tambrix"));
#endif
}

void WriteRecent(const QStringList& maps) {
    QSettings store = Store();
    store.setValue(RecentKey, maps);
}

QString ExistingFolder(const QString& key) {
    const QString folder = Store().value(key).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void RememberFolderOf(const QString& key, const QString& filePath) {
    QSettings store = Store();
    store.setValue(key, QDir::toNativeSeparators(QFileInfo(filePath).absolutePath()));
}

} // namespace

QStringList RecentMaps() {
    QStringList maps = Store().value(RecentKey).toStringList();
    maps.removeAll(QString());
    maps.removeDuplicates();
    return maps.mid(0, RecentMapsLimit);
}

void AddRecentMap(const QString& path) {
    QStringList maps = RecentMaps();
    maps.removeAll(path);
    maps.prepend(path);
    WriteRecent(maps.mid(0, RecentMapsLimit));
}

void RemoveRecentMap(const QString& path) {
    QStringList maps = RecentMaps();
    maps.removeAll(path);
    WriteRecent(maps);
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

} // namespace tambrix::ui
