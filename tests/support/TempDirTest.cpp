// The scratch folder of the tests goes whole, whatever a test left in it: a file made read-only
// (which Windows refuses to delete), a folder without write permission, a link to a file that is
// not the folder's.

#include "TempDir.h"

#include "RowName.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;
using tambrix::test::TempDir;

namespace {

// fs::permissions replaces the whole mode unless told otherwise, so setting 0444 also takes write
// and execute from the owner.
constexpr fs::perms ReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

struct LeftoverRow {
    const char* name;
    /// What the test leaves in the folder.
    std::function<void(const TempDir&)> leave;
};

class TempDirLeftovers : public testing::TestWithParam<LeftoverRow> {};

TEST_P(TempDirLeftovers, FolderGoesWithEverythingInIt) {
    std::optional<fs::path> folder;
    {
        TempDir dir;
        // path() hands out a reference into dir, so a copy is kept for the check after dir is
        // destroyed.
        folder = dir.path();
        GetParam().leave(dir);
    }
    std::error_code error;
    EXPECT_FALSE(fs::exists(*folder, error)) << folder->string() << " is still there";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TempDirLeftovers,
    testing::Values(LeftoverRow{"ReadOnlyFile",
                                [](const TempDir& dir) {
                                    fs::permissions(dir.Write("locked.txt", "old"), ReadOnly);
                                }},
                    LeftoverRow{"ReadOnlyFileInReadOnlyFolder",
                                [](const TempDir& dir) {
                                    // Write only opens a file and makes no folders, so the
                                    // subfolder has to exist first.
                                    fs::create_directory(dir.path() / "sub");
                                    fs::permissions(dir.Write("sub/locked.txt", "old"), ReadOnly);
                                    // The folder is locked last, since on Linux Write could not
                                    // add a file to it afterwards. Execute stays, so its entries
                                    // can still be reached, but they cannot be removed until write
                                    // is given back.
                                    fs::permissions(dir.path() / "sub",
                                                    ReadOnly | fs::perms::owner_exec);
                                }},
                    LeftoverRow{"FolderWithoutAnyPermission",
                                [](const TempDir& dir) {
                                    fs::create_directories(dir.path() / "a" / "b");
                                    dir.Write("a/b/map.vmf", "versioninfo{}");
                                    // Without read permission the folder cannot even be listed, so
                                    // the cleanup has to restore the permissions of a before it
                                    // looks for b inside.
                                    fs::permissions(dir.path() / "a", fs::perms::none);
                                }},
                    LeftoverRow{"FolderItselfReadOnly",
                                [](const TempDir& dir) {
                                    dir.Write("map.vmf", "versioninfo{}");
                                    // The cleanup must start with the folder itself, not only its
                                    // entries.
                                    fs::permissions(dir.path(), ReadOnly | fs::perms::owner_exec);
                                }}),
    tambrix::test::RowName());

TEST(TempDirLink, GoesWithoutTouchingWhatItNames) {
    TempDir outside;
    const std::string kept = outside.Write("kept.txt", "kept");
    // Read-only on purpose: had the cleanup followed the link, adding the owner's permissions
    // would turn 0444 into 0744, which the last check would catch.
    fs::permissions(kept, ReadOnly);
    std::optional<fs::path> folder;
    {
        TempDir dir;
        folder = dir.path();
        std::error_code error;
        fs::create_symlink(kept, dir.path() / "link.txt", error);
        if (error) {
            GTEST_SKIP() << "this system makes no symbolic link here: " << error.message();
        }
    }
    EXPECT_FALSE(fs::exists(*folder));
    EXPECT_EQ(outside.Read("kept.txt"), "kept");
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, ReadOnly);
}

} // namespace
