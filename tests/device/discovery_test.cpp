/*
 * Runs DiscoverDevice against a scripted backend whose listing mixes interfaces and empty gaps,
 * and which records every path it opens and refuses chosen paths. Each case checks the result, the
 * link's presence flag and device path, and the order of opens. Further tests pin the walk's
 * budget of one hundred attempts, counted by distinct path and by gap. They also check that report
 * lengths come from the opened connections, that path matching ignores case, and that hidraw
 * lengths are read from a sysfs-like folder. A last test walks the real system with the hidapi
 * backend.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "device/device_link.h"
#include "device/hidapi_backend.h"
#include "device/simulated_mouse.h"
#include "file_text.h"

namespace kx700::device {
namespace {

// An enumeration written out by the test; opening records the path and
// refuses the paths listed as denied.
class ScriptedBackend final : public HidBackend {
public:
    // Each element is an optional interface; an empty one is a gap, a slot with nothing in it.
    HidEnumeration slots;
    // Opening any of these paths fails with NoAccess and the text "Permission denied", which the
    // NoAccess cases look for in the discovery's detail.
    std::set<std::string> denied;
    // Only successful opens are recorded, in order, so a case where every open is refused expects
    // this to stay empty.
    std::vector<std::string> opened;

    // The same listing comes back on every call and no error is ever written.
    HidEnumeration enumerate(std::string* /*error*/) override { return slots; }

    HidOpenResult open(const HidInterfaceInfo& info) override {
        if (denied.count(info.path)) return {HidOpenStatus::NoAccess, nullptr, "Permission denied"};
        opened.push_back(info.path);
        return {HidOpenStatus::Ok, std::make_unique<Inert>(), {}};
    }

private:
    // The connection given for every successful open accepts each feature report as 8 bytes, never
    // delivers input, and reports lengths 9 and 0; the report-length test relies on those two
    // values.
    struct Inert final : HidConnection {
        HidIo sendFeatureReport(std::span<const std::uint8_t>) override { return {HidIoStatus::Ok, 8}; }
        HidIo getFeatureReport(std::span<std::uint8_t>) override { return {HidIoStatus::Ok, 8}; }
        HidIo readInputReport(std::span<std::uint8_t>, std::chrono::milliseconds) override {
            return {HidIoStatus::Timeout, 0};
        }
        std::size_t featureReportLength() const override { return 9; }
        std::size_t inputReportLength() const override { return 0; }
    };
};

// Usage defaults to 1, the usage the vendor collections must carry: the same page with usage 2 is
// not counted as ours.
std::optional<HidInterfaceInfo> Entry(std::string path, std::uint16_t vid, std::uint16_t pid, std::uint16_t page,
                                      std::uint16_t usage = 1) {
    return HidInterfaceInfo{std::move(path), vid, pid, page, usage};
}
// An entry with the 0x18F8/0x13C0 pair; the first case shows the 0x30FA/0x1330 pair is recognised
// too.
std::optional<HidInterfaceInfo> Mouse(std::string path, std::uint16_t page, std::uint16_t usage = 1) {
    return Entry(std::move(path), 0x18F8, 0x13C0, page, usage);
}
const std::optional<HidInterfaceInfo> kGap = std::nullopt;

// Besides Ready, devicePath is expected for MissingCollections and NoAccess as well; in every case
// here it is the path of the last mouse entry the walk reached, and empty when no mouse was seen.
struct DiscoveryCase {
    std::string name;
    HidEnumeration slots;
    std::set<std::string> denied;
    DiscoveryResult result;
    std::string devicePath;
    std::vector<std::string> opened;  // read collection first when both are on one path
};

