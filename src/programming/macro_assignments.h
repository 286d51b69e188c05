#pragma once

// Assignments name user macros by position (256 × (group + 1) + index). When a
// group or a macro is deleted the ones after it move up a place, and every
// assignment that names one of them has to move too, or the button plays
// another macro than the one the user chose.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "programming/session.h"

namespace kx700::programming {

struct MacroRemoval {
    int group = 0;
    int macro = -1;  // -1: the whole group
};

// The value `v` takes once `r` is gone: the same macro at its new place, 0
// ("nothing") when `v` named what was removed, `v` itself otherwise.
std::int32_t FollowRemoval(std::int32_t v, const MacroRemoval& r);

// A button of a profile slot, 0-based.
struct SlotButton {
    int slot = 0;
    int button = 0;
    friend bool operator==(const SlotButton&, const SlotButton&) = default;
};

struct FollowResult {
    // Buttons of the user's profiles that played what was removed and now do
    // nothing (slot 1 is left out: no user sees or keeps it).
    std::vector<SlotButton> cleared;
    Status saved = Status::Ok();  // config.ini's assignments
};

// After `r` was removed from the macro folder of the session's language:
// renumbers the assignments of all four slots in the record and in config.ini
// (only while the record was read from it; the file keeps its other values,
// so unapplied edits stay unapplied), and the block the last apply placed,
// which a correction may only rewrite with the same macro. The host view is
// published again.
FollowResult FollowMacroRemoval(Session& s, const MacroRemoval& r);

// Which buttons those are, by profile name and button number (1-7), in the
// interface language: "Shooter, button 4; Media, button 2".
std::string DescribeButtons(const std::vector<SlotButton>& buttons, bool english,
                            const std::array<std::string, 3>& profileNames);

// What the user is told after a removal, and by an apply that programs
// "nothing" for macros that do not exist (another language's, a group file
// removed by hand). Empty when no button is concerned.
std::string RemovedMacroMessage(const std::vector<SlotButton>& cleared, bool english,
                                const std::array<std::string, 3>& profileNames);
std::string MissingMacroMessage(const std::vector<SlotButton>& cleared, bool english,
                                const std::array<std::string, 3>& profileNames);

}  // namespace kx700::programming
