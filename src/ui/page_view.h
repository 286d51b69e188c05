#pragma once

// The face every page turns to the window: the window hit-tests all area
// tables at once and hands the shown page its own hot area, its presses and
// releases, and asks it which part of the window its repaint covers.

#include <QPoint>
#include <QRegion>

#include "ui/page.h"

namespace kx700::ui {

class PageView {
public:
    virtual ~PageView() = default;

    // The page's area under the pointer as the last hit test found it, or NoArea.
    virtual int hotArea(const Interaction& s) const = 0;
    // A left-button press at window point `p` on `area` of the page (NoArea too).
    virtual void pressArea(int area, QPoint p) = 0;
    // The release that ends a click on `area` of the page.
    virtual void releaseArea(int area) = 0;
    // What a repaint of the page covers: its own controls paint themselves.
    virtual QRegion paintRegion() const = 0;

protected:
    PageView() = default;
    PageView(const PageView&) = default;
    PageView& operator=(const PageView&) = default;
};

}  // namespace kx700::ui
