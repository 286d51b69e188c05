/*
 * Keeps user-macro assignments pointing at the same macro after a group or a macro is removed,
 * both in the session record and in config.ini. It also builds the messages that list buttons now
 * doing nothing. FollowRemoval holds the single renumbering rule. FollowMacroRemoval applies it to
 * the record, to the settings file and to the last placed first block, then republishes the host
 * view.
 */
#include "programming/macro_assignments.h"

#include <algorithm>

#include "macro/record.h"
#include "platform/index.h"
#include "platform/profile.h"

namespace kx700::programming {
namespace {

// Whether a slot is one of the user-visible profiles; only those slots are reported as cleared.
bool UserProfile(int slot) {
    return std::find(kUserProfileSlots.begin(), kUserProfileSlots.end(), slot) != kUserProfileSlots.end();
}

}  // namespace

// Non-user values pass through. Removing a whole group (macro < 0) clears that group's macros and
// moves later groups down one, so group 2 macro 5 becomes group 1 macro 5 when group 1 goes.
// Removing one macro renumbers only within its own group.
std::int32_t FollowRemoval(std::int32_t v, const MacroRemoval& r) {
    if (!macro::MacroRef::IsUser(v)) return v;
    const macro::MacroRef ref = macro::MacroRef::FromAssignment(v);
    if (r.macro < 0) {
        if (ref.group == r.group) return 0;
        return ref.group > r.group ? macro::MacroRef::UserValue(ref.group - 1, ref.index) : v;
    }
    if (ref.group != r.group) return v;
    if (ref.index == r.macro) return 0;
    return ref.index > r.macro ? macro::MacroRef::UserValue(ref.group, ref.index - 1) : v;
}

FollowResult FollowMacroRemoval(Session& s, const MacroRemoval& r) {
    FollowResult result;
    for (int slot = 0; slot < kProfileSlots; ++slot) {
        for (int b = 0; b < kButtons; ++b) {
            std::int32_t& v = s.settings.buttonAssign[U(slot)][U(b)];
            const std::int32_t next = FollowRemoval(v, r);
            // A button counts as cleared only when it changed from nonzero to 0 in a user profile.
            if (next == 0 && v != 0 && UserProfile(slot)) result.cleared.push_back({slot, b});
            v = next;
        }
    }
    if (s.settingsLoaded) {
        const std::filesystem::path file = s.folders.settingsFile();
        const profile::Snapshot f(file);
        profile::Batch batch(file);
        for (int slot = 0; slot < kProfileSlots; ++slot) {
            const std::string section = "Config" + std::to_string(slot);
            for (int b = 0; b < kButtons; ++b) {
                const std::string key = "K" + std::to_string(b);
                // Values come from the file snapshot, defaulting to 10 when a key is missing; only
                // keys whose value changes are set, so other entries stay as stored.
                const std::int32_t v = f.readInt(section, key, 10);
                if (const std::int32_t next = FollowRemoval(v, r); next != v) batch.set(section, key, next);
            }
        }
        // Commits only when something changed; otherwise `saved` stays Ok.
        if (batch.size() > 0) result.saved = batch.commit();
    }
    ApplyState::FirstBlock& placed = s.apply.placed;
    // The placed first block is invalidated when its macro is the one removed.
    if (placed.valid) {
        placed.value = FollowRemoval(placed.value, r);
        if (placed.value == 0) placed.valid = false;
    }
    PublishHostView(s);
    return result;
}

std::string DescribeButtons(const std::vector<SlotButton>& buttons, bool english,
                            const std::array<std::string, 3>& profileNames) {
    std::string out;
    for (const SlotButton& sb : buttons) {
        const auto at = std::find(kUserProfileSlots.begin(), kUserProfileSlots.end(), sb.slot);
        // Slots that are not user profiles are shown by their 1-based number; separators and
        // wording follow the interface language.
        const std::string profile = at == kUserProfileSlots.end()
                                        ? std::to_string(sb.slot + 1)
                                        : profileNames[U(static_cast<int>(at - kUserProfileSlots.begin()))];
        if (!out.empty()) out += english ? "; " : "；";
        out += english ? profile + ", button " + std::to_string(sb.button + 1)
                       : profile + " 按键" + std::to_string(sb.button + 1);
    }
    return out;
}

std::string RemovedMacroMessage(const std::vector<SlotButton>& cleared, bool english,
                                const std::array<std::string, 3>& profileNames) {
    // An empty list gives an empty message, so callers can skip showing it.
    if (cleared.empty()) return {};
    const std::string list = DescribeButtons(cleared, english, profileNames);
    return english ? "These buttons played a deleted macro and now do nothing: " + list + "."
                   : "以下按键的宏已被删除，现在为“无”：" + list + "。";
}

std::string MissingMacroMessage(const std::vector<SlotButton>& cleared, bool english,
                                const std::array<std::string, 3>& profileNames) {
    // Empty when no button is concerned, as with the removal message.
    if (cleared.empty()) return {};
    const std::string list = DescribeButtons(cleared, english, profileNames);
    return english ? "These buttons name a macro that does not exist in this language's macro groups and are "
                     "programmed to do nothing: " +
                         list + "."
                   : "以下按键所用的宏在当前语言的宏组中不存在，将写入为“无”：" + list + "。";
}

}  // namespace kx700::programming
