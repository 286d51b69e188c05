// kernel_checks: what a real kernel's HID core does with reports and
// descriptors that do not match, the behaviour the umockdev fake has to copy
// by hand. Each case prints "check NAME: ok" or "check NAME: FAIL (why)";
// exit 0 when every case held.
#include <dirent.h>
#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/simulated_mouse.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// A failure bound only: every awaited event comes within milliseconds.
constexpr auto kDeadline = std::chrono::seconds(10);
constexpr int kDeadlineMs = 10000;

int failures = 0;

void Verdict(const std::string& name, const std::string& problem) {
    if (problem.empty()) {
        std::printf("check %s: ok\n", name.c_str());
    } else {
        std::printf("check %s: FAIL (%s)\n", name.c_str(), problem.c_str());
        ++failures;
    }
    std::fflush(stdout);
}

std::string Hex(const Bytes& b) {
    std::string out;
    char h[4];
    for (std::uint8_t x : b) {
        std::snprintf(h, sizeof h, "%s%02X", out.empty() ? "" : " ", x);
        out += h;
    }
    return out;
}

// One uhid device with a descriptor of the test's choosing. Answers nothing:
// these checks send no feature reports.
class Device {
public:
    Device(std::uint16_t product, const Bytes& descriptor) : product_(product) {
        fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) return;
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        std::snprintf(reinterpret_cast<char*>(ev.u.create2.name), sizeof ev.u.create2.name, "kernel_checks");
        ev.u.create2.rd_size = static_cast<__u16>(descriptor.size());
        ev.u.create2.bus = 0x03;
        ev.u.create2.vendor = 0x18F8;
        ev.u.create2.product = product;
        std::memcpy(ev.u.create2.rd_data, descriptor.data(), descriptor.size());
        created_ = ::write(fd_, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev);
    }
    ~Device() {
        if (fd_ < 0) return;
        uhid_event ev{};
        ev.type = UHID_DESTROY;
        (void)::write(fd_, &ev, sizeof ev);
        ::close(fd_);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool created() const { return created_; }

    // The device's name in the kernel's log and sysfs, e.g. 0003:18F8:13C1.
    std::string kernelName() const {
        char name[32];
        std::snprintf(name, sizeof name, "0003:18F8:%04X", product_);
        return name;
    }

    std::optional<std::string> hidrawNode() const {
        char id[32];
        std::snprintf(id, sizeof id, "HID_ID=0003:000018F8:%08X", product_);
        DIR* dir = ::opendir("/sys/class/hidraw");
        if (dir == nullptr) return std::nullopt;
        std::optional<std::string> found;
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream uevent(std::string("/sys/class/hidraw/") + e->d_name + "/device/uevent");
            const std::string text((std::istreambuf_iterator<char>(uevent)), std::istreambuf_iterator<char>());
            struct stat st {};
            const std::string node = std::string("/dev/") + e->d_name;
            if (text.find(id) != std::string::npos && ::stat(node.c_str(), &st) == 0) found = node;
        }
        ::closedir(dir);
        return found;
    }

    std::optional<std::string> awaitHidrawNode() const {
        const auto deadline = Clock::now() + kDeadline;
        do {
            if (auto node = hidrawNode()) return node;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (Clock::now() < deadline);
        return std::nullopt;
    }

    bool input(const Bytes& report) {
        uhid_event ev{};
        ev.type = UHID_INPUT2;
        ev.u.input2.size = static_cast<__u16>(report.size());
        std::memcpy(ev.u.input2.data, report.data(), report.size());
        return ::write(fd_, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev);
    }

private:
    std::uint16_t product_;
    int fd_ = -1;
    bool created_ = false;
};

