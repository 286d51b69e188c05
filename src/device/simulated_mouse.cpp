/*
 * Plays the firmware's side of the HID transfers for a simulated mouse: it lists three
 * collections, builds a report descriptor whose feature length can change, takes feature reports,
 * answers the status read and hands queued input reports to a waiting reader. A feature report
 * either changes firmware state directly or drives a memory transaction: data bytes, an
 * end-of-block report that commits the block to memory, an idle report, and a finish that adopts
 * the active profile. Each transfer takes mutex_, stamps itself with now() and goes into a bounded
 * log. Host protocol faults are counted in state_.violations rather than refused, and the pause a
 * report asks for is kept in quietUntil_ for the next report to check.
 */
#include "device/simulated_mouse.h"

#include <algorithm>
#include <utility>

namespace kx700::device {
namespace {

constexpr std::uint16_t kGenericDesktopPage = 0x0001;
constexpr std::uint16_t kMouseUsage = 0x0002;
// Every listed path begins with this prefix; the pointer, input and feature paths differ only in
// their suffix.
constexpr std::string_view kPathPrefix = "sim:kx700/";

// Bytes 1 to 5 of the status reply are ours to choose: a reply marker and a
// firmware version, so a host that reads them sees a plausible mouse.
constexpr std::array<std::uint8_t, 5> kStatusFiller = {0x00, 0x5A, 0x01, 0x03, 0x00};

}  // namespace

// Starts from a default state: zeroed memory, no fault knobs and an empty log.
SimulatedMouse::SimulatedMouse(IdentifierPair ids) : SimulatedMouse(SimulatedMouseState{}, ids) {}

SimulatedMouse::SimulatedMouse(SimulatedMouseState state, IdentifierPair ids) : ids_(ids), state_(std::move(state)) {
    // Pads a short memory image from a state file with zeros and cuts a longer one, so any address
    // below mem::kMemorySize can be indexed.
    state_.memory.resize(mem::kMemorySize, 0);
    // Only a positive countdown arms it; otherwise reportsUntilDisconnect_ stays -1, which
    // receiveFeatureReport treats as no countdown. connected_ starts true either way.
    if (state_.faults.disconnectAfter > 0) reportsUntilDisconnect_ = state_.faults.disconnectAfter;
    failEveryRead_ = state_.faults.failReads;
    denied_ = state_.faults.denyAccess;
    // The saved log moves into the deque that record appends to, and the loop below keeps only the
    // newest kMaxLogEntries.
    for (SimLogEntry& e : state_.log) log_.push_back(std::move(e));
    state_.log.clear();
    while (log_.size() > kMaxLogEntries) log_.pop_front();
}

std::string SimulatedMouse::readPath() const { return std::string(kPathPrefix) + "input"; }
std::string SimulatedMouse::writePath() const { return std::string(kPathPrefix) + "feature"; }

std::vector<std::uint8_t> SimulatedMouse::reportDescriptor() const {
    // Report Count leaves out the report ID byte: the default length 8 gives 7, and a length of 64
    // gives 63, written as the two-byte item 0x96 with low byte 0x3F and high byte 0x00.
    const auto dataBytes = static_cast<std::uint16_t>(featureReportLength() - 1);  // besides the report ID byte
    std::vector<std::uint8_t> d = {
        // The pointer: five buttons, three bits of padding, X, Y and wheel.
        0x05, 0x01,  // Usage Page (Generic Desktop)
        0x09, 0x02,  // Usage (Mouse)
        0xA1, 0x01,  // Collection (Application)
        0x85, 0x01,  //   Report ID (1)
        0x09, 0x01,  //   Usage (Pointer)
        0xA1, 0x00,  //   Collection (Physical)
        0x05, 0x09,  //     Usage Page (Button)
        0x19, 0x01,  //     Usage Minimum (1)
        0x29, 0x05,  //     Usage Maximum (5)
        0x15, 0x00,  //     Logical Minimum (0)
        0x25, 0x01,  //     Logical Maximum (1)
        0x75, 0x01,  //     Report Size (1)
        0x95, 0x05,  //     Report Count (5)
        0x81, 0x02,  //     Input (Data, Variable, Absolute)
        0x75, 0x03,  //     Report Size (3)
        0x95, 0x01,  //     Report Count (1)
        0x81, 0x01,  //     Input (Constant)
        0x05, 0x01,  //     Usage Page (Generic Desktop)
        0x09, 0x30,  //     Usage (X)
        0x09, 0x31,  //     Usage (Y)
        0x09, 0x38,  //     Usage (Wheel)
        0x15, 0x81,  //     Logical Minimum (-127)
        0x25, 0x7F,  //     Logical Maximum (127)
        0x75, 0x08,  //     Report Size (8)
        0x95, 0x03,  //     Report Count (3)
        0x81, 0x06,  //     Input (Data, Variable, Relative)
        0xC0,        //   End Collection
        0xC0,        // End Collection
        // The events the mouse sends: input report 6.
        0x06, kReadUsagePage & 0xFF, kReadUsagePage >> 8,  // Usage Page (vendor)
        0x09, kVendorUsage,                                // Usage
        0xA1, 0x01,                                        // Collection (Application)
        0x85, kInputReportId,                              //   Report ID
        0x15, 0x00,                                        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,                                  //   Logical Maximum (255)
        0x75, 0x08,                                        //   Report Size (8)
        0x95, kReportLength - 1,                           //   Report Count
        0x09, kVendorUsage,                                //   Usage
        0x81, 0x02,                                        //   Input (Data, Variable, Absolute)
        0xC0,                                              // End Collection
        // The commands and the status reply: feature report 7.
        0x06, kWriteUsagePage & 0xFF, kWriteUsagePage >> 8,  // Usage Page (vendor)
        0x09, kVendorUsage,                                  // Usage
        0xA1, 0x01,                                          // Collection (Application)
        0x85, kFeatureReportId,                              //   Report ID
        0x15, 0x00,                                          //   Logical Minimum (0)
        0x26, 0xFF, 0x00,                                    //   Logical Maximum (255)
        0x75, 0x08,                                          //   Report Size (8)
        0x96, static_cast<std::uint8_t>(dataBytes & 0xFF),   //   Report Count (two bytes)
        static_cast<std::uint8_t>(dataBytes >> 8),           //
        0x09, kVendorUsage,                                  //   Usage
        0xB1, 0x02,                                          //   Feature (Data, Variable, Absolute)
        0xC0,                                                // End Collection
    };
    return d;
}

void SimulatedMouse::setFeatureReportLength(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    // A request below kReportLength is raised and one above kReportBufferSize lowered, so asking
    // for 4 gives 8. Later feature reports, status replies and descriptors use the new length.
    featureLength_ = std::clamp(bytes, kReportLength, kReportBufferSize);
}

std::size_t SimulatedMouse::featureReportLength() const {
    std::lock_guard lock(mutex_);
    return featureLength_;
}

std::vector<HidInterfaceInfo> SimulatedMouse::interfaces() const {
    std::lock_guard lock(mutex_);
    // A disconnected mouse lists nothing at all.
    if (!connected_) return {};
    return {
        {std::string(kPathPrefix) + "pointer", ids_.vendorId, ids_.productId, kGenericDesktopPage, kMouseUsage},
        {readPath(), ids_.vendorId, ids_.productId, kReadUsagePage, kVendorUsage},
        {writePath(), ids_.vendorId, ids_.productId, kWriteUsagePage, kVendorUsage},
    };
}

bool SimulatedMouse::accessible() const {
    std::lock_guard lock(mutex_);
    // Denied access keeps the interfaces listed; only this check reports the mouse as unusable.
    return connected_ && !denied_;
}

bool SimulatedMouse::connected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

// Caller holds mutex_. Entry times continue from earlier runs: 2,000,000 µs stored in the state
// plus 500 µs since started_ gives 2,000,500. Trimming one entry per push keeps the log at
// kMaxLogEntries.
void SimulatedMouse::record(SimDirection direction, std::span<const std::uint8_t> bytes, Clock::time_point at) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at - started_).count();
    log_.push_back({state_.elapsedMicros + micros, at, direction, {bytes.begin(), bytes.end()}});
    if (log_.size() > kMaxLogEntries) log_.pop_front();
}

