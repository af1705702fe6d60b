/*
 * Exercises saving a file as a whole, so that its name shows either the old bytes or the new ones,
 * and reading a whole file back. A typical test makes a scratch TempDir, saves or reads there,
 * then checks the result, the bytes under the target name and the list of names in the folder,
 * because a forgotten temporary file shows only in that list. WriteFaults steers a save into rare
 * paths: it can stop the write after some bytes, fail the rename, pause midway, feed in system
 * error codes or pose as a link. Tests of links, modes and owners are built outside Windows, those
 * of the replacing call and device names on Windows. Some tests need a child process, to give up
 * the super-user's rights or to be cut off midway.
 */
#include "core/AtomicFile.h"

#include "RowName.h"
#include "System.h"
#include "TempDir.h"

#include "core/Paths.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tambrix::core {
namespace {

using tambrix::test::TempDir;
using Names = std::vector<std::string>;

using namespace std::string_literals;

// The `s` suffix keeps the zero byte and what follows it; made from a plain `const char*`, the
// string would end there. The line ends would show a text-mode write, and \xE9 before a space is
// not valid UTF-8.
const std::string OldBytes = "[appinfo]\r\ncolorize=1\r\n\0\xE9 old tail"s;

TEST(AtomicFile, WritesNewFileExactlyAndLeavesNothingElse) {
    TempDir folder;
    // The space after \xFF is needed: a hex escape takes every hex digit that follows, so it would
    // swallow the "e" of "end".
    const std::string bytes = "line\r\n\0\xE9\xFF end"s;
    const auto written = WriteFileAtomically(folder.Path("out.txt"), bytes);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(folder.Read("out.txt"), bytes);
    // Comparing the whole list, rather than looking for one name, is what shows a temporary file
    // left behind.
    EXPECT_EQ(folder.Names(), Names{"out.txt"});
}

TEST(AtomicFile, ReplacesOldFileAndKeepsItsPermissions) {
#ifdef _WIN32
    // The skip returns from the test at run time; the rest is still compiled on Windows and must
    // stay valid there.
    GTEST_SKIP() << "Windows files have no owner, group and other permission bits to keep";
#endif
    namespace fs = std::filesystem;
    TempDir folder;
    const std::string path = folder.Write("out.txt", OldBytes);
    // Mode 0640. With the common umask of 022 a new file would get 0644 instead, so finding 0640
    // after the save shows that the bits came from the old file.
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, mode);
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(folder.Read("out.txt"), "new");
    EXPECT_EQ(folder.Names(), Names{"out.txt"});
    EXPECT_EQ(fs::status(path).permissions(), mode);
}

TEST(AtomicFile, WritesEmptyFile) {
    TempDir folder;
    const std::string path = folder.Write("out.txt", OldBytes);
    // Zero bytes is still a save: if it were taken as nothing to do, OldBytes would remain.
    ASSERT_TRUE(WriteFileAtomically(path, ""));
    EXPECT_EQ(folder.Read("out.txt"), "");
}

struct FaultRow {
    const char* name;
    // The first value is the number of bytes let through before the write fails, empty for no such
    // failure; the second makes the rename fail.
    WriteFaults faults;
};

/// Rows print by name in failure reports.
template <class Row>
requires requires(const Row& row) {
    row.name;
}
// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of the
// row types. The constraint limits it to types with a `name`; others keep their usual printing.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class AtomicFileFaults : public testing::TestWithParam<FaultRow> {};

TEST_P(AtomicFileFaults, FailedWriteKeepsOldFileWholeAndRemovesTemporary) {
    TempDir folder;
    const std::string path = folder.Write("settings.ini", OldBytes);
    // 100000 bytes is more than the largest fault position used below, 99999, so each of the byte
    // faults strikes before the text is complete.
    const auto written = WriteFileAtomically(path, std::string(100000, 'x'), GetParam().faults);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find(path), std::string::npos) << written.error().message;
    // The fault must hit only the new file made beside the old one; a save that opened the old
    // file for writing would already have cut it short.
    EXPECT_EQ(folder.Read("settings.ini"), OldBytes);
    EXPECT_EQ(folder.Names(), Names{"settings.ini"});
}

// The rows walk through the stages of a save: nothing written, 4096 of 100000 bytes, all but the
// last byte, and all bytes written but the final rename refused. The last one has an empty byte
// limit, so that the write itself succeeds.
INSTANTIATE_TEST_SUITE_P(Faults, AtomicFileFaults,
                         testing::Values(FaultRow{"BeforeFirstByte", {0, false}},
                                         FaultRow{"PartWay", {4096, false}},
                                         FaultRow{"OneByteShort", {99999, false}},
                                         FaultRow{"Rename", {{}, true}}),
                         test::RowName());

namespace fs = std::filesystem;

