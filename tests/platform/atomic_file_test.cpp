// The atomic replace and the links it follows: a link the user owns is
// followed, a link another user planted in a shared folder is not. And the
// whole-file read, whose end is found by reading, not by the size told.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../support/second_user.h"
#include "../support/temp_dir.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::SecondUser;
using testing::TempDir;
using testing::WriteBytes;

// A folder as /tmp is: sticky, every user may write to it.
fs::path SharedFolder(const TempDir& dir) {
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    return shared;
}

TEST(ReplaceFile, FollowsTheUsersOwnLinksAnywhere) {
    TempDir dir;
    const fs::path home = dir / "home";
    WriteBytes(home / "config.ini", "old");
    const fs::path shared = SharedFolder(dir);
    fs::create_symlink(home / "config.ini", shared / "mine.ini");
    fs::create_directories(dir / "dotfiles");
    fs::create_symlink("../home/config.ini", dir / "dotfiles" / "relative.ini");
    // A link to a folder on the way is followed too.
    fs::create_directory_symlink(home, shared / "home-link");

    for (const fs::path& link :
         {shared / "mine.ini", dir / "dotfiles" / "relative.ini", shared / "home-link" / "config.ini"}) {
        SCOPED_TRACE(link.string());
        ASSERT_TRUE(fileio::ReplaceFile(link, "new " + link.filename().string()).ok());
        EXPECT_EQ(ReadBytes(home / "config.ini"), "new " + link.filename().string());
    }
    EXPECT_TRUE(fs::is_symlink(shared / "mine.ini"));
    EXPECT_TRUE(fs::is_symlink(dir / "dotfiles" / "relative.ini"));

    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    EXPECT_FALSE(fileio::ReplaceFile(dir / "loop-a", "x").ok()) << "a loop of links ends";
}

TEST(ReplaceFile, RefusesALinkAnotherUserPlantedInASharedFolder) {
    std::string why;
    const auto neighbour = SecondUser::Get(why);
    if (!neighbour) GTEST_SKIP() << why;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const fs::path home = dir / "home";
    WriteBytes(home / "secret", "mine");
    const fs::path shared = SharedFolder(dir);
    // Not sticky: there the kernel follows anyone's link, and so does the program.
    const fs::path open = dir / "open";
    fs::create_directories(open);
    ::chmod(open.c_str(), 0777);
    if (!neighbour->mayWrite(shared) || !neighbour->mayWrite(open))
        GTEST_SKIP() << "the test user cannot reach " << shared;

    struct Case {
        const char* what;
        fs::path link;
        fs::path write;
        bool refused;
    };
    const Case cases[] = {
        {"to an existing file", shared / "planted", shared / "planted", true},
        {"to a file not there yet", shared / "dangling", shared / "dangling", true},
        {"to a folder on the way", shared / "dir", shared / "dir" / "secret", true},
        {"in a folder that is not sticky", open / "shared", open / "shared", false},
    };
    const fs::path targets[] = {home / "secret", home / "new", home, home / "open"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(neighbour->run("ln -s '" + targets[i].string() + "' '" + c.link.string() + "'"), 0);
        const Status s = fileio::ReplaceFile(c.write, "written");
        if (c.refused) {
            EXPECT_FALSE(s.ok());
            EXPECT_NE(s.message().find(c.link.string()), std::string::npos) << s.message();
            EXPECT_NE(s.message().find("another user"), std::string::npos) << s.message();
            EXPECT_TRUE(fs::is_symlink(c.link)) << "the link is left as it is";
        } else {
            EXPECT_TRUE(s.ok()) << s.message();
        }
    }
    EXPECT_EQ(ReadBytes(home / "secret"), "mine");
    EXPECT_FALSE(fs::exists(home / "new"));
    EXPECT_EQ(ReadBytes(home / "open"), "written");

    // The folder's owner may link there as the user's own links may.
    const fs::path theirs = shared / "theirs";
    ASSERT_EQ(neighbour->run("mkdir -m 1777 '" + theirs.string() + "' && ln -s '" + (home / "secret").string() + "' '" +
                             (theirs / "link").string() + "'"),
              0);
    EXPECT_TRUE(fileio::ReplaceFile(theirs / "link", "through").ok());
    EXPECT_EQ(ReadBytes(home / "secret"), "through");
}

}  // namespace
// procfs says 0 bytes for files that hold text, and a file may grow after
// its size was looked at: both are read to their true end, and the limit
// holds for what is actually there.
TEST(ReadRegularFile, ReadsToTheTrueEndWithinTheLimit) {
    TempDir dir;
    const std::string big(10000, 'x');
    WriteBytes(dir / "exact", big);
    struct Case {
        fs::path file;
        std::string bytes;
    };
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string cmdline{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(cmdline.size(), 1U);
    for (const Case& c : {Case{dir / "exact", big}, Case{"/proc/self/cmdline", cmdline}}) {
        SCOPED_TRACE(c.file.string());
        std::string bytes = "old";
        std::string error;
        ASSERT_TRUE(fileio::ReadRegularFile(c.file, bytes, &error, c.bytes.size())) << error;
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_FALSE(fileio::ReadRegularFile(c.file, bytes, &error, c.bytes.size() - 1));
        EXPECT_EQ(error, fileio::TooLargeMessage(c.file, c.bytes.size() - 1));
    }
    // Past 4 KiB, a file that says nothing of its size grows its buffer:
    // 128 pages of alternating access are as many lines of /proc/self/maps.
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* const pages = ::mmap(nullptr, 128 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    for (std::size_t i = 0; i < 128; i += 2) ::mprotect(static_cast<char*>(pages) + i * page, page, PROT_NONE);
    // Both buffers are made before either read, so that nothing maps memory
    // between the reads and both see the same text.
    std::string expected(std::size_t{1} << 20, '\0');
    std::string bytes;
    bytes.reserve(expected.size());
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::size_t have = 0;
    for (ssize_t n; (n = ::read(fd, expected.data() + have, expected.size() - have)) > 0;)
        have += static_cast<std::size_t>(n);
    ::close(fd);
    expected.resize(have);
    const bool read = fileio::ReadRegularFile("/proc/self/maps", bytes, nullptr, std::size_t{1} << 22);
    ::munmap(pages, 128 * page);
    ASSERT_TRUE(read);
    EXPECT_GT(expected.size(), 128U * 40);
    EXPECT_EQ(bytes, expected);
}

}  // namespace kx700
