// The Windows program files' resources: the program's icon, image by image, the version and the
// application manifest, in the window program and in its command-line companion.

#include "ui/app/ProgramArt.h"

#include <QtTest>

#include <cstring>
#include <iterator>
#include <string>
#include <windows.h>

using namespace tambrix::ui;

namespace {

// The program file's resources, loaded as data.
class ProgramFile {
public:
    // Opened as data, the file is mapped without running any of its code. A failed load leaves the
    // handle null, which IsLoaded reports.
    explicit ProgramFile(const QString& path)
        : m_module(LoadLibraryExW(path.toStdWString().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ProgramFile() {
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
    }
    // A copy would hold the same handle, and the module would be freed twice.
    ProgramFile(const ProgramFile&) = delete;
    ProgramFile& operator=(const ProgramFile&) = delete;

    // Check this before calling Resource: with a null module, FindResourceW searches the running
    // test program instead, and could answer with that program's resources.
    bool IsLoaded() const { return m_module != nullptr; }

    /// The bytes of one resource; empty when there is none.
    QByteArray Resource(LPCWSTR type, WORD id) const {
        HRSRC found = FindResourceW(m_module, MAKEINTRESOURCEW(id), type);
        if (found == nullptr) {
            return {};
        }
        HGLOBAL loaded = LoadResource(m_module, found);
        // LockResource only yields a pointer into the mapped file; there is nothing to unlock or
        // free afterwards.
        const void* data = loaded == nullptr ? nullptr : LockResource(loaded);
        if (data == nullptr) {
            return {};
        }
        // Copies the bytes, so the result stays valid after the module has been released.
        return QByteArray(static_cast<const char*>(data),
                          static_cast<qsizetype>(SizeofResource(m_module, found)));
    }

private:
    HMODULE m_module;
};

// Copied with memcpy because the values need not be aligned: the size in the first icon group
// entry begins at byte 14. The bytes are taken in the machine's order, little-endian on Windows as
// in the icon format. There is no range check here, so the caller has to make sure that `at` + 4
// lies within the bytes.
quint32 Read32(const QByteArray& bytes, qsizetype at) {
    quint32 value = 0;
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    return value;
}

quint16 Read16(const QByteArray& bytes, qsizetype at) {
    quint16 value = 0;
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    return value;
}

} // namespace

// Each test runs once for the window program and once for the command-line one. The icon and the
// raw manifest are read through ProgramFile, the version and the manifest's settings through the
// system's own functions for them.
class ProgramFileTest : public QObject {
    Q_OBJECT

private slots:
    void carriesTheProgramIcon_data();
    void carriesTheProgramIcon();
    void carriesTheVersion_data();
    void carriesTheVersion();
    void carriesTheManifest_data();
    void carriesTheManifest();
};

namespace {

// Gives the three tests the same two rows; each fetches only the columns it uses. `description` is
// the beginning of the file description, and `namesQt` marks the program that holds Qt, on which
// both the comments text and the scaling settings depend.
void AddProgramRows() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("namesQt");
    QTest::newRow("tambrix") << QString::fromUtf8(TAMBRIX_PROGRAM_FILE) << QStringLiteral("tambrix")
                             << QStringLiteral("Tambrix: ") << true;
    QTest::newRow("tambrix-cli") << QString::fromUtf8(TAMBRIX_CLI_FILE)
                                 << QStringLiteral("tambrix-cli")
                                 << QStringLiteral("Tambrix command line: ") << false;
}

} // namespace

void ProgramFileTest::carriesTheProgramIcon_data() {
    AddProgramRows();
}

void ProgramFileTest::carriesTheVersion_data() {
    AddProgramRows();
}

void ProgramFileTest::carriesTheManifest_data() {
    AddProgramRows();
}

// The icon group lists the icon file's images in its order, and each image resource holds the
// same bytes as the icon file drawn from the program's art.
void ProgramFileTest::carriesTheProgramIcon() {
    QFETCH(QString, path);
    const ProgramFile program(path);
    QVERIFY2(program.IsLoaded(), qPrintable(path));
    const QByteArray group = program.Resource(MAKEINTRESOURCEW(14), 1); // RT_GROUP_ICON
    const QByteArray file = IconFile(ProgramIconImages());
    // The header takes six bytes, with the number of images in the last two, so this has to hold
    // before the count is read.
    QVERIFY(group.size() >= 6);
    const quint16 count = Read16(file, 4);
    QCOMPARE(count, 13);
    QCOMPARE(Read16(group, 4), count);
    // The 6-byte header and 13 entries of 14 bytes make 188 bytes.
    QCOMPARE(group.size(), 6 + 14 * count);
    for (quint16 n = 0; n < count; ++n) {
        // Entries take 16 bytes in an icon file but 14 in a group, because the file ends each with
        // a 4-byte offset and the group with a 2-byte resource id. For n = 1 they begin at 22 and
        // 20.
        const qsizetype fileEntry = 6 + 16 * n;
        const qsizetype groupEntry = 6 + 14 * n;
        // Width, height, colours, planes and bits are the same in both directories.
        QCOMPARE(group.mid(groupEntry, 8), file.mid(fileEntry, 8));
        const quint32 size = Read32(file, fileEntry + 8);
        const quint32 offset = Read32(file, fileEntry + 12);
        QCOMPARE(Read32(group, groupEntry + 8), size);
        // Type 3 is RT_ICON; each image is a resource of its own, found by the id at the end of
        // the group entry.
        const QByteArray image =
            program.Resource(MAKEINTRESOURCEW(3), Read16(group, groupEntry + 12));
        QCOMPARE(image, file.mid(offset, size));
    }
    // What the system makes of it: a 48-pixel icon in full colour.
    HICON icon = nullptr;
    // Asks for the first icon in its large size only, the small one being declined with a null
    // pointer, so exactly one is returned.
    QCOMPARE(ExtractIconExW(path.toStdWString().c_str(), 0, &icon, nullptr, 1), 1u);
    QVERIFY(icon != nullptr);
    // The extracted icon belongs to the caller.
    DestroyIcon(icon);
}

void ProgramFileTest::carriesTheVersion() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(bool, namesQt);
    const std::wstring file = path.toStdWString();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    // Zero means that the file has no version resource or cannot be read.
    QVERIFY(size > 0);
    QByteArray info(static_cast<qsizetype>(size), '\0');
    QVERIFY(GetFileVersionInfoW(file.c_str(), 0, size, info.data()));

