// kx700ctl, run as the user runs it, on files that are not what they should
// be: the exit status and the message must say what was (not) done.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "ctl_run.h"
#include "platform/profile.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;

using testing::CtlRun;

// Bytes no settings file holds, the same on every run.
std::string NoiseBytes(std::size_t n) {
    // Xorshift with shifts 13, 17 and 5 from a fixed nonzero seed. The state never becomes zero,
    // and the same n gives the same bytes on every run, so a failing row can be repeated.
    std::string out;
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out.push_back(static_cast<char>(x & 0xFF));
    }
    return out;
}

// A binary start with embedded NUL bytes. Subtracting one from sizeof drops only the literal's
// terminating NUL when the row builds its string.
constexpr char kPngStart[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10";

// The .bak files of a folder in directory order; callers only count them or read a single one.
std::vector<fs::path> Backups(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".bak") out.push_back(e.path());
    return out;
}

class CtlTruth : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path stage = testing::StageFolder();
    fs::path data = dir / "data";
    std::string state = (dir / "mouse.state").string();
    // config.ini's bytes as copied from the factory data, the reference for "nothing written".
    std::string factory;

    void SetUp() override {
        testing::CopyFactoryData(data);
        factory = testing::ReadBytes(config());
    }
    CtlRun ctl(const std::string& args) {
        // Standard input comes from /dev/null, so a command that asked for input would get end of
        // file instead of waiting.
        return testing::RunCtlCommand(
            (stage / "kx700ctl").string() + " --data-dir " + data.string() + " " + args + " </dev/null", dir.path());
    }
    fs::path config() const { return data / "skins" / "config" / "config.ini"; }
};

// One config.ini content to try, and whether kx700ctl should accept it as settings.
struct SettingsRow {
    const char* what;
    std::string bytes;
    bool settings;  // holds settings
};

// Builds the contents under test from the factory file: two hold settings and four do not.
std::vector<SettingsRow> SettingsRows(const std::string& factory) {
    // English is the factory language; the file keeps only the Chinese names,
    // and another pointer speed to show its profiles were taken.
    std::string chineseOnly = factory;
    for (const char* key : {"ConfigName1_EN=Default", "ConfigName2_EN=Shooter", "ConfigName3_EN=Media"}) {
        const auto at = chineseOnly.find(key);
        if (at == std::string::npos) ADD_FAILURE() << key;
        // Removes the whole line, from the key through its newline, so the file keeps only the
        // Chinese names.
        chineseOnly.erase(at, chineseOnly.find('\n', at) + 1 - at);
    }
    // Eleven is the length of "DPI_SPEED=5", so only the 5 becomes 7.
    chineseOnly.replace(chineseOnly.find("DPI_SPEED=5"), 11, "DPI_SPEED=7");
    return {
        {"empty", "", false},
        {"random bytes", NoiseBytes(4096), false},
        {"binary with NUL bytes", std::string(kPngStart, sizeof kPngStart - 1), false},
        {"INI text without a profile key", "[Init]\r\nConfigName1_EN=Mine\r\n[ShareData]\r\nDPI_SPEED=3\r\n", false},
        {"settings, names of the other language only", chineseOnly, true},
        {"valid", factory, true},
    };
}

TEST_F(CtlTruth, AConfigIniWithoutSettingsIsNeverApplied) {
    for (const SettingsRow& r : SettingsRows(factory)) {
        SCOPED_TRACE(r.what);
        testing::WriteBytes(config(), r.bytes);
        // Deleting the state file makes its absence afterwards show that nothing reached the
        // mouse.
        fs::remove(state);
        // Writing commands (apply, set with --apply) and a reading one (get) alike must refuse a
        // file without settings.
        for (const char* command : {"apply", "set pointer-speed=4 --apply", "get profile.1.button.1"}) {
            SCOPED_TRACE(command);
            const CtlRun run = ctl("--sim-state " + state + " " + command);
            if (r.settings) {
                EXPECT_EQ(run.code, 0) << run.err;
                // For files with settings, only the exit status is checked here.
                continue;
            }
            EXPECT_EQ(run.code, 1);
            EXPECT_NE(run.err.find(config().string() + " holds no settings"), std::string::npos) << run.err;
            // The message must name the command that repairs the file.
            EXPECT_NE(run.err.find("profile reset"), std::string::npos) << "says what to do: " << run.err;
            EXPECT_EQ(testing::ReadBytes(config()), r.bytes) << "nothing written";
            EXPECT_FALSE(fs::exists(state)) << "nothing sent to the mouse";
        }
    }
}

