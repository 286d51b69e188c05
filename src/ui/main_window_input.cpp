// Pointer movement, presses, releases and page changes of the main window.
#include <QMouseEvent>
#include <QWindow>

#include "ui/areas.h"
#include "ui/hit_test.h"
#include "ui/led_page.h"
#include "ui/macro_page.h"
#include "ui/main_page.h"
#include "ui/main_window.h"
#include "ui/popup_controller.h"

namespace kx700::ui {

namespace {

// While recording, the window answers only the record button (which stops
// it), minimise, hide, and presses on no area at all (dragging).
bool RecordingAllows(const Interaction& s) {
    return s.hotMacro == area::macro::kRecord || s.hotMain == area::header::kMinimise ||
           s.hotMain == area::header::kHide || (s.hotMain == NoArea && s.hotMacro == NoArea);
}

// The bar under a press on the shown page, or NoArea.
int BarOf(const Interaction& s) {
    if (s.currentPage == Page::Advanced) {
        using namespace area::advanced;
        const int a = s.hotAdvanced;
        if (a == kPointerBar || a == kWheelBar || a == kFireBar || (a >= kLevelBarFirst && a <= kLevelBarLast))
            return a;
    }
    if (s.currentPage == Page::Led && (s.hotLed == area::led::kBrightnessBar || s.hotLed == area::led::kSpeedBar)) {
        return s.hotLed;
    }
    return NoArea;
}

// While an apply writes: the tabs, minimise, hide, Apply (which then does
// nothing) and presses on no area (dragging). Nothing else may change the
// record whose image is being written.
bool ApplyingAllows(const Interaction& s, int pageHot) {
    using namespace area::header;
    const int h = s.hotMain;
    if ((h >= kTabFirst && h <= kTabLast) || h == kMinimise || h == kHide || h == kApply) return true;
    return h == NoArea && pageHot == NoArea;
}

}  // namespace

void CORV_ZOvizaDlg::repaintPage(bool now) {
    const QRegion region = shownPage().paintRegion();
    if (now) {
        repaint(region);
    } else {
        update(region);
    }
}

void CORV_ZOvizaDlg::mouseMoveEvent(QMouseEvent* event) {
    if (press_.manualDrag) {
        move(event->globalPosition().toPoint() - press_.dragOffset);
        return;
    }
    const QPoint p = event->position().toPoint();
    if (press_.draggedBar != NoArea && (event->buttons() & Qt::LeftButton)) {
        // A held bar follows the pointer anywhere, with the press's own
        // arithmetic (held to the bar's ends); the hot area stays the bar.
        // An apply that began meanwhile (a request from kx700ctl, a wake)
        // freezes it: the record is being written.
        if (applying()) return;
        pressPageArea(p);
        repaintPage(true);
        return;
    }
    UpdateHotIndices(interaction_, skin_, p.x(), p.y());
    // Main, Led and Advanced changes repaint at once; the Macro page's paint
    // follows in the ordinary way.
    if (interaction_.hotMain != previousHot_[0]) {
        repaintPage(true);
        previousHot_[0] = interaction_.hotMain;
    }
    if (interaction_.hotLed != previousHot_[3]) {
        repaintPage(true);
        previousHot_[3] = interaction_.hotLed;
    }
    if (interaction_.hotAdvanced != previousHot_[1]) {
        repaintPage(true);
        previousHot_[1] = interaction_.hotAdvanced;
    }
    if (interaction_.hotMacro != previousHot_[2]) {
        repaintPage(false);
        previousHot_[2] = interaction_.hotMacro;
    }
}

namespace {

// Whether the pointer is over an area of the shown page or of the header;
// elsewhere the window is its own title bar.
bool OnAnArea(const Interaction& s, int pageHot) { return s.hotMain != NoArea || pageHot != NoArea; }

}  // namespace

void CORV_ZOvizaDlg::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // Where a left press moves the window, as on a title bar, a right
        // press opens the window menu.
        UpdateHotIndices(interaction_, skin_, p.x(), p.y());
        if (!OnAnArea(interaction_, shownPage().hotArea(interaction_)) && !macroPage_->recording() && !ended_) {
            popups_->close();
            trayMenu()->popup(event->globalPosition().toPoint());
            return;
        }
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    UpdateHotIndices(interaction_, skin_, p.x(), p.y());
    Interaction& s = interaction_;
    if (interaction_.currentPage == Page::Macro) macroPage_->closeListEditors();
    if (macroPage_->recording() && !RecordingAllows(s)) {
        macroPage_->showRecordingNotice();
        return;
    }
    if (applying() && !ApplyingAllows(s, shownPage().hotArea(s))) {
        refuseWhileApplying();
        return;
    }
    if (s.hotMain != NoArea || s.hotAdvanced != NoArea || s.hotMacro != NoArea || s.hotLed != NoArea) {
        s.areaPressed = true;
        repaintPage(false);
    }
    popups_->close();  // every press in the window closes an open popup
    // A tab only switches the page. An area of the page it opens may lie
    // under the pointer, but the press was not aimed at it, nor is the
    // release that follows.
    press_.tabPressed = s.hotMain >= area::header::kTabFirst && s.hotMain <= area::header::kTabLast;
    if (press_.tabPressed) {
        ChangePage(static_cast<Page>(s.hotMain - area::header::kTabFirst));
    } else {
        pressPageArea(p);
        press_.draggedBar = BarOf(s);
    }

    if (!OnAnArea(interaction_, shownPage().hotArea(interaction_))) startDrag(p);
    repaintPage(true);
}

void CORV_ZOvizaDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (press_.manualDrag) {
        press_.manualDrag = false;
        releaseMouse();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    Interaction& s = interaction_;
    press_.draggedBar = NoArea;
    if (macroPage_->recording() && !RecordingAllows(s)) {
        macroPage_->showRecordingNotice();
        return;
    }
    if (applying() && !ApplyingAllows(s, shownPage().hotArea(s))) return;  // its press was refused
    s.areaPressed = false;
    if (press_.tabPressed) {
        press_.tabPressed = false;
        repaintPage(false);
        return;
    }
    const int hot = s.hotMain;
    if (hot == area::header::kMinimise || hot == area::header::kHide || hot == area::header::kClose) s.hotMain = NoArea;
    releaseHeader(hot);
    if (!ended_) releaseAreas(hot);
    if (!ended_) repaintPage(false);
}

void CORV_ZOvizaDlg::releaseHeader(int area) {
    switch (area) {
        case area::header::kMinimise: minimiseWindow(); break;
        case area::header::kHide: HideToTray(); break;
        case area::header::kClose: closeToTray(); break;
        case area::header::kApply: StartApply(); break;
        default: break;
    }
}

void CORV_ZOvizaDlg::startDrag(QPoint pressPoint) {
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    // No window manager support: follow the pointer ourselves.
    press_.manualDrag = true;
    press_.dragOffset = pressPoint;
    grabMouse();
}

void CORV_ZOvizaDlg::ChangePage(Page page) {
    const Page from = interaction_.currentPage;
    if (page == from) return;
    if (from == Page::Main) mainPage_->destroyControls();
    if (from == Page::Macro) macroPage_->destroyControls();
    if (from == Page::Led) ledPage_->leave();
    interaction_.currentPage = page;
    images_.recheck();  // the page's pictures are looked at afresh once
    switch (page) {
        case Page::Main: mainPage_->createControls(); break;
        case Page::Macro:
            macroPage_->createControls();
            macroPage_->FillMacroList();
            break;
        case Page::Led: ledPage_->enter(); break;
        case Page::Advanced: break;
    }
}

}  // namespace kx700::ui
