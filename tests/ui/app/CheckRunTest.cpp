// tambrix --check as an installation check runs it: a copy of the program beside its settings
// opens a map and leaves what the program remembers between runs as it was.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class CheckRunTest : public QObject {
    Q_OBJECT

private slots:
    void leavesTheRecentMapsAlone_data();
    void leavesTheRecentMapsAlone();
};

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void CheckRunTest::leavesTheRecentMapsAlone_data() {
    QTest::addColumn<bool>("earlierMaps"); // tambrix.ini already lists a map
    QTest::newRow("first-run") << false;
    QTest::newRow("after-other-runs") << true;
}

// A portable copy keeps its recent maps in tambrix.ini beside it: --check neither makes that file
// nor changes it.
void CheckRunTest::leavesTheRecentMapsAlone() {
    QFETCH(bool, earlierMaps);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Tambrix Zoë"));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QLatin1Char('/') + QFileInfo(TAMBRIX_PROGRAM_FILE).fileName();
    QVERIFY(QFile::copy(QStringLiteral(TAMBRIX_PROGRAM_FILE), program));
    QVERIFY(QFile::copy(QStringLiteral(TAMBRIX_EXAMPLES_DIR "/appinfo.ini"),
                        folder + QStringLiteral("/appinfo.ini")));
    const QString prefs = folder + QStringLiteral("/tambrix.ini");
    const QString earlier = dir.filePath(QStringLiteral("earlier.vmf"));
    if (earlierMaps) {
        QSettings store(prefs, QSettings::IniFormat);
        store.setValue(QStringLiteral("recentMaps"), QStringList{earlier});
        store.sync();
        QCOMPARE(store.status(), QSettings::NoError);
    }
    const QByteArray before = ReadAll(prefs);
    const QString map = dir.filePath(QStringLiteral("пример.vmf"));
    QVERIFY(QFile::copy(QStringLiteral(TAMBRIX_EXAMPLES_DIR "/quillmere_example.vmf"), map));

    QProcess run;
#ifndef Q_OS_WIN
    // Without a display; the Windows program has its own platform only, which needs none.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(environment);
#endif
    run.start(program, {QStringLiteral("--check"), map});
    QVERIFY(run.waitForFinished(60000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(out.startsWith(QStringLiteral("WeaponSpawns - 3\nItemSpawns - 2\n")), qPrintable(out));

    QCOMPARE(QFileInfo::exists(prefs), earlierMaps);
    QCOMPARE(ReadAll(prefs), before);
    // Nor does it keep copies of edits beside the program.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/recovery")));
}

QTEST_MAIN(CheckRunTest)
#include "CheckRunTest.moc"
