// Reads the mouse's input collection through the system backend, run inside
// umockdev_mouse: a read that waits without a deadline must come back when it
// is woken (as the reader is when the program ends), and still deliver
// reports and the node's hang-up. Prints each step for read_wake.sh.
#include <chrono>
#include <cstdio>
#include <thread>

#include "device/device_link.h"
#include "device/hidapi_backend.h"

namespace {

const char* Name(kx700::device::HidIoStatus s) {
    switch (s) {
        case kx700::device::HidIoStatus::Ok: return "report";
        case kx700::device::HidIoStatus::Timeout: return "timeout";
        case kx700::device::HidIoStatus::Disconnected: return "removed";
        case kx700::device::HidIoStatus::Failed: return "failed";
    }
    return "?";
}

}  // namespace

int main() {
    using namespace kx700::device;
    // Far beyond the harness's deadline: only a wake or a report ends it.
    constexpr std::chrono::hours kForever{1};
    HidapiBackend backend;
    DeviceLink link;
    const Discovery found = DiscoverDevice(link, backend);
    if (found.result != DiscoveryResult::Ready) {
        std::printf("no mouse: %s\n", found.detail.c_str());
        return 1;
    }
    HidConnection& in = *link.readHandle;
    std::printf("wakeable: %s\n", in.canWakeRead() ? "yes" : "no");
    std::fflush(stdout);
    if (!in.canWakeRead()) return 1;

    HidIo woken;
    std::thread reader([&] { woken = in.readInputReport(link.InputReport, kForever); });
    in.wakeRead();
    reader.join();
    std::printf("woken: %s\n", Name(woken.status));

    // The next reads wait for what the mouse sends.
    for (int i = 0; i < 2; ++i) {
        std::printf("reading\n");
        std::fflush(stdout);
        const HidIo io = in.readInputReport(link.InputReport, kForever);
        std::printf("read: %s", Name(io.status));
        if (io.ok()) std::printf(" of %zu bytes, id %u", io.bytes, unsigned{link.InputReport[0]});
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