void SimulatedMouse::checkQuiet(Clock::time_point at) {
    // A report sent before the previous one's requested pause has run out is still handled; it is
    // only counted.
    if (at < quietUntil_) ++state_.violations.shortPauses;
}

HidIo SimulatedMouse::receiveFeatureReport(std::span<const std::uint8_t> report) {
    std::lock_guard lock(mutex_);
    if (!connected_) return {HidIoStatus::Disconnected, 0};
    // Dropped reports are neither logged nor counted toward the disconnect countdown.
    if (dropReports_ > 0) {
        --dropReports_;
        return {HidIoStatus::Failed, 0};
    }
    const Clock::time_point at = now();
    record(SimDirection::HostToMouse, report, at);
    checkQuiet(at);
    // Each report resets the demanded pause to now, so a pause binds only the next report; the
    // handlers below may push it forward again.
    quietUntil_ = at;

    // featureLength_ is at least kReportLength, so once the size matches, bytes 0 to 7 can be
    // read. A mismatched report returns before the countdown and does not bring an unplug nearer.
    if (report.size() != featureLength_) {
        ++state_.violations.unknownReports;  // a report of another length is not the firmware's report
        return {HidIoStatus::Failed, 0};
    }
    if (report[0] != kFeatureReportId) {
        ++state_.violations.unknownReports;
    } else if (report[1] == CMD_MEMORY) {
        onMemoryCommand(report, at);
    } else {
        // Any non-memory command inside an open block is counted as interleaved but still carried
        // out.
        if (block_.open) ++state_.violations.interleaved;
        switch (report[1]) {
            case CMD_DPI_STATE:
                // Byte 2 holds the level and byte 4 the enable mask; byte 3 is not read.
                state_.firmware.cpiLevel = report[2];
                state_.firmware.cpiEnabledMask = report[4];
                quietUntil_ = at + kPauseAfterDpiState;
                break;
            case CMD_HOLD: state_.firmware.held = report[2] == kHoldDown; break;
            case CMD_CONSUMER:
                // Byte 2 is the high byte: bytes 0x00 and 0xE9 give 0x00E9.
                state_.firmware.lastConsumerUsage = static_cast<std::uint16_t>(report[2] << 8 | report[3]);
                ++state_.firmware.consumerReports;
                break;
            case CMD_EXIT: ++state_.firmware.exitNotices; break;
            default: ++state_.violations.unknownReports; break;
        }
    }

    // Reports with an unknown ID or command still count down. The unplug happens after this report
    // is handled, and this report still returns Ok.
    if (reportsUntilDisconnect_ > 0 && --reportsUntilDisconnect_ == 0) disconnectNow();
    return {HidIoStatus::Ok, report.size()};
}

