// What the program remembers between runs: in the user's own place, or beside a portable program,
// and for the run only where nothing can be stored.

#include "ui/mainwindow/UserPrefs.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace tambrix::ui;

// Checks the free functions that remember recent maps, folders and the recovery setting against a
// chosen place of storage. Before each test init makes a fresh temporary folder and points the
// user's own place into it. KeepPrefsIn then picks the storage: an empty path means the user's
// place, a file path the portable file. Calling it again with the same path stands in for a new
// run. The choice outlives a test, so cleanup sets it back.
class UserPrefsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void portableKeepsEverythingBesideIt();
    void portableStartsWithoutTheProfilesRecentMaps();
    void unwritableFolderKeepsForTheRunOnly();
    void copiesOfEditsAreKeptUnlessTurnedOff_data();
    void copiesOfEditsAreKeptUnlessTurnedOff();

private:
    // Replaced by init for each test, which deletes the previous folder with all its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only named, not created, so its mere existence shows that something was written there.
    QString m_userFolder;
};

void UserPrefsTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_userFolder = m_dir->filePath(QStringLiteral("user"));
    // setPath acts on one format at a time and not on QSettings objects that already exist, so
    // both formats are redirected before KeepPrefsIn picks the place.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, m_userFolder);
    }
    KeepPrefsIn(QString());
}

void UserPrefsTest::cleanup() {
    KeepPrefsIn(QString());
}

void UserPrefsTest::portableKeepsEverythingBesideIt() {
    const QString programFolder = m_dir->filePath(QStringLiteral("Карты Zoë"));
    QVERIFY(QDir().mkpath(programFolder));
    const QString map = programFolder + QStringLiteral("/пример.vmf");
    QVERIFY(QFile(map).open(QIODevice::WriteOnly));
    const QString prefs = programFolder + QStringLiteral("/tambrix.ini");
    KeepPrefsIn(prefs);
    QCOMPARE(PrefsFileInUse(), prefs);

    AddRecentMap(map);
    RememberMapFolder(map);
    RememberLoadoutFolder(map);

    QCOMPARE(RecentMaps(), QStringList{map});
    QCOMPARE(MapFolder(), QDir::toNativeSeparators(programFolder));
    QVERIFY(QFile::exists(prefs));
    QSettings beside(prefs, QSettings::IniFormat);
    // Ties the test to the stored key and its string list form; renaming either would lose the
    // lists users already have.
    QCOMPARE(beside.value(QStringLiteral("recentMaps")).toStringList(), QStringList{map});
    // The user's own place is never touched.
    QVERIFY2(!QFileInfo::exists(m_userFolder), qPrintable(m_userFolder));

    // A later run of the same copy finds them again.
    KeepPrefsIn(prefs);
    QCOMPARE(RecentMaps(), QStringList{map});
    QCOMPARE(LoadoutFolder(), QDir::toNativeSeparators(programFolder));
}

void UserPrefsTest::portableStartsWithoutTheProfilesRecentMaps() {
    const QString old = m_dir->filePath(QStringLiteral("old.vmf"));
    // Goes to the user's place, since init left the storage there; after the switch neither list
    // nor folder may carry over.
    AddRecentMap(old);
    QCOMPARE(RecentMaps(), QStringList{old});
    KeepPrefsIn(m_dir->filePath(QStringLiteral("tambrix.ini")));
    QCOMPARE(RecentMaps(), QStringList());
    QCOMPARE(MapFolder(), QString());
}

void UserPrefsTest::unwritableFolderKeepsForTheRunOnly() {
    // A folder where the file should be: nothing can replace it, also for root.
    const QString prefs = m_dir->filePath(QStringLiteral("tambrix.ini"));
    QVERIFY(QDir().mkdir(prefs));
    KeepPrefsIn(prefs);
    const QString first = m_dir->filePath(QStringLiteral("first.vmf"));
    const QString second = m_dir->filePath(QStringLiteral("second.bsp"));
    AddRecentMap(first);
    AddRecentMap(second);
    RememberMapFolder(second);
    // The map added last comes first.
    QCOMPARE(RecentMaps(), (QStringList{second, first}));
    QCOMPARE(MapFolder(), QDir::toNativeSeparators(m_dir->path()));
    RemoveRecentMap(second);
    QCOMPARE(RecentMaps(), QStringList{first});
    QVERIFY(QFileInfo(prefs).isDir());
    QVERIFY(!QFileInfo::exists(m_userFolder));

    // The next run starts empty.
    KeepPrefsIn(prefs);
    QCOMPARE(RecentMaps(), QStringList());
}

void UserPrefsTest::copiesOfEditsAreKeptUnlessTurnedOff_data() {
    QTest::addColumn<QString>("lines"); // of the [recovery] group in tambrix.ini
    QTest::addColumn<bool>("kept");
    QTest::newRow("nothing-said") << QString() << true;
    QTest::newRow("turned-off") << "keepCopies=false" << false;
    QTest::newRow("turned-on") << "keepCopies=true" << true;
    QTest::newRow("zero") << "keepCopies=0" << false;
}

void UserPrefsTest::copiesOfEditsAreKeptUnlessTurnedOff() {
    QFETCH(QString, lines);
    QFETCH(bool, kept);
    const QString prefs = m_dir->filePath(QStringLiteral("tambrix.ini"));
    QFile file(prefs);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[recovery]\n%1\n").arg(lines).toUtf8());
    // Closing flushes the text to disk before KeepPrefsIn looks at the file.
    file.close();
    KeepPrefsIn(prefs);
    // With nothing said the group is empty, and a missing key must count as on.
    QCOMPARE(KeepsRecoveryCopies(), kept);
}

QTEST_MAIN(UserPrefsTest)
#include "UserPrefsTest.moc"
