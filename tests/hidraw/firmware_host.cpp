/*
 * Puts a simulated mouse behind hidraw's calling conventions, turning its results into byte counts
 * or errno values and adding the faults and user actions that the command line asks for. A
 * transport calls `load` first, then `setFeature`, `getFeature` and `nextInputReport` as the
 * client uses the node, and `finish` at the end to stop the hands thread, log the counters and
 * save the state. The optional hands thread reads lines from a control FIFO and passes each one to
 * `play`. `sendMutex_` keeps `setFeature`'s counters and `plug` in step, and `logMutex_` stops
 * lines from different threads from mixing in the log.
 */
#include "firmware_host.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>

#include "device/sim_state_file.h"

namespace kx700::hidraw {
namespace {

using device::HidIo;
using device::HidIoStatus;

// Accepts only a whole string of digits that gives a non-negative int. For "12a", `ptr` stops
// before `end`; "-3" parses but fails the `>= 0` test; an empty or overflowing string sets `ec`.
bool ToInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= 0;
}

// Uppercase pairs with one space between them, so {0x0A, 0xFF} gives "0A FF". `h` has room for a
// space, two digits and the terminator.
std::string Hex(std::span<const std::uint8_t> bytes) {
    std::string out;
    char h[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(h, sizeof h, "%s%02X", out.empty() ? "" : " ", b);
        out += h;
    }
    return out;
}

// hidraw's answers: an unplugged device is ENODEV; a report the mouse stalls
// on while it stays plugged in is EPIPE, as a refused USB control transfer.
HidrawReply Reply(const HidIo& io) {
    if (io.status == HidIoStatus::Disconnected) return {-1, ENODEV};
    if (!io.ok()) return {-1, EPIPE};
    // On success, the count of bytes the mouse handled is the call's result.
    return {static_cast<long>(io.bytes), 0};
}

}  // namespace

const char* const kFirmwareHostUsage =
    "  --state FILE          the firmware's state, loaded at start and saved at the end (sim-state format)\n"
    "  --unplug-after N      the mouse is unplugged once N feature reports were taken (0: at the first)\n"
    "  --refuse-report N[xK] the N-th feature report and the K-1 sends after it are refused with EPIPE\n"
    "                        (K defaults to 2: the report and its one retry)\n"
    "  --control FIFO        the user's hands, one per line: press C, release C, cpi C LEVEL,\n"
    "                        profile P, correction up|down, unplug, plug\n"
    "  --deny-access         the node may not be opened\n"
    "  --listed-after-unplug an unplugged node hangs up but stays listed, as while the system is\n"
    "                        slow to take it out\n"
    "  --log FILE            what the firmware saw (default: stderr)\n";

