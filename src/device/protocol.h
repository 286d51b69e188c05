#pragma once

// The commands the host sends on the write collection. Each function is one
// transaction: it holds the link's transaction mutex for its reports and
// pauses, so callers on different threads never interleave. Pauses are
// deadlines on the steady clock taken after the report that asks for them;
// the next report of any transaction waits for them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "device/wire_format.h"
#include "platform/status.h"

namespace kx700::device {

// Bytes 6 and 7 of the status reply.
struct DeviceStatus {
    std::uint8_t byte6 = 0;
    std::uint8_t byte7 = 0;

    int memoryBankBit() const { return wire::DecodeStatusBank(byte6); }
    int currentProfile() const { return wire::DecodeStatusProfile(byte6); }
    int deviceNibble() const { return wire::DecodeStatusNibble(byte7); }
};

// What the mouse made of the reports of a longer run (an apply): a report it
// refused while it stayed present is retried once, and counted here only
// when it was refused a second time.
struct ReportTally {
    using Report = std::array<std::uint8_t, kCommandLength>;
    std::size_t sent = 0;         // reports the run meant to send, retries not counted
    std::vector<Report> refused;  // the first bytes of each report refused twice
    bool disconnected = false;    // a report found the mouse gone; nothing later reached it

    // "the mouse refused 1 of 97 reports: 07 18 03 00 01 00 02 00"; empty
    // when nothing was refused. Names a few reports, then how many more.
    std::string describeRefusals() const;
};

// Every function returns an error when no write collection is open, when the
// arguments are out of range (nothing is then sent), or when the mouse did not
// take a report; the message names the first failure. A report the mouse
// refuses while it stays present is sent once more before it counts as not
// taken, since a stalled transfer is often a passing one. A transaction whose
// report fails is still completed, so the mouse is left idle, unless the
// mouse is gone. `tally`, when given, adds up the reports sent and refused
// and whether the mouse went away.

// Writes `data` (1 to 8 bytes) at `address`: the data bytes back to back,
// the end-of-block report 4 ms later, the idle report 2 ms after that.
// A block that would reach past the mouse's memory is refused.
[[nodiscard]] Status WriteDeviceMemory(DeviceLink& link, std::uint16_t address, std::span<const std::uint8_t> data,
                                       ReportTally* tally = nullptr);

// Tells the mouse the apply is complete, then back to idle after 2 ms.
[[nodiscard]] Status FinishProgramming(DeviceLink& link, ReportTally* tally = nullptr);

// level: 0 to 3; enabledMask: bit k for CPI level k, only bits 0-3 are used.
[[nodiscard]] Status SendDpiState(DeviceLink& link, int level, std::uint8_t enabledMask, ReportTally* tally = nullptr);

[[nodiscard]] Status SendHoldState(DeviceLink& link, bool held);

[[nodiscard]] Status SendConsumerUsage(DeviceLink& link, std::uint16_t usage);

// Sent only while a write collection is open; without one it does nothing
// and succeeds, since there is no mouse to tell.
[[nodiscard]] Status SendExitNotice(DeviceLink& link);

// Asks for the status reply. nullopt when there is no write collection or the
// mouse did not answer with a full report; the caller keeps the values it
// derived before.
std::optional<DeviceStatus> ReadDeviceStatus(DeviceLink& link);

}  // namespace kx700::device
