// One owner per mouse: the lock file in the user's runtime folder.
#include "platform/mouse_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "../support/second_user.h"
#include "../support/temp_dir.h"

namespace kx700 {
namespace {

using namespace std::chrono_literals;

// Points the runtime folder somewhere for the life of the object.
class RuntimeDir {
public:
    // Saves the current value only when the variable is set, so saved_ stays empty when it was
    // unset and the destructor unsets it again.
    explicit RuntimeDir(const char* value) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
        setenv("XDG_RUNTIME_DIR", value, 1);
    }
    ~RuntimeDir() {
        if (saved_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    }

private:
    std::string saved_;
};

// Both locks live in this one process, so the holder that ctl reads back carries the window's
// program name and this test's own pid.
TEST(MouseLock, OneOwnerPerKeyAndTheOthersLearnWho) {
    testing::TempDir dir;
    RuntimeDir runtime(dir.path().c_str());
    MouseLock window;
    ASSERT_EQ(window.acquire(MouseKeyForFile(dir / "m.state"), kWindowProgram, 0ms), MouseLock::Result::Acquired);

    // Another spelling of the same file is the same mouse.
    MouseLock ctl;
    // The path is spelled with an extra "." yet must give the same key, which the expected Held
    // result depends on; ctl waits up to 100ms before giving up.
    EXPECT_EQ(ctl.acquire(MouseKeyForFile(dir / "." / "m.state"), "kx700ctl apply", 100ms), MouseLock::Result::Held);
    EXPECT_EQ(ctl.holder().program, "kx700");
    EXPECT_EQ(ctl.holder().pid, static_cast<long>(getpid()));
    EXPECT_EQ(ctl.holder().describe(), "kx700 (process " + std::to_string(getpid()) + ")");
    // A Held result leaves ctl without the lock, so held() stays false and a later release() has
    // nothing to give up.
    EXPECT_FALSE(ctl.held());

    // Another mouse is free.
    EXPECT_EQ(ctl.acquire(MouseKeyForFile(dir / "other.state"), "kx700ctl apply", 0ms), MouseLock::Result::Acquired);
    // The release comes before the next acquire so that ctl holds nothing when it asks for m.state
    // again.
    ctl.release();

    window.release();
    EXPECT_EQ(ctl.acquire(MouseKeyForFile(dir / "m.state"), "kx700ctl apply", 0ms), MouseLock::Result::Acquired);
    // A device path such as /dev/hidraw3 is a key of its own, so the window gets it even though
    // ctl holds the key for m.state.
    EXPECT_EQ(window.acquire("/dev/hidraw3", kWindowProgram, 0ms), MouseLock::Result::Acquired) << "keys are separate";
}

// Looking does not take: the holder stays the owner, and a free mouse stays free.
TEST(MouseLock, HolderIsSeenWithoutTakingTheLock) {
    testing::TempDir dir;
    RuntimeDir runtime(dir.path().c_str());
    const std::string key = MouseKeyForFile(dir / "m.state");
    // Holder() is static and reads only what a holder left behind, so a key that was never locked
    // gives an empty optional.
    EXPECT_FALSE(MouseLock::Holder(key)) << "never locked";

    MouseLock window;
    ASSERT_EQ(window.acquire(key, kWindowProgram, 0ms), MouseLock::Result::Acquired);
    const auto seen = MouseLock::Holder(key);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->describe(), "kx700 (process " + std::to_string(getpid()) + ")");
    MouseLock ctl;
    // After Holder() has read the holder, ctl still gets Held, so reading the holder did not take
    // the lock from the window.
    EXPECT_EQ(ctl.acquire(key, "kx700ctl apply", 0ms), MouseLock::Result::Held) << "still the window's";

