// The mouse's firmware behind a fake hidraw node: umockdev's sysfs and
// /dev/hidraw0 (the next number after each plug), whose ioctls and reads the FirmwareHost answers, and the
// program given after "--" run against it unchanged (libudev, libhidapi-hidraw
// and all). Exits with the program's status.
//   umockdev_mouse [--state FILE] [--unplug-after N] ... -- kx700ctl status
// Runs itself again under umockdev-wrapper when the preload library is not in
// place yet, so a test can call it directly.
#include <fcntl.h>
#include <linux/hidraw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firmware_host.h"

extern char** environ;

namespace kx700::hidraw {
namespace {

using namespace std::chrono_literals;

// The node as the client sees it. Input reports keep their boundaries: each
// waits in `queued`, one byte per report in the PTY wakes the client's poll()
// (poll is not intercepted), and the client's read() is answered from the queue.
struct Node {
    explicit Node(FirmwareHost& h) : host(h) {}
    FirmwareHost& host;
    UMockdevTestbed* testbed = nullptr;
    std::vector<std::string> sysfs;  // the devices, the hidraw node first, removed on an unplug
    std::mutex mutex;
    std::deque<std::vector<std::uint8_t>> queued;
    int ptyMaster = -1;
    int ptySlave = -1;  // our own opening of the PTY, to take the wake-up bytes back
    std::atomic<bool> unplugged{false};
    // A mouse plugged in again gets the next node, as hidraw numbers a new
    // device while an old opening of the last one may still be around.
    int number = 0;
    std::string devName() const { return "/dev/hidraw" + std::to_string(number); }
    std::string majMin() const { return "247:" + std::to_string(number); }
};

void Complete(UMockdevIoctlClient* client, long rc, int error) { umockdev_ioctl_client_complete(client, rc, error); }

HidrawReply DeviceInfo(Node& node, unsigned nr, unsigned size, std::uint8_t* data) {
    const std::vector<std::uint8_t> descriptor = node.host.reportDescriptor();
    switch (nr) {
        case _IOC_NR(HIDIOCGRDESCSIZE): {
            const int n = static_cast<int>(descriptor.size());
            std::memcpy(data, &n, sizeof n);
            return {0, 0};
        }
        case _IOC_NR(HIDIOCGRDESC): {  // the caller's size field says how much it wants
            hidraw_report_descriptor rd;
            std::memcpy(&rd.size, data, sizeof rd.size);
            if (rd.size > HID_MAX_DESCRIPTOR_SIZE) return {-1, EINVAL};
            std::memcpy(data + sizeof rd.size, descriptor.data(), std::min<std::size_t>(rd.size, descriptor.size()));
            return {0, 0};
        }
        case _IOC_NR(HIDIOCGRAWINFO): {
            hidraw_devinfo info{};
            info.bustype = 3;  // BUS_USB
            info.vendor = static_cast<__s16>(node.host.ids().vendorId);
            info.product = static_cast<__s16>(node.host.ids().productId);
            std::memcpy(data, &info, std::min<std::size_t>(size, sizeof info));
            return {0, 0};
        }
        case _IOC_NR(HIDIOCGRAWNAME(0)): {
            const std::string name = FirmwareHost::kProductName;
            const std::size_t n = std::min<std::size_t>(size, name.size() + 1);
            std::memcpy(data, name.c_str(), n);
            return {static_cast<long>(n), 0};
        }
        default: return {-1, EINVAL};
    }
}

gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user) {
    Node& node = *static_cast<Node*>(user);
    const gulong request = umockdev_ioctl_client_get_request(client);
    if (_IOC_TYPE(request) != 'H') return FALSE;  // umockdev's own answer: ENOTTY
    if (node.unplugged || !node.host.connected()) {
        Complete(client, -1, ENODEV);
        return TRUE;
    }
    const unsigned nr = _IOC_NR(request), size = _IOC_SIZE(request);
    GError* error = nullptr;
    UMockdevIoctlData* d =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, static_cast<gsize>(size), &error);
    if (d == nullptr) {
        node.host.note(std::string("ioctl argument: ") + error->message);
        g_error_free(error);
        Complete(client, -1, EFAULT);
        return TRUE;
    }
    HidrawReply r;
    if (nr == _IOC_NR(HIDIOCSFEATURE(0))) {
        r = node.host.setFeature(std::span<const std::uint8_t>(d->data, size));
    } else if (nr == _IOC_NR(HIDIOCGFEATURE(0))) {
        r = node.host.getFeature(std::span<std::uint8_t>(d->data, size));
    } else {
        r = DeviceInfo(node, nr, size, d->data);
    }
    Complete(client, r.result, r.error);
    g_object_unref(d);
    return TRUE;
}

