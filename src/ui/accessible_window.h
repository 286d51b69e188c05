#pragma once

// The window to assistive technology (AT-SPI on Linux, what a screen reader
// reads). Qt sees a painted window as one blank object, so the window's
// interface lists the controls of the shown page in walking order: the real
// boxes and lists with Qt's own interfaces, every painted control as an
// object of its own with a role, a name in the interface language that says
// what it holds, its on/off state, and for a bar its value and range. The
// popups list their rows. Focus moves and changes from the keyboard are
// announced.

#include <QAccessible>

#include "ui/keyboard_walk.h"

namespace kx700::ui {

class CORV_ZOvizaDlg;
class PopupWindow;

// The role a person expects of a stop.
QAccessible::Role RoleOf(const FocusStop& stop);

// Installs the interfaces (once per process) and announces the window's
// focus and value changes from then on.
void InstallAccessibility(CORV_ZOvizaDlg& window);

// The popup's hot row, announced as the focus (the keyboard moved it).
void AnnouncePopupRow(PopupWindow& popup);

}  // namespace kx700::ui
