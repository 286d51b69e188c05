// One writer at a time in a user folder: another process is kept out for as
// long as the lock is held, and this process may take it again.
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../support/temp_dir.h"

namespace kx700 {
namespace {

using namespace std::chrono_literals;

// A child process that takes the folder's lock as another program would (a
// fork's copy of our own lock would count as ours) and holds it until it
// reads a byte.
class OtherWriter {
public:
    explicit OtherWriter(const std::filesystem::path& folder) {
        int ready[2], go[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(go), 0);
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            const char held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &held, 1);
            char c;
            (void)!read(go[0], &c, 1);
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        go_ = go[1];
        char held = 0;
        EXPECT_EQ(read(ready[0], &held, 1), 1);
        close(ready[0]);
        held_ = held == 'y';
    }
    ~OtherWriter() { letGo(); }
    bool held() const { return held_; }
    void letGo() {
        if (pid_ <= 0) return;
        (void)!write(go_, "x", 1);
        close(go_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool held_ = false;
};

TEST(FolderLock, AnotherProcessIsKeptOutUntilTheLockGoes) {
    testing::TempDir dir;
    {
        OtherWriter other(dir.path());
        ASSERT_TRUE(other.held());
        const FolderLock refused(dir / ".", 50ms);  // another spelling of the same folder
        EXPECT_FALSE(refused.held());
        ASSERT_FALSE(refused.status().ok());
        EXPECT_NE(refused.status().message().find(dir.path().string()), std::string::npos)
            << refused.status().message();
    }
    // Held here, nested and from a second thread: the other process waits
    // until the last of them has ended.
    std::optional<FolderLock> outer(std::in_place, dir.path(), 0ms);
    ASSERT_TRUE(outer->held());
    {
        const FolderLock nested(dir.path(), 0ms);
        EXPECT_TRUE(nested.held());
        bool fromThread = false;
        std::thread([&] { fromThread = FolderLock(dir.path(), 0ms).held(); }).join();
        EXPECT_TRUE(fromThread);
    }
    EXPECT_FALSE(OtherWriter(dir.path()).held()) << "let go before the outer lock ended";
    outer.reset();
    EXPECT_TRUE(OtherWriter(dir.path()).held());
}

TEST(FolderLock, AMissingFolderIsNoError) {
    testing::TempDir dir;
    const FolderLock lock(dir / "nothing-here", 0ms);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.status().ok());
}

}  // namespace
}  // namespace kx700