gboolean OnRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user) {
    Node& node = *static_cast<Node*>(user);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::vector<std::uint8_t> report;
    int slave = -1;
    {
        std::lock_guard lock(node.mutex);
        if (!node.queued.empty()) {
            report = std::move(node.queued.front());
            node.queued.pop_front();
        }
        slave = node.ptySlave;
    }
    if (node.unplugged) {
        Complete(client, -1, ENODEV);
        return TRUE;
    }
    if (report.empty()) {
        Complete(client, -1, EAGAIN);
        return TRUE;
    }
    std::uint8_t token = 0;
    if (::read(slave, &token, 1) != 1) node.host.note("no wake-up byte for a queued report");
    // hidraw copies at most what the caller asked for; the rest of the report is lost.
    const std::size_t n = std::min<std::size_t>(report.size(), static_cast<std::size_t>(std::max(arg->data_len, 0)));
    umockdev_ioctl_data_update(arg, 0, report.data(), static_cast<gint>(n));
    Complete(client, static_cast<long>(n), 0);
    return TRUE;
}

// The tree a USB mouse gives, in umockdev's record format (the device first,
// then its parents): usb_device > usb_interface > hid > hidraw. hidapi reads
// the hid parent's uevent and insists on HID_ID, HID_NAME and HID_UNIQ.
std::string DeviceRecord(const FirmwareHost& host, int number, std::vector<std::string>& sysfs) {
    char id[64];
    std::snprintf(id, sizeof id, "0003:%04X:%04X.%04X", host.ids().vendorId, host.ids().productId, number + 1);
    char hidId[64], modalias[64], usbIds[64], vendor[8], product[8];
    std::snprintf(hidId, sizeof hidId, "0003:%08X:%08X", host.ids().vendorId, host.ids().productId);
    std::snprintf(modalias, sizeof modalias, "hid:b0003g0001v%08Xp%08X", host.ids().vendorId, host.ids().productId);
    std::snprintf(usbIds, sizeof usbIds, "%x/%x/100", host.ids().vendorId, host.ids().productId);
    std::snprintf(vendor, sizeof vendor, "%04x", host.ids().vendorId);
    std::snprintf(product, sizeof product, "%04x", host.ids().productId);
    std::string descriptor;
    for (std::uint8_t b : host.reportDescriptor()) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", b);
        descriptor += h;
    }
    const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
    const std::string intf = usb + "/1-2:1.1";
    const std::string hid = intf + "/" + id;
    const std::string node = "hidraw" + std::to_string(number);
    const std::string raw = hid + "/hidraw/" + node;
    sysfs = {"/sys" + raw, "/sys" + hid, "/sys" + intf, "/sys" + usb};
    const std::string name = FirmwareHost::kProductName;
    return "P: " + raw + "\nN: " + node + "\nE: DEVNAME=/dev/" + node +
           "\nE: MAJOR=247\nE: MINOR=" + std::to_string(number) +
           "\nE: SUBSYSTEM=hidraw\n"
           "A: dev=247:" +
           std::to_string(number) +
           "\n"
           "L: device=../../../" +
           id +
           "\n\n"
           "P: " +
           hid +
           "\n"
           "E: DRIVER=hid-generic\nE: HID_ID=" +
           hidId + "\nE: HID_NAME=" + name +
           "\nE: HID_PHYS=usb-0000:00:14.0-2/input1\nE: HID_UNIQ=\nE: MODALIAS=" + modalias +
           "\nE: SUBSYSTEM=hid\n"
           "H: report_descriptor=" +
           descriptor +
           "\n\n"
           "P: " +
           intf +
           "\n"
           "E: DEVTYPE=usb_interface\nE: SUBSYSTEM=usb\nE: DRIVER=usbhid\n"
           "A: bInterfaceNumber=01\nA: bInterfaceClass=03\n\n"
           "P: " +
           usb +
           "\n"
           "E: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\nE: PRODUCT=" +
           usbIds + "\nA: idVendor=" + vendor + "\nA: idProduct=" + product +
           "\nA: bcdDevice=0100\nA: manufacturer=" + FirmwareHost::kManufacturer + "\nA: product=" + name + "\n";
}