/// The names in `folder`, sorted.
Names NamesIn(const fs::path& folder) {
    Names names;
    // The iterator gives entries in no fixed order, hence the sort below; it leaves out "." and
    // ".." and does not go into subfolders.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(Utf8FromPath(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32

// How a save treats links, permissions and owners. These use the system's own calls: the rules
// are those of POSIX systems (Windows keeps none of these bits).

std::uint32_t ModeOf(const std::string& path) {
    struct stat info {};
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
    // functions. If the call fails, `info` is still zeroed and the mode comes out as 0. The call
    // follows links, so a link gives the mode of its target.
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type and keeps the nine permission bits together with set-user,
    // set-group and sticky.
    return info.st_mode & 07777;
}

// A folder entry holds at most 255 bytes: the new file made beside a file of the longest names
// must still fit, or the save fails although the file itself could be written.
struct LongNameRow {
    const char* name;
    std::string fileName;
    bool exists; ///< the save replaces a file of that name
};

class AtomicFileLongNames : public testing::TestWithParam<LongNameRow> {};

TEST_P(AtomicFileLongNames, SavesUnderTheLongestNames) {
    const LongNameRow& row = GetParam();
    TempDir folder;
    // Rows with an old file take the replacing path, the others the creating one; the name limit
    // holds for the temporary file in both.
    if (row.exists) {
        folder.Write(row.fileName, OldBytes);
    }
    const auto written = WriteFileAtomically(folder.Path(row.fileName), "new");
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(folder.Read(row.fileName), "new");
    // The only entry must carry the full name: neither a shortened name nor a temporary file may
    // remain.
    EXPECT_EQ(folder.Names(), Names{row.fileName});
}

// Each name is exactly 255 bytes: 255 letters, or 251 letters and the four bytes of ".txt", or one
// byte and 127 characters of two bytes, 1 + 127 * 2 = 255.
INSTANTIATE_TEST_SUITE_P(
    Names, AtomicFileLongNames,
    testing::Values(LongNameRow{"NewFileOf255Bytes", std::string(255, 'a'), false},
                    LongNameRow{"ReplacedFileOf255Bytes", std::string(251, 'b') + ".txt", true},
                    // 255 bytes in UTF-8, mostly two-byte characters.
                    LongNameRow{"TwoByteCharacters",
                                [] {
                                    // The single leading byte shifts the pairs to odd offsets, so
                                    // a cut after an even number of bytes, say 200, falls in the
                                    // middle of a character.
                                    std::string name = "x";
                                    for (int i = 0; i < 127; ++i) {
                                        name += "\xC3\xA9";
                                    }
                                    return name;
                                }(),
                                true}),
    test::RowName());

// Runs with the fault rows given above: GoogleTest applies an instantiation to all tests of the
// suite, also those defined after it.
TEST_P(AtomicFileFaults, FailedWriteThroughALinkKeepsTheTargetAndTheLink) {
    TempDir folder;
    fs::create_directory(folder.Path("real"));
    const std::string target = folder.Write("real/settings.ini", OldBytes);
    // The link text is relative to the folder that holds the link, not to the current folder, so
    // the save has to resolve it from there.
    fs::create_symlink("real/settings.ini", folder.Path("settings.ini"));
    const auto written = WriteFileAtomically(folder.Path("settings.ini"), std::string(100000, 'x'),
                                             GetParam().faults);
    ASSERT_FALSE(written);
    // The message must name the file that could not be written, which is the target and not merely
    // the link.
    EXPECT_NE(written.error().message.find(target), std::string::npos) << written.error().message;
    EXPECT_EQ(test::ReadBytes(target), OldBytes);
    EXPECT_TRUE(fs::is_symlink(folder.Path("settings.ini")));
    EXPECT_EQ(folder.Names(), (Names{"real", "settings.ini"}));
    // The temporary file of a save through a link belongs beside the target, so the inner folder
    // needs its own look for leftovers.
    EXPECT_EQ(NamesIn(folder.Path("real")), Names{"settings.ini"});
}

struct LinkRow {
    const char* name;
    // The second text is stored in the link as it stands and must read back unchanged after the
    // save, relative parts included.
    std::vector<std::pair<std::string, std::string>> links; ///< link name, what it points to
    const char* saved;                                      ///< the name the save is given
    const char* target;                                     ///< the file that must get the bytes
    bool targetExists;
};

class AtomicFileLinks : public testing::TestWithParam<LinkRow> {};

TEST_P(AtomicFileLinks, ReplacesTheTargetAndKeepsTheLinks) {
    const LinkRow& row = GetParam();
    TempDir folder;
    // Made for each row, even where no link uses it, which is why the expected top names begin
    // with "sub".
    fs::create_directory(folder.Path("sub"));
    if (row.targetExists) {
        folder.Write(row.target, OldBytes);
        // 0604 is an unlikely mode for a new file, so finding it after the save shows that it was
        // taken over from the old target.
        ASSERT_EQ(::chmod(folder.Path(row.target).c_str(), 0604), 0);
    }
    // A link may be made before its target exists, so chains and links to a file not yet made need
    // no special order here.
    for (const auto& [link, to] : row.links) {
        fs::create_symlink(to, folder.Path(link));
    }
    const auto written = WriteFileAtomically(folder.Path(row.saved), "new bytes");
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(folder.Read(row.target), "new bytes");
    // The target has to be a plain file itself; a link in its place would mean that the save put
    // the bytes elsewhere.
    EXPECT_FALSE(fs::is_symlink(folder.Path(row.target)));
    for (const auto& [link, to] : row.links) {
        // A rename onto the link's own name would replace the link by a plain file, and this check
        // would catch it.
        ASSERT_TRUE(fs::is_symlink(folder.Path(link))) << link;
        EXPECT_EQ(fs::read_symlink(folder.Path(link)).string(), to) << link;
    }
    if (row.targetExists) {
        EXPECT_EQ(ModeOf(folder.Path(row.target)), 0604u);
    }
    // Nothing else is left in either folder: the new file was made beside the target.
    Names expectedTop{"sub"}, expectedSub;
    // `rfind(..., 0) == 0` asks whether the name starts with "sub/", and only the last part of the
    // name is kept. For ChainOfTwoLinks the top folder gets "sub" and "out.txt", and "sub" gets
    // "middle.txt" and "real.txt".
    for (const auto& [link, to] : row.links) {
        (link.rfind("sub/", 0) == 0 ? expectedSub : expectedTop)
            .push_back(fs::path(link).filename());
    }
    const std::string target = row.target;
    (target.rfind("sub/", 0) == 0 ? expectedSub : expectedTop)
        .push_back(fs::path(target).filename());
    // Both lists are sorted because NamesIn sorts its result, and the vectors are compared
    // position by position.
    std::sort(expectedTop.begin(), expectedTop.end());
    std::sort(expectedSub.begin(), expectedSub.end());
    EXPECT_EQ(folder.Names(), expectedTop);
    EXPECT_EQ(NamesIn(folder.Path("sub")), expectedSub);
}

// Each link counts from its own folder. In ChainOfTwoLinks, "out.txt" leads to "sub/middle.txt",
// whose text "real.txt" then means "sub/real.txt" and not a file in the top folder. In
// RelativeLinkInsideAFolder, "../real.txt" seen from "sub" is the top "real.txt".
INSTANTIATE_TEST_SUITE_P(
    Links, AtomicFileLinks,
    testing::Values(
        LinkRow{"LinkBesideItsTarget", {{"out.txt", "real.txt"}}, "out.txt", "real.txt", true},
        LinkRow{"LinkIntoAnotherFolder",
                {{"out.txt", "sub/real.txt"}},
                "out.txt",
                "sub/real.txt",
                true},
        LinkRow{"RelativeLinkInsideAFolder",
                {{"sub/out.txt", "../real.txt"}},
                "sub/out.txt",
                "real.txt",
                true},
        LinkRow{"ChainOfTwoLinks",
                {{"out.txt", "sub/middle.txt"}, {"sub/middle.txt", "real.txt"}},
                "out.txt",
                "sub/real.txt",
                true},
        LinkRow{"LinkToAFileNotYetMade",
                {{"out.txt", "sub/new.txt"}},
                "out.txt",
                "sub/new.txt",
                false}),
    test::RowName());

// A full path in a link stands by itself and must not be joined to the link's folder, unlike the
// relative texts in the rows above.
TEST(AtomicFile, FollowsALinkGivenByItsFullPath) {
    TempDir folder;
    const std::string target = folder.Write("real.txt", OldBytes);
    fs::create_symlink(target, folder.Path("out.txt"));
    ASSERT_TRUE(WriteFileAtomically(folder.Path("out.txt"), "new"));
    EXPECT_EQ(folder.Read("real.txt"), "new");
    EXPECT_EQ(fs::read_symlink(folder.Path("out.txt")).string(), target);
}

// Here "a" leads to "b" and "b" back to "a", so following without a limit would not end. The save
// has to give up with an error and leave both links in place.
TEST(AtomicFile, RefusesLinksThatLeadRoundInALoop) {
    TempDir folder;
    fs::create_symlink("b", folder.Path("a"));
    fs::create_symlink("a", folder.Path("b"));
    const auto written = WriteFileAtomically(folder.Path("a"), "new");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find("loop"), std::string::npos) << written.error().message;
    EXPECT_EQ(folder.Names(), (Names{"a", "b"}));
    EXPECT_TRUE(fs::is_symlink(folder.Path("a")));
}

