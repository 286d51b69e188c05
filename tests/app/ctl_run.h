#pragma once

// Runs the staged kx700ctl through the shell, for the tests of kx700ctl, and
// gives back its exit code and what it printed.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace kx700::testing
