#pragma once

// The mouse's firmware as a hidraw node sees it, for a transport that puts it
// behind a device node (umockdev's fake /dev/hidraw, or /dev/uhid in a real
// kernel): one SimulatedMouse answering feature reports, status reads and
// input reads with the errno a hidraw node gives, plus the faults and the
// user's hands a test asks for. Nothing here knows the transport.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "device/simulated_mouse.h"

namespace kx700::hidraw {

struct FirmwareHostOptions {
    std::optional<int> unplugAfter;                // gone once that many feature reports were taken
    int refuseReport = 0;                          // 1-based number of the first refused feature report; 0: none
    int refuseCount = 2;                           // how many sends in a row, from refuseReport on, are refused
    std::optional<std::filesystem::path> state;    // loaded at start, saved at the end
    std::optional<std::filesystem::path> control;  // a FIFO of hands, one per line
    std::optional<std::filesystem::path> log;      // what the firmware saw; stderr without it
    bool denyAccess = false;                       // the node refuses to be opened
    bool listedAfterUnplug = false;                // an unplugged node stays in the system's listing
};

// Parses the host's options up to "--"; `clientAt` is the index of the first
// word after it (the program to run). False with `error` on a bad command line.
bool ParseFirmwareHostOptions(int argc, char** argv, FirmwareHostOptions& out, int& clientAt, std::string& error);
extern const char* const kFirmwareHostUsage;

// What a hidraw call returns: a byte count, or -1 with errno `error`.
struct HidrawReply {
    long result = 0;
    int error = 0;
};

class FirmwareHost {
public:
    explicit FirmwareHost(FirmwareHostOptions options);
    ~FirmwareHost();
    FirmwareHost(const FirmwareHost&) = delete;
    FirmwareHost& operator=(const FirmwareHost&) = delete;

    // False with `error` when the state file could not be read.
    bool load(std::string& error);
    // Writes the state file (when one was given) and prints what the firmware
    // saw to stderr. False with `error` when the file could not be written.
    bool finish(std::string& error);

    // --- What the node answers.
    HidrawReply setFeature(std::span<const std::uint8_t> report);  // HIDIOCSFEATURE
    HidrawReply getFeature(std::span<std::uint8_t> buffer);        // HIDIOCGFEATURE
    // The next input report, waiting at most `timeout`. Empty on a timeout;
    // `gone` is set once the mouse was unplugged.
    std::vector<std::uint8_t> nextInputReport(std::chrono::milliseconds timeout, bool& gone);
    std::vector<std::uint8_t> reportDescriptor() const { return mouse_->reportDescriptor(); }
    device::IdentifierPair ids() const { return device::kIdentifierPairs[0]; }
    static constexpr const char* kProductName = "KX700 Gaming Mouse";
    static constexpr const char* kManufacturer = "KX";
    bool connected() const { return mouse_->connected(); }
    bool listedAfterUnplug() const { return options_.listedAfterUnplug; }
    bool denyAccess() const { return options_.denyAccess || (mouse_->connected() && !mouse_->accessible()); }
    // One line into the firmware's log.
    void note(const std::string& line);

    // --- The user's hands: "press C", "release C", "cpi C LEVEL", "profile P",
    // "correction up|down", "unplug", "plug" (back again, on a node made
    // afresh). False with `error` for a line it does not know.
    bool play(const std::string& line, std::string& error);
    // Reads hands from the control FIFO on a thread of its own until stopHands().
    void startHands();
    void stopHands();

private:
    void unplug();
    void plug();

    FirmwareHostOptions options_;
    std::unique_ptr<device::SimulatedMouse> mouse_;
    std::FILE* log_ = stderr;
    std::mutex logMutex_;
    std::mutex sendMutex_;  // the counters and the report they count move together
    int sends_ = 0;         // set-feature calls seen, refused ones included
    int taken_ = 0;
    int refused_ = 0;
    std::atomic<bool> stopHands_{false};
    std::thread hands_;
};

}  // namespace kx700::hidraw
