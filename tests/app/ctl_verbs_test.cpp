// Which verb is stopped by which check before it runs, and the verb table the
// help text and the dispatch are made from.
#include "app/ctl_verbs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "app/ctl_options.h"
#include "ctl_run.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;
using testing::CtlRun;

class CtlVerbs : public ::testing::Test {
protected:
    testing::TempDir dir;
    // Initialised from dir, which is declared above it, so the temporary folder already exists
    // when this path is built; members are set up in declaration order.
    fs::path data = dir / "data";

    // Every test starts from a full factory copy of the data folder.
    void SetUp() override { testing::CopyFactoryData(data); }
    // Builds one shell line: XDG_CONFIG_HOME is pointed into the test's folder so the run sees no
    // configuration from outside it, and stdin comes from /dev/null so a command that reads input
    // gets end of file at once instead of waiting.
    CtlRun ctl(const std::string& args) {
        return testing::RunCtlCommand("env XDG_CONFIG_HOME=" + (dir / "xdg").string() + " " +
                                          (testing::StageFolder() / "kx700ctl").string() + " --data-dir " +
                                          data.string() + " " + args + " </dev/null",
                                      scratch.path());
    }
    fs::path config() const { return data / "skins" / "config" / "config.ini"; }
    fs::path groupList() const { return data / "skins" / "INI_EN" / "macro" / "macroGrp.ini"; }

private:
    // A second temporary folder, kept apart from dir and data, handed to every run.
    testing::TempDir scratch;
};

// A command in a broken folder: stopped by the check (exit 1 and its message
// first), or let through to do its work (`code` when it is certain).
struct Verdict {
    std::string command;
    // True means the run must exit 1, its stderr must start with the broken case's message and its
    // stdout must be empty.
    bool stopped;
    // For example {"frobnicate", false, 2}: an unknown verb passes the file checks and must exit 2
    // without the message.
    int code = -1;  // -1: the command's own outcome, whatever it is
};

struct Broken {
    const char* what;
    // Runs on a fresh factory copy, so each case breaks exactly one thing.
    std::function<void()> breakIt;
    // A function rather than a string because the paths come from the fixture through `this`.
    std::function<std::string()> message;
    std::vector<Verdict> verdicts;
};

TEST_F(CtlVerbs, EachVerbIsStoppedOnlyByTheChecksItNeeds) {
    const std::string out = (dir / "exported.ini").string();
    // The single quotes keep `wait 1` as one argument through the shell that ctl() runs.
    const std::string script = " --script 'wait 1'";
    const std::vector<Broken> cases = {
        {"config.ini missing in the named folder",
         [this] { fs::remove(config()); },
         [this] {
             return "kx700ctl: the settings file " + config().string() + " is missing (is that the right folder?)";
         },
         {{"settings", true},
          {"get", true},
          {"set pointer-speed=4", true},
          {"--simulate apply", true},
          {"--simulate monitor" + script, true},
          {"profile export " + out, true},
          {"macro groups", true},
          {"macro reset", true},
          {"--simulate list", true},
          {"--simulate status", true},
          {"--simulate memory", true},
          {"--simulate log", true},
          {"--simulate describe", true},
          {"--simulate sim-status --bank 1", true},
          {"--simulate doctor", false},
          {"autostart status", false, 0},
          {"frobnicate", false, 2}}},
        {"config.ini holding no settings",
         [this] { testing::WriteBytes(config(), ""); },
         [this] { return "kx700ctl: the settings file " + config().string() + " holds no settings"; },
         {{"settings", true},
          {"get", true},
          {"set pointer-speed=4", true},
          {"--simulate apply", true},
          {"--simulate monitor" + script, true},
          {"profile export " + out, false},
          {"macro groups", false, 0},
          {"--simulate list", false, 0},
          {"--simulate memory", false, 0}}},
        {"macro group list missing",
         [this] { fs::remove(groupList()); },
         [this] { return "kx700ctl: the macro group list " + groupList().string() + " is missing"; },
         {{"settings", true},
          {"get", true},
          {"set pointer-speed=4", true},
          {"--simulate apply", true},
          {"--simulate monitor" + script, true},
          {"macro groups", true},
          {"macro list Default", true},
          {"macro reset", false, 0},
          {"profile export " + out, false, 0},
          {"--simulate list", false, 0},
          {"--simulate doctor", false}}},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Verdict& v : c.verdicts) {
            SCOPED_TRACE(v.command);
            // The folder is rebuilt before every command, so the writes of one command or a
            // previous break never reach the next.
            fs::remove_all(data);
            testing::CopyFactoryData(data);
            c.breakIt();
            const CtlRun r = ctl(v.command);
            const std::string message = c.message();
            if (v.stopped) {
                EXPECT_EQ(r.code, 1);
                // rfind with position 0 only matches at the start, so this checks that stderr
                // begins with the message, not just that it contains it.
                EXPECT_EQ(r.err.rfind(message, 0), 0u) << r.err;
                EXPECT_TRUE(r.out.empty()) << r.out;
                continue;
            }
            // A command that is let through must not print the message anywhere; its exit code is
            // checked only when a row gives one.
            EXPECT_EQ(r.err.find(message), std::string::npos) << r.err;
            if (v.code >= 0) {
                EXPECT_EQ(r.code, v.code) << r.err;
            }
        }
    }
}

TEST(CtlVerbTable, EveryVerbIsFoundByItsNameAndListedInTheHelp) {
    std::set<std::string_view> names;
    for (const ctl::Verb& v : ctl::Verbs()) {
        SCOPED_TRACE(std::string(v.name));
        // insert returns false on a repeated name; FindVerb returns the first row that matches, so
        // a duplicate row could never run.
        EXPECT_TRUE(names.insert(v.name).second) << "a second row of that name is never reached";
        // Compares addresses: FindVerb must return the very row in Verbs(), not another row of the
        // same name.
        EXPECT_EQ(ctl::FindVerb(v.name), &v);
        ASSERT_NE(v.run, nullptr);
        const std::string head = "  " + std::string(v.name);
        EXPECT_EQ(v.usage.substr(0, head.size()), head) << "its help names it";
        // The trailing newline lets each usage block sit in kUsage as whole lines.
        EXPECT_EQ(v.usage.back(), '\n');
        const std::size_t at = ctl::kUsage.find(v.usage);
        ASSERT_NE(at, std::string::npos) << "its lines are in the help";
        // The simulated mouse's verbs come after their own heading.
        const std::size_t simulated = ctl::kUsage.find("simulated mouse only:\n");
        // If the heading were missing, simulated would be npos and no position could exceed it, so
        // every verb would then have to lack kSimulatedOnly.
        EXPECT_EQ(at > simulated, (v.needs & ctl::kSimulatedOnly) != 0);
    }
    // Lookup is on the exact whole name: a prefix, another case, an option and a trailing blank
    // all find nothing.
    for (const char* unknown : {"", "lis", "List", "--json", "status "}) EXPECT_EQ(ctl::FindVerb(unknown), nullptr);
}

}  // namespace
}  // namespace kx700