void SimulatedMouse::beginBlock(unsigned address, unsigned count) {
    // Resetting clears the received mask, the ended flag and the data left from the previous
    // block.
    block_ = Block{};
    block_.open = true;
    block_.address = address;
    block_.count = count;
}

void SimulatedMouse::onMemoryCommand(std::span<const std::uint8_t> r, Clock::time_point at) {
    // Memory commands carry the subcommand in byte 2, the data index in byte 3, a little-endian
    // address in bytes 4 and 5, the data byte in byte 6 and the count minus one in byte 7: 0x10,
    // 0x02 give address 0x0210, and a byte 7 of 3 gives a 4-byte block.
    const unsigned address = r[4] | static_cast<unsigned>(r[5]) << 8;
    const unsigned count = r[7] + 1u;
    // Mask with one bit per data byte of the open block: a count of 4 gives 0b1111. MEM_END_BLOCK
    // only compares against it after requiring the open block's count to equal this report's.
    const unsigned full = (1u << block_.count) - 1;
    switch (r[2]) {
        case MEM_WRITE_BYTE: {
            const unsigned index = r[3];
            // A byte out of range is discarded without touching the open block.
            if (count > kMaxBlockLength || index >= count) {
                ++state_.violations.outOfRange;
                return;
            }
            // A byte for another block, or any byte after end-of-block, closes the current block
            // first; an ended block was already committed or rejected, so it only counts as
            // interleaved.
            if (block_.open && (block_.ended || block_.address != address || block_.count != count)) {
                ++state_.violations.interleaved;  // another block started before this one went idle
                if (!block_.ended) ++state_.violations.incompleteBlocks;  // never ended, never committed
                block_.open = false;
            }
            if (!block_.open) beginBlock(address, count);
            block_.data[index] = r[6];
            // A repeated index overwrites its data byte and leaves the mask as it was.
            block_.received |= 1u << index;
            block_.lastData = at;
            return;
        }
        case MEM_END_BLOCK:
            // The end report must match the open, not yet ended block's address and count;
            // otherwise nothing changes.
            if (!block_.open || block_.ended || block_.address != address || block_.count != count) {
                ++state_.violations.interleaved;
                return;
            }
            if (at - block_.lastData < kPauseBeforeEndBlock) ++state_.violations.shortPauses;
            quietUntil_ = at + kPauseAfterEndBlock;
            block_.ended = true;
            // The block is copied only when every index arrived and address + count stays within
            // mem::kMemorySize; either failure leaves memory untouched while the block still
            // counts as ended.
            if (block_.received != full) {
                ++state_.violations.incompleteBlocks;  // a torn block is never committed
            } else if (address + count > mem::kMemorySize) {
                ++state_.violations.outOfRange;
            } else {
                std::copy_n(block_.data.begin(), count, state_.memory.begin() + address);
                ++state_.firmware.blocksWritten;
            }
            return;
        case MEM_IDLE:
            // A block abandoned before its end report counts as incomplete; the idle report closes
            // the transaction either way.
            if (block_.open && !block_.ended) ++state_.violations.incompleteBlocks;
            block_.open = false;
            return;
        case MEM_FINISH: {
            // A finish inside an open block is counted but still performed, and the block stays
            // open.
            if (block_.open) ++state_.violations.interleaved;
            ++state_.firmware.finishes;
            // A mouse uses the profile it is told: the tagged byte an apply
            // writes decides the profile its status reply then reports.
            const std::uint8_t told = state_.memory[mem::kActiveProfile];
            // An untagged byte leaves the status profile as it was.
            if (wire::IsActiveProfileTagged(told)) setStatusProfile(wire::DecodeActiveProfile(told));
            quietUntil_ = at + kPauseAfterFinish;
            return;
        }
        default: ++state_.violations.unknownReports; return;
    }
}

