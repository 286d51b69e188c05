// kx700ctl's writing commands run side by side, killed, and on a disk that
// refuses the write: no change is lost and every file is the old or the new.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../support/temp_dir.h"
#include "ctl_run.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;

using testing::CtlRun;

class CtlWriters : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path stage = testing::StageFolder();
    std::string program = (stage / "kx700ctl").string();
    std::string data = (dir / "data").string();

    void SetUp() override { testing::CopyFactoryData(dir / "data"); }
    // Arguments are passed to the shell as they stand: quote what has blanks.
    CtlRun ctl(const std::string& args) {
        return testing::RunCtlCommand(program + " --data-dir " + data + " " + args, dir.path());
    }
    fs::path config() { return dir / "data" / "skins" / "config" / "config.ini"; }
    fs::path macros() { return dir / "data" / "skins" / "INI_EN" / "macro"; }

    // A folder's files and their bytes.
    using Files = std::map<std::string, std::string>;
    static Files Snapshot(const fs::path& folder) {
        Files files;
        for (const auto& e : fs::directory_iterator(folder))
            files[e.path().filename().string()] = testing::ReadBytes(e.path());
        return files;
    }
    static void Restore(const fs::path& folder, const Files& files) {
        fs::remove_all(folder);
        for (const auto& [name, bytes] : files) testing::WriteBytes(folder / name, bytes);
    }
    std::vector<std::string> Backups() {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(config().parent_path()))
            if (e.path().extension() == ".bak") found.push_back(testing::ReadBytes(e.path()));
        return found;
    }
    // What killed writes may leave: temporary files and staged folders.
    std::vector<std::string> Leftovers() {
        std::vector<std::string> found;
        for (const fs::path& folder : {config().parent_path(), macros().parent_path(), macros()}) {
            for (const auto& e : fs::directory_iterator(folder)) {
                const std::string n = e.path().filename().string();
                if (n.find(".tmp-") != std::string::npos || n.find(".new-") != std::string::npos ||
                    n.find(".old-") != std::string::npos)
                    found.push_back(e.path().string());
            }
        }
        return found;
    }
    // Starts kx700ctl with `args`, output thrown away, and kills it after `after`.
    void KillAfter(const std::vector<std::string>& args, std::chrono::microseconds after) {
        std::vector<std::string> words = {program, "--data-dir", data};
        words.insert(words.end(), args.begin(), args.end());
        testing::KillAfter(std::move(words), after);
    }
    // Runs kx700ctl in a shell that first runs `prefix` (a file size limit, a
    // read-only mount); exit 77 from the prefix means it could not be had.
    CtlRun ctlAfter(const std::string& prefix, const std::string& args) {
        const std::string script = prefix + " && exec " + program + " --data-dir " + data + " " + args;
        return testing::RunCtlCommand("bash -c '" + script + "'", dir.path());
    }
};

