#pragma once

// The painted bars of the Advanced and Led pages as sliders: where each one
// stands, how far it goes, and a step along it from the keyboard. The bar's
// position counts its steps from the left end; the value is what its label
// or name shows (a speed, milliseconds, a CPI).

#include <optional>

#include "settings/mouse_settings.h"
#include "ui/page.h"

namespace kx700::ui {

struct BarState {
    int position = 0;  // 0 at the left end
    int last = 0;      // the position at the right end
    int value = 0;     // what the position means, as the page shows it
    int minimum = 0;   // the values at the two ends
    int maximum = 0;
    int pageStep = 1;  // positions a Page Up or Page Down moves
};

// The bar that area `area` of table `table` is, or nothing.
std::optional<BarState> BarOf(Page table, int area, const MouseSettings& s);

// Moves the bar to `position` (held to its ends). False when nothing
// changed: already there, or a lighting bar the current mode does not use
// (a press leaves those alone too).
bool SetBarPosition(MouseSettings& s, Page table, int area, int position);

}  // namespace kx700::ui
