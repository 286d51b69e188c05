// The atomic replace and the links it follows: a link the user owns is
// followed, a link another user planted in a shared folder is not.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
}  // namespace kx700