    window.release();
    // After release() there is no holder to read, so the window left no record that Holder() takes
    // for a live owner.
    EXPECT_FALSE(MouseLock::Holder(key));
    EXPECT_EQ(ctl.acquire(key, "kx700ctl apply", 0ms), MouseLock::Result::Acquired);
}

// Neither the runtime folder nor TMPDIR exists, so acquire() gives Unavailable and RuntimeFolder()
// is empty.
TEST(MouseLock, WithoutAnyRuntimeFolderItGoesOnUnlocked) {
    RuntimeDir runtime("/nonexistent/runtime");
    const char* tmp = std::getenv("TMPDIR");
    const std::string savedTmp = tmp ? tmp : "";
    setenv("TMPDIR", "/nonexistent/tmp", 1);
    MouseLock lock;
    EXPECT_EQ(lock.acquire("/dev/hidraw0", kWindowProgram, 0ms), MouseLock::Result::Unavailable);
    EXPECT_TRUE(RuntimeFolder().empty());
    if (savedTmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", savedTmp.c_str(), 1);
}

// Sets an environment variable (unsets it for null) for the life of the object.
class ScopedEnv {
public:
    // Unlike RuntimeDir, saved_ is an optional, so a variable that is set to an empty string comes
    // back as set and empty, not as unset.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> saved_;
};

// Without XDG_RUNTIME_DIR the locks live in TMPDIR/kx700-<uid>. Whoever can
// write there can hold or fake them, so a folder that is not ours alone is
// refused with its name, never used, and never taken as "no locks at all".
TEST(MouseLock, TheFolderUnderTheTemporaryFolderIsUsedOnlyWhenOursAlone) {
    namespace fs = std::filesystem;
    testing::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    ::chmod(tmp.c_str(), 01777);
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.c_str());
    // The folder's name is TMPDIR/kx700-<uid>; every case below creates something at this path
    // before the lock gets to it.
    const fs::path own = tmp / ("kx700-" + std::to_string(::getuid()));

    MouseLock lock;
    ASSERT_EQ(lock.acquire("/dev/hidraw0", kWindowProgram, 0ms), MouseLock::Result::Acquired);
    EXPECT_EQ(RuntimeFolder(), own);
    struct stat st {};
    // lstat is used so that a link is looked at as a link; the folder the lock created must have
    // exactly mode 0700.
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    lock.release();
    // The folder is removed so that each case makes its own thing at the same path.
    fs::remove_all(own);

    std::string why;
    auto neighbour = testing::SecondUser::Get(why);
    // A second user who cannot write into tmp cannot make the folder either, so such a user is
    // dropped and the reason is kept for the skip.
    if (neighbour && !neighbour->mayWrite(tmp)) {
        why = "the test user cannot reach " + tmp.string();
        neighbour.reset();
    }
    struct Case {
        bool byNeighbour;
        std::string make;
        const char* said;
    };
    // The first three cases are made by this user (a folder open to others, a link, a plain file).
    // The last two are made by the other user, and they are refused even at mode 0700.
    const Case cases[] = {
        {false, "mkdir -m 0777 '" + own.string() + "'", "is open to other users"},
        {false, "mkdir '" + (tmp / "elsewhere").string() + "' && ln -s elsewhere '" + own.string() + "'", "is a link"},
        {false, "touch '" + own.string() + "'", "is not a folder"},
        {true, "mkdir -m 0700 '" + own.string() + "'", "belongs to another user"},
        {true, "mkdir -m 0777 '" + own.string() + "'", "belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make);
        if (c.byNeighbour && !neighbour) continue;
        ASSERT_EQ(c.byNeighbour ? neighbour->run(c.make) : std::system(c.make.c_str()), 0);
        EXPECT_EQ(lock.acquire("/dev/hidraw0", kWindowProgram, 0ms), MouseLock::Result::Unsafe);
        // The problem text must name the folder, then ", ", then the reason, e.g.
        // "<tmp>/kx700-1000, is a link".
        EXPECT_NE(lock.problem().find(own.string() + ", " + c.said), std::string::npos) << lock.problem();
        EXPECT_FALSE(lock.held());
        EXPECT_TRUE(RuntimeFolder().empty()) << "no socket or lock goes there either";
        fs::remove_all(own);
        fs::remove_all(tmp / "elsewhere");
    }
    // The skip comes after the loop, so the cases this user can make have already run and been
    // checked.
    if (!neighbour) GTEST_SKIP() << "another user's folder not tried: " << why;
}

}  // namespace
}  // namespace kx700