// Opening a named pipe for writing normally waits until somebody reads from it, so the save must
// look at the kind of file first or the test would hang.
TEST(AtomicFile, RefusesWhatIsNotAPlainFile) {
    TempDir folder;
    const std::string fifo = folder.Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const auto written = WriteFileAtomically(fifo, "new");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find("not a plain file"), std::string::npos)
        << written.error().message;
    EXPECT_EQ(folder.Names(), Names{"pipe"});
}

struct ReadOnlyRow {
    const char* name;
    std::uint32_t mode;
    bool throughLink;
};

class AtomicFileReadOnly : public testing::TestWithParam<ReadOnlyRow> {};

// A file without any write bit is refused whoever runs the program, the super-user included.
TEST_P(AtomicFileReadOnly, RefusesAndLeavesTheFileAsItWas) {
    const ReadOnlyRow& row = GetParam();
    TempDir folder;
    const std::string file = folder.Write("locked.ini", OldBytes);
    ASSERT_EQ(::chmod(file.c_str(), row.mode), 0);
    // The name handed to the save: the link in one row, the file itself in the others. The message
    // must hold both names; without a link the two checks look for the same text.
    const std::string saved = row.throughLink ? folder.Path("link.ini") : file;
    if (row.throughLink) {
        fs::create_symlink("locked.ini", saved);
    }
    const auto written = WriteFileAtomically(saved, "new");
    ASSERT_FALSE(written);
    const std::string& message = written.error().message;
    // The quotes are part of the search, so a longer path that merely contains this one does not
    // count.
    EXPECT_NE(message.find("\"" + saved + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("\"" + file + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;
    EXPECT_EQ(folder.Read("locked.ini"), OldBytes);
    // The refusal must not touch the mode: a save that added a write bit to get through would show
    // here.
    EXPECT_EQ(ModeOf(file), row.mode);
    EXPECT_EQ(folder.Names(),
              row.throughLink ? (Names{"link.ini", "locked.ini"}) : Names{"locked.ini"});
}

INSTANTIATE_TEST_SUITE_P(Modes, AtomicFileReadOnly,
                         testing::Values(ReadOnlyRow{"ReadableByAll", 0444, false},
                                         ReadOnlyRow{"ReadableByOwnerOnly", 0400, false},
                                         ReadOnlyRow{"NoPermissionAtAll", 0000, false},
                                         ReadOnlyRow{"ThroughALink", 0444, true}),
                         test::RowName());

constexpr uid_t OtherUser = 65534;  // "nobody" on most systems
constexpr gid_t OtherGroup = 65534; // "nogroup"

TEST(AtomicFile, KeepsTheOwnerWhereTheProcessMaySetIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only the super-user may give a file to another owner";
    }
    TempDir folder;
    const std::string path = folder.Write("theirs.ini", OldBytes);
    ASSERT_EQ(::chown(path.c_str(), OtherUser, OtherGroup), 0);
    // Set after the change of owner, because changing the owner can clear the set-group bit on
    // some systems.
    ASSERT_EQ(::chmod(path.c_str(), 02640), 0);
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    // The save puts a new file under the name, and a new file belongs to the process that made it,
    // here the super-user. The owner and group found now must therefore have been set by the save.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, OtherUser);
    EXPECT_EQ(info.st_gid, OtherGroup);
    EXPECT_EQ(info.st_mode & 07777, 02640u); // set after the owner, so the set-group bit stays
    EXPECT_EQ(folder.Read("theirs.ini"), "new");
}

/// Runs `work` as an ordinary user: as the caller itself, or, when the tests run as the
/// super-user, in a child process that has become the user "nobody". Gives work's text.
std::string AsOrdinaryUser(const std::function<std::string()>& work) {
    // An ordinary user already has the limited rights the tests ask for, and could not change to
    // another user anyway.
    if (::geteuid() != 0) {
        return work();
    }
    // The child works on a copy of the memory, so nothing it stores reaches the parent; the pipe
    // is how its text comes back.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return "test: no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // This text goes back if one of the steps below fails. It matches neither "saved" nor a
        // refusal, so the calling test fails and shows why.
        std::string text = "test: could not become another user";
        // The order matters: once the user is changed, the process may no longer change its
        // groups. The extra groups go first, or the child would keep those of the super-user and
        // could get at files through their group bits.
        if (::setgroups(0, nullptr) == 0 && ::setgid(OtherGroup) == 0 && ::setuid(OtherUser) == 0) {
            text = work();
        }
        // The child must end right after this. `_exit` skips destructors, exit handlers and the
        // output buffers copied from the parent; returning instead would let a second process run
        // the remaining tests and clean up the parent's scratch folder.
        const ssize_t wrote = ::write(pipeEnds[1], text.data(), text.size());
        ::_exit(wrote == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    // The parent's own writing end is closed by now. `read` reports the end only when no writing
    // end is open, so with it open the loop below would wait forever.
    std::string text;
    char chunk[4096];
    // Reading comes before waiting for the child: a text larger than the pipe holds would block
    // the child, and the parent would wait for an end that cannot come.
    for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

struct UserRow {
    const char* name;
    std::uint32_t fileMode;
    std::uint32_t folderMode; ///< of the folder that holds the file
    bool ownedByUser;         ///< else owned by the super-user
    // Also picks the checks: an empty text expects the new bytes with the mode kept, any other
    // text expects the old bytes and a message containing it.
    const char* reason;       ///< in the refusal; empty when the save must work
};

class AtomicFileOrdinaryUser : public testing::TestWithParam<UserRow> {};

TEST_P(AtomicFileOrdinaryUser, SavesOnlyWhatTheUserMayWrite) {
    const UserRow& row = GetParam();
    const bool root = ::geteuid() == 0;
    // The rows for another user's file need two owners, which only the super-user can arrange; the
    // other rows run for anyone.
    if (!root && !row.ownedByUser) {
        GTEST_SKIP() << "only the super-user can make a file that another user owns";
    }
    TempDir folder;
    fs::create_directory(folder.Path("box"));
    const std::string path = folder.Write("box/file.ini", OldBytes);
    ASSERT_EQ(::chmod(path.c_str(), row.fileMode), 0);
    if (root) {
        // The child becomes "nobody": it must reach the folder, and own what the row says.
        ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
        // The folder goes to the user even when the file does not, so it is the file's own owner
        // and mode that tell the rows apart.
        ASSERT_EQ(::chown(folder.Path("box").c_str(), OtherUser, OtherGroup), 0);
        if (row.ownedByUser) {
            ASSERT_EQ(::chown(path.c_str(), OtherUser, OtherGroup), 0);
        }
    }
    // Set only after the file is in place: with mode 0555 an ordinary user could no longer create
    // it.
    ASSERT_EQ(::chmod(folder.Path("box").c_str(), row.folderMode), 0);
    // The result becomes text inside the lambda because only text crosses from the child;
    // `written` itself would stay in the child's memory.
    const std::string message = AsOrdinaryUser([&path] {
        const auto written = WriteFileAtomically(path, "new");
        return written ? std::string("saved") : written.error().message;
    });
    // Gives the write bit back whatever the outcome: an ordinary user cannot delete a file from a
    // folder with mode 0555.
    ASSERT_EQ(::chmod(folder.Path("box").c_str(), 0755), 0);
    if (std::string(row.reason).empty()) {
        EXPECT_EQ(message, "saved");
        EXPECT_EQ(test::ReadBytes(path), "new");
        // Must hold for AnotherUsersFileThatAllMayWrite too, where the user who saves is not the
        // owner of the old file and yet 0666 has to stay.
        EXPECT_EQ(ModeOf(path), row.fileMode);
    } else {
        EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(row.reason), std::string::npos) << message;
        EXPECT_EQ(test::ReadBytes(path), OldBytes);
    }
    EXPECT_EQ(NamesIn(folder.Path("box")), Names{"file.ini"});
}

// Putting a new file over an old name asks the system only for rights to the folder.
// AnotherUsersFile, 0644 in a folder of 0777, could thus be replaced although the user may not
// write to it, so the save has to ask about the file itself. In the last row it is the other way
// round: the file may be written, but 0555 lets no new file be made beside it.
INSTANTIATE_TEST_SUITE_P(
    Users, AtomicFileOrdinaryUser,
    testing::Values(
        UserRow{"OwnFileInOwnFolder", 0644, 0755, true, ""},
        // The owner's bits decide for the owner, even where others may write.
        UserRow{"OwnFileWithoutTheOwnersWriteBit", 0466, 0755, true, "you may not write to it"},
        UserRow{"AnotherUsersFile", 0644, 0777, false, "you may not write to it"},
        UserRow{"AnotherUsersFileThatAllMayWrite", 0666, 0777, false, ""},
        // The folder must take the new file, even when the file itself may be written.
        UserRow{"OwnFileInAFolderThatMayNotBeWritten", 0666, 0555, true, "permission denied"}),
    test::RowName());

#endif

// The number counts the bytes let through, so a limit of 5 on a text of 5 bytes is not exceeded
// and the save works. OneByteShort is the other side of the edge: 99999 of 100000 fails.
TEST(AtomicFile, FaultBeyondTheLastByteDoesNotStopTheWrite) {
    TempDir folder;
    const std::string path = folder.Path("out.txt");
    ASSERT_TRUE(WriteFileAtomically(path, "12345", {5, false}));
    EXPECT_EQ(folder.Read("out.txt"), "12345");
}

struct BadTargetRow {
    const char* name;
    const char* target; // inside the scratch folder, which also holds a folder "sub"
    // Part of the message that both the write and the read test look for, so the two calls must
    // word their refusals alike.
    const char* reason;
};

class AtomicFileBadTargets : public testing::TestWithParam<BadTargetRow> {};

TEST_P(AtomicFileBadTargets, WriteNamesFileAndReason) {
    TempDir folder;
    std::filesystem::create_directory(folder.Path("sub"));
    const std::string path = folder.Path(GetParam().target);
    const auto written = WriteFileAtomically(path, "bytes");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find(path), std::string::npos) << written.error().message;
    EXPECT_NE(written.error().message.find(GetParam().reason), std::string::npos)
        << written.error().message;
    // A folder in the place of the target must survive the refused save as a folder.
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path("sub")));
    // For MissingFolder this shows that the save does not create "nowhere" on its own; for the
    // stream names on Windows, that no file "bad" has appeared.
    EXPECT_EQ(folder.Names(), Names{"sub"});
}