    void* fixed = nullptr;
    UINT fixedSize = 0;
    // The query for the root block returns a pointer into `info`, not a copy, so `info` has to
    // stay unchanged while `version` is used.
    QVERIFY(VerQueryValueW(info.constData(), L"\\", &fixed, &fixedSize));
    const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    QCOMPARE(version->dwSignature, 0xFEEF04BDu);
    // Each 32-bit half packs two numbers, the first in its high word. 0x00010002 and 0x00030000
    // would give "1.2.3"; the fourth number is left out.
    const QString numbers = QStringLiteral("%1.%2.%3")
                                .arg(HIWORD(version->dwFileVersionMS))
                                .arg(LOWORD(version->dwFileVersionMS))
                                .arg(HIWORD(version->dwFileVersionLS));
    QCOMPARE(numbers, QStringLiteral(TAMBRIX_VERSION));

    const auto text = [&](const wchar_t* field) {
        void* value = nullptr;
        UINT length = 0;
        // The strings are stored under a language and a code page: 0409 is US English and 04B0 is
        // Unicode. Under another pair the fields would not be found.
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + field;
        // A missing field becomes an empty string, so the comparisons below fail with a readable
        // message.
        if (!VerQueryValueW(info.constData(), key.c_str(), &value, &length) || length == 0) {
            return QString();
        }
        return QString::fromWCharArray(static_cast<const wchar_t*>(value));
    };
    QCOMPARE(text(L"ProductName"), QStringLiteral("Tambrix"));
    QCOMPARE(text(L"ProductVersion"), QStringLiteral(TAMBRIX_VERSION));
    QCOMPARE(text(L"FileVersion"), QStringLiteral(TAMBRIX_VERSION));
    QCOMPARE(text(L"OriginalFilename"), name + QStringLiteral(".exe"));
    QVERIFY2(text(L"FileDescription").startsWith(description),
             qPrintable(text(L"FileDescription")));
    // The licence, and Qt's where the program holds Qt.
    QVERIFY2(text(L"LegalCopyright").contains(QStringLiteral("GPL-3.0-or-later")),
             qPrintable(text(L"LegalCopyright")));
    QVERIFY(text(L"Comments").contains(QStringLiteral("GNU General Public License")));
    // Checked in both directions: the command-line program, which holds no Qt, must not mention
    // its licence.
    QCOMPARE(text(L"Comments").contains(QStringLiteral("Qt under the GNU Lesser")), namesQt);
}

