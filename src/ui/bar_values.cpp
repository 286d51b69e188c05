/*
 * Turns the painted Advanced and Led bars into slider states and back. BarOf reads a setting,
 * clamps it into range, and returns its position, shown value, ends and page step. SetBarPosition
 * calls BarOf to check the area and clamp the request, then writes the inverse mapping into the
 * settings. Any other area gives nothing or false.
 */
#include "ui/bar_values.h"

#include <algorithm>

#include "settings/setting_edits.h"
#include "ui/areas.h"

namespace kx700::ui {

std::optional<BarState> BarOf(Page table, int a, const MouseSettings& s) {
    if (table == Page::Advanced) {
        using namespace area::advanced;
        if (a == kPointerBar || a == kWheelBar) {
            const int speed = a == kPointerBar ? s.pointerSpeed : s.wheelSpeed;
            // Speeds 1 to 10 become positions 0 to 9: speed 4 is position 3.
            return BarState{std::clamp(speed, 1, 10) - 1, 9, speed, 1, 10, 3};
        }
        if (a == kFireBar) {
            // The position is the interval in milliseconds, from 0 to 300, with a page step of 10.
            const int ms = std::clamp(static_cast<int>(s.fireInterval), 0, 300);
            return BarState{ms, 300, ms, 0, 300, 10};
        }
        if (a >= kLevelBarFirst && a <= kLevelBarLast) {
            const int step = std::clamp(static_cast<int>(s.dpiStep[static_cast<std::size_t>(a - kLevelBarFirst)]), 0,
                                        static_cast<int>(kCpiOfStep.size()) - 1);
            // The ends show the CPI of steps 0 and 11.
            return BarState{step, 11, CpiOfStep(step), CpiOfStep(0), CpiOfStep(11), 3};
        }
    }
    if (table == Page::Led) {
        using namespace area::led;
        // Brightness 0 is the brightest and fills the bar.
        if (a == kBrightnessBar) {
            // The scale is reversed: stored 0 gives position 6 and shows 7, while stored 6 gives
            // position 0 and shows 1.
            const int position = 6 - std::clamp(static_cast<int>(s.ledBrightness), 0, 6);
            return BarState{position, 6, position + 1, 1, 7, 2};
        }
        if (a == kSpeedBar) {
            // Cycle time 0 to 5 is shown as 1 to 6.
            const int position = std::clamp(static_cast<int>(s.ledCycleTime), 0, 5);
            return BarState{position, 5, position + 1, 1, 6, 2};
        }
    }
    return std::nullopt;
}

bool SetBarPosition(MouseSettings& s, Page table, int a, int position) {
    const std::optional<BarState> bar = BarOf(table, a, s);
    if (!bar) return false;
    const int p = std::clamp(position, 0, bar->last);
    // For example, a pointer speed of 4 sits at position 3; a request for 12 clamps to 9, which
    // differs, so the speed becomes 10.
    if (p == bar->position) return false;
    if (table == Page::Advanced) {
        using namespace area::advanced;
        if (a == kPointerBar) s.pointerSpeed = static_cast<std::uint8_t>(p + 1);
        if (a == kWheelBar) s.wheelSpeed = static_cast<std::uint8_t>(p + 1);
        if (a == kFireBar) s.fireInterval = p;
        if (a >= kLevelBarFirst && a <= kLevelBarLast)
            s.dpiStep[static_cast<std::size_t>(a - kLevelBarFirst)] = static_cast<std::uint8_t>(p);
        return true;
    }
    using namespace area::led;
    if (a == kBrightnessBar) {
        // A bar the current LED mode ignores stays unchanged and reports false.
        if (!LedModeUsesBrightness(s.ledMode)) return false;
        // This undoes BarOf's reversal, so position 6 stores brightness 0.
        s.ledBrightness = 6 - p;
    } else {
        if (!LedModeUsesSpeed(s.ledMode)) return false;
        s.ledCycleTime = static_cast<std::uint8_t>(p);
    }
    return true;
}

}  // namespace kx700::ui