// Three scripts at once, each setting ten settings of its own one by one:
// every one of the thirty changes is in config.ini afterwards.
TEST_F(CtlWriters, ParallelSetsLoseNothing) {
    const std::vector<std::vector<std::string>> writers = {
        {"profile.1.reaction.1=on", "profile.1.reaction.2=on", "profile.1.reaction.3=on", "profile.1.reaction.4=on",
         "profile.1.reaction.5=on", "profile.1.reaction.6=on", "profile.1.reaction.7=on", "pointer-speed=7",
         "scroll-speed=3", "rapid-fire=60"},
        {"profile.2.reaction.1=on", "profile.2.reaction.2=on", "profile.2.reaction.3=on", "profile.2.reaction.4=on",
         "profile.2.reaction.5=on", "profile.2.reaction.6=on", "profile.2.reaction.7=on", "lighting.speed=2",
         "report-rate=500", "lighting.direction=left"},
        {"profile.3.reaction.1=on", "profile.3.reaction.2=on", "profile.3.reaction.3=on", "profile.3.reaction.4=on",
         "profile.3.reaction.5=on", "profile.3.reaction.6=on", "profile.3.reaction.7=on", "cpi.1=400",
         "lighting.symmetry=on", "cpi.4=4000"},
    };
    std::string script;
    for (std::size_t w = 0; w < writers.size(); ++w) {
        script += "(";
        for (const std::string& set : writers[w])
            script += program + " --data-dir " + data + " set " + set + " >/dev/null 2>>" +
                      (dir / ("err" + std::to_string(w))).string() + " || echo failed; ";
        script += ") & ";
    }
    script += "wait";
    const std::string command = "bash -c '" + script + "' >" + (dir / "failures").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(testing::ReadBytes(dir / "failures"), "")
        << testing::ReadBytes(dir / "err0") << testing::ReadBytes(dir / "err1") << testing::ReadBytes(dir / "err2");

    std::string names, expected;
    for (const auto& sets : writers) {
        for (const std::string& set : sets) {
            names += " " + set.substr(0, set.find('='));
            expected += set + "\n";
        }
    }
    const CtlRun r = ctl("get" + names);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

// A factory reset killed at moments spread over its whole run: config.ini is
// the old file or the reset one, every backup is a whole copy of the old
// file, and the next writer clears what the killed ones left.
TEST_F(CtlWriters, AKilledProfileResetLeavesTheOldOrTheNewFile) {
    ASSERT_EQ(ctl("set pointer-speed=9 profile.1.reaction.1=on").code, 0);
    const std::string oldConfig = testing::ReadBytes(config());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(ctl("profile reset").code, 0) << testing::ReadBytes(dir / "err");
    const auto whole =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const std::string newConfig = testing::ReadBytes(config());
    ASSERT_NE(oldConfig, newConfig);

    constexpr int kKills = 48;
    for (int i = 0; i < kKills; ++i) {
        testing::WriteBytes(config(), oldConfig);
        KillAfter({"profile", "reset"}, whole * i / 40);
        const std::string now = testing::ReadBytes(config());
        EXPECT_TRUE(now == oldConfig || now == newConfig) << "killed after " << i << "/40 of a reset";
        // A kill between a backup and the removal of the oldest may leave one
        // more whole backup for a moment; never a cut one.
        for (const std::string& b : Backups())
            EXPECT_EQ(b, oldConfig) << "a backup cut short, killed after " << i << "/40";
    }
    ASSERT_EQ(ctl("profile reset").code, 0);
    EXPECT_EQ(Backups().size(), 5u);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// The same for the macro groups: the folder holds the old groups or the
// factory ones, never a part of either, and always a group list.
TEST_F(CtlWriters, AKilledMacroResetLeavesTheOldOrTheNewGroups) {
    ASSERT_EQ(ctl("macro export Burst " + (dir / "Extra.dat").string()).code, 0);
    ASSERT_EQ(ctl("macro import " + (dir / "Extra.dat").string()).code, 0);
    const Files oldGroups = Snapshot(macros());
    ASSERT_EQ(ctl("macro reset").code, 0) << testing::ReadBytes(dir / "err");
    const Files newGroups = Snapshot(macros());
    ASSERT_NE(oldGroups, newGroups);
    ASSERT_TRUE(newGroups.contains("macroGrp.ini"));

    // The reset waits a tenth of a second after the swap: the kills go where
    // the files change, before that.
    Restore(macros(), oldGroups);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(ctl("macro reset").code, 0);
    const auto whole =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const auto span = std::max(whole - std::chrono::microseconds(100000), whole / 10);

    constexpr int kKills = 48;
    for (int i = 0; i < kKills; ++i) {
        Restore(macros(), oldGroups);
        KillAfter({"macro", "reset"}, span * i / 40);
        ASSERT_TRUE(fs::is_directory(macros())) << "no macro folder, killed after " << i << "/40 of a reset";
        const Files now = Snapshot(macros());
        EXPECT_TRUE(now == oldGroups || now == newGroups) << "killed after " << i << "/40 of a reset";
    }
    ASSERT_EQ(ctl("macro reset").code, 0);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A disk that takes no more than 2 KiB a file: both resets fail with the
// path and the reason, and leave every file, and the backups, as they were.
TEST_F(CtlWriters, OnAFullDiskResetsChangeNothing) {
    ASSERT_EQ(ctl("set pointer-speed=9").code, 0);
    ASSERT_EQ(ctl("profile reset").code, 0);  // one whole backup to keep
    ASSERT_EQ(ctl("set pointer-speed=9").code, 0);
    const std::string oldConfig = testing::ReadBytes(config());
    const std::vector<std::string> oldBackups = Backups();
    const Files oldGroups = Snapshot(macros());
    const std::string full = "ulimit -f 2 && trap \"\" XFSZ";

    CtlRun r = ctlAfter(full, "profile reset");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find(config().string()), std::string::npos) << r.err;
    EXPECT_EQ(testing::ReadBytes(config()), oldConfig);
    EXPECT_EQ(Backups(), oldBackups) << "a cut backup was left";

    r = ctlAfter(full, "macro reset");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find(macros().string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(macros()), oldGroups);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// The same on a read-only file system: a read-only bind mount of the folder
// in a mount namespace of the test's own (root's chmod would not stop root).
TEST_F(CtlWriters, OnAReadOnlyDiskResetsChangeNothing) {
    const std::string readOnly = "unshare -m --propagation private true 2>/dev/null || exit 77";
    if (ctlAfter(readOnly, "--help").code == 77) GTEST_SKIP() << "no mount namespace here (unshare -m refused)";
    ASSERT_EQ(ctl("set pointer-speed=9").code, 0);
    const std::string oldConfig = testing::ReadBytes(config());
    const Files oldGroups = Snapshot(macros());
    const std::string mount = "unshare -m --propagation private bash -c \"mount --bind " + data + " " + data +
                              " && mount -o remount,ro,bind " + data + " && exec " + program + " --data-dir " + data;
    auto run = [&](const std::string& args) { return testing::RunCtlCommand(mount + " " + args + "\"", dir.path()); };
    if (run("--help").code != 0)
        GTEST_SKIP() << "a read-only bind mount is refused here: " << testing::ReadBytes(dir / "err");

    CtlRun r = run("profile reset");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find(config().string()), std::string::npos) << r.err;
    EXPECT_EQ(testing::ReadBytes(config()), oldConfig);

    r = run("macro reset");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find(macros().string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Read-only file system"), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(macros()), oldGroups);
}

}  // namespace
}  // namespace kx700