TEST_P(AtomicFileBadTargets, ReadNamesFileAndReason) {
    TempDir folder;
    std::filesystem::create_directory(folder.Path("sub"));
    const std::string path = folder.Path(GetParam().target);
    const auto read = ReadWholeFile(path);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find(path), std::string::npos) << read.error().message;
    EXPECT_NE(read.error().message.find(GetParam().reason), std::string::npos)
        << read.error().message;
}

// Each row runs twice, once through WriteNamesFileAndReason and once through
// ReadNamesFileAndReason.
INSTANTIATE_TEST_SUITE_P(Targets, AtomicFileBadTargets,
                         testing::Values(BadTargetRow{"Folder", "sub", "folder"},
                                         BadTargetRow{"MissingFolder", "nowhere/out.txt",
                                                      "does not exist"}),
                         test::RowName());

#ifdef _WIN32
// A colon after the drive names a data stream of another file ("bad" here), which a save must
// neither make nor fill.
INSTANTIATE_TEST_SUITE_P(
    StreamNames, AtomicFileBadTargets,
    testing::Values(BadTargetRow{"ColonInTheName", "bad:name.txt", "a data stream of another file"},
                    BadTargetRow{"ColonInAFolder", "sub:old/out.txt", "a data stream"},
                    BadTargetRow{"ColonOfAFolder", "sub:", "a data stream"},
                    BadTargetRow{"StreamType", "bad::$DATA", "a data stream"}),
    test::RowName());
#else
// The counterpart of the stream names: here the same "bad:name.txt" must work, so the refusal has
// to stay limited to Windows.
TEST(AtomicFile, AColonIsAnOrdinaryCharacter) {
    TempDir folder;
    const auto written = WriteFileAtomically(folder.Path("bad:name.txt"), "new");
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(folder.Names(), Names{"bad:name.txt"});
    EXPECT_EQ(ReadWholeFile(folder.Path("bad:name.txt")).value(), "new");
}
#endif

