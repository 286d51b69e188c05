// What killed writes leave behind: only the files of processes that have
// ended are cleared, and a folder moved aside for a swap comes back.
#include "platform/folder_swap.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/temp_dir.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;

// The number of a process that has ended and been reaped.
std::string EndedPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return std::to_string(child);
}

TEST(StaleWrites, OnlyEndedWritersLeftoversGoAndAMovedFolderComesBack) {
    testing::TempDir dir;
    const std::string ended = EndedPid(), alive = std::to_string(getpid());
    testing::WriteBytes(dir / ("macro/.Office.dat.tmp-" + ended + "-3"), "cut");
    testing::WriteBytes(dir / ("macro/.Office.dat.tmp-" + alive + "-0"), "being written");
    testing::WriteBytes(dir / "macro/Office.dat", "kept");
    testing::WriteBytes(dir / (".macro.new-" + ended + "/Office.dat"), "staged");
    testing::WriteBytes(dir / (".macro.new-" + alive + "/Office.dat"), "being staged");
    testing::WriteBytes(dir / ".tmp-notes", "not ours");
    fileio::RemoveStaleTemporaries(dir.path());
    fileio::RemoveStaleTemporaries(dir / "macro");

    EXPECT_FALSE(fs::exists(dir / ("macro/.Office.dat.tmp-" + ended + "-3")));
    EXPECT_TRUE(fs::exists(dir / ("macro/.Office.dat.tmp-" + alive + "-0")));
    EXPECT_TRUE(fs::exists(dir / "macro/Office.dat"));
    EXPECT_FALSE(fs::exists(dir / (".macro.new-" + ended)));
    EXPECT_TRUE(fs::exists(dir / (".macro.new-" + alive)));
    EXPECT_TRUE(fs::exists(dir / ".tmp-notes"));

    // Killed between the two renames of a swap without exchange: the old
    // folder is aside and none is in its place. It is put back; beside a
    // folder in place, it is the old one and goes.
    fs::rename(dir / "macro", dir / (".macro.old-" + ended));
    fileio::RemoveStaleTemporaries(dir.path());
    EXPECT_EQ(testing::ReadBytes(dir / "macro/Office.dat"), "kept");
    testing::WriteBytes(dir / (".macro.old-" + ended + "/Office.dat"), "old");
    fileio::RemoveStaleTemporaries(dir.path());
    EXPECT_FALSE(fs::exists(dir / (".macro.old-" + ended)));
    EXPECT_EQ(testing::ReadBytes(dir / "macro/Office.dat"), "kept");
}

TEST(ReplaceFolder, HoldsExactlyTheNewFilesAndKeepsTheOldOnFailure) {
    testing::TempDir dir;
    testing::WriteBytes(dir / "macro/Old.dat", "old");
    ASSERT_TRUE(fileio::ReplaceFolder(dir / "macro", {{"macroGrp.ini", "list"}, {"New.dat", "new"}}).ok());
    EXPECT_FALSE(fs::exists(dir / "macro/Old.dat"));
    EXPECT_EQ(testing::ReadBytes(dir / "macro/New.dat"), "new");
    EXPECT_EQ(testing::ReadBytes(dir / "macro/macroGrp.ini"), "list");

    // A name that is no file name fails before anything is swapped.
    const Status refused = fileio::ReplaceFolder(dir / "macro", {{"A.dat", "a"}, {"../escape", "x"}});
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(testing::ReadBytes(dir / "macro/New.dat"), "new");
    EXPECT_FALSE(fs::exists(dir / "macro/A.dat"));
    EXPECT_FALSE(fs::exists(dir / "escape"));
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "macro");
}

}  // namespace
}  // namespace kx700
