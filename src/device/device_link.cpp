/*
 * Finds the mouse in a backend's enumeration, opens its two vendor collections into a DeviceLink
 * and sums up the outcome as a Discovery. DiscoverDevice walks the slots and opens at most one
 * read collection (input reports) and one write collection (feature reports). It sets their usable
 * report lengths and stops once both are open or the interface budget is spent. CloseDevice undoes
 * this so that a later DiscoverDevice starts afresh, and it releases the write side under
 * transactionMutex.
 */
#include "device/device_link.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace kx700::device {
namespace {

bool IsCollection(const HidInterfaceInfo& info, std::uint16_t usagePage) {
    return info.usagePage == usagePage && info.usage == kVendorUsage;
}

// A length the buffers can hold; `fallback` when the backend does not know.
std::size_t UsableLength(std::size_t reported, std::size_t fallback, std::size_t minimum) {
    if (reported == 0) return fallback;
    // Keeps every transfer within the buffers. For example, a reported input length of 2 becomes
    // kInputEventLength (3), and anything above kReportBufferSize becomes kReportBufferSize.
    return std::clamp(reported, minimum, kReportBufferSize);
}

// DecodeInputReport needs report ID, event and state, so an input length below 3 could never
// decode.
constexpr std::size_t kInputEventLength = 3;  // report ID, event, state

// Opens one collection; remembers the worst reason a collection stayed shut.
std::unique_ptr<HidConnection> OpenCollection(HidBackend& backend, const HidInterfaceInfo& info, bool& denied,
                                              std::string& detail) {
    HidOpenResult opened = backend.open(info);
    if (opened.status == HidOpenStatus::Ok && opened.connection) return std::move(opened.connection);
    // Only a NoAccess refusal marks `denied`, and it stays set even if a later collection opens.
    if (opened.status == HidOpenStatus::NoAccess) denied = true;
    // Each failure overwrites `detail`, so the last refusal is what the user sees.
    detail = info.path + ": " + (opened.error.empty() ? "cannot be opened" : opened.error);
    return nullptr;
}

}  // namespace

bool IsMouseIdentifier(std::uint16_t vendorId, std::uint16_t productId) {
    return std::any_of(kIdentifierPairs.begin(), kIdentifierPairs.end(),
                       [&](const IdentifierPair& p) { return p.vendorId == vendorId && p.productId == productId; });
}

Discovery DiscoverDevice(DeviceLink& link, HidBackend& backend) {
    link.backend = &backend;
    link.devicePresent = false;
    Discovery out;
    bool denied = false;

    const HidEnumeration slots = backend.enumerate(&out.detail);
    // Attempts are interfaces, not entries: a path is counted when it first
    // appears, and its further collections come free.
    std::unordered_set<std::string_view> paths;
    std::size_t attempts = 0;
    for (const std::optional<HidInterfaceInfo>& slot : slots) {
        // Example: for slots A, A, empty, B, the first A costs one attempt, the second A is free,
        // the empty slot costs a second and B a third.
        const bool newAttempt = !slot || !paths.contains(slot->path);
        if (newAttempt) {
            // Checked before counting, so exactly kMaxInterfaces attempts run before the walk
            // ends.
            if (attempts == kMaxInterfaces) break;
            ++attempts;
        }
        if (!slot) continue;  // a slot that did not enumerate does not end the walk
        const HidInterfaceInfo& info = *slot;
        // The view points into `slots`, which lives until the function returns.
        paths.insert(info.path);
        if (!IsMouseIdentifier(info.vendorId, info.productId)) continue;
        link.devicePresent = true;
        // This is overwritten on every matching entry, so it ends as the last one examined.
        link.devicePath = info.path;
        // The null check keeps a later duplicate entry from replacing a handle already open.
        if (!link.readHandle && IsCollection(info, kReadUsagePage)) {
            link.readHandle = OpenCollection(backend, info, denied, out.detail);
            if (link.readHandle)
                link.inputReportLength =
                    UsableLength(link.readHandle->inputReportLength(), kReportBufferSize, kInputEventLength);
        }
        if (!link.writeHandle && IsCollection(info, kWriteUsagePage)) {
            link.writeHandle = OpenCollection(backend, info, denied, out.detail);
            if (link.writeHandle)
                link.featureReportLength =
                    UsableLength(link.writeHandle->featureReportLength(), kCommandLength, kCommandLength);
        }
        if (link.readHandle && link.writeHandle) break;
    }

    if (!link.devicePresent) {
        out.result = DiscoveryResult::NotFound;
    } else if (link.readHandle && link.writeHandle) {
        out.result = DiscoveryResult::Ready;
        // Drops enumeration or open errors gathered on the way, which no longer matter.
        out.detail.clear();
    } else {
        // If any open was refused for access, NoAccess is reported rather than MissingCollections.
        out.result = denied ? DiscoveryResult::NoAccess : DiscoveryResult::MissingCollections;
    }
    return out;
}

void CloseDevice(DeviceLink& link) {
    {
        std::lock_guard lock(link.transactionMutex);
        link.writeHandle.reset();
        // These belong to feature transactions, so they are reset under the same lock.
        link.featureReportLength = kCommandLength;
        link.quietUntil = {};
    }
    link.readHandle.reset();
    link.inputReportLength = kReportBufferSize;
    link.devicePresent = false;
    link.nextListingCheck = {};
}

bool MatchesDevicePath(std::string_view devicePath, std::string_view announcedPath) {
    // An empty stored path never matches. The four-iterator std::equal also requires equal
    // lengths, so a mere prefix does not match.
    return !devicePath.empty() &&
           std::equal(
               devicePath.begin(), devicePath.end(), announcedPath.begin(), announcedPath.end(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
}

std::string_view DescribeDiscovery(DiscoveryResult result) {
    switch (result) {
        case DiscoveryResult::NotFound: return "no KX700 mouse found";
        case DiscoveryResult::NoAccess: return "found, no access";
        case DiscoveryResult::MissingCollections: return "found, but its configuration collections are missing";
        case DiscoveryResult::Ready: return "ready";
    }
    // Reached only for a value outside the enumeration.
    return "unknown";
}

}  // namespace kx700::device
