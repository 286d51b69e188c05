// kx700ctl's device commands, run as the user runs them: the real program,
// a state file in a temporary folder, exit codes and output checked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "../device/file_text.h"
#include "../device/sim_link.h"
#include "../support/second_user.h"
#include "../support/temp_dir.h"
#include "ctl_run.h"
#include "device/protocol.h"
#include "device/sim_state_file.h"

namespace kx700::device {
namespace {

using testing::ReadText;
using testing::WriteText;

using kx700::testing::CtlRun;

class Ctl : public ::testing::Test {
protected:
    kx700::testing::TempDir dir;
    // The simulated mouse's state file, which carries the mouse from one kx700ctl run to the next.
    std::string state = (dir / "mouse.state").string();

    // `env`: words for env(1) before the program, as "-u NAME NAME=VALUE".
    CtlRun ctl(const std::string& args, const std::string& env = "") {
        // The staged programs' folder. If the variable is missing, a failure is recorded but the
        // command still runs from ".", so the test ends with readable output.
        const char* stage = std::getenv("KX700_TEST_STAGE");
        if (stage == nullptr) ADD_FAILURE() << "KX700_TEST_STAGE is not set";
        // With env empty, "env  prog" just runs the program. Tests that need another environment
        // pass -u and NAME=VALUE words here.
        return kx700::testing::RunCtlCommand(
            "env " + env + " " + std::string(stage ? stage : ".") + "/kx700ctl " + args, dir.path());
    }
};

TEST_F(Ctl, StatusFollowsTheSimulatedStatusReplyAcrossRuns) {
    CtlRun r = ctl("--sim-state " + state + " status");
    ASSERT_EQ(r.code, 0) << r.err;
    // A new state file starts with every status field at 0.
    EXPECT_EQ(r.out, "profile 0\nmemory bank bit 0\ndevice nibble 0\n");

    // sim-status writes new status fields into the state file, and the next run's status read
    // returns them.
    ASSERT_EQ(ctl("sim-status --sim-state " + state + " --bank 1 --profile 3 --nibble 5").code, 0);
    r = ctl("--sim-state " + state + " status");
    EXPECT_EQ(r.out, "profile 3\nmemory bank bit 1\ndevice nibble 5\n");
    EXPECT_TRUE(r.err.empty());

    // Two status reads: each is the request and the reply, timestamps never going back.
    r = ctl("--sim-state=" + state + " log");
    ASSERT_EQ(r.code, 0);
    std::istringstream lines(r.out);
    std::string l;
    long long previous = -1;
    int count = 0;
    // Each log line holds a microsecond timestamp, a direction and at least one two-digit hex
    // byte. Timestamps may repeat but must not decrease.
    for (; std::getline(lines, l); ++count) {
        std::istringstream words(l);
        long long micros = -1;
        std::string direction, byte;
        words >> micros >> direction;
        EXPECT_GE(micros, previous) << l;
        EXPECT_TRUE(direction == "host->mouse" || direction == "mouse->host") << l;
        int bytes = 0;
        for (; words >> byte; ++bytes)
            EXPECT_TRUE(byte.size() == 2 && std::isxdigit(byte[0]) && std::isxdigit(byte[1]) && !std::islower(byte[1]))
                << l;
        EXPECT_GT(bytes, 0) << l;
        previous = micros;
    }
    // Four lines: the two status reads above, each made of one request and one reply.
    EXPECT_EQ(count, 4);
    EXPECT_NE(r.out.find("mouse->host 07 00 5A 01 03 00 0E 05"), std::string::npos);
}

TEST_F(Ctl, ShowsTheMemoryAnotherProcessProgrammed) {
    {
        // An in-process simulated mouse, programmed through the protocol calls. Its snapshot is
        // saved where the separate kx700ctl process reads it.
        testing::SimLink sim;
        const std::uint8_t active = 0x62;
        ASSERT_TRUE(WriteDeviceMemory(sim.link, 0x01, std::span(&active, 1)));
        ASSERT_TRUE(SaveSimState(state, sim.mouse->snapshot()));
    }
    CtlRun r = ctl("--sim-state " + state + " memory");
    ASSERT_EQ(r.code, 0);
    // "0000:" plus sixteen " XX" fields is 5 + 48 characters, and the newline makes 54. The byte
    // at address 1 is the 0x62 written above.
    EXPECT_EQ(r.out.substr(0, 54), "0000: 00 62 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n");
    // 1024 lines of 16 bytes make 0x4000 bytes, the size that --raw prints, and the last line
    // starts at 0x3FF0.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1024);
    EXPECT_NE(r.out.find("\n3FF0: 00"), std::string::npos);

    r = ctl("--sim-state " + state + " memory --raw");
    ASSERT_EQ(r.out.size(), 0x4000u);
    EXPECT_EQ(r.out[1], 0x62);

    r = ctl("--sim-state " + state + " describe");
    // describe, run in another process, reports the active profile from the byte written above and
    // counts no protocol faults.
    EXPECT_NE(r.out.find("active profile: slot 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("protocol faults: 0"), std::string::npos);
}

// The knobs live in the state file, so the next program that loads it meets
// the fault; sim-status and describe say which are set.
TEST_F(Ctl, FaultKnobsAreKeptInTheStateFile) {
    // Setting knobs prints the status first, then the three knobs.
    CtlRun r = ctl("--sim-state " + state + " sim-status --disconnect-after 7 --fail-reads on --deny-access on");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "profile 0\nmemory bank bit 0\ndevice nibble 0\n"
              "disconnect after: 7 feature reports\nfail reads: on\ndeny access: on\n");

    // With access denied, status fails with 1 and points the user to doctor.
    r = ctl("--sim-state " + state + " status");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("found, no access"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kx700ctl doctor"), std::string::npos) << r.err;

    // The doctor names the knob as the fix, and the mouse as unusable.
    const char* stage = std::getenv("KX700_TEST_STAGE");
    // doctor gets the staged folder as its data folder, so its checks have data files to read.
    r = ctl("--sim-state " + state + " --data-dir " + std::string(stage ? stage : ".") + " doctor");
    EXPECT_EQ(r.code, 1) << r.out;
    // The suggested fix quotes the state path, so it can be pasted into a shell.
    EXPECT_NE(r.out.find("\nPROBLEM access: may not open sim:kx700/pointer, sim:kx700/input, sim:kx700/feature: "
                         "permission denied; fix: kx700ctl --sim-state '" +
                         state + "' sim-status --deny-access off\n"),
              std::string::npos)
        << r.out;

    // One knob changed, the others kept; a status read is no feature report.
    r = ctl("--sim-state " + state + " sim-status --deny-access off");
    // Turning off one knob keeps the other two as they were.
    EXPECT_NE(r.out.find("disconnect after: 7 feature reports\nfail reads: on\ndeny access: off\n"), std::string::npos)
        << r.out;
    // Access is allowed again, so the status read succeeds even with fail-reads on.
    ASSERT_EQ(ctl("--sim-state " + state + " status").code, 0);
    r = ctl("--sim-state " + state + " describe");
    // Still 7 after the status read, which therefore did not count toward the feature reports
    // before the disconnect.
    EXPECT_NE(r.out.find("disconnect after: 7 feature reports\nfail reads: on\n"), std::string::npos) << r.out;

    r = ctl("--sim-state " + state + " sim-status --disconnect-after off --fail-reads off");
    // "off" clears a count knob and a switch alike.
    EXPECT_NE(r.out.find("disconnect after: off\nfail reads: off\ndeny access: off\n"), std::string::npos) << r.out;
}

TEST_F(Ctl, UsageErrorsExitWithTwoAndFailuresWithOne) {
    WriteText(dir / "damaged.state", "kx700-simulated-mouse 1\nstatus x\n");
    const std::string damaged = (dir / "damaged.state").string();
    // The folder does not exist, so the state cannot be saved, and sim-status fails at run time
    // with 1.
    const std::string unwritable = (dir / "no-such-folder" / "mouse.state").string();
    // The expected codes: 2 for faults in the command line itself, 1 for a run that failed, 0 for
    // help and for a memory dump of a fresh simulated mouse. Values such as profile 4, nibble 16,
    // and disconnect-after 0, -3 or 1000000001 are usage errors.
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 2},
        {"frobnicate", 2},
        {"memory", 2},  // needs the simulated mouse
        {"--simulate status extra", 2},
        {"--sim-state", 2},
        {"--simulate sim-status", 2},
        {"--simulate sim-status --profile 4", 2},
        {"--simulate sim-status --nibble 16", 2},
        {"--simulate sim-status --bank x", 2},
        {"--simulate sim-status --bank", 2},
        {"--simulate sim-status --disconnect-after 0", 2},
        {"--simulate sim-status --disconnect-after -3", 2},
        {"--simulate sim-status --disconnect-after 1000000001", 2},
        {"--simulate sim-status --disconnect-after soon", 2},
        {"--simulate sim-status --fail-reads yes", 2},
        {"--simulate sim-status --deny-access", 2},
        {"--sim-state " + damaged + " status", 1},
        {"--sim-state " + unwritable + " sim-status --bank 1", 1},
        {"--help", 0},
        {"--simulate memory", 0},
    };
    for (const auto& [args, code] : cases) {
        const CtlRun r = ctl(args);
        EXPECT_EQ(r.code, code) << args << "\n" << r.err;
        if (code != 0) {
            // Each failing case, whatever its code, reports with the program's name.
            EXPECT_NE(r.err.find("kx700ctl: "), std::string::npos) << args;
        }
    }
    EXPECT_NE(ctl("--sim-state " + damaged + " status").err.find("line 2"), std::string::npos);

    // A global option twice: one file of two would be left unused without a word.
    for (const std::string& args : std::vector<std::string>{"--sim-state " + state + " status --sim-state=" + damaged,
                                                            "--data-dir /a --simulate status --data-dir /b"}) {
        // Two values for --sim-state or --data-dir, even placed on both sides of the command, are
        // refused with 2 rather than one being silently used.
        const CtlRun r = ctl(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.err.find("is given twice"), std::string::npos) << r.err;
    }
    // Repeating a plain flag changes nothing, so it is accepted.
    EXPECT_EQ(ctl("--simulate status --simulate").code, 0) << "a flag twice is the flag";
}

// Another user made the folder the locks go to when there is no
// XDG_RUNTIME_DIR: the command says so and does not touch the mouse, since
// without its lock another program could be driving it at the same time.
TEST_F(Ctl, RefusesToRunUnlockedInAnotherUsersRuntimeFolder) {
    std::string why;
    const auto neighbour = kx700::testing::SecondUser::Get(why);
    if (!neighbour) GTEST_SKIP() << why;
    namespace fs = std::filesystem;
    ::chmod(dir.path().c_str(), 0755);
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    ::chmod(tmp.c_str(), 01777);
    // The lock folder's name under TMPDIR includes this user's uid. The case under test is the
    // other user creating it first, writable by all.
    const fs::path taken = tmp / ("kx700-" + std::to_string(::getuid()));
    if (!neighbour->mayWrite(tmp)) GTEST_SKIP() << "the test user cannot reach " << tmp;
    ASSERT_EQ(neighbour->run("mkdir -m 0777 '" + taken.string() + "'"), 0);
    // Removes XDG_RUNTIME_DIR and points TMPDIR at the shared folder, so kx700ctl meets the
    // planted folder.
    const std::string env = "-u XDG_RUNTIME_DIR TMPDIR=" + tmp.string();

    const CtlRun r = ctl("--sim-state " + state + " sim-status --bank 1", env);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("kx700ctl: the folder for kx700's locks, " + taken.string() + ", belongs to another user"),
              std::string::npos)
        << r.err;
    // No state file means the simulated mouse was never loaded or saved.
    EXPECT_FALSE(fs::exists(state)) << "the mouse was not touched";

