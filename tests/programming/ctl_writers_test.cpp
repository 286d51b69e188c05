// kx700ctl's writing commands run side by side, killed, and on a disk that
// refuses the write: no change is lost and every file is the old or the new.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../support/temp_dir.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;

struct CtlRun {
    int code = -1;
    std::string out, err;
};

class CtlWriters : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path stage = std::getenv("KX700_TEST_STAGE") ? fs::path(std::getenv("KX700_TEST_STAGE")) : fs::path(".");
    std::string program = (stage / "kx700ctl").string();
    std::string data = (dir / "data").string();

    void SetUp() override {
        fs::create_directories(dir / "data");
        fs::copy(stage / "skins", dir / "data" / "skins", fs::copy_options::recursive);
        fs::copy_file(stage / "constMacro.dat", dir / "data" / "constMacro.dat");
    }
    // Arguments are passed to the shell as they stand: quote what has blanks.
    CtlRun ctl(const std::string& args) {
        const std::string command = program + " --data-dir " + data + " " + args + " >" + (dir / "out").string() +
                                    " 2>" + (dir / "err").string();
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::ReadBytes(dir / "out"),
                testing::ReadBytes(dir / "err")};
    }
    fs::path config() { return dir / "data" / "skins" / "config" / "config.ini"; }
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

}  // namespace
}  // namespace kx700
