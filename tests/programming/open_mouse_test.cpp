// One owner per mouse, for the window and kx700ctl alike.
#include "programming/open_mouse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../support/temp_dir.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The locks of this test live in its own folder.
class RuntimeDir {
public:
    explicit RuntimeDir(const fs::path& folder) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeDir() {
        if (saved_)
            setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeDir(const RuntimeDir&) = delete;
    RuntimeDir& operator=(const RuntimeDir&) = delete;

private:
    std::optional<std::string> saved_;
};

const Claimant kWindow{std::string(kWindowProgram), 0ms, 0ms};
const Claimant kDescribe{"kx700ctl describe", 0ms, 0ms};

// A state file another program holds is not even read (a damaged one would
// say so): its owner would write its own state over whatever is saved here.
// Its owner's state comes back whole through the file.
TEST(OpenMouse, AStateFileIsClaimedBeforeItIsReadAndSavedByItsOwner) {
    testing::TempDir dir;
    RuntimeDir runtime(dir.path());
    const fs::path state = dir / "mouse.state";
    testing::WriteBytes(state, "not a state file");
    MouseLock other;
    ASSERT_EQ(other.acquire(MouseKeyForFile(state), "kx700ctl monitor", 0ms), MouseLock::Result::Acquired);

    OpenedMouse turnedAway;
    const OpenEnd held = OpenMouse(turnedAway, {true, state}, &kWindow);
    EXPECT_EQ(held.claim, ClaimEnd::Held);
    EXPECT_FALSE(held.ok());
    EXPECT_TRUE(held.made.ok()) << "the file was read: " << held.made.message();
    EXPECT_FALSE(turnedAway.backend);
    ASSERT_TRUE(turnedAway.heldBy);
    EXPECT_EQ(turnedAway.heldBy->program, "kx700ctl monitor");
    EXPECT_FALSE(turnedAway.heldByWindow());

    OpenedMouse looking;  // no claimant: only looks, so the file is read
    const OpenEnd read = OpenMouse(looking, {true, state}, nullptr);
    EXPECT_EQ(read.claim, ClaimEnd::Owned);
    EXPECT_FALSE(read.made.ok()) << "a damaged state file is an error";
    EXPECT_FALSE(looking.lock.held());

    other.release();
    fs::remove(state);
    OpenedMouse owner;
    ASSERT_TRUE(OpenMouse(owner, {true, state}, &kWindow).ok());
    EXPECT_TRUE(owner.lock.held());
    ASSERT_TRUE(owner.sim);
    owner.sim->setStatus(1, 2, 7);
    ASSERT_TRUE(SaveMouse(owner).ok());

    OpenedMouse second;
    EXPECT_EQ(OpenMouse(second, {true, state}, &kDescribe).claim, ClaimEnd::Held);
    EXPECT_TRUE(second.heldByWindow());
    OpenedMouse reader;
    ASSERT_TRUE(OpenMouse(reader, {true, state}, nullptr).ok());
    ASSERT_TRUE(reader.sim);
    EXPECT_EQ(reader.sim->snapshot().statusByte7 & 0x0F, 7) << "the owner's state was saved";

    // A simulated mouse of this process alone has no file to write.
    OpenedMouse fresh;
    ASSERT_TRUE(OpenMouse(fresh, {true, std::nullopt}, &kWindow).ok());
    EXPECT_FALSE(fresh.stateFile);
    EXPECT_TRUE(SaveMouse(fresh).ok());
}

// The claim discovery makes: the system's mouse by its path, with the reason
// given to the program before discovery stops; a simulated mouse was claimed
// with its file (or is this process's own) and is not claimed again.
TEST(ClaimFound, TheFoundMouseIsClaimedByItsPathUnlessItIsSimulated) {
    testing::TempDir dir;
    RuntimeDir runtime(dir.path());
    MouseLock window;
    ASSERT_EQ(window.acquire("/dev/hidraw7", kWindowProgram, 0ms), MouseLock::Result::Acquired);

    OpenedMouse system;
    std::vector<ClaimEnd> refusals;
    const MouseClaim claim = ClaimFound(system, kDescribe, [&](ClaimEnd end) { refusals.push_back(end); });
    EXPECT_FALSE(claim("/dev/hidraw7"));
    EXPECT_EQ(refusals, std::vector<ClaimEnd>{ClaimEnd::Held});
    EXPECT_TRUE(system.heldByWindow());
    EXPECT_TRUE(claim("/dev/hidraw8"));
    EXPECT_TRUE(system.lock.held());
    EXPECT_FALSE(system.heldBy) << "the last claim's holder only";
    EXPECT_EQ(refusals.size(), 1u);

    OpenedMouse simulated;
    ASSERT_TRUE(OpenMouse(simulated, {true, std::nullopt}, nullptr).ok());
    EXPECT_TRUE(ClaimFound(simulated, kDescribe, [&](ClaimEnd end) { refusals.push_back(end); })("/dev/hidraw7"));
    EXPECT_FALSE(simulated.lock.held());
    EXPECT_EQ(refusals.size(), 1u);
}

}  // namespace
}  // namespace kx700
