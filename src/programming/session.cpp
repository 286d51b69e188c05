/*
 * Runs the start-up of one session: the settings, then the macro data, then the host view
 * published from the UI thread's records into atomics, then discovery, the claim and a first
 * status read. HostProfile packs the current profile into the low two bits of one atomic word and
 * a switch count above them. Compare-exchange loops settle which write wins when the poll thread's
 * switchTo and the UI thread's publish race.
 */
#include "programming/session.h"

#include <thread>

#include "device/protocol.h"
#include "macro/files.h"
#include "macro/groups.h"
#include "platform/profile.h"
#include "settings/settings_file.h"

namespace kx700 {

std::uint32_t HostProfile::switchTo(int profile) {
    const std::uint32_t bits = Bits(profile);
    std::uint32_t seen = word_.load();
    std::uint32_t next = 0;
    // The number wraps; only its equality with the UI thread's count matters.
    do {
        // Example: seen 0b1001 (switch 2, profile 1), switchTo(3): (8 + 4) | 3 = 0b1111, switch 3
        // with profile 3; the call returns 3.
        next = ((seen & ~kProfileBits) + (1u << kSwitchShift)) | bits;
    } while (!word_.compare_exchange_weak(seen, next));
    return next >> kSwitchShift;
}

bool HostProfile::publish(int profile, std::uint32_t lastSwitchHandled) {
    // The shift drops lastSwitchHandled's top two bits, matching how switchTo's count wraps.
    const std::uint32_t next = (lastSwitchHandled << kSwitchShift) | Bits(profile);
    std::uint32_t seen = word_.load();
    // Stored only while the word's switch count still equals lastSwitchHandled: with 3 handled and
    // a switch 4 stored, the loop never runs and false is returned.
    while ((seen >> kSwitchShift) == lastSwitchHandled) {
        if (word_.compare_exchange_weak(seen, next)) return true;
    }
    return false;
}

void PublishHostView(Session& s) {
    HostView& h = s.hostView;
    for (std::size_t p = 0; p < kProfileSlots; ++p) {
        for (std::size_t b = 0; b < kButtons; ++b) {
            h.buttonAssign[p][b].store(s.settings.buttonAssign[p][b]);
            h.holdKeyFlag[p][b].store(s.apply.holdKeyFlag[p][b]);
            h.profileKeyFlag[p][b].store(s.apply.profileKeyFlag[p][b]);
            h.dpiReportFlag[p][b].store(s.apply.dpiReportFlag[p][b]);
        }
    }
    // Each table entry is a separate atomic store, so a monitor thread reading during this loop
    // can see old and new entries mixed.
    h.currentProfile.publish(s.currentProfile, s.profileSwitchesHandled);
}

void LoadGroupDirectory(macro::MacroState& m, MessageSink& messages, macro::ListRepair repair) {
    macro::LoadGroupList(m, messages, repair);
}

void LoadMacroData(Session& s, MessageSink& sink, macro::ListRepair repair) {
    s.macros.folders = macro::MacroFolders::For(s.folders, s.englishInterface);
    LoadGroupDirectory(s.macros, sink, repair);  // also reads every group's macro names
    macro::LoadCurrentGroup(s.macros, sink);
    macro::LoadConstantMacros(s.macros.folders.constantMacroFile, s.macros.constants, sink);
}

void LoadSettingsData(Session& s, MessageSink& sink, std::optional<bool> english) {
    const auto settingsFile = s.folders.settingsFile();
    s.currentProfile = ReadCurrentProfile(settingsFile);
    // A language given for this run takes the place of the one in the settings file.
    s.englishInterface = english.value_or(ReadEnglishInterface(settingsFile));
    s.settingsFileKind = InspectSettingsFile(settingsFile);
    // A file holding no settings skips LoadAllProfiles through the short circuit, leaving
    // settingsLoaded false.
    s.settingsLoaded = s.settingsFileKind != SettingsFileKind::NoSettings &&
                       LoadAllProfiles(s.settings, s.folders.settingsFolder(), sink);
    s.profileNames = ReadProfileNames(settingsFile, s.englishInterface);
}

Connection ConnectMouse(Session& s, device::HidBackend& backend, const MouseClaim& claim) {
    Connection c;
    c.found = device::DiscoverDevice(s.link, backend);
    // A mouse with only one of its collections is still asked: the write
    // collection may be the one that opened.
    if (c.found.result == device::DiscoveryResult::NotFound || c.found.result == device::DiscoveryResult::NoAccess)
        return c;
    // An empty claim is skipped; a refused claim returns before anything is sent to the mouse.
    if (claim && !claim(s.link.devicePath)) {
        c.owned = false;
        return c;
    }
    std::this_thread::sleep_for(device::kPauseBeforeFirstStatus);
    // If the status read fails, the nibble and bank bit keep their earlier values.
    if (const auto status = device::ReadDeviceStatus(s.link)) {
        s.deviceNibble = static_cast<std::uint8_t>(status->deviceNibble());
        s.memoryBankBit = status->memoryBankBit();
    }
    return c;
}

Connection ReconnectMouse(Session& s, device::HidBackend& backend, const MouseClaim& claim) {
    device::CloseDevice(s.link);
    Connection c = ConnectMouse(s, backend, claim);
    // Only a Ready, owned connection leaves the link open.
    if (c.found.result != device::DiscoveryResult::Ready || !c.owned) device::CloseDevice(s.link);
    return c;
}

void LoadSessionData(Session& s) {
    LoadSettingsData(s, *s.messages);
    LoadMacroData(s, *s.messages);
    PublishHostView(s);
}

Connection StartSession(Session& s, device::HidBackend& backend, const MouseClaim& claim, const StartSteps& steps) {
    // With no messages in steps, s.messages must be set.
    MessageSink& messages = steps.messages != nullptr ? *steps.messages : *s.messages;
    LoadSettingsData(s, messages, steps.english);
    if (steps.afterSettings) steps.afterSettings();
    LoadMacroData(s, messages);
    // A stop here returns before the host view is published or the link is touched.
    if (steps.beforeMouse && !steps.beforeMouse()) {
        Connection stopped;
        stopped.stopped = true;
        return stopped;
    }
    // Published before connecting, so monitor threads started afterwards read this session's
    // tables.
    PublishHostView(s);
    return ConnectMouse(s, backend, claim);
}

}  // namespace kx700