TEST_F(CtlTruth, ProfileImportTakesOnlyFilesThatHoldSettings) {
    for (const SettingsRow& r : SettingsRows(factory)) {
        SCOPED_TRACE(r.what);
        // Each row starts from the factory config.ini with no backups, so the counts below belong
        // to this import alone.
        testing::WriteBytes(config(), factory);
        for (const fs::path& b : Backups(config().parent_path())) fs::remove(b);
        const fs::path chosen = dir / "chosen.ini";
        testing::WriteBytes(chosen, r.bytes);
        const CtlRun run = ctl("profile import " + chosen.string());
        if (!r.settings) {
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(run.err.rfind("kx700ctl: File version error!\n", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(chosen.string() + " holds no settings"), std::string::npos) << run.err;
            EXPECT_EQ(testing::ReadBytes(config()), factory) << "config.ini is left alone";
            // A refused import keeps no backup either.
            EXPECT_TRUE(Backups(config().parent_path()).empty());
            continue;
        }
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(Backups(config().parent_path()).size(), 1u);
        // The pointer speed is 5 from the factory file and 7 from the Chinese-only one, so both
        // imports took the file's profiles.
        EXPECT_EQ(profile::ReadInt(config(), "ShareData", "DPI_SPEED", 5), r.bytes == factory ? 5 : 7)
            << "the profiles are the file's";
        if (r.bytes == factory) {
            EXPECT_TRUE(run.err.empty()) << run.err;
            EXPECT_EQ(testing::ReadBytes(config()), r.bytes);
        } else {
            // The Chinese-only file still gets "File version error!" on stderr, yet the import
            // succeeds with 0 and says on stdout that the old names were kept.
            EXPECT_EQ(run.err, "kx700ctl: File version error!\n");
            EXPECT_NE(run.out.find("the old names were kept"), std::string::npos) << run.out;
            // The English names remain in config.ini itself, not only in this run's output.
            EXPECT_EQ(profile::ReadString(config(), "Init", "ConfigName2_EN", "", 15), "Shooter")
                << "the names the user had stay, also after a restart";
            const CtlRun get = ctl("get profile.2.name");
            EXPECT_EQ(get.out, "profile.2.name=Shooter\n") << get.err;
        }
    }
}

TEST_F(CtlTruth, ProfileResetRestoresAFileWithoutSettingsWhole) {
    const std::string junk = NoiseBytes(512);
    // config.ini holds no settings at all before the reset.
    testing::WriteBytes(config(), junk);
    CtlRun run = ctl("profile reset");
    ASSERT_EQ(run.code, 0) << run.err;
    const auto backups = Backups(config().parent_path());
    ASSERT_EQ(backups.size(), 1u);
    // The single backup holds the junk exactly as it was.
    EXPECT_EQ(testing::ReadBytes(backups[0]), junk) << "what was there is kept";
    EXPECT_EQ(profile::ReadString(config(), "Init", "ConfigName1_EN", "", 15), "Default") << "names included";
    run = ctl("--sim-state " + state + " apply");
    EXPECT_EQ(run.code, 0) << run.err;
    run = ctl("--sim-state " + state + " describe");
    // The restored file can be applied, and button 0 comes back as a left click.
    EXPECT_NE(run.out.find("button 0 (code 1): left click"), std::string::npos) << run.out;
}

// A damaged factory file would reset every button to "nothing": the reset
// stops before it touches config.ini or keeps a backup.
TEST_F(CtlTruth, ProfileResetFromAFactoryFileWithoutSettingsChangesNothing) {
    const fs::path factoryFile = data / "skins" / "config" / "configReset.ini";
    // The factory file is emptied, so a reset has nothing to take from it.
    testing::WriteBytes(factoryFile, "");
    // Whether config.ini holds settings or junk, the reset must leave it as it is and make no
    // backup.
    for (const std::string& current : {factory, NoiseBytes(256)}) {
        SCOPED_TRACE(current == factory ? "settings in config.ini" : "junk in config.ini");
        testing::WriteBytes(config(), current);
        const CtlRun run = ctl("profile reset");
        EXPECT_EQ(run.code, 1);
        // The message gives the program's name and then the factory file's path.
        EXPECT_NE(run.err.find("kx700ctl: " + factoryFile.string() + " "), std::string::npos) << run.err;
        EXPECT_EQ(testing::ReadBytes(config()), current);
        EXPECT_TRUE(Backups(config().parent_path()).empty());
    }
}

TEST_F(CtlTruth, ApplyNamesTheButtonsWhoseMacroIsMissing) {
    // Values are written as 256 times a number, as the comments note; 256 * 8 is 2048.
    ASSERT_TRUE(profile::WriteString(config(), "Config2", "K1", std::to_string(256 * 8)).ok());  // no group 7
    ASSERT_TRUE(profile::WriteString(config(), "Config0", "K3", std::to_string(256 * 1)).ok());  // Office/0
    const CtlRun run = ctl("--sim-state " + state + " apply");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err,
              "kx700ctl: These buttons name a macro that does not exist in this language's macro groups and are "
              "programmed to do nothing: Shooter, button 2.\n");
    // After the apply, the button with the missing macro is stored as 0, while the Office one
    // keeps 256. Config2's K1 is the one reported as "Shooter, button 2".
    EXPECT_EQ(profile::ReadInt(config(), "Config2", "K1", 10), 0);
    EXPECT_EQ(profile::ReadInt(config(), "Config0", "K3", 10), 256);
}