HidIo SimulatedMouse::answerStatusRead(std::span<std::uint8_t> buffer) {
    std::lock_guard lock(mutex_);
    if (!connected_) return {HidIoStatus::Disconnected, 0};
    const Clock::time_point at = now();
    // The host's buffer carries only the report ID, so only that byte is logged as sent. A status
    // read neither consumes dropped reports nor advances the disconnect countdown.
    if (buffer.empty() || buffer[0] != kFeatureReportId) {
        ++state_.violations.unknownReports;
        return {HidIoStatus::Failed, 0};
    }
    record(SimDirection::HostToMouse, buffer.first(1), at);
    checkQuiet(at);
    quietUntil_ = at;
    if (block_.open) ++state_.violations.interleaved;

    // The reply has featureLength_ bytes, zero past the fixed ones; a shorter buffer gets the
    // prefix, so a 64-byte reply into an 8-byte buffer returns n = 8.
    std::vector<std::uint8_t> reply(featureLength_, 0);
    reply[0] = kFeatureReportId;
    std::copy(kStatusFiller.begin(), kStatusFiller.end(), reply.begin() + 1);
    reply[kStatusByte] = state_.statusByte6;
    reply[kNibbleByte] = state_.statusByte7;
    const std::size_t n = std::min(buffer.size(), reply.size());
    std::copy_n(reply.begin(), n, buffer.begin());
    record(SimDirection::MouseToHost, std::span(reply).first(n), at);
    return {HidIoStatus::Ok, n};
}