TEST(AtomicFile, ReadsMissingFileAsError) {
    TempDir folder;
    const auto read = ReadWholeFile(folder.Path("absent.vmf"));
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find("absent.vmf"), std::string::npos);
    EXPECT_NE(read.error().message.find("does not exist"), std::string::npos);
}

TEST(AtomicFile, ReadsUnreadableFileAsPermissionError) {
    // The test makes sense only where taking away the right to read has an effect; the super-user
    // of a POSIX system, for one, reads a file whatever its mode.
    if (const auto why = test::WhyFilesStayReadable()) {
        GTEST_SKIP() << *why;
    }
    TempDir folder;
    const std::string path = folder.Write("locked.ini", "x");
    test::MakeUnreadable(path);
    const auto read = ReadWholeFile(path);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find("permission denied"), std::string::npos);
}

TEST(AtomicFile, ReadsEveryByteOfLargeFile) {
    TempDir folder;
    // 3 * 65536 + 17 = 196625 bytes: large enough to need several reads with a buffer of up to 64
    // KiB, and the odd 17 leave a last, partly filled one.
    std::string bytes(3 * 65536 + 17, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // As 7 and 256 share no factor, each run of 256 bytes holds every byte value once: 0, 7,
        // 14, up to 252 at i = 36, then 3 at i = 37. Zero bytes and line ends are thus among them,
        // and a read that ends early or translates text gives a different string.
        bytes[i] = static_cast<char>(i * 7 % 256);
    }
    const std::string path = folder.Write("big.bsp", bytes);
    const auto read = ReadWholeFile(path);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read.value(), bytes);
}

/// Makes `folder` the current folder for the scope, then goes back.
class InFolder {
public:
    // The old folder is stored before the change. The current folder belongs to the whole process,
    // so any relative path used in this scope is affected, not only those of the object's owner.
    explicit InFolder(const std::filesystem::path& folder)
        : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(m_old); }
    // A copy would go back a second time when it ends, possibly in the middle of another scope, so
    // copying is ruled out.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path m_old;
};

struct RelativeRow {
    const char* name;
    const char* target; ///< relative to the current folder, which holds "sub/"
    const char* file;   ///< the same file from the scratch folder
};

class AtomicFileRelative : public ::testing::TestWithParam<RelativeRow> {};

TEST_P(AtomicFileRelative, ReplacesAndCreatesFilesNamedFromTheCurrentFolder) {
    const auto& row = GetParam();
    TempDir folder;
    std::filesystem::create_directory(folder.path() / "sub");
    // Declared after `folder` so that it is destroyed first: the process leaves the scratch folder
    // before the TempDir ends, and Windows does not remove a folder that is some process's current
    // one.
    InFolder inside(folder.path());
    // The first save creates the file and the second replaces it, so both paths meet a relative
    // name.
    ASSERT_TRUE(WriteFileAtomically(row.target, "first")) << row.target;
    const auto replaced = WriteFileAtomically(row.target, "second");
    ASSERT_TRUE(replaced) << replaced.error().message;
    // Read by way of the scratch folder, then by the relative name: together they show that the
    // bytes went to the expected place and not just to some file the relative name happens to
    // reach.
    EXPECT_EQ(folder.Read(row.file), "second");
    EXPECT_EQ(ReadWholeFile(row.target).value(), "second");
}

// NameOnly has an empty parent path, so the save must take the current folder for its temporary
// file. DotDot goes into "sub" and out again and has to end at the same "w.txt" as DotSlash.
INSTANTIATE_TEST_SUITE_P(Targets, AtomicFileRelative,
                         ::testing::Values(RelativeRow{"NameOnly", "w.txt", "w.txt"},
                                           RelativeRow{"DotSlash", "./w.txt", "w.txt"},
                                           RelativeRow{"SubFolder", "sub/w.txt", "sub/w.txt"},
                                           RelativeRow{"DotDot", "sub/../w.txt", "w.txt"}),
                         test::RowName());

TEST(AtomicFile, NamesOutsideAsciiAreSavedAsGiven) {
    TempDir folder;
    const std::string name = "Zo\xC3\xAB-\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.txt";
    // Goes through PathFromUtf8 because a path made directly from a narrow string is read in the
    // system's code page on Windows, which would garble these names.
    const std::filesystem::path path = PathFromUtf8(folder.Path(name));
    ASSERT_TRUE(WriteFileAtomically(path, "old"));
    const auto again = WriteFileAtomically(path, "new");
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(folder.Names(), Names{name});
    EXPECT_EQ(ReadWholeFile(path).value(), "new");
    // Uses the saved file as if it were a folder, which must fail. The message then has to show
    // the name in the same UTF-8 bytes, so this also checks the way back from path to text.
    const auto failed = WriteFileAtomically(path / "below", "x");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().message.find(name), std::string::npos) << failed.error().message;
}

TEST(AtomicFile, RefusesANameThatIsNotUtf8OnWindows) {
    TempDir folder;
    // \xEB opens a sequence of three bytes in UTF-8, but a plain "-" follows, so no decoder can
    // accept the name.
    const std::string name = "Zo\xEB-out.txt"; // Windows-1252, not UTF-8
    const std::string path = folder.Path("") + "/" + name;
#ifdef _WIN32
    // The name never becomes a path, so no file is made under a replaced character.
    EXPECT_THROW(PathFromUtf8(path), std::invalid_argument);
    EXPECT_EQ(folder.Names(), Names{});
#else
    const auto written = WriteFileAtomically(PathFromUtf8(path), "bytes");
    ASSERT_TRUE(written) << written.error().message; // POSIX names are bytes
    EXPECT_EQ(folder.Names(), Names{name});
#endif
}

// Saves cut off midway: a kill or a power cut leaves the new file under its temporary name.

constexpr const char* KilledSaveTarget = "TAMBRIX_TEST_KILLED_SAVE";
// GoogleTest programs normally end with 0 or 1, so a 9 shows that the pause ended the child and
// not a passed or failed test.
constexpr int KilledSaveCode = 9;

// Run by KillASaveOf in a child process of its own.
TEST(AtomicFileChild, DISABLED_SaveKilledMidway) {
    // The name arrives through the environment because the child is this same test program and its
    // arguments are taken up by GoogleTest's flags. In an ordinary run the DISABLED_ prefix keeps
    // this test from starting.
    const char* target = std::getenv(KilledSaveTarget);
    ASSERT_NE(target, nullptr);
    WriteFaults faults;
    faults.pauseAfterBytes = 4096;
    // `_Exit` ends the process without running destructors or exit handlers, so the save gets no
    // chance to remove its temporary file, just as with a kill.
    faults.pause = [] { std::_Exit(KilledSaveCode); };
    (void)WriteFileAtomically(PathFromUtf8(target), std::string(100000, 'k'), faults);
    // Reached only if the pause was not called; the child then ends with a failed test and
    // KillASaveOf sees the wrong code.
    FAIL() << "the save was not cut off";
}