// A command that cannot do what it says exits with 1 and names the file in
// the way; one that did its work exits with 0.
TEST_F(CtlTruth, CommandsOverABrokenMacroFolderFailAndNameTheFile) {
    // The English macro folder, damaged in a different way in each situation.
    const fs::path macros = data / "skins" / "INI_EN" / "macro";
    const fs::path exported = dir / "Sniper.dat";
    // A valid group file to import, saved under a new name outside the data folder.
    fs::copy_file(macros / "Burst.dat", exported);
    struct Situation {
        const char* what;
        std::function<void()> make;
        fs::path named;
    };
    // Each situation breaks one file and gives the file that every command's message must name.
    const Situation situations[] = {
        {"no group list", [&] { fs::remove(macros / "macroGrp.ini"); }, macros / "macroGrp.ini"},
        {"a group file of random bytes", [&] { testing::WriteBytes(macros / "Burst.dat", NoiseBytes(3000)); },
         macros / "Burst.dat"},
        {"a group file of other text", [&] { testing::WriteBytes(macros / "Burst.dat", "[Init]\r\nVER_SEL=1\r\n"); },
         macros / "Burst.dat"},
    };
    const char* commands[] = {"settings",
                              "get profile.1.button.1",
                              "set pointer-speed=4",
                              "apply",
                              "macro groups",
                              "macro list Office",
                              "macro show Office Copy",
                              "macro export Office out.dat",
                              "macro import Sniper.dat"};
    for (const Situation& situation : situations) {
        SCOPED_TRACE(situation.what);
        // The English folder is copied fresh from the staged files first, so one situation's
        // damage does not carry into the next.
        fs::remove_all(data / "skins" / "INI_EN");
        fs::copy(stage / "skins" / "INI_EN", data / "skins" / "INI_EN", fs::copy_options::recursive);
        situation.make();
        for (const char* command : commands) {
            SCOPED_TRACE(command);
            fs::remove(state);
            std::string args = command;
            // A trailing .dat word becomes a path under the test folder. "macro export Office
            // out.dat" writes to dir/out.dat, and the import reads dir/Sniper.dat.
            if (args.ends_with(".dat"))
                args.replace(args.rfind(' ') + 1, std::string::npos, (dir / args.substr(args.rfind(' ') + 1)).string());
            const CtlRun run = ctl("--sim-state " + state + " " + args);
            // Every command, whether it reads or writes, fails with 1.
            EXPECT_EQ(run.code, 1) << run.out;
            EXPECT_NE(run.err.find(situation.named.string()), std::string::npos) << run.err;
            // The message must name macro reset as the way out.
            EXPECT_NE(run.err.find("macro reset"), std::string::npos) << "says what to do: " << run.err;
            EXPECT_EQ(testing::ReadBytes(config()), factory) << "nothing written";
            EXPECT_FALSE(fs::exists(state)) << "nothing sent to the mouse";
            // Neither the import's copy nor the export's file may appear.
            EXPECT_FALSE(fs::exists(macros / "Sniper.dat"));
            EXPECT_FALSE(fs::exists(dir / "out.dat"));
        }
        // The way out it names works.
        const CtlRun reset = ctl("macro reset");
        EXPECT_EQ(reset.code, 0) << reset.err;
        const CtlRun groups = ctl("macro groups");
        EXPECT_EQ(groups.code, 0) << groups.err;
        // The factory group list, in order.
        EXPECT_EQ(groups.out, "Office\nBurst\nBrowser\n");
    }
}