HidIo SimulatedMouse::nextInputReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The failure knobs apply before waiting and even while disconnected; failEveryRead_ comes
    // first, so the failReads_ count is not used up while it is on.
    if (failEveryRead_) return {HidIoStatus::Failed, 0};
    if (failReads_ > 0) {
        --failReads_;
        return {HidIoStatus::Failed, 0};
    }
    const bool ready =
        inputArrived_.wait_for(lock, timeout, [&] { return !connected_ || !input_.empty() || wakeInputWait_; });
    // The wake flag is consumed whether or not it ended the wait, so one wakeInputWait affects at
    // most one read.
    const bool woken = std::exchange(wakeInputWait_, false);
    if (!connected_) return {HidIoStatus::Disconnected, 0};
    // A wake with input already queued still delivers that input.
    if (!ready || (woken && input_.empty())) return {HidIoStatus::Timeout, 0};
    std::vector<std::uint8_t> report = std::move(input_.front());
    input_.pop_front();
    const std::size_t n = std::min(buffer.size(), report.size());
    std::copy_n(report.begin(), n, buffer.begin());
    // Logged with the delivery time, not the time the report was queued.
    record(SimDirection::MouseToHost, std::span(report).first(n), now());
    return {HidIoStatus::Ok, n};
}

void SimulatedMouse::wakeInputWait() {
    {
        std::lock_guard lock(mutex_);
        // Setting the flag under the lock means a reader cannot check the predicate and then miss
        // it; with no reader waiting, the next read returns Timeout at once.
        wakeInputWait_ = true;
    }
    inputArrived_.notify_all();
}

std::vector<std::uint8_t> SimulatedMouse::memory() const {
    std::lock_guard lock(mutex_);
    return state_.memory;
}

SimViolations SimulatedMouse::violations() const {
    std::lock_guard lock(mutex_);
    return state_.violations;
}

SimFirmwareState SimulatedMouse::firmware() const {
    std::lock_guard lock(mutex_);
    return state_.firmware;
}

std::vector<SimLogEntry> SimulatedMouse::log() const {
    std::lock_guard lock(mutex_);
    return {log_.begin(), log_.end()};
}

std::vector<SimLogEntry> SimulatedMouse::logTail(std::size_t count) const {
    std::lock_guard lock(mutex_);
    // With 10 entries and a count of 3, copying starts at index 7; a count of at least the log
    // size returns the whole log.
    const std::size_t from = log_.size() > count ? log_.size() - count : 0;
    return {log_.begin() + static_cast<std::ptrdiff_t>(from), log_.end()};
}

SimulatedMouse::StatusBits SimulatedMouse::statusBits() const {
    std::lock_guard lock(mutex_);
    return {wire::DecodeStatusBank(state_.statusByte6), wire::DecodeStatusProfile(state_.statusByte6),
            wire::DecodeStatusNibble(state_.statusByte7)};
}

SimulatedMouseState SimulatedMouse::snapshot() const {
    std::lock_guard lock(mutex_);
    SimulatedMouseState out = state_;
    out.log.assign(log_.begin(), log_.end());
    // Stores the countdown still left, not the one first loaded.
    out.faults = knobs();
    // Adds this run's time, so a reloaded state keeps log timestamps increasing.
    out.elapsedMicros += std::chrono::duration_cast<std::chrono::microseconds>(now() - started_).count();
    return out;
}

}  // namespace kx700::device
