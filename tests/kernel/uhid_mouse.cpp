// uhid_mouse: the mouse's firmware (FirmwareHost, the same host the umockdev
// tests use) behind a real kernel's /dev/uhid, so the HID core parses its
// descriptor and hidraw carries every report between it and an ordinary
// program. Runs that program once the mouse's hidraw node exists and returns
// its exit status.
//
//   uhid_mouse [--state FILE] [--unplug-after N] [--refuse-report N[xK]] ... -- PROGRAM [ARGS...]
#include <dirent.h>
#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "device/report_layout.h"
#include "firmware_host.h"

namespace {

using kx700::hidraw::FirmwareHost;
using kx700::hidraw::HidrawReply;
using Clock = std::chrono::steady_clock;

constexpr auto kNodeDeadline = std::chrono::seconds(10);

class UhidDevice {
public:
    explicit UhidDevice(FirmwareHost& host) : host_(host) {}
    ~UhidDevice() { stop(); }
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    bool create(std::string& error) {
        fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            error = std::string("/dev/uhid: ") + std::strerror(errno);
            return false;
        }
        const std::vector<std::uint8_t> descriptor = host_.reportDescriptor();
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        auto& c = ev.u.create2;
        if (descriptor.size() > sizeof c.rd_data) {
            error = "the report descriptor does not fit a uhid device";
            return false;
        }
        std::snprintf(reinterpret_cast<char*>(c.name), sizeof c.name, "%s", FirmwareHost::kProductName);
        // A USB mouse's place, so the node looks like one to whoever reads it;
        // uhid gives the device no USB parent all the same.
        std::snprintf(reinterpret_cast<char*>(c.phys), sizeof c.phys, "usb-0000:00:14.0-2/input1");
        c.rd_size = static_cast<__u16>(descriptor.size());
        c.bus = 0x03;  // BUS_USB
        c.vendor = host_.ids().vendorId;
        c.product = host_.ids().productId;
        c.version = 0x0100;
        std::memcpy(c.rd_data, descriptor.data(), descriptor.size());
        if (!send(ev)) {
            error = std::string("UHID_CREATE2: ") + std::strerror(errno);
            return false;
        }
        events_ = std::thread([this] { answerKernel(); });
        inputs_ = std::thread([this] { forwardInput(); });
        return true;
    }