/// Saves `target` (UTF-8) in a child process that ends midway, as a kill ends it, and makes what
/// it left in `folder` an hour old.
void KillASaveOf(const TempDir& folder, const std::string& target) {
    // Taken before the child starts, so that what it leaves can be told apart from what was there,
    // earlier leftovers included.
    const Names before = folder.Names();
    // The child inherits the variable from this process; it is taken away again below so that it
    // does not leak into later tests.
    test::SetEnvironment(KilledSaveTarget, target.c_str());
    const auto run = test::RunProcess(test::RunningProgram(),
                                      {"--gtest_filter=AtomicFileChild.DISABLED_SaveKilledMidway",
                                       "--gtest_also_run_disabled_tests"});
    test::SetEnvironment(KilledSaveTarget, nullptr);
    // A failed ASSERT leaves only this helper, not the test that called it, which then goes on and
    // may report further failures.
    ASSERT_EQ(run.code, KilledSaveCode) << run.out << run.err;
    // The age sets the leftover apart from the fresh file of a save still under way, which must be
    // left alone, as ASaveDuringAnotherOfTheSameFileLeavesItsFileAlone checks.
    const auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const std::string& name : folder.Names()) {
        // Only names that are new since the start are aged; the times of the target and the user's
        // files stay as they are.
        if (std::find(before.begin(), before.end(), name) == before.end()) {
            std::filesystem::last_write_time(PathFromUtf8(folder.Path(name)), anHourAgo);
        }
    }
    // Exactly one more name, also on a second kill: with the target and one leftover, 2 names must
    // become 3. A save that cleared old leftovers before its pause would end at 2 and fail here.
    ASSERT_EQ(folder.Names().size(), before.size() + 1) << "the killed save left its new file";
}

struct KilledRow {
    const char* name;
    bool targetExists;
    // With two kills the folder holds two leftovers, and a single good save has to clear both.
    int killedSaves;
};

class AtomicFileKilled : public testing::TestWithParam<KilledRow> {};

TEST_P(AtomicFileKilled, NextSaveLeavesNoTemporaryFileBehind) {
    const KilledRow& row = GetParam();
    TempDir folder;
    const std::string target = folder.Path("loadout.txt");
    if (row.targetExists) {
        folder.Write("loadout.txt", OldBytes);
    }
    for (int i = 0; i < row.killedSaves; ++i) {
        KillASaveOf(folder, target);
    }
    if (row.targetExists) {
        // The kill strikes after 4096 bytes, long before the new file takes over the name, so the
        // old bytes must still be whole.
        EXPECT_EQ(folder.Read("loadout.txt"), OldBytes) << "a killed save keeps the old file";
    }
    const auto written = WriteFileAtomically(PathFromUtf8(target), "new");
    ASSERT_TRUE(written) << written.error().message;
    // In OneOfANewFile the folder held nothing but the leftover until now, so clearing must not
    // depend on an old target being there.
    EXPECT_EQ(folder.Names(), Names{"loadout.txt"});
    EXPECT_EQ(folder.Read("loadout.txt"), "new");
}

INSTANTIATE_TEST_SUITE_P(Saves, AtomicFileKilled,
                         testing::Values(KilledRow{"OneOverAnOldFile", true, 1},
                                         KilledRow{"TwoOverAnOldFile", true, 2},
                                         KilledRow{"OneOfANewFile", false, 1}),
                         test::RowName());

TEST(AtomicFile, RemovesOnlyWhatSavesOfTheSameFileLeft) {
    TempDir folder;
    // The two names share their first 70 bytes, more than a temporary file's name keeps of them.
    const std::string mine = std::string(70, 'n') + "-mine.txt";
    const std::string other = std::string(70, 'n') + "-other.txt";
    folder.Write(mine, OldBytes);
    folder.Write(other, OldBytes);
    KillASaveOf(folder, folder.Path(other));
    // "beside.txt" itself is not made: the killed save leaves just its temporary file, which
    // belongs to neither of the two long names.
    KillASaveOf(folder, folder.Path("beside.txt"));
    // These three names resemble temporary files, two of them even carrying the full name of the
    // file being saved, yet no save made them, so a loose pattern such as "ends with .tmp" would
    // delete them wrongly.
    folder.Write("notes.tmp", "the user's");
    folder.Write("." + mine + ".tmp", "the user's");
    folder.Write("." + mine + ".tambrix-1234.tmp", "an older program's");
    // Seven names: the two files, two leftovers of killed saves and three look-alikes. As `mine`
    // exists already, a correct save neither adds nor removes one.
    const Names before = folder.Names();
    const auto written = WriteFileAtomically(PathFromUtf8(folder.Path(mine)), "new");
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(folder.Names(), before);
    EXPECT_EQ(folder.Read(mine), "new");
    EXPECT_EQ(folder.Read(other), OldBytes);
}

TEST(AtomicFile, ASaveDuringAnotherOfTheSameFileLeavesItsFileAlone) {
    TempDir folder;
    const auto path = PathFromUtf8(folder.Write("loadout.txt", OldBytes));
    const std::string outer(100000, 'o');
    Names during;
    WriteFaults faults;
    faults.pauseAfterBytes = 4096;
    // Runs while the outer save has written part of its text, and carries a whole second save of
    // the same file to its end before the outer one goes on. The captured locals outlive the call,
    // so references are enough.
    faults.pause = [&] {
        const auto inner = WriteFileAtomically(path, "inner");
        EXPECT_TRUE(inner) << inner.error().message;
        // The inner save takes effect at once, although the outer one started earlier.
        EXPECT_EQ(folder.Read("loadout.txt"), "inner");
        during = folder.Names();
    };
    const auto written = WriteFileAtomically(path, outer, faults);
    ASSERT_TRUE(written) << written.error().message;
    // The two names are the target and the outer save's temporary file; the inner save's own has
    // already become the target.
    EXPECT_EQ(during.size(), 2u) << "the paused save's new file was removed under it";
    // Whichever save finishes last wins, and wins whole: only the outer text may be there, with no
    // trace of "inner".
    EXPECT_EQ(folder.Read("loadout.txt"), outer);
    EXPECT_EQ(folder.Names(), Names{"loadout.txt"});
}

#ifdef _WIN32

// How a save meets the outcomes of the system's replacing call, each made on purpose.

