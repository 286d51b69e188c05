/*
 * Puts a shared SimulatedMouse behind the HidBackend interface. enumerate lists the collections
 * the mouse reports. open checks that a path is listed and the mouse is accessible, then gives the
 * connection a role by matching the path against the mouse's write and read paths. Each
 * SimulatedConnection passes feature reports or input reads to the mouse only in its own role. It
 * takes its report lengths from parsing the mouse's report descriptor, as a system backend would.
 */
#include "device/simulated_backend.h"

#include <algorithm>

#include "device/report_descriptor.h"

namespace kx700::device {
namespace {

// Pointer is any listed collection that is neither the write nor the read path.
enum class Collection { Pointer, Input, Feature };

// One opened collection of the simulated mouse: the feature collection takes
// and answers feature reports, the input collection delivers input reports,
// the pointer collection carries nothing we use.
class SimulatedConnection final : public HidConnection {
public:
    SimulatedConnection(std::shared_ptr<SimulatedMouse> mouse, Collection collection)
        : mouse_(std::move(mouse)),
          feature_(collection == Collection::Feature),
          input_(collection == Collection::Input) {
        // The lengths come from the firmware's descriptor, as the system's
        // backend takes them from the device's.
        const auto collections = ParseReportDescriptor(mouse_->reportDescriptor());
        // Lengths stay zero when the descriptor does not parse or has no matching collection; a
        // Pointer connection always keeps zero.
        if (!collections) return;
        const HidTopLevelCollection* own = feature_ ? FindCollection(*collections, kWriteUsagePage, kVendorUsage)
                                           : input_ ? FindCollection(*collections, kReadUsagePage, kVendorUsage)
                                                    : nullptr;
        if (own == nullptr) return;
        featureLength_ = own->featureReportLength;
        inputLength_ = own->inputReportLength;
    }

    HidIo sendFeatureReport(std::span<const std::uint8_t> report) override {
        if (!feature_) return {HidIoStatus::Failed, 0};
        return mouse_->receiveFeatureReport(report);
    }

    HidIo getFeatureReport(std::span<std::uint8_t> buffer) override {
        if (!feature_) return {HidIoStatus::Failed, 0};
        return mouse_->answerStatusRead(buffer);
    }

    HidIo readInputReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
        // Returns at once without waiting out the timeout, reporting Timeout while the mouse is
        // connected and Disconnected once it is not.
        if (!input_) return {mouse_->connected() ? HidIoStatus::Timeout : HidIoStatus::Disconnected, 0};
        return mouse_->nextInputReport(buffer, timeout);
    }

    // Only an input connection has a blocking read to wake; on the others wakeRead does nothing.
    bool canWakeRead() const override { return input_; }
    void wakeRead() override {
        if (input_) mouse_->wakeInputWait();
    }

    std::size_t featureReportLength() const override { return featureLength_; }
    std::size_t inputReportLength() const override { return inputLength_; }

private:
    std::shared_ptr<SimulatedMouse> mouse_;
    bool feature_;
    bool input_;
    std::size_t featureLength_ = 0;
    std::size_t inputLength_ = 0;
};

}  // namespace

SimulatedBackend::SimulatedBackend(std::shared_ptr<SimulatedMouse> mouse) : mouse_(std::move(mouse)) {}

// The error argument is never set; the list is whatever the mouse reports at the moment of the
// call.
HidEnumeration SimulatedBackend::enumerate(std::string* /*error*/) {
    HidEnumeration out;
    for (HidInterfaceInfo& info : mouse_->interfaces()) out.emplace_back(std::move(info));
    return out;
}

HidOpenResult SimulatedBackend::open(const HidInterfaceInfo& info) {
    const auto listed = mouse_->interfaces();
    const bool known =
        std::any_of(listed.begin(), listed.end(), [&](const HidInterfaceInfo& i) { return i.path == info.path; });
    // An unlisted path is NotFound even when the mouse is inaccessible, since this check runs
    // before the access check.
    if (!known) return {HidOpenStatus::NotFound, nullptr, "no such simulated collection"};
    if (!mouse_->accessible()) return {HidOpenStatus::NoAccess, nullptr, "permission denied"};
    // The write path is tested first, so if both paths were equal the connection would be a
    // Feature one.
    const Collection collection = info.path == mouse_->writePath()  ? Collection::Feature
                                  : info.path == mouse_->readPath() ? Collection::Input
                                                                    : Collection::Pointer;
    return {HidOpenStatus::Ok, std::make_unique<SimulatedConnection>(mouse_, collection), {}};
}

}  // namespace kx700::device
