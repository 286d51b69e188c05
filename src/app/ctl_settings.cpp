/*
 * Prints what config.ini holds without touching the mouse. RunSettingsCommand loads the settings
 * and macros into a Session of its own and measures how much macro memory they would take. It then
 * hands the record either to DescribeSettings, for people, or to DescribeSettingsJson, for
 * scripts. Both walk the profile slots, the buttons and the CPI levels in the same order.
 */
#include "app/ctl_settings.h"

#include <string>

#include "app/ctl_device.h"
#include "macro/groups.h"
#include "macro/record.h"
#include "platform/json_writer.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "programming/session.h"

namespace kx700::ctl {
namespace {

// Names a button's stored value: a user macro by group and index, otherwise a constant macro by
// index, otherwise the raw number as a function. The user test comes first because, as the JSON
// writer's condition shows, a user macro can also pass isMacro.
std::string Assignment(std::int32_t v) {
    const macro::MacroRef ref = macro::MacroRef::FromAssignment(v);
    if (ref.isUser()) return "macro " + std::to_string(ref.index) + " of group " + std::to_string(ref.group);
    if (ref.isMacro()) return "constant macro " + std::to_string(ref.index);
    return "function " + std::to_string(v);
}

}  // namespace

void DescribeSettings(std::ostream& out, const MouseSettings& s, int currentProfile) {
    for (int p = 0; p < kProfileSlots; ++p) {
        const auto pi = static_cast<std::size_t>(p);
        out << "profile slot " << p << (p == currentProfile ? " (current)" : "")
            << (p == 1 ? " (not offered to the user)" : "") << "\n";
        for (int b = 0; b < kButtons; ++b) {
            const auto bi = static_cast<std::size_t>(b);
            out << "  button " << b << " (code " << kHardwareButtonCode[bi]
                << "): " << Assignment(s.buttonAssign[pi][bi]) << "\n";
        }
    }
    out << "CPI levels:";
    for (int i = 0; i < kCpiLevels; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // One entry per level: its CPI, then "(off)" when the level is disabled and "*" on the
        // current level, e.g. " 800* 1600(off) 3200".
        out << " " << CpiOfStep(s.dpiStep[k]) << (s.dpiLevelEnabled[k] ? "" : "(off)") << (i == s.dpiLevel ? "*" : "");
    }
    // The rate is 1000 divided by the poll interval in ms, so 1 gives 1000 Hz and 8 gives 125 Hz.
    // An interval of 0 or less is taken as 8, and integer division makes 3 give 333.
    out << "\nreport rate: " << 1000 / (s.pollIntervalMs > 0 ? s.pollIntervalMs : 8) << " Hz\n";
    // int{} makes these print as numbers even when a field is a character type.
    out << "lighting mode " << int{s.ledMode} << ", speed " << int{s.ledCycleTime} << ", brightness " << s.ledBrightness
        << "\n";
    out << "pointer speed " << int{s.pointerSpeed} << ", wheel speed " << int{s.wheelSpeed} << ", rapid fire "
        << s.fireInterval << " ms\n";
}

void DescribeSettingsJson(std::ostream& out, const MouseSettings& s, int currentProfile,
                          const programming::MacroMemoryUse& memory) {
    JsonWriter w(out);
    w.beginObject().key("currentProfileSlot").value(currentProfile).key("profileSlots").beginArray();
    for (int p = 0; p < kProfileSlots; ++p) {
        const auto pi = static_cast<std::size_t>(p);
        w.beginObject().key("slot").value(p).key("buttons").beginArray();
        for (int b = 0; b < kButtons; ++b) {
            const auto bi = static_cast<std::size_t>(b);
            const std::int32_t v = s.buttonAssign[pi][bi];
            const macro::MacroRef ref = macro::MacroRef::FromAssignment(v);
            // The raw value is always written. macroGroup/macro or constantMacro is added only
            // when the value decodes as one, so a function has neither.
            w.beginObject().key("button").value(b).key("code").value(kHardwareButtonCode[bi]).key("value").value(v);
            if (ref.isUser()) w.key("macroGroup").value(ref.group).key("macro").value(ref.index);
            if (ref.isMacro() && !ref.isUser()) w.key("constantMacro").value(ref.index);
            // Reactions are stored per memory slot, not per button, so the button index is mapped
            // through MemorySlotOfButton first.
            w.key("reaction").value(s.reactEnable[pi][static_cast<std::size_t>(MemorySlotOfButton(b))] != 0);
            w.endObject();
        }
        w.endArray().endObject();
    }
    w.endArray().key("cpiLevels").beginArray();
    for (int i = 0; i < kCpiLevels; ++i) {
        const auto k = static_cast<std::size_t>(i);
        w.beginObject()
            .key("cpi")
            .value(CpiOfStep(s.dpiStep[k]))
            .key("enabled")
            .value(s.dpiLevelEnabled[k] != 0)
            .key("current")
            .value(i == s.dpiLevel)
            .endObject();
    }
    w.endArray()
        .key("reportRateHz")
        .value(1000 / (s.pollIntervalMs > 0 ? s.pollIntervalMs : 8))
        .key("lighting")
        .beginObject()
        .key("mode")
        .value(int{s.ledMode})
        .key("speed")
        .value(int{s.ledCycleTime})
        .key("brightness")
        .value(s.ledBrightness)
        .endObject()
        .key("pointerSpeed")
        .value(int{s.pointerSpeed})
        .key("wheelSpeed")
        .value(int{s.wheelSpeed})
        .key("rapidFireMs")
        .value(s.fireInterval)
        .key("macroMemory")
        .beginObject()
        .key("usedBytes")
        .value(memory.used)
        .key("capacityBytes")
        .value(memory.capacity)
        .key("fits")
        .value(memory.fits);
    // Where the first overflow lies is added only when the macros do not fit.
    if (!memory.fits) w.key("overProfileSlot").value(memory.overProfile).key("overButton").value(memory.overButton);
    // Closes macroMemory, then the top-level object.
    w.endObject().endObject();
}

int RunSettingsCommand(const Options& o, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = o.args;
    const bool json = TakeFlag(args, "--json");
    if (!args.empty()) {
        err << "kx700ctl: settings takes no arguments but --json\n" << kUsage;
        return kExitUsage;
    }
    Folders folders;
    if (!LocateFolders(o.dataDir, folders, &err)) return kExitFailure;
    // Its messages are the window's boxes as they stand, without the
    // program's name, as the other verbs' are not.
    StderrMessageSink messages;
    Session session;
    session.folders = folders;
    LoadSettingsData(session, messages);
    // LoadSettingsData is given `messages` for its own reports; this line only turns a failed load
    // into exit 1.
    if (!session.settingsLoaded) return kExitFailure;
    // Without the mouse the lower limit holds, as in the window before its
    // first status read.
    LoadMacroData(session, messages, macro::ListRepair::Leave);
    const programming::MacroMemoryUse memory = programming::MeasureMacroMemory(session);
    // JSON carries the macro memory in its own object; the words version adds
    // DescribeMacroMemory's line after the settings.
    if (json) {
        DescribeSettingsJson(out, session.settings, session.currentProfile, memory);
        return kExitOk;
    }
    DescribeSettings(out, session.settings, session.currentProfile);
    out << programming::DescribeMacroMemory(memory, true, session.profileNames) << "\n";
    return kExitOk;
}

}  // namespace kx700::ctl