    // This user owns tmp, so despite the sticky bit it may remove the other user's empty folder.
    // After that, kx700ctl creates its own folder and runs.
    fs::remove_all(taken);
    EXPECT_EQ(ctl("--sim-state " + state + " sim-status --bank 1", env).code, 0) << "a folder of its own is made";
    EXPECT_TRUE(fs::exists(state));
}

TEST(Kx700, StartsWithoutARuntimeFolderQuietly) {
    // A session without XDG_RUNTIME_DIR: the program uses its own folder
    // under TMPDIR, and Qt must not warn about the missing one.
    namespace fs = std::filesystem;
    kx700::testing::TempDir dir;
    const char* stage = std::getenv("KX700_TEST_STAGE");
    ASSERT_NE(stage, nullptr);
    fs::create_directories(dir / "data");
    // The window gets a data folder built from the staged skins and constMacro.dat.
    fs::copy(fs::path(stage) / "skins", dir / "data" / "skins", fs::copy_options::recursive);
    fs::copy_file(fs::path(stage) / "constMacro.dat", dir / "data" / "constMacro.dat");
    fs::create_directories(dir / "tmp");
    // --screenshot gives a run that ends by itself. stderr goes to a file so its text can be
    // searched.
    const std::string command = "env -u XDG_RUNTIME_DIR TMPDIR=" + (dir / "tmp").string() + " " + stage +
                                "/kx700 --simulate --data-dir " + (dir / "data").string() + " --screenshot " +
                                (dir / "shot.png").string() + " 2>" + (dir / "err").string();
    const int status = std::system(command.c_str());
    // system returns a wait status, so WIFEXITED and WEXITSTATUS give the exit code.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(dir / "err");
    EXPECT_TRUE(fs::exists(dir / "shot.png"));
    // No text naming XDG_RUNTIME_DIR may appear, which is where Qt's warning about the missing
    // folder would show.
    EXPECT_EQ(ReadText(dir / "err").find("XDG_RUNTIME_DIR"), std::string::npos) << ReadText(dir / "err");
}

}  // namespace
}  // namespace kx700::device
