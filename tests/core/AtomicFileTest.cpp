#include "core/AtomicFile.h"

#include "RowName.h"
#include "TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::core {
namespace {

using tambrix::test::TempDir;
using Names = std::vector<std::string>;

using namespace std::string_literals;

const std::string OldBytes = "[appinfo]\r\ncolorize=1\r\n\0\xE9 old tail"s;

TEST(AtomicFile, WritesNewFileExactlyAndLeavesNothingElse) {
    TempDir folder;
    const std::string bytes = "line\r\n\0\xE9\xFF end"s;
    const auto written = WriteFileAtomically(folder.Path("out.txt"), bytes);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(folder.Read("out.txt"), bytes);
    EXPECT_EQ(folder.Names(), Names{"out.txt"});
}

TEST(AtomicFile, ReplacesOldFileAndKeepsItsPermissions) {
    TempDir folder;
    const std::string path = folder.Write("out.txt", OldBytes);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(folder.Read("out.txt"), "new");
    EXPECT_EQ(folder.Names(), Names{"out.txt"});
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(AtomicFile, WritesEmptyFile) {
    TempDir folder;
    const std::string path = folder.Write("out.txt", OldBytes);
    ASSERT_TRUE(WriteFileAtomically(path, ""));
    EXPECT_EQ(folder.Read("out.txt"), "");
}

struct FaultRow {
    const char* name;
    WriteFaults faults;
};

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.name;
}

class AtomicFileFaults : public testing::TestWithParam<FaultRow> {};

TEST_P(AtomicFileFaults, FailedWriteKeepsOldFileWholeAndRemovesTemporary) {
    TempDir folder;
    const std::string path = folder.Write("settings.ini", OldBytes);
    const auto written = WriteFileAtomically(path, std::string(100000, 'x'), GetParam().faults);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find(path), std::string::npos) << written.error().message;
    EXPECT_EQ(folder.Read("settings.ini"), OldBytes);
    EXPECT_EQ(folder.Names(), Names{"settings.ini"});
}

INSTANTIATE_TEST_SUITE_P(Faults, AtomicFileFaults,
                         testing::Values(FaultRow{"BeforeFirstByte", {0, false}},
                                         FaultRow{"PartWay", {4096, false}},
                                         FaultRow{"OneByteShort", {99999, false}},
                                         FaultRow{"Rename", {{}, true}}),
                         test::RowName());

TEST(AtomicFile, FaultBeyondTheLastByteDoesNotStopTheWrite) {
    TempDir folder;
    const std::string path = folder.Path("out.txt");
    ASSERT_TRUE(WriteFileAtomically(path, "12345", {5, false}));
    EXPECT_EQ(folder.Read("out.txt"), "12345");
}

struct BadTargetRow {
    const char* name;
    const char* target; // inside the scratch folder, which also holds a folder "sub"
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
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path("sub")));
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

INSTANTIATE_TEST_SUITE_P(Targets, AtomicFileBadTargets,
                         testing::Values(BadTargetRow{"Folder", "sub", "folder"},
                                         BadTargetRow{"MissingFolder", "nowhere/out.txt",
                                                      "does not exist"}),
                         test::RowName());

TEST(AtomicFile, ReadsMissingFileAsError) {
    TempDir folder;
    const auto read = ReadWholeFile(folder.Path("absent.vmf"));
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find("absent.vmf"), std::string::npos);
    EXPECT_NE(read.error().message.find("does not exist"), std::string::npos);
}

TEST(AtomicFile, ReadsUnreadableFileAsPermissionError) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, which may read any file";
    }
    TempDir folder;
    const std::string path = folder.Write("locked.ini", "x");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const auto read = ReadWholeFile(path);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find("permission denied"), std::string::npos);
}

TEST(AtomicFile, ReadsEveryByteOfLargeFile) {
    TempDir folder;
    std::string bytes(3 * 65536 + 17, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 % 256);
    }
    const std::string path = folder.Write("big.bsp", bytes);
    const auto read = ReadWholeFile(path);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read.value(), bytes);
}

} // namespace
} // namespace tambrix::core