// Writes into a folder that will not take them: exit 1 with the file named.
// Root writes anywhere, so as root the program runs as nobody.
TEST_F(CtlTruth, WritesIntoAReadOnlyFolderFailAndNameTheFile) {
    std::string as;
    // As root every permission check passes, so the commands run as uid and gid 65534 through
    // setpriv. The test folder is opened to all so that this account can reach it.
    if (::geteuid() == 0) {
        if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is needed as root";
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        fs::permissions(dir.path(), fs::perms::all);
    }
    const fs::path good = dir / "good.ini";
    std::string goodBytes = factory;
    // A settings file that differs from the factory one, so a successful import would change
    // config.ini.
    goodBytes.replace(goodBytes.find("DPI_SPEED=5"), 11, "DPI_SPEED=7");
    testing::WriteBytes(good, goodBytes);
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    // The config folder may be listed and read, but nothing can be created, renamed or removed in
    // it.
    fs::permissions(config().parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
    // locked likewise takes no new files.
    fs::permissions(locked,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    struct Row {
        std::string args;
        std::vector<fs::path> named;
    };
    // Each command with the files its message must name. The import must name its source and
    // config.ini; the export must name config.ini and its target.
    const Row rows[] = {
        {"profile import " + good.string(), {good, config()}},
        {"profile export " + (locked / "out.ini").string(), {config(), locked / "out.ini"}},
        {"set pointer-speed=4", {config()}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        const CtlRun run = testing::RunCtlCommand(
            as + (stage / "kx700ctl").string() + " --data-dir " + data.string() + " " + r.args + " </dev/null",
            dir.path());
        const std::string& err = run.err;
        EXPECT_EQ(run.code, 1) << err;
        for (const fs::path& p : r.named) EXPECT_NE(err.find(p.string()), std::string::npos) << p << "\n" << err;
        // Whichever command failed, config.ini keeps its factory bytes.
        EXPECT_EQ(testing::ReadBytes(config()), factory);
    }
    EXPECT_FALSE(fs::exists(locked / "out.ini"));
    // Owner write access comes back, so the files inside can be removed afterwards.
    fs::permissions(config().parent_path(), fs::perms::owner_all);
    fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace
}  // namespace kx700