TEST(Discovery, FindsAndOpensBothVendorCollections) {
    // A different vendor and product with usage 6; it is never opened in any case.
    const auto keyboard = Entry("kbd", 0x046D, 0xC31C, 0x0001, 6);
    const std::vector<DiscoveryCase> cases = {
        {"second identifier pair only",
         {Entry("B-read", 0x30FA, 0x1330, 0xFF00), Entry("B-write", 0x30FA, 0x1330, 0xFF01)},
         {},
         DiscoveryResult::Ready,
         "B-write",
         {"B-read", "B-write"}},
        {"pointer interfaces before and after; the walk stops when the pair is complete",
         {keyboard, Mouse("ptr", 0x0001, 2), Mouse("w", 0xFF01), kGap, Mouse("kbd-part", 0x000C), Mouse("r", 0xFF00),
          Mouse("after", 0x0001, 2)},
         {},
         DiscoveryResult::Ready,
         "r",
         {"w", "r"}},
        {"a gap does not end the walk",
         {kGap, kGap, Mouse("r", 0xFF00), kGap, Mouse("w", 0xFF01)},
         {},
         DiscoveryResult::Ready,
         "w",
         {"r", "w"}},
        {"collections sharing one path: opened once for reading and once for writing",
         {Mouse("/dev/hidraw3", 0x0001, 2), Mouse("/dev/hidraw4", 0xFF00), Mouse("/dev/hidraw4", 0xFF01)},
         {},
         DiscoveryResult::Ready,
         "/dev/hidraw4",
         {"/dev/hidraw4", "/dev/hidraw4"}},
        {"the listing hidapi-hidraw gives for the mouse: four collections of one node",
         {Mouse("/dev/hidraw0", 0x0001, 2), Mouse("/dev/hidraw0", 0x0001, 1), Mouse("/dev/hidraw0", 0xFF00),
          Mouse("/dev/hidraw0", 0xFF01)},
         {},
         DiscoveryResult::Ready,
         "/dev/hidraw0",
         {"/dev/hidraw0", "/dev/hidraw0"}},
        {"wrong usage inside the vendor page is not a collection of ours",
         {Mouse("r", 0xFF00, 2), Mouse("w", 0xFF01)},
         {},
         DiscoveryResult::MissingCollections,
         "w",
         {"w"}},
        {"found, no access", {Mouse("r", 0xFF00), Mouse("w", 0xFF01)}, {"r", "w"}, DiscoveryResult::NoAccess, "w", {}},
        {"only the pointer interface", {Mouse("ptr", 0x0001, 2)}, {}, DiscoveryResult::MissingCollections, "ptr", {}},
        {"no mouse", {keyboard, kGap}, {}, DiscoveryResult::NotFound, "", {}},
    };
    // A fresh backend and link per case, so neither the opened list nor link state carries into
    // the next case.
    for (const DiscoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBackend backend;
        backend.slots = c.slots;
        backend.denied = c.denied;
        DeviceLink link;
        const Discovery d = DiscoverDevice(link, backend);
        EXPECT_EQ(d.result, c.result);
        // Presence is set for every result but NotFound, so a mouse seen but unusable (missing
        // collections, no access) still counts as present.
        EXPECT_EQ(link.devicePresent.load(), c.result != DiscoveryResult::NotFound);
        EXPECT_EQ(link.devicePath, c.devicePath);
        EXPECT_EQ(backend.opened, c.opened);
        if (c.result == DiscoveryResult::NoAccess) {
            EXPECT_NE(d.detail.find("Permission denied"), std::string::npos);
        }
    }
}

// Entries 0 to 98 are gaps, the read collection is entry 99, and the write collection is entry
// 100, which the walk never reaches. Only one collection is found, so the result is
// MissingCollections with the path "r".
TEST(Discovery, LooksAtNoMoreThanOneHundredSlots) {
    ScriptedBackend backend;
    backend.slots.assign(99, kGap);
    backend.slots.push_back(Mouse("r", 0xFF00));  // slot 99, the last one looked at
    backend.slots.push_back(Mouse("w", 0xFF01));  // slot 100, beyond the walk
    DeviceLink link;
    EXPECT_EQ(DiscoverDevice(link, backend).result, DiscoveryResult::MissingCollections);
    EXPECT_EQ(link.devicePath, "r");
}

