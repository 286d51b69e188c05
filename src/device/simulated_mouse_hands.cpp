// The user's side of the simulated mouse and its fault knobs.
#include <algorithm>

#include "device/simulated_mouse.h"

namespace kx700::device {
namespace {

// Any state other than kButtonReleased is a press; the firmware sends 1.
constexpr std::uint8_t kPressed = 0x01;

}  // namespace

// Builds a kReportLength-byte input report whose unused bytes stay zero; nothing is queued while
// disconnected. Readers blocked in nextInputReport are woken after the lock is released.
void SimulatedMouse::queueInput(std::uint8_t event, std::uint8_t state) {
    {
        std::lock_guard lock(mutex_);
        if (!connected_) return;
        std::vector<std::uint8_t> report(kReportLength, 0);
        report[0] = kInputReportId;
        report[1] = event;
        report[2] = state;
        input_.push_back(std::move(report));
    }
    inputArrived_.notify_all();
}

void SimulatedMouse::pressButton(int code) { queueInput(wire::EncodeButtonEvent(code), kPressed); }

void SimulatedMouse::releaseButton(int code) { queueInput(wire::EncodeButtonEvent(code), kButtonReleased); }

void SimulatedMouse::reportCpiLevel(int code, int level) {
    // The state byte carries the level flag with the level, so the press event itself tells the
    // host the chosen level.
    queueInput(wire::EncodeButtonEvent(code), wire::EncodeLevelState(level));
}

// The status profile changes before the event is queued, so a host answering the event with a
// status read sees the new profile.
void SimulatedMouse::switchProfile(int profile) {
    {
        std::lock_guard lock(mutex_);
        setStatusProfile(profile);
    }
    queueInput(EVT_PROFILE_CHANGED, 0);
}

void SimulatedMouse::requestCorrection(bool up) { queueInput(up ? EVT_CORRECTION_UP : EVT_CORRECTION_DOWN, 0); }

// Queued exactly as given, with no check of report ID or length; nextInputReport copies as many
// bytes as the reader's buffer holds.
void SimulatedMouse::sendRawInputReport(std::span<const std::uint8_t> report) {
    {
        std::lock_guard lock(mutex_);
        if (!connected_) return;
        input_.emplace_back(report.begin(), report.end());
    }
    inputArrived_.notify_all();
}

void SimulatedMouse::setStatus(int bank, int profile, int nibble) {
    std::lock_guard lock(mutex_);
    state_.statusByte6 = wire::WithStatusProfile(wire::WithStatusBank(state_.statusByte6, bank), profile);
    state_.statusByte7 = wire::WithStatusNibble(state_.statusByte7, nibble);
}

void SimulatedMouse::dropFeatureReports(int count) {
    std::lock_guard lock(mutex_);
    // Replaces any count still left; a negative count means none.
    dropReports_ = std::max(count, 0);
}

void SimulatedMouse::failReads(int count) {
    std::lock_guard lock(mutex_);
    failReads_ = std::max(count, 0);
}

void SimulatedMouse::failEveryRead(bool on) {
    std::lock_guard lock(mutex_);
    failEveryRead_ = on;
}

SimFaultKnobs SimulatedMouse::knobs() const {
    // Only the countdown, failEveryRead_ and denied_ persist; a countdown of -1 shows as 0, and
    // the failReads_ and dropReports_ counts are not kept.
    return {reportsUntilDisconnect_ > 0 ? reportsUntilDisconnect_ : 0, failEveryRead_, denied_};
}

SimFaultKnobs SimulatedMouse::faults() const {
    std::lock_guard lock(mutex_);
    return knobs();
}

// Caller holds mutex_. Drops queued input and any block in progress, and wakes a blocked reader so
// it returns Disconnected.
void SimulatedMouse::disconnectNow() {
    connected_ = false;
    reportsUntilDisconnect_ = -1;
    input_.clear();
    block_ = Block{};
    inputArrived_.notify_all();
}

void SimulatedMouse::disconnectAfter(int reports) {
    std::lock_guard lock(mutex_);
    // A count of zero or less unplugs at once instead of arming the countdown.
    if (reports <= 0) {
        disconnectNow();
    } else {
        reportsUntilDisconnect_ = reports;
    }
}

void SimulatedMouse::reconnect() {
    std::lock_guard lock(mutex_);
    connected_ = true;
    reportsUntilDisconnect_ = -1;
    // Clearing the pause means the first report after plugging in is never counted as too early.
    quietUntil_ = {};
}

void SimulatedMouse::useClock(ClockSource clock) {
    std::lock_guard lock(mutex_);
    const Clock::time_point before = now();
    clock_ = std::move(clock);
    // Shifts started_ by the jump between clocks so elapsed time is unchanged: old clock at 100 s,
    // started_ at 90 s and a new clock reading 5 s give started_ at -5 s, still 10 s elapsed.
    started_ += now() - before;  // the state's own time carries on where it was
    // The pause deadline was measured on the old clock, so it is dropped.
    quietUntil_ = {};
}

void SimulatedMouse::denyAccess(bool denied) {
    std::lock_guard lock(mutex_);
    denied_ = denied;
}

}  // namespace kx700::device