// Gives the node its devices, its PTY and the ioctl handler; false with the
// reason noted. Used at start and again when the mouse is plugged back in.
bool AttachNode(Node& node, UMockdevIoctlBase* handler, std::string& error) {
    GError* gerror = nullptr;
    const std::string record = DeviceRecord(node.host, node.number, node.sysfs);
    if (!umockdev_testbed_add_from_string(node.testbed, record.c_str(), &gerror) ||
        !umockdev_testbed_attach_ioctl(node.testbed, node.devName().c_str(), handler, &gerror)) {
        error = gerror->message;
        g_error_free(gerror);
        return false;
    }
    const int master = umockdev_testbed_get_dev_fd(node.testbed, node.devName().c_str());
    // Else the client inherits the master and never sees the hang-up.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    std::error_code ec;
    const std::string root = umockdev_testbed_get_root_dir(node.testbed);
    const std::filesystem::path pty = std::filesystem::read_symlink(root + node.devName(), ec);
    const int slave = ::open(pty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // What a node without the udev rule looks like to anyone but root.
    if (node.host.denyAccess()) ::chmod(pty.c_str(), 0);
    std::lock_guard lock(node.mutex);
    node.ptyMaster = master;
    node.ptySlave = slave;
    node.queued.clear();
    return true;
}

// The firmware's input reports go into the node; an unplug takes the devices
// out of sysfs and hangs the PTY up, so the client's poll() sees POLLHUP. A
// plug puts a new node in their place, as the system makes one for a mouse
// that comes back.
void Pump(Node& node, UMockdevIoctlBase* handler, const std::atomic<bool>& stop) {
    while (!stop) {
        bool gone = false;
        std::vector<std::uint8_t> report = node.host.nextInputReport(20ms, gone);
        if (!report.empty()) {
            int master = -1;
            {
                std::lock_guard lock(node.mutex);
                node.queued.push_back(std::move(report));
                master = node.ptyMaster;
            }
            if (::write(master, "!", 1) != 1) node.host.note("could not wake the reader");
        } else if (gone && !node.unplugged) {
            node.unplugged = true;
            if (!node.host.listedAfterUnplug())
                for (const std::string& device : node.sysfs)
                    umockdev_testbed_remove_device(node.testbed, device.c_str());
            ::close(node.ptyMaster);
            node.host.note("the node is gone");
        } else if (!gone && node.unplugged && node.host.connected()) {
            umockdev_testbed_detach_ioctl(node.testbed, node.devName().c_str(), nullptr);
            if (node.host.listedAfterUnplug())
                for (const std::string& device : node.sysfs)
                    umockdev_testbed_remove_device(node.testbed, device.c_str());
            {
                std::lock_guard lock(node.mutex);
                if (node.ptySlave >= 0) ::close(node.ptySlave);
                node.ptySlave = -1;
            }
            // umockdev keeps the old PTY's entry in its map, and the new node
            // may get the same PTY number, which it refuses to map twice.
            std::error_code ec;
            const std::filesystem::path map = std::string(umockdev_testbed_get_root_dir(node.testbed)) + "/dev/.ptymap";
            std::vector<std::filesystem::path> stale;
            for (const auto& entry : std::filesystem::directory_iterator(map, ec))
                if (std::filesystem::read_symlink(entry.path(), ec) == node.majMin()) stale.push_back(entry.path());
            for (const std::filesystem::path& entry : stale) std::filesystem::remove(entry, ec);
            ++node.number;
            std::string error;
            if (!AttachNode(node, handler, error)) {
                node.host.note("the node could not come back: " + error);
                return;
            }
            node.unplugged = false;
            node.host.note("the node is back");
        }
    }
}

std::atomic<pid_t> gClient{0};
extern "C" void PassOn(int signal) {
    if (const pid_t pid = gClient; pid > 0) ::kill(pid, signal);
}

// The preload library must be in place before the testbed exists (umockdev
// caches the answer), so the harness starts itself again under the wrapper.
// An ASan build then does not have its runtime first in the library list,
// which ASan refuses unless told that this is meant.
[[noreturn]] void RunUnderWrapper(char** argv) {
#if defined(__SANITIZE_ADDRESS__)
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
#endif
    std::vector<char*> args{const_cast<char*>("umockdev-wrapper")};
    for (char** a = argv; *a; ++a) args.push_back(*a);
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    std::fprintf(stderr, "umockdev_mouse: umockdev-wrapper: %s\n", std::strerror(errno));
    std::_Exit(77);
}

int Run(int argc, char** argv) {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, "libumockdev-preload") == nullptr) RunUnderWrapper(argv);

    FirmwareHostOptions options;
    int clientAt = 0;
    std::string error;
    if (!ParseFirmwareHostOptions(argc, argv, options, clientAt, error)) {
        std::fprintf(stderr, "umockdev_mouse: %s\nusage: umockdev_mouse [OPTIONS] -- PROGRAM [ARGS]\n%s", error.c_str(),
                     kFirmwareHostUsage);
        return 2;
    }
    FirmwareHost host(options);
    if (!host.load(error)) {
        std::fprintf(stderr, "umockdev_mouse: %s\n", error.c_str());
        return 2;
    }

    Node node(host);
    node.testbed = umockdev_testbed_new();
    const std::string root = umockdev_testbed_get_root_dir(node.testbed);
    UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(OnIoctl), &node);
    g_signal_connect(handler, "handle-read", G_CALLBACK(OnRead), &node);
    if (!AttachNode(node, handler, error)) {
        std::fprintf(stderr, "umockdev_mouse: %s\n", error.c_str());
        std::filesystem::remove_all(root);
        return 2;
    }

    std::atomic<bool> stop{false};
    std::thread pump([&] { Pump(node, handler, stop); });
    host.startHands();

    struct sigaction pass {};
    pass.sa_handler = PassOn;
    ::sigaction(SIGTERM, &pass, nullptr);
    ::sigaction(SIGINT, &pass, nullptr);
    ::sigaction(SIGHUP, &pass, nullptr);
    pid_t pid = 0;
    int status = 0;
    const int spawned = ::posix_spawnp(&pid, argv[clientAt], nullptr, nullptr, argv + clientAt, environ);
    if (spawned != 0) {
        std::fprintf(stderr, "umockdev_mouse: %s: %s\n", argv[clientAt], std::strerror(spawned));
        status = 127 << 8;
    } else {
        gClient = pid;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        gClient = 0;
    }
    stop = true;
    pump.join();
    int rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!host.finish(error)) {
        std::fprintf(stderr, "umockdev_mouse: %s\n", error.c_str());
        rc = rc == 0 ? 2 : rc;
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);  // the testbed's own teardown is skipped below
    return rc;
}

}  // namespace
}  // namespace kx700::hidraw

int main(int argc, char** argv) {
    const int rc = kx700::hidraw::Run(argc, argv);
    // umockdev's teardown would close the PTY master a second time after an
    // unplug; everything of ours is saved and removed already.
    std::fflush(nullptr);
    _exit(rc);
}
