#pragma once

// Runs the staged kx700ctl for the tests of kx700ctl: through the shell, with
// its exit code and what it printed given back, or killed at a chosen moment.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"

namespace kx700::testing {

struct CtlRun {
    int code = -1;
    std::string out, err;
};

// Where the build stages kx700ctl, kx700 and the factory data.
inline std::filesystem::path StageFolder() {
    const char* stage = std::getenv("KX700_TEST_STAGE");
    return stage != nullptr ? std::filesystem::path(stage) : std::filesystem::path(".");
}

// Runs `command`, a shell line, with its output and errors in files of
// `scratch`. The files are read with the program's own file layer: the
// stream-based helpers trip GCC 12's null-dereference warning under the
// sanitizer presets.
inline CtlRun RunCtlCommand(const std::string& command, const std::filesystem::path& scratch) {
    const std::filesystem::path out = scratch / "out", err = scratch / "err";
    const int status = std::system((command + " >" + out.string() + " 2>" + err.string()).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileio::ReadWholeFile(out).value_or(std::string()),
            fileio::ReadWholeFile(err).value_or(std::string())};
}

// A portable data folder as the stage holds it: the skins and the constant macros.
inline void CopyFactoryData(const std::filesystem::path& data) {
    const std::filesystem::path stage = StageFolder();
    std::filesystem::create_directories(data);
    std::filesystem::copy(stage / "skins", data / "skins", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(stage / "constMacro.dat", data / "constMacro.dat");
}

// Starts `words` (the program first) with its output thrown away and kills
// it after `after`: a program stopped at any moment of its work.
inline void KillAfter(std::vector<std::string> words, std::chrono::nanoseconds after) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    std::this_thread::sleep_for(after);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace kx700::testing
