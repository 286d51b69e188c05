// Plays a mouse that answers discovery and the status request with arbitrary
// lengths and bytes (a faulty or hostile device): nothing may crash or read
// past a buffer, and a status comes back exactly when the reply was whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "device/device_link.h"
#include "device/protocol.h"
#include "device/report_layout.h"

using namespace kx700::device;

namespace {

// The fake device's answer to a feature read: the status, a claimed length that need not match the
// bytes given, and the bytes.
struct Reply {
    HidIoStatus status = HidIoStatus::Ok;
    std::size_t claimed = 0;  // the length the device says it gave
    std::vector<std::uint8_t> bytes;
};

// Writes always succeed. On a read, the fake copies as many reply bytes as fit the caller's buffer
// but returns the claimed length unchanged, so a claim may exceed what was copied.
class FakeConnection final : public HidConnection {
public:
    FakeConnection(std::size_t featureLength, std::size_t inputLength, Reply reply)
        : featureLength_(featureLength), inputLength_(inputLength), reply_(std::move(reply)) {}
    HidIo sendFeatureReport(std::span<const std::uint8_t>) override { return {HidIoStatus::Ok, 0}; }
    HidIo getFeatureReport(std::span<std::uint8_t> buffer) override {
        // Clamping to the buffer keeps the copy inside the caller's span however long the reply
        // is.
        const std::size_t n = std::min(buffer.size(), reply_.bytes.size());
        if (n > 0) std::memcpy(buffer.data(), reply_.bytes.data(), n);
        return {reply_.status, reply_.claimed};
    }
    HidIo readInputReport(std::span<std::uint8_t>, std::chrono::milliseconds) override {
        return {HidIoStatus::Timeout, 0};
    }
    // These come straight from the input, from 0 to 65535, so discovery must bound them; the
    // harness traps if it does not.
    std::size_t featureReportLength() const override { return featureLength_; }
    std::size_t inputReportLength() const override { return inputLength_; }

private:
    std::size_t featureLength_, inputLength_;
    Reply reply_;
};

// Both vendor collections are listed on one path under the first known identifier pair, so
// discovery must always reach Ready. Each open gets its own connection with a copy of the reply.
class FakeBackend final : public HidBackend {
public:
    FakeBackend(std::size_t featureLength, std::size_t inputLength, Reply reply)
        : featureLength_(featureLength), inputLength_(inputLength), reply_(std::move(reply)) {}
    HidEnumeration enumerate(std::string*) override {
        const auto [vendor, product] = kIdentifierPairs[0];
        return {HidInterfaceInfo{"/dev/hidraw0", vendor, product, kReadUsagePage, kVendorUsage},
                HidInterfaceInfo{"/dev/hidraw0", vendor, product, kWriteUsagePage, kVendorUsage}};
    }
    HidOpenResult open(const HidInterfaceInfo&) override {
        HidOpenResult r;
        r.status = HidOpenStatus::Ok;
        r.connection = std::make_unique<FakeConnection>(featureLength_, inputLength_, reply_);
        return r;
    }

private:
    std::size_t featureLength_, inputLength_;
    Reply reply_;
};

// Reads up to `bytes` bytes big-endian, advancing the cursor; it stops early when input runs out.
// Example: 0x01 0x02 gives 258, and a lone 0x01 gives 1.
std::size_t Take(const std::uint8_t*& data, std::size_t& size, int bytes) {
    std::size_t v = 0;
    for (int i = 0; i < bytes && size > 0; ++i, ++data, --size) v = (v << 8) | *data;
    return v;
}

}  // namespace

// Input: feature length (2 bytes), input length (2), reply status (1),
// claimed reply length (2), then the reply's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t featureLength = Take(data, size, 2);
    const std::size_t inputLength = Take(data, size, 2);
    Reply reply;
    // Reduced to 0 to 3 before the cast to the status enum.
    reply.status = static_cast<HidIoStatus>(Take(data, size, 1) % 4);
    reply.claimed = Take(data, size, 2);
    reply.bytes.assign(data, data + size);

    FakeBackend backend(featureLength, inputLength, reply);
    DeviceLink link;
    link.pace = false;
    // With this listing, discovery must be Ready whatever the lengths are.
    if (DiscoverDevice(link, backend).result != DiscoveryResult::Ready) __builtin_trap();
    if (link.featureReportLength < kCommandLength || link.featureReportLength > kReportBufferSize) __builtin_trap();
    if (link.inputReportLength > kReportBufferSize) __builtin_trap();

    const std::optional<DeviceStatus> status = ReadDeviceStatus(link);
    // A status is expected exactly when the read reported Ok and claimed at least a command's
    // length, however few bytes were actually supplied.
    const bool whole = reply.status == HidIoStatus::Ok && reply.claimed >= kCommandLength;
    if (status.has_value() != whole) __builtin_trap();
    if (status) {
        // What the buffer holds: the reply as far as it reached, else the request.
        const auto at = [&](std::size_t i) -> std::uint8_t {
            if (i < reply.bytes.size() && i < link.featureReportLength) return reply.bytes[i];
            return i == 0 ? kFeatureReportId : 0;
        };
        // The raw fields must be the buffer's bytes at the status and nibble positions, not
        // anything past them.
        if (status->byte6 != at(kStatusByte) || status->byte7 != at(kNibbleByte)) __builtin_trap();
        if (status->currentProfile() < 0 || status->currentProfile() > 3) __builtin_trap();
        // The decoded nibble must fit four bits and the bank bit one.
        if (status->deviceNibble() > 15 || status->memoryBankBit() > 1) __builtin_trap();
    }
    return 0;
}