constexpr std::uint32_t SharingViolation = ERROR_SHARING_VIOLATION;
// In the rows below, this, the sharing and lock violations and OldFileHeld count as passing
// trouble and are tried again after a wait.
constexpr std::uint32_t AccessDenied = ERROR_ACCESS_DENIED;
constexpr std::uint32_t LockViolation = ERROR_LOCK_VIOLATION;
constexpr std::uint32_t OldFileHeld = ERROR_UNABLE_TO_REMOVE_REPLACED;
// After this error the save does not repeat the replacing call but moves the new file into place
// itself, which can fail in turn through `moveErrors`.
constexpr std::uint32_t NewFileNotMoved = ERROR_UNABLE_TO_MOVE_REPLACEMENT;
// Handled like the error above, except that the old file now lives on under another name and must
// be kept there.
constexpr std::uint32_t NewFileNotMovedOldRenamed = ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
constexpr std::uint32_t DiskReadOnly = ERROR_WRITE_PROTECT;

// What the folder holds at the end. With NewTextInTemporary nothing is left under the target name
// and the new text survives only in the temporary file.
enum class Left { NewFile, OldFile, NewTextInTemporary, NewFileAndOldFileRenamed };

struct ReplaceRow {
    const char* name;
    bool targetExists;
    // Used up one per try; when the list is exhausted, the next try goes through. Two errors thus
    // mean two waits and then success.
    std::vector<std::uint32_t> replaceErrors;
    // The same for the plain move, used when there is no old file or when the replacing call could
    // not move the new one.
    std::vector<std::uint32_t> moveErrors;
    Left left;
    int waitedMs;       ///< in steps of 50 ms
    const char* reason; ///< in the error; empty when the save works
};

class AtomicFileReplace : public testing::TestWithParam<ReplaceRow> {};

TEST_P(AtomicFileReplace, LeavesTheOldOrTheNewTextUnderTheName) {
    const ReplaceRow& row = GetParam();
    TempDir folder;
    const std::string path = folder.Path("loadout.txt");
    if (row.targetExists) {
        folder.Write("loadout.txt", OldBytes);
    }
    WriteFaults faults;
    faults.replaceErrors = row.replaceErrors;
    faults.moveErrors = row.moveErrors;
    int waited = 0;
    // Adds up the time asked for and returns at once, so the count can be checked without sleeping
    // in the test. Each wait must be 50 ms, which makes the total also a count of the tries.
    faults.wait = [&waited](int milliseconds) {
        EXPECT_EQ(milliseconds, 50);
        waited += milliseconds;
    };
    const auto written = WriteFileAtomically(PathFromUtf8(path), "new text", faults);
    EXPECT_EQ(waited, row.waitedMs);
    if (std::string(row.reason).empty()) {
        ASSERT_TRUE(written) << written.error().message;
    } else {
        ASSERT_FALSE(written);
        EXPECT_NE(written.error().message.find("\"" + path + "\""), std::string::npos)
            << written.error().message;
        EXPECT_NE(written.error().message.find(row.reason), std::string::npos)
            << written.error().message;
    }
    switch (row.left) {
    case Left::NewFile:
        EXPECT_EQ(folder.Names(), Names{"loadout.txt"});
        EXPECT_EQ(folder.Read("loadout.txt"), "new text");
        break;
    case Left::OldFile:
        EXPECT_EQ(folder.Names(), Names{"loadout.txt"});
        EXPECT_EQ(folder.Read("loadout.txt"), OldBytes);
        break;
    case Left::NewFileAndOldFileRenamed: // by the system, for the second "not moved" error
        EXPECT_EQ(folder.Names(), (Names{"loadout.txt", "loadout.txt~replaced"}));
        EXPECT_EQ(folder.Read("loadout.txt"), "new text");
        EXPECT_EQ(folder.Read("loadout.txt~replaced"), OldBytes);
        break;
    // The old file is gone here, so the temporary file is the only copy of the user's text. The
    // save must report failure and yet not clean that file up, and the message has to say where it
    // is.
    case Left::NewTextInTemporary: {
        const Names names = folder.Names();
        // ASSERT, because `names[0]` below needs an entry to exist.
        ASSERT_EQ(names.size(), 1u);
        EXPECT_NE(names[0], "loadout.txt");
        EXPECT_EQ(folder.Read(names[0]), "new text");
        EXPECT_NE(written.error().message.find("\"" + folder.Path(names[0]) + "\""),
                  std::string::npos)
            << "the message names the file that keeps the text: " << written.error().message;
        break;
    }
    }
}

// The waits follow from the errors: two make 2 * 50 = 100 ms, three make 150. With 21 in a row the
// save gives up at the 21st try, after 20 waits or 1000 ms, without waiting once more.
// DiskReadOnly will not pass by itself, so it ends the save with no wait.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, AtomicFileReplace,
    testing::Values(
        ReplaceRow{"SharingViolationPasses",
                   true,
                   {SharingViolation, SharingViolation},
                   {},
                   Left::NewFile,
                   100,
                   ""},
        ReplaceRow{"AccessDeniedPasses", true, {AccessDenied}, {}, Left::NewFile, 50, ""},
        ReplaceRow{"LockViolationPasses",
                   true,
                   {LockViolation, LockViolation, LockViolation},
                   {},
                   Left::NewFile,
                   150,
                   ""},
        ReplaceRow{"OldFileHeldPasses", true, {OldFileHeld}, {}, Left::NewFile, 50, ""},
        ReplaceRow{"HeldForLongerThanASecond",
                   true,
                   std::vector<std::uint32_t>(21, SharingViolation),
                   {},
                   Left::OldFile,
                   1000,
                   "another program is using it"},
        ReplaceRow{
            "DiskReadOnlyIsNotTriedAgain", true, {DiskReadOnly}, {}, Left::OldFile, 0, "read-only"},
        ReplaceRow{
            "NewFileNotMovedIsMovedIntoPlace", true, {NewFileNotMoved}, {}, Left::NewFile, 0, ""},
        ReplaceRow{"NewFileNotMovedThenHeldAMoment",
                   true,
                   {NewFileNotMoved},
                   {SharingViolation},
                   Left::NewFile,
                   50,
                   ""},
        ReplaceRow{"NewFileNotMovedAndMoveFailsKeepsTheText",
                   true,
                   {NewFileNotMoved},
                   {DiskReadOnly},
                   Left::NewTextInTemporary,
                   0,
                   "the new text is kept in"},
        ReplaceRow{"NewFileHeldAMoment", false, {}, {SharingViolation}, Left::NewFile, 50, ""},
        ReplaceRow{"OldFileRenamedIsReplacedByTheNewOne",
                   true,
                   {NewFileNotMovedOldRenamed},
                   {},
                   Left::NewFileAndOldFileRenamed,
                   0,
                   ""}),
    test::RowName());