    // The hidraw node the kernel made for the device, once devtmpfs shows it.
    std::optional<std::string> awaitNode() const {
        char id[32];
        std::snprintf(id, sizeof id, "HID_ID=0003:%08X:%08X", host_.ids().vendorId, host_.ids().productId);
        const auto deadline = Clock::now() + kNodeDeadline;
        do {
            if (std::optional<std::string> node = findNode(id)) {
                struct stat st {};
                if (::stat(node->c_str(), &st) == 0) return node;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (Clock::now() < deadline);
        return std::nullopt;
    }

    void stop() {
        stop_ = true;
        if (events_.joinable()) events_.join();
        if (inputs_.joinable()) inputs_.join();
        if (fd_ >= 0) {
            destroy("the program ended");
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    static std::optional<std::string> findNode(const char* hidId) {
        DIR* dir = ::opendir("/sys/class/hidraw");
        if (dir == nullptr) return std::nullopt;
        std::optional<std::string> found;
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream uevent(std::string("/sys/class/hidraw/") + e->d_name + "/device/uevent");
            const std::string text((std::istreambuf_iterator<char>(uevent)), std::istreambuf_iterator<char>());
            if (text.find(hidId) != std::string::npos) found = std::string("/dev/") + e->d_name;
        }
        ::closedir(dir);
        return found;
    }

    bool send(const uhid_event& ev) {
        std::lock_guard lock(writeMutex_);
        return ::write(fd_, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev);
    }

    // The unplug: the kernel removes the device and its hidraw node, so the
    // program's next call fails the way it fails on a pulled cable.
    void destroy(const char* why) {
        if (destroyed_.exchange(true)) return;
        uhid_event ev{};
        ev.type = UHID_DESTROY;
        if (send(ev))
            host_.note(std::string("uhid: device destroyed (") + why + ")");
        else
            host_.note(std::string("uhid: UHID_DESTROY failed: ") + std::strerror(errno));
    }

    void answerKernel() {
        uhid_event in{};
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            if (::read(fd_, &in, sizeof in) <= 0) return;
            switch (in.type) {
                case UHID_SET_REPORT: answerSet(in.u.set_report); break;
                case UHID_GET_REPORT: answerGet(in.u.get_report); break;
                case UHID_OUTPUT:
                    host_.note("uhid: output report of " + std::to_string(in.u.output.size) + " bytes, ignored");
                    break;
                default: break;  // START, STOP, OPEN, CLOSE: nothing for the firmware
            }
        }
    }

    // The kernel turns any nonzero error into EIO for the program: a refusal
    // cannot reach it as EPIPE, nor an unplug as ENODEV, through uhid.
    void answerSet(const uhid_set_report_req& r) {
        uhid_event out{};
        out.type = UHID_SET_REPORT_REPLY;
        out.u.set_report_reply.id = r.id;
        if (r.rtype != UHID_FEATURE_REPORT) {
            host_.note("uhid: set report of type " + std::to_string(r.rtype) + " refused");
            out.u.set_report_reply.err = EIO;
        } else {
            const std::size_t n = std::min<std::size_t>(r.size, sizeof r.data);
            const HidrawReply reply = host_.setFeature(std::span<const std::uint8_t>(r.data, n));
            out.u.set_report_reply.err = static_cast<__u16>(reply.result < 0 ? reply.error : 0);
        }
        send(out);
        // Gone with this report: the node goes before the program sends the next.
        if (!host_.connected()) destroy("unplugged");
    }

    void answerGet(const uhid_get_report_req& r) {
        uhid_event out{};
        out.type = UHID_GET_REPORT_REPLY;
        auto& reply = out.u.get_report_reply;
        reply.id = r.id;
        if (r.rtype != UHID_FEATURE_REPORT) {
            reply.err = EIO;
        } else {
            std::uint8_t buffer[kx700::device::kReportBufferSize] = {r.rnum};
            const HidrawReply answer = host_.getFeature(buffer);
            if (answer.result < 0) {
                reply.err = static_cast<__u16>(answer.error);
            } else {
                reply.size = static_cast<__u16>(answer.result);
                std::memcpy(reply.data, buffer, reply.size);
            }
        }
        send(out);
        if (!host_.connected()) destroy("unplugged");
    }

    void forwardInput() {
        while (!stop_) {
            bool gone = false;
            const std::vector<std::uint8_t> report = host_.nextInputReport(std::chrono::milliseconds(20), gone);
            if (gone) {
                destroy("unplugged");
                return;
            }
            if (report.empty() || report.size() > UHID_DATA_MAX) continue;
            uhid_event out{};
            out.type = UHID_INPUT2;
            out.u.input2.size = static_cast<__u16>(report.size());
            std::memcpy(out.u.input2.data, report.data(), report.size());
            if (!send(out)) host_.note(std::string("uhid: UHID_INPUT2 failed: ") + std::strerror(errno));
        }
    }

    FirmwareHost& host_;
    int fd_ = -1;
    std::mutex writeMutex_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> destroyed_{false};
    std::thread events_;
    std::thread inputs_;
};

int RunClient(char** argv) {
    const pid_t pid = ::fork();
    if (pid < 0) return 126;
    if (pid == 0) {
        ::execvp(argv[0], argv);
        std::fprintf(stderr, "uhid_mouse: %s: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 126;
}

}  // namespace

int main(int argc, char** argv) {
    kx700::hidraw::FirmwareHostOptions options;
    int clientAt = 0;
    std::string error;
    if (!kx700::hidraw::ParseFirmwareHostOptions(argc, argv, options, clientAt, error)) {
        std::fprintf(stderr, "uhid_mouse: %s\nusage: uhid_mouse [OPTIONS] -- PROGRAM [ARGS...]\n%s", error.c_str(),
                     kx700::hidraw::kFirmwareHostUsage);
        return 2;
    }
    // Who may open the node is the kernel's and devtmpfs's business, and the
    // guest runs as root: a refusal cannot be played here.
    if (options.denyAccess) {
        std::fprintf(stderr, "uhid_mouse: --deny-access cannot be played through /dev/uhid\n");
        return 2;
    }
    FirmwareHost host(options);
    if (!host.load(error)) {
        std::fprintf(stderr, "uhid_mouse: %s\n", error.c_str());
        return 2;
    }
    UhidDevice device(host);
    if (!device.create(error)) {
        std::fprintf(stderr, "uhid_mouse: %s\n", error.c_str());
        return 2;
    }
    const std::optional<std::string> node = device.awaitNode();
    if (!node) {
        std::fprintf(stderr, "uhid_mouse: the kernel made no hidraw node for the mouse\n");
        return 2;
    }
    host.note("uhid: the mouse is " + *node);
    host.startHands();
    const int status = RunClient(argv + clientAt);
    device.stop();
    if (!host.finish(error)) {
        std::fprintf(stderr, "uhid_mouse: %s\n", error.c_str());
        return 2;
    }
    return status;
}