// The manifest the system applies when it starts the program: both take long paths and are made
// for Windows 10 and 11; the window program, which holds Qt, draws at each monitor's own scale.
void ProgramFileTest::carriesTheManifest() {
    QFETCH(QString, path);
    QFETCH(bool, namesQt);
    const ProgramFile program(path);
    QVERIFY2(program.IsLoaded(), qPrintable(path));
    // CREATEPROCESS_MANIFEST_RESOURCE_ID of RT_MANIFEST, the one a program's process gets.
    const QByteArray manifest = program.Resource(MAKEINTRESOURCEW(24), 1);
    QVERIFY2(!manifest.isEmpty(), "no manifest");
    QVERIFY(manifest.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
    QVERIFY2(manifest.contains("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),
             manifest.constData());
    QVERIFY2(manifest.contains("<requestedExecutionLevel level=\"asInvoker\""),
             manifest.constData());

    // Read as the system reads it: the settings of its activation context.
    const std::wstring file = path.toStdWString();
    ACTCTXW context{};
    context.cbSize = sizeof context;
    // Tells the system that lpResourceName is set, so that it takes resource 1 of the program file
    // and does not read the file itself as a manifest.
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = file.c_str();
    context.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE activation = CreateActCtxW(&context);
    QVERIFY2(activation != INVALID_HANDLE_VALUE,
             qPrintable(QStringLiteral("the manifest was refused: error %1").arg(GetLastError())));
    const auto setting = [activation](const wchar_t* space, const wchar_t* name) {
        wchar_t value[64] = {};
        SIZE_T written = 0;
        // Fails for a setting the manifest does not have, and the empty string then returned is
        // what the command-line program is expected to give for both scaling settings.
        if (!QueryActCtxSettingsW(0, activation, space, name, value, std::size(value), &written)) {
            return QString();
        }
        return QString::fromWCharArray(value);
    };
    const wchar_t* const Settings2005 = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
    const wchar_t* const Settings2016 = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
    const QString longPaths = setting(Settings2016, L"longPathAware");
    const QString awareness = setting(Settings2016, L"dpiAwareness");
    const QString aware = setting(Settings2005, L"dpiAware");
    // The three settings are read before this, since the lambda needs the open context, and
    // compared after it, since a failing QCOMPARE returns at once and would leave the context
    // held.
    ReleaseActCtx(activation);
    QCOMPARE(longPaths, QStringLiteral("true"));
    QCOMPARE(awareness, namesQt ? QStringLiteral("PerMonitorV2") : QString());
    QCOMPARE(aware, namesQt ? QStringLiteral("true/pm") : QString());
}

QTEST_MAIN(ProgramFileTest)
#include "ProgramFileTest.moc"