// hidapi lists one entry per collection, so the budget of the walk is spent
// on paths: a busy machine's mouse may sit far past the 100th entry.
TEST(Discovery, TheWalkCountsInterfacesNotEntries) {
    // `paths` other interfaces of three collections each, then the mouse's
    // path with its pointer and both vendor collections.
    const auto busy = [](int paths, int gapsBefore = 0) {
        // The gaps come first; each path then adds three pointer-page entries with usages 2, 6 and
        // 1, which together cost one attempt.
        HidEnumeration slots(static_cast<std::size_t>(gapsBefore), kGap);
        for (int p = 0; p < paths; ++p) {
            const std::string path = "/dev/hidraw" + std::to_string(p);
            for (int usage : {2, 6, 1})
                slots.push_back(Entry(path, 0x046D, 0xC000, 0x0001, static_cast<std::uint16_t>(usage)));
        }
        // The mouse's three entries share one path, so they cost a single attempt together.
        slots.push_back(Mouse("/dev/hidraw-m", 0x0001, 2));
        slots.push_back(Mouse("/dev/hidraw-m", 0xFF00));
        slots.push_back(Mouse("/dev/hidraw-m", 0xFF01));
        return slots;
    };
    struct Case {
        std::string name;
        HidEnumeration slots;
        DiscoveryResult result;
    };
    // Traced: busy(99) lists 99 paths as 297 entries, then the mouse as the 100th path, which is
    // Ready. busy(100) pushes the mouse to the 101st path, which is never reached, so the result
    // is NotFound rather than MissingCollections. busy(9, 90) is 90 gaps plus 9 paths, which makes
    // the mouse the 100th attempt.
    const std::vector<Case> cases = {
        {"150 entries, 50 paths: the mouse's collections at entries 151 and 152", busy(50), DiscoveryResult::Ready},
        {"the mouse is the 100th path, at entries 298 to 300", busy(99), DiscoveryResult::Ready},
        {"the mouse is the 101st path", busy(100), DiscoveryResult::NotFound},
        {"gaps count as attempts: 90 gaps and 9 paths, the mouse the 100th attempt", busy(9, 90),
         DiscoveryResult::Ready},
        {"91 gaps and 9 paths: the mouse is the 101st attempt", busy(9, 91), DiscoveryResult::NotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBackend backend;
        backend.slots = c.slots;
        DeviceLink link;
        EXPECT_EQ(DiscoverDevice(link, backend).result, c.result);
    }

    // A path listed again after other paths is not a new attempt.
    ScriptedBackend backend;
    // "m" is attempt 1 and the 99 other paths are attempts 2 to 100. The second "m" entry, entry
    // 101, reuses an attempt already counted, so the write collection is still found and "m" is
    // opened twice.
    backend.slots = {Mouse("m", 0xFF00)};
    for (int p = 0; p < 99; ++p) backend.slots.push_back(Entry("other" + std::to_string(p), 1, 2, 0x0001, 2));
    backend.slots.push_back(Mouse("m", 0xFF01));
    DeviceLink link;
    EXPECT_EQ(DiscoverDevice(link, backend).result, DiscoveryResult::Ready);
    EXPECT_EQ(backend.opened, (std::vector<std::string>{"m", "m"}));
}

TEST(Discovery, ReportLengthsComeFromTheOpenedCollections) {
    ScriptedBackend backend;
    backend.slots = {Mouse("r", 0xFF00), Mouse("w", 0xFF01)};
    DeviceLink link;
    ASSERT_EQ(DiscoverDevice(link, backend).result, DiscoveryResult::Ready);
    // 9 is what the inert connection reports for its feature length.
    EXPECT_EQ(link.featureReportLength, 9u);
    EXPECT_EQ(link.inputReportLength, kReportBufferSize);  // unknown: the whole buffer
}

// Matching compares the whole path with case ignored: differing hex case matches, while a changed
// interface number (MI_00) or one missing last character does not. Two empty paths never match.
TEST(Discovery, DevicePathMatchesWithoutRegardToCase) {
    const std::string path = R"(\\?\HID#VID_18F8&PID_13C0&MI_01#7&2a1b&0&0000#{4d1e55b2-f16f-11cf})";
    EXPECT_TRUE(MatchesDevicePath(path, path));
    EXPECT_TRUE(MatchesDevicePath(path, R"(\\?\hid#vid_18f8&pid_13c0&mi_01#7&2A1B&0&0000#{4D1E55B2-F16F-11CF})"));
    EXPECT_FALSE(MatchesDevicePath(path, R"(\\?\HID#VID_18F8&PID_13C0&MI_00#7&2a1b&0&0000#{4d1e55b2-f16f-11cf})"));
    EXPECT_FALSE(MatchesDevicePath(path, path.substr(0, path.size() - 1)));
    EXPECT_FALSE(MatchesDevicePath("", ""));  // nothing matched yet: no announcement is ours
}

// The lengths an opened hidraw collection reports come from its interface's
// descriptor in sysfs, here a folder standing in for /sys/class/hidraw.
TEST(Discovery, HidrawLengthsComeFromTheReportDescriptor) {
    // The temporary folder stands in for the class directory; put writes each descriptor to
    // <node>/device/report_descriptor beneath it.
    kx700::testing::TempDir sysfs;
    const auto put = [&](const std::string& node, const std::vector<std::uint8_t>& descriptor) {
        std::filesystem::create_directories(sysfs / node / "device");
        testing::WriteText(sysfs / node / "device" / "report_descriptor",
                           std::string(descriptor.begin(), descriptor.end()));
    };
    SimulatedMouse mouse;
    // The simulated descriptor then declares a 33-byte feature collection, which the first case
    // expects back.
    mouse.setFeatureReportLength(33);
    put("hidraw987651", mouse.reportDescriptor());
    std::vector<std::uint8_t> cut = mouse.reportDescriptor();
    // Dropping the last byte leaves a descriptor that fails to parse, so that node must yield the
    // empty result.
    cut.pop_back();  // the last End Collection is missing
    put("hidraw987652", cut);

    struct Case {
        std::string name;
        std::string path;
        std::uint16_t page;
        CollectionLengths expected;
    };
    // The node name is taken from a /dev/ path and looked up in the folder. The feature page gives
    // {33, 0} and the input page on the same node gives {0, 8}. A missing collection, an
    // unparsable or absent descriptor, or a path outside /dev all give the default empty lengths.
    const std::vector<Case> cases = {
        {"the feature collection", "/dev/hidraw987651", 0xFF01, {33, 0}},
        {"the input collection of the same node", "/dev/hidraw987651", 0xFF00, {0, 8}},
        {"a collection the descriptor does not have", "/dev/hidraw987651", 0xFF02, {}},
        {"a descriptor that does not parse", "/dev/hidraw987652", 0xFF01, {}},
        {"no descriptor and no node", "/dev/hidraw987653", 0xFF01, {}},
        {"not a hidraw node", "/tmp/hidraw987651", 0xFF01, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case asks for usage 1, the vendor usage the descriptors declare.
        EXPECT_EQ(ReadCollectionLengths(c.path, c.page, 1, sysfs.path()), c.expected);
    }
}

// The system's own HID devices: whatever is plugged in, the walk must finish
// and must not claim a mouse it did not open.
TEST(Discovery, RealSystemEnumerationIsWalkedSafely) {
    HidapiBackend backend;
    DeviceLink link;
    const Discovery d = DiscoverDevice(link, backend);
    // What is plugged in varies, so only consistency is checked: Ready exactly when both handles
    // were opened.
    EXPECT_EQ(d.result == DiscoveryResult::Ready, link.readHandle && link.writeHandle);
    // Opening a path that cannot exist must report NotFound with some error text, not NoAccess or
    // success.
    const HidOpenResult missing = backend.open({"/dev/hidraw-kx700-does-not-exist", 0, 0, 0, 0});
    EXPECT_EQ(missing.status, HidOpenStatus::NotFound);
    EXPECT_FALSE(missing.error.empty());
}

}  // namespace
}  // namespace kx700::device
