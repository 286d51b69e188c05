/*
 * Maps the program's pointer speed to the system's 1..20 scale and provides the desktop's mouse
 * settings. Outside Windows, each query or change runs a command through a shell pipe: gsettings
 * for the GNOME pointer speed, and kreadconfig5 or kwriteconfig5 for the KDE wheel lines. On
 * Windows every read reports nothing and every change fails.
 */
#include "platform/system_mouse.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kx700 {

// 0 gives 1, 1..8 give twice the value (4 gives 8), and anything else, negative or above 8, gives
// 18.
int SystemPointerSpeedFor(int pointerSpeed) {
    if (pointerSpeed == 0) return 1;
    if (pointerSpeed >= 1 && pointerSpeed <= 8) return 2 * pointerSpeed;
    return 18;
}

namespace {

#ifndef _WIN32

// An unset PATH gives false, and empty entries are skipped rather than taken as the current
// directory; the loop ends on the last entry, the one after the final colon.
bool OnPath(const char* tool) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string p(path);
    std::size_t start = 0;
    while (start <= p.size()) {
        const std::size_t end = p.find(':', start);
        const std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::error_code ec;
        if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / tool, ec)) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Runs a fixed command line (no user text in it) and returns its output.
std::optional<std::string> Run(const std::string& command) {
    // Error output is discarded; the output counts only when the command exits with status 0.
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe) != nullptr) out += buf.data();
    return ::pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// GNOME keeps the speed as -1.0 .. 1.0; the system's steps are 1 .. 20.
class DesktopMouse final : public SystemMouse {
public:
    std::optional<int> pointerSpeed() override {
        if (!OnPath("gsettings") || std::getenv("DISPLAY") == nullptr) return std::nullopt;
        const auto out = Run("gsettings get org.gnome.desktop.peripherals.mouse speed");
        if (!out) return std::nullopt;
        // Text strtod cannot parse gives 0, which reads as step 11: (0 + 1) * 9.5 + 1.5 = 11; -1
        // gives 1 and 1 gives 20.
        const double v = std::strtod(out->c_str(), nullptr);
        // The speed lies in -1 .. 1, so the sum is positive and adding a half rounds it.
        return static_cast<int>((v + 1.0) * 9.5 + 1.0 + 0.5);  // NOLINT(bugprone-incorrect-roundings)
    }
    bool setPointerSpeed(int step) override {
        // The inverse of the read's scale: step 1 sends -1.000, step 20 sends 1.000, and step 11
        // sends 0.053, which reads back as 11.
        const double v = (step - 1) / 9.5 - 1.0;
        char cmd[160];
        std::snprintf(cmd, sizeof cmd, "gsettings set org.gnome.desktop.peripherals.mouse speed %.3f", v);
        return Run(cmd).has_value();
    }
    std::optional<int> wheelLines() override {
        if (!OnPath("kreadconfig5")) return std::nullopt;
        const auto out = Run("kreadconfig5 --group KDE --key WheelScrollLines --default 3");
        if (!out) return std::nullopt;
        // kreadconfig5 prints the default 3 when the key is absent; text atoi cannot parse gives
        // 0.
        return std::atoi(out->c_str());
    }
    bool setWheelLines(int lines) override {
        if (!OnPath("kwriteconfig5")) return false;
        return Run("kwriteconfig5 --group KDE --key WheelScrollLines " + std::to_string(lines)).has_value();
    }
};

#else

class DesktopMouse final : public SystemMouse {
public:
    std::optional<int> pointerSpeed() override { return std::nullopt; }
    bool setPointerSpeed(int) override { return false; }
    std::optional<int> wheelLines() override { return std::nullopt; }
    bool setWheelLines(int) override { return false; }
};

#endif

}  // namespace

std::unique_ptr<SystemMouse> MakeDesktopMouse() { return std::make_unique<DesktopMouse>(); }

}  // namespace kx700