// Another program holds the old file open, without letting it be deleted, for longer than the
// save waits: the save fails and leaves the folder as it was, however often it tried.
TEST(AtomicFile, AFileHeldOpenByAnotherProgramIsKeptAndNothingIsLeft) {
    TempDir folder;
    const std::string path = folder.Write("loadout.txt", OldBytes);
    // FILE_SHARE_DELETE is left out on purpose: without it, Windows lets nobody delete or rename
    // the file while the handle is open, so each replacing try fails for real and not through a
    // fed-in error.
    HANDLE held =
        CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    WriteFaults faults;
    int tries = 0;
    faults.wait = [&tries](int) { ++tries; };
    const auto written = WriteFileAtomically(PathFromUtf8(path), "new text", faults);
    // Closed before the checks: a failed ASSERT returns at once, and a handle still open would
    // keep the file from being deleted.
    CloseHandle(held);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find("another program is using it"), std::string::npos)
        << written.error().message;
    // 20 waits, the same limit as in HeldForLongerThanASecond, where they add up to 1000 ms.
    EXPECT_EQ(tries, 20);
    EXPECT_EQ(folder.Names(), Names{"loadout.txt"});
    EXPECT_EQ(folder.Read("loadout.txt"), OldBytes);

    // Let go, the next save works and leaves only the file.
    ASSERT_TRUE(WriteFileAtomically(PathFromUtf8(path), "new text"));
    EXPECT_EQ(folder.Names(), Names{"loadout.txt"});
    EXPECT_EQ(folder.Read("loadout.txt"), "new text");
}

struct DeviceRow {
    const char* name;
    const char* file;
};

class AtomicFileDevices : public testing::TestWithParam<DeviceRow> {};

// Windows can take such names for devices in whatever folder they stand, in either case and even
// with an extension. Writing there could seem to succeed while the text goes nowhere, so the save
// must refuse, and no file may appear.
TEST_P(AtomicFileDevices, AreRefused) {
    TempDir folder;
    const std::string path = folder.Path(GetParam().file);
    const auto written = WriteFileAtomically(PathFromUtf8(path), "bytes");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find("device"), std::string::npos) << written.error().message;
    EXPECT_EQ(folder.Names(), Names{});
}

INSTANTIATE_TEST_SUITE_P(Names, AtomicFileDevices,
                         testing::Values(DeviceRow{"Nul", "NUL"}, DeviceRow{"ConLowerCase", "con"},
                                         DeviceRow{"WithAnExtension", "nul.txt"},
                                         DeviceRow{"SerialPort", "COM1"},
                                         DeviceRow{"Printer", "LPT9.log"},
                                         DeviceRow{"ConsoleOutput", "CONOUT$"}),
                         test::RowName());

/// Makes the save treat `link` as a symbolic link that leads to `target`.
WriteFaults LinkFrom(const std::string& link, const std::string& target) {
    WriteFaults faults;
    // Captures copies, since the save calls this after LinkFrom has returned and its reference
    // parameters may be gone. Any path other than `link` gives no target, so the following stops
    // at `target` instead of going on.
    faults.linkTarget = [link, target](const fs::path& path) -> std::optional<fs::path> {
        if (ShownFileName(path) == link) {
            return PathFromUtf8(target);
        }
        return std::nullopt;
    };
    return faults;
}

TEST(AtomicFile, ReplacesTheFileALinkLeadsTo) {
    TempDir folder;
    fs::create_directory(PathFromUtf8(folder.Path("real")));
    const std::string target = folder.Write("real\\real.txt", OldBytes);
    // A plain file plays the link, as LinkFrom makes the save see one. Its text has to survive:
    // were it changed, the save would have written to the link's own name.
    const std::string link = folder.Write("out.txt", "stands for the link");
    const auto written = WriteFileAtomically(PathFromUtf8(link), "new", LinkFrom(link, target));
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(folder.Read("real\\real.txt"), "new");
    EXPECT_EQ(folder.Read("out.txt"), "stands for the link");
    EXPECT_EQ(folder.Names(), (Names{"out.txt", "real"}));
    EXPECT_EQ(NamesIn(PathFromUtf8(folder.Path("real"))), Names{"real.txt"});
}

TEST(AtomicFile, NamesTheLinkTargetItRefuses) {
    TempDir folder;
    const std::string target = folder.Write("real.txt", OldBytes);
    ASSERT_TRUE(SetFileAttributesW(PathFromUtf8(target).c_str(), FILE_ATTRIBUTE_READONLY));
    // Only a path; nothing is created under it. LinkFrom alone makes it lead to the target, which
    // is why the folder lists just "real.txt" at the end.
    const std::string link = folder.Path("out.txt");
    const auto written = WriteFileAtomically(PathFromUtf8(link), "new", LinkFrom(link, target));
    // Reset before the checks, as a failed ASSERT would skip it and Windows refuses to delete a
    // file marked read-only.
    SetFileAttributesW(PathFromUtf8(target).c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_FALSE(written);
    const std::string& message = written.error().message;
    EXPECT_NE(message.find("\"" + link + "\""), std::string::npos) << message;
    // The message must join the target and the reason in one phrase, so that the reader does not
    // look for the read-only mark on the link.
    EXPECT_NE(message.find("its link target \"" + target + "\": it is read-only"),
              std::string::npos)
        << message;
    EXPECT_EQ(folder.Read("real.txt"), OldBytes);
    EXPECT_EQ(folder.Names(), Names{"real.txt"});
}

TEST(AtomicFile, FollowsASymbolicLinkOfTheSystem) {
    TempDir folder;
    const std::string target = folder.Write("real.txt", OldBytes);
    const std::string link = folder.Path("out.txt");
    std::error_code error;
    // The form with an error code does not throw: Windows lets only some accounts make symbolic
    // links, and a refusal should skip the test, not fail it.
    fs::create_symlink(PathFromUtf8(target), PathFromUtf8(link), error);
    if (error || !fs::is_symlink(PathFromUtf8(link))) {
        GTEST_SKIP() << "this system makes no symbolic link here (" << error.message()
                     << "); ReplacesTheFileALinkLeadsTo covers the following";
    }
    const auto written = WriteFileAtomically(PathFromUtf8(link), "new");
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(folder.Read("real.txt"), "new");
    // The link must still be a link, which shows that the new bytes went through it and did not
    // take its place.
    EXPECT_TRUE(fs::is_symlink(PathFromUtf8(link)));
}

#endif

} // namespace
} // namespace tambrix::core