// The next report hidraw gives, or nothing within the deadline.
std::optional<Bytes> ReadReport(int node) {
    pollfd p{node, POLLIN, 0};
    if (::poll(&p, 1, kDeadlineMs) <= 0) return std::nullopt;
    Bytes buffer(512);
    const ssize_t n = ::read(node, buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

// Input reports against the mouse's own descriptor (input report 6 of 8
// bytes; 7 is its feature report). Each case is followed by a well-formed
// report the kernel must pass, so a dropped report shows as that one coming
// first: no waiting for something not to happen.
void InputReports(const Bytes& descriptor) {
    struct Case {
        const char* name;
        Bytes report;
        bool delivered;
    };
    const Bytes described = {6, 0xF3, 1, 0, 0, 0, 0, 0};
    Bytes longer(20, 0xAA);
    longer[0] = 6;
    longer[1] = 0xF3;
    const Case cases[] = {
        {"input.described", described, true},
        {"input.short_dropped", {6, 0xF3, 1}, false},
        {"input.unknown_id_dropped", {9, 0xF3, 1, 0, 0, 0, 0, 0}, false},
        {"input.feature_id_dropped", {7, 0xF3, 1, 0, 0, 0, 0, 0}, false},
        {"input.longer_delivered_whole", longer, true},
    };
    const Bytes sentinel = {6, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};

    Device device(0x13C1, descriptor);
    if (!device.created()) return Verdict("input.device", std::string("UHID_CREATE2: ") + std::strerror(errno));
    const std::optional<std::string> path = device.awaitHidrawNode();
    if (!path) return Verdict("input.device", "no hidraw node for the mouse's own descriptor");
    const int node = ::open(path->c_str(), O_RDWR | O_CLOEXEC);
    if (node < 0) return Verdict("input.device", *path + ": " + std::strerror(errno));
    for (const Case& c : cases) {
        if (!device.input(c.report) || !device.input(sentinel)) {
            Verdict(c.name, std::string("UHID_INPUT2: ") + std::strerror(errno));
            continue;
        }
        const std::optional<Bytes> first = ReadReport(node);
        std::string problem;
        if (!first) {
            problem = "hidraw gave nothing, not even the well-formed report after it";
        } else if (c.delivered && *first != c.report) {
            problem = "hidraw gave " + Hex(*first) + ", not the report sent";
        } else if (c.delivered && ReadReport(node) != sentinel) {
            problem = "the well-formed report after it did not follow";
        } else if (!c.delivered && *first != sentinel) {
            problem = "the kernel passed it on: " + Hex(*first);
        }
        Verdict(c.name, problem);
    }
    ::close(node);
}

// Waits for the kernel's log to say why the device at `name` was refused.
std::optional<std::string> AwaitKernelComplaint(const std::string& name, const char* words) {
    const int kmsg = ::open("/dev/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (kmsg < 0) return std::nullopt;
    std::optional<std::string> line;
    char record[2048];
    const auto deadline = Clock::now() + kDeadline;
    while (!line && Clock::now() < deadline) {
        const ssize_t n = ::read(kmsg, record, sizeof record - 1);
        if (n < 0 && errno == EAGAIN) {
            pollfd p{kmsg, POLLIN, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) continue;  // EPIPE: records were overwritten; read on
        record[n] = '\0';
        const std::string text(record);
        if (text.find(name) != std::string::npos && text.find(words) != std::string::npos)
            line = text.substr(text.find(';') + 1);
    }
    ::close(kmsg);
    // The message ends at its first newline; key=value lines follow it.
    if (line) line->erase(std::min(line->find('\n'), line->size()));
    return line;
}

// A descriptor that leaves a collection open: the HID core refuses it, so no
// program ever sees a hidraw node for it.
void UnclosedCollection() {
    const Bytes descriptor = {0x06, 0x01, 0xFF,  // Usage Page (0xFF01)
                              0x09, 0x01,        // Usage (1)
                              0xA1, 0x01,        // Collection (Application), never ended
                              0x85, 0x07, 0x75, 0x08, 0x95, 0x07, 0xB1, 0x02};
    Device device(0x13C2, descriptor);
    if (!device.created())
        return Verdict("descriptor.unclosed_collection", std::string("UHID_CREATE2: ") + std::strerror(errno));
    const std::optional<std::string> complaint = AwaitKernelComplaint(device.kernelName(), "unbalanced collection");
    std::string problem;
    if (!complaint)
        problem = "the kernel did not complain about the collection";
    else if (const auto node = device.hidrawNode())
        problem = "a hidraw node exists: " + *node;
    if (complaint) std::printf("kernel: %s\n", complaint->c_str());
    Verdict("descriptor.unclosed_collection", problem);
}

}  // namespace

int main() {
    InputReports(kx700::device::SimulatedMouse().reportDescriptor());
    UnclosedCollection();
    std::printf("%d check(s) failed\n", failures);
    return failures == 0 ? 0 : 1;
}