// Reads options from argv[1] up to the first "--", and `clientAt` gets the index just after it. A
// command line with no "--" always fails.
bool ParseFirmwareHostOptions(int argc, char** argv, FirmwareHostOptions& out, int& clientAt, std::string& error) {
    int i = 1;
    // Takes the next word as the value and advances `i`, so the loop does not read that word again
    // as an option.
    auto value = [&](std::string& v) {
        if (i + 1 >= argc) {
            error = std::string(argv[i]) + " needs a value";
            return false;
        }
        v = argv[++i];
        return true;
    };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string v;
        if (arg == "--") {
            clientAt = i + 1;
            if (clientAt >= argc) error = "no program to run after --";
            return clientAt < argc;
        }
        if (arg == "--deny-access") {
            out.denyAccess = true;
        } else if (arg == "--listed-after-unplug") {
            out.listedAfterUnplug = true;
        } else if (arg == "--state" || arg == "--control" || arg == "--log") {
            if (!value(v)) return false;
            (arg == "--state" ? out.state : arg == "--control" ? out.control : out.log) = v;
        } else if (arg == "--unplug-after") {
            int n = 0;
            if (!value(v) || !ToInt(v, n)) {
                // Keeps the "needs a value" message from `value` when that call was the one that
                // failed.
                if (error.empty()) error = "--unplug-after takes a count: " + v;
                return false;
            }
            out.unplugAfter = n;
        } else if (arg == "--refuse-report") {
            if (!value(v)) return false;
            // For "3x4", N is 3 and K is 4. With no 'x', `substr(0, npos)` is the whole string and
            // `refuseCount` keeps its default of 2. "3x" fails because an empty K fails `ToInt`.
            const auto x = v.find('x');
            if (!ToInt(v.substr(0, x), out.refuseReport) || out.refuseReport == 0 ||
                (x != std::string::npos && (!ToInt(v.substr(x + 1), out.refuseCount) || out.refuseCount == 0))) {
                error = "--refuse-report takes N or NxK (N, K from 1): " + v;
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    error = "no program to run: options, then --, then the program";
    return false;
}

FirmwareHost::FirmwareHost(FirmwareHostOptions options) : options_(std::move(options)) {}

FirmwareHost::~FirmwareHost() {
    // Runs before the log is closed, because the hands thread may still write to it through
    // `note`.
    stopHands();
    if (log_ != stderr) std::fclose(log_);
}

void FirmwareHost::note(const std::string& line) {
    std::lock_guard lock(logMutex_);
    std::fprintf(log_, "[firmware] %s\n", line.c_str());
    std::fflush(log_);
}

bool FirmwareHost::load(std::string& error) {
    if (options_.log) {
        // The "e" mode sets close-on-exec in glibc, so the spawned client does not inherit the
        // log.
        log_ = std::fopen(options_.log->c_str(), "we");
        if (log_ == nullptr) {
            // Falls back to stderr so that `note` can still write and the destructor does not pass
            // a null stream to `fclose`.
            log_ = stderr;
            error = options_.log->string() + ": " + std::strerror(errno);
            return false;
        }
    }
    device::SimulatedMouseState state;
    bool existed = false;
    if (options_.state) {
        if (Status loaded = device::LoadSimState(*options_.state, state, existed); !loaded) {
            error = loaded.message();
            return false;
        }
    }
    // `mouse_` is created only here, so every other method that uses it needs `load` to have
    // succeeded first.
    mouse_ = std::make_unique<device::SimulatedMouse>(std::move(state), ids());
    if (options_.unplugAfter == 0) note("the mouse goes at the first feature report");
    return true;
}

bool FirmwareHost::finish(std::string& error) {
    // Stops the hands first, so no user action changes the mouse while the counters are read and
    // the snapshot is taken.
    stopHands();
    const device::SimViolations v = mouse_->violations();
    {
        std::lock_guard lock(sendMutex_);
        note("feature reports: " + std::to_string(taken_) + " taken, " + std::to_string(refused_) +
             " refused; unplugged: " + (mouse_->connected() ? "no" : "yes") +
             "; protocol faults: " + std::to_string(v.total()));
    }
    if (!options_.state) return true;
    if (Status saved = device::SaveSimState(*options_.state, mouse_->snapshot()); !saved) {
        error = saved.message();
        return false;
    }
    return true;
}

void FirmwareHost::unplug() {
    // Returns when the mouse is already gone, so "unplugged" is logged only once for each unplug.
    if (!mouse_->connected()) return;
    mouse_->disconnectAfter(0);
    note("unplugged");
}

void FirmwareHost::plug() {
    std::lock_guard lock(sendMutex_);
    if (mouse_->connected()) return;
    options_.unplugAfter.reset();  // a countdown unplugs once, as the simulated mouse's does
    mouse_->reconnect();
    note("plugged in");
}

HidrawReply FirmwareHost::setFeature(std::span<const std::uint8_t> report) {
    std::lock_guard lock(sendMutex_);
    // Counted before any check, so sends after an unplug still move the numbering that
    // `--refuse-report` uses forward.
    const int send = ++sends_;
    // This check before the send handles `--unplug-after 0`: `taken_` is 0, which is already >= 0,
    // so the first report finds the mouse gone.
    if (options_.unplugAfter && taken_ >= *options_.unplugAfter) unplug();
    if (!mouse_->connected()) return {-1, ENODEV};
    // With `refuseReport` 3 and `refuseCount` 2, sends 3 and 4 get EPIPE and send 5 reaches the
    // mouse. Refused sends do not count toward `taken_`.
    if (options_.refuseReport > 0 && send >= options_.refuseReport &&
        send < options_.refuseReport + options_.refuseCount) {
        ++refused_;
        note("refused feature report " + std::to_string(send) + ": " + Hex(report));
        return {-1, EPIPE};
    }
    const HidrawReply r = Reply(mouse_->receiveFeatureReport(report));
    note("feature report " + std::to_string(send) + (r.result >= 0 ? ": " : " failed: ") + Hex(report));
    if (r.result >= 0) ++taken_;
    // Checked again after the send: with `--unplug-after 2`, the second report is taken and
    // answered, then the mouse goes, and the third report gets ENODEV.
    if (options_.unplugAfter && taken_ >= *options_.unplugAfter) unplug();
    return r;
}

HidrawReply FirmwareHost::getFeature(std::span<std::uint8_t> buffer) { return Reply(mouse_->answerStatusRead(buffer)); }

std::vector<std::uint8_t> FirmwareHost::nextInputReport(std::chrono::milliseconds timeout, bool& gone) {
    // Sized for the largest report, then cut to the byte count; a timeout or failure leaves the
    // vector empty.
    std::vector<std::uint8_t> report(device::kReportBufferSize);
    const HidIo io = mouse_->nextInputReport(report, timeout);
    gone = io.status == HidIoStatus::Disconnected;
    report.resize(io.ok() ? io.bytes : 0);
    if (!report.empty()) note("input report " + Hex(report));
    return report;
}

bool FirmwareHost::play(const std::string& line, std::string& error) {
    std::istringstream in(line);
    std::string verb, word;
    in >> verb;
    int a = -1, b = -1;
    bool known = true;
    // A missing or non-numeric argument makes the `&&` false, so the line falls through to the
    // final `else`.
    if (verb == "press" && in >> a) {
        mouse_->pressButton(a);
    } else if (verb == "release" && in >> a) {
        mouse_->releaseButton(a);
    } else if (verb == "cpi" && in >> a >> b) {
        mouse_->reportCpiLevel(a, b);
    } else if (verb == "profile" && in >> a) {
        mouse_->switchProfile(a);
    } else if (verb == "correction" && in >> word && (word == "up" || word == "down")) {
        mouse_->requestCorrection(word == "up");
    } else if (verb == "unplug") {
        unplug();
    } else if (verb == "plug") {
        plug();
    } else {
        // A blank line counts as known and is accepted without a log entry.
        known = verb.empty();
    }
    // Any word left over rejects the line, so "press 1 2" is an unknown hand.
    if (!known || (in >> word)) {
        error = "unknown hand: '" + line + "'";
        return false;
    }
    if (!verb.empty()) note("hand: " + line);
    return true;
}

void FirmwareHost::startHands() {
    if (!options_.control) return;
    // Opened for writing too, so the FIFO never reports an end when a test's
    // writer closes it between two hands.
    const int fd = ::open(options_.control->c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        note("control " + options_.control->string() + ": " + std::strerror(errno));
        return;
    }
    // The thread owns `fd` and closes it. `pending` keeps a partial line across reads, so a line
    // split between two reads is played once its newline arrives.
    hands_ = std::thread([this, fd] {
        std::string pending;
        char buf[256];
        while (!stopHands_) {
            pollfd p{fd, POLLIN, 0};
            // The 50 ms timeout limits how long the thread takes to notice `stopHands_`.
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // With O_NONBLOCK, a read that finds no data returns -1, and the thread simply polls
            // again.
            if (n <= 0) continue;
            pending.append(buf, static_cast<std::size_t>(n));
            for (auto eol = pending.find('\n'); eol != std::string::npos; eol = pending.find('\n')) {
                std::string error;
                if (!play(pending.substr(0, eol), error)) note(error);
                pending.erase(0, eol + 1);
            }
        }
        ::close(fd);
    });
}

void FirmwareHost::stopHands() {
    stopHands_ = true;
    // Called from both `finish` and the destructor. After the first join, the thread is no longer
    // joinable, so the second call does nothing.
    if (hands_.joinable()) hands_.join();
}

}  // namespace kx700::hidraw
