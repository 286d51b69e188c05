/*
 * Walks the painted window from the keyboard: FocusStops lists the shown page's stops in order,
 * and KeyboardWalk rebuilds that list from the window's page, settings and skin on every call,
 * keeping only the current stop between keys. An application-wide event filter sends keys to an
 * open popup, turns Tab and Shift+Tab into move, and passes the window's own keys to keyPress,
 * which clicks, steps a bar or moves. A painted stop is clicked by sending a made-up press and
 * release at a point ClickPoint finds with the mouse's own hit test, while real widgets take the
 * focus themselves. The ring is drawn by paintRing only while ringShown holds, and repaintStop
 * updates old and new rectangles so no ring is left behind.
 */
#include "ui/keyboard_walk.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "ui/areas.h"
#include "ui/bar_values.h"
#include "ui/control_style.h"
#include "ui/hit_test.h"
#include "ui/macro_page.h"
#include "ui/main_window.h"
#include "ui/page_painter.h"
#include "ui/popup_controller.h"
#include "ui/popup_menus.h"
#include "ui/skin_palette.h"

namespace kx700::ui {

// Widget stops match by the text of their object name, not by pointer; area stops match by table
// and area alone, kind ignored. A widget stop never equals an area stop.
bool FocusStop::operator==(const FocusStop& o) const {
    if (widget != nullptr || o.widget != nullptr)
        return widget != nullptr && o.widget != nullptr && std::strcmp(widget, o.widget) == 0;
    return table == o.table && area == o.area;
}

namespace {

// A negative or too-large index gives null instead of reading past the table.
const AreaRect* AreaOf(const SkinTables& skin, Page table, int a) {
    auto in = [a](const auto& areas) -> const AreaRect* {
        return a >= 0 && a < static_cast<int>(areas.size()) ? &areas[static_cast<std::size_t>(a)] : nullptr;
    };
    switch (table) {
        case Page::Main: return in(skin.mainAreas);
        case Page::Advanced: return in(skin.advancedAreas);
        case Page::Macro: return in(skin.macroAreas);
        case Page::Led: return in(skin.ledAreas);
    }
    return nullptr;
}

// Lighting controls out of sight in the current mode: under a panel the mode
// covers, or drawn inactive.
bool LedStopHidden(const SkinTables& skin, int mode, int a) {
    // Inactive areas are hidden outright; otherwise the area is hidden when any mask area of the
    // mode other than itself overlaps its rectangle. Both a and every mask area must be in the Led
    // table, as AreaOf's result is used without a check.
    const std::vector<int> inactive = LedInactiveAreas(mode);
    if (std::find(inactive.begin(), inactive.end(), a) != inactive.end()) return true;
    const QRect r = ToRect(*AreaOf(skin, Page::Led, a));
    for (const int covered : LedModeMaskAreas(mode)) {
        if (covered != a && ToRect(*AreaOf(skin, Page::Led, covered)).intersects(r)) return true;
    }
    return false;
}

// Maps a table to the hot index UpdateHotIndices fills for it.
int HotOf(const Interaction& s, Page table) {
    switch (table) {
        case Page::Main: return s.hotMain;
        case Page::Advanced: return s.hotAdvanced;
        case Page::Macro: return s.hotMacro;
        case Page::Led: return s.hotLed;
    }
    return NoArea;
}

}  // namespace

// The order is fixed: header page tabs, then the page's own stops, then Apply, the two language
// choices and the window buttons. Callers find the current stop again by value in a fresh list, so
// the list must be built the same way for the same inputs.
std::vector<FocusStop> FocusStops(Page page, const MouseSettings& s, const SkinTables& skin) {
    std::vector<FocusStop> v;
    auto add = [&](Page t, int a, StopKind k) { v.push_back({t, a, k, nullptr}); };
    // Real widgets carry the shown page as table and NoArea as area, so operator== tells them
    // apart only by name.
    auto widget = [&](const char* name, StopKind k) { v.push_back({page, NoArea, k, name}); };
    using K = StopKind;
    for (int t = area::header::kTabFirst; t <= area::header::kTabLast; ++t) add(Page::Main, t, K::Tab);
    switch (page) {
        case Page::Main: {
            using namespace area::main;
            // Each profile's name box follows its choice, so Tab goes choice, name, next choice.
            static constexpr std::array<const char*, 3> names = {"profileName1", "profileName2", "profileName3"};
            for (int i = 0; i < 3; ++i) {
                add(Page::Main, kProfile1 + i, K::Choice);
                widget(names[static_cast<std::size_t>(i)], K::Box);
            }
            for (int a : {kImport, kExport, kReset}) add(Page::Main, a, K::Button);
            for (int a = kButtonFirst; a <= kButtonLast; ++a) add(Page::Main, a, K::Field);
            for (int a : {kWebSite, kSocialPage1, kSocialPage2}) add(Page::Main, a, K::Link);
            break;
        }
        case Page::Advanced: {
            using namespace area::advanced;
            // Each CPI level is walked as a row: its switch, its selection, then its bar.
            for (int k = 0; k < kCpiLevels; ++k) {
                add(Page::Advanced, kLevelSwitchFirst + k, K::Toggle);
                add(Page::Advanced, kLevelSelectFirst + k, K::Choice);
                add(Page::Advanced, kLevelBarFirst + k, K::Bar);
            }
            for (int a : {kPointerBar, kWheelBar, kFireBar}) add(Page::Advanced, a, K::Bar);
            for (int a = kReportRateChoiceFirst; a <= kReportRateChoiceLast; ++a) add(Page::Advanced, a, K::Choice);
            for (int a = kLinkFirst; a <= kLinkLast; ++a) add(Page::Advanced, a, K::Link);
            break;
        }
        case Page::Macro: {
            using namespace area::macro;
            widget("groupName", K::Box);
            add(Page::Macro, kGroupSelector, K::Selector);
            add(Page::Macro, kMenu, K::Selector);
            add(Page::Macro, kNewGroup, K::Button);
            add(Page::Macro, kDeleteGroup, K::Button);
            widget("macroList", K::List);
            add(Page::Macro, kNewMacro, K::Button);
            add(Page::Macro, kDeleteMacro, K::Button);
            widget("macroName", K::Box);
            add(Page::Macro, kRecord, K::Button);
            widget("eventList", K::List);
            add(Page::Macro, kRunCounted, K::Choice);
            widget("repeatCount", K::Box);
            add(Page::Macro, kRunWhileHeld, K::Choice);
            add(Page::Macro, kRunUntilPressed, K::Choice);
            widget("ledStepList", K::List);
            break;
        }
        case Page::Led: {
            using namespace area::led;
            // Only the lighting controls are filtered by the mode; the page's links are always
            // added.
            auto addLed = [&](int a, StopKind k) {
                if (!LedStopHidden(skin, s.ledMode, a)) add(Page::Led, a, k);
            };
            addLed(kModeSelector, K::Selector);
            addLed(kBrightnessBar, K::Bar);
            addLed(kSpeedBar, K::Bar);
            for (int a = kSwatchFirst; a <= kSwatchLast; ++a) addLed(a, K::Swatch);
            for (int a = kColourSwitchFirst; a <= kColourSwitchLast; ++a) addLed(a, K::Toggle);
            addLed(kCustomColours, K::Toggle);
            for (int a = kDirectionFirst; a <= kDirectionLast; ++a) addLed(a, K::Choice);
            addLed(kSymmetry, K::Toggle);
            for (int a = kReactionSwitchFirst; a <= kReactionSwitchLast; ++a) addLed(a, K::Toggle);
            for (int a = kLinkFirst; a <= kLinkLast; ++a) add(Page::Led, a, K::Link);
            break;
        }
    }
    using namespace area::header;
    add(Page::Main, kApply, K::Button);
    add(Page::Main, kChinese, K::Choice);
    add(Page::Main, kEnglish, K::Choice);
    for (int a : {kMinimise, kHide, kClose}) add(Page::Main, a, K::Button);
    return v;
}

// Collects the labelled areas that are not stops, for a screen reader to read; the control list is
// built once here and checked for each area.
std::vector<FocusStop> PageTexts(Page page, const MouseSettings& s, const SkinTables& skin) {
    std::vector<FocusStop> v;
    const std::vector<FocusStop> controls = FocusStops(page, s, skin);
    // `count` is the end index, not a length: on Main the loop starts at header::kCount, so header
    // areas are never read as texts.
    auto add = [&](Page table, int first, int count, const auto& labels) {
        for (int a = first; a < count; ++a) {
            const FocusStop text{table, a, StopKind::Text, nullptr};
            // An area with no label or an empty rectangle shows nothing to read.
            if (labels[static_cast<std::size_t>(a)].empty() || ToRect(*AreaOf(skin, table, a)).isEmpty()) continue;
            // Any area that is also a stop is skipped whatever its kind, so a control is never
            // reported twice.
            if (std::any_of(controls.begin(), controls.end(),
                            [&](const FocusStop& c) { return c.table == table && c.area == a; }))
                continue;
            if (table == Page::Advanced && a >= area::advanced::kStepMarkFirst && a <= area::advanced::kStepMarkLast)
                continue;  // the bar above says what its marks do
            if (table == Page::Led && (LedLabelHidden(s.ledMode, a) || LedStopHidden(skin, s.ledMode, a))) continue;
            v.push_back(text);
        }
    };
    switch (page) {
        case Page::Main: add(Page::Main, area::header::kCount, kMainAreaCount, skin.mainLabels); break;
        case Page::Advanced: add(Page::Advanced, 0, kAdvancedAreaCount, skin.advancedLabels); break;
        case Page::Macro: add(Page::Macro, 0, kMacroAreaCount, skin.macroLabels); break;
        case Page::Led: add(Page::Led, 0, kLedAreaCount, skin.ledLabels); break;
    }
    return v;
}

// Finds where a click on the stop would land by running the window's hit test on a fresh
// Interaction for the page, so the answer follows the same rules as a real press.
QPoint ClickPoint(const SkinTables& skin, Page page, const FocusStop& stop) {
    const AreaRect* a = AreaOf(skin, stop.table, stop.area);
    if (a == nullptr || a->width <= 0 || a->height <= 0) return QPoint(-1, -1);
    const QRect r = ToRect(*a);
    // Main-table areas below header::kCount are the header's.
    const bool header = stop.table == Page::Main && stop.area < area::header::kCount;
    auto lands = [&](QPoint p) {
        Interaction s;
        s.currentPage = page;
        UpdateHotIndices(s, skin, p.x(), p.y());
        if (HotOf(s, stop.table) != stop.area) return false;
        // A page's own area counts only when no main-table area is also hot there, since the
        // header takes the press on every page.
        return header || stop.table == Page::Main || s.hotMain == NoArea;
    };
    if (lands(r.center())) return r.center();
    // Where other areas overlap the middle (a bar's value marks), the first
    // free point from the middle row outward.
    for (int dy = 0; dy <= r.height() / 2; ++dy) {
        for (const int y : {r.center().y() + dy, r.center().y() - dy}) {
            for (int x = r.left(); x <= r.right(); ++x) {
                if (lands(QPoint(x, y))) return QPoint(x, y);
            }
        }
    }
    // (−1, −1) means no point reaches the area; activate checks for a negative x.
    return QPoint(-1, -1);
}

KeyboardWalk::KeyboardWalk(CORV_ZOvizaDlg& window) : QObject(&window), window_(window) {
    // TabFocus lets the painted window itself hold the keyboard for painted stops.
    window_.setFocusPolicy(Qt::TabFocus);
    // The keyboard starts on the window, so the first Tab reaches the first
    // page tab.
    window_.setFocus(Qt::OtherFocusReason);
    // Filtering on qApp sees key presses of every child box before the box does.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // A box the mouse gave the keyboard to is where the walk goes on from.
        const std::vector<FocusStop> all = stops();
        for (const FocusStop& s : all) {
            if (s.widget != nullptr && now != nullptr && widgetOf(s) == now) {
                // What a screen reader says for the box it is now in.
                const QString name = describe(s).name;
                if (now->accessibleName() != name) now->setAccessibleName(name);
                // The old stop is repainted before current_ changes, so its ring is erased.
                if (hasCurrent_) repaintStop(current_);
                current_ = s;
                hasCurrent_ = true;
            }
        }
        // ringShown depends on where the focus is, so the ring is redrawn whenever the window or
        // the current box gains or loses it.
        if (hasCurrent_ &&
            (old == &window_ || now == &window_ || old == widgetOf(current_) || now == widgetOf(current_))) {
            repaintStop(current_);
        }
    });
}

std::vector<FocusStop> KeyboardWalk::stops() const {
    return FocusStops(window_.currentPage(), window_.session_.settings, window_.skin_);
}

const MouseSettings& KeyboardWalk::settings() const { return window_.session_.settings; }

std::vector<FocusStop> KeyboardWalk::texts() const {
    return PageTexts(window_.currentPage(), window_.session_.settings, window_.skin_);
}

QWidget* KeyboardWalk::widgetOf(const FocusStop& stop) const {
    if (stop.widget == nullptr) return nullptr;
    return window_.findChild<QWidget*>(QLatin1String(stop.widget));
}

int KeyboardWalk::currentIndex() const {
    const std::vector<FocusStop> all = stops();
    // A focused real widget of the page wins over current_.
    QWidget* focus = QApplication::focusWidget();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].widget != nullptr && focus != nullptr && widgetOf(all[i]) == focus) return static_cast<int>(i);
    }
    if (!hasCurrent_) return -1;
    const auto it = std::find(all.begin(), all.end(), current_);
    // −1 when current_ is no longer on the page, e.g. after a page change or a lighting mode that
    // hides it.
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

bool KeyboardWalk::move(bool next) {
    const std::vector<FocusStop> all = stops();
    const int n = static_cast<int>(all.size());
    int i = currentIndex();
    // At most n tries, so a page whose boxes are all hidden ends the loop; with no stops it never
    // runs and the key is still taken.
    for (int tries = 0; tries < n; ++tries) {
        // Adding n−1 steps back without a negative modulo: with n = 5 and i = 0, (0 + 4) % 5 = 4.
        // From −1 Tab starts at the first stop and Shift+Tab at the last.
        i = i < 0 ? (next ? 0 : n - 1) : (i + (next ? 1 : n - 1)) % n;
        const FocusStop& s = all[static_cast<std::size_t>(i)];
        // A box of the page that is not there (no group, no macro) is passed.
        if (s.widget != nullptr) {
            QWidget* w = widgetOf(s);
            if (w == nullptr || !w->isVisible() || !w->isEnabled()) continue;
        }
        focusStop(i);
        return true;
    }
    return true;
}

void KeyboardWalk::focusStop(int index) {
    const std::vector<FocusStop> all = stops();
    // An index out of the fresh list is ignored.
    if (index < 0 || index >= static_cast<int>(all.size())) return;
    if (hasCurrent_) repaintStop(current_);
    current_ = all[static_cast<std::size_t>(index)];
    hasCurrent_ = true;
    if (QWidget* w = widgetOf(current_)) {
        w->setFocus(Qt::TabFocusReason);
    } else {
        // A painted stop puts the keyboard on the window, which is what ringShown checks for it.
        window_.setFocus(Qt::TabFocusReason);
    }
    repaintStop(current_);
    Q_EMIT focusMoved(index);
}

QRect KeyboardWalk::stopRect(const FocusStop& stop) const {
    if (stop.widget != nullptr) {
        QWidget* w = widgetOf(stop);
        // An empty rectangle when the widget is not found, which repaintStop and paintRing skip.
        return w != nullptr ? w->geometry() : QRect();
    }
    const AreaRect* a = AreaOf(window_.skin_, stop.table, stop.area);
    return a != nullptr ? ToRect(*a) : QRect();
}

bool KeyboardWalk::ringShown() const {
    if (!hasCurrent_ || currentIndex() < 0) return false;
    QWidget* focus = QApplication::focusWidget();
    // current_ is kept when the focus leaves; the ring just stops showing until the focus returns
    // to the stop's widget or the window.
    return current_.widget != nullptr ? focus != nullptr && focus == widgetOf(current_) : focus == &window_;
}

void KeyboardWalk::repaintStop(const FocusStop& stop) {
    const QRect r = stopRect(stop);
    // The 4-pixel margin covers the ring, drawn 3 pixels outside the stop with a 2-pixel pen.
    if (!r.isEmpty()) window_.update(r.adjusted(-4, -4, 4, 4));
}

void KeyboardWalk::paintRing(QImage& frame, const QRegion& only) const {
    if (frame.isNull() || !ringShown()) return;
    const QRect r = stopRect(current_).adjusted(-3, -3, 2, 2);
    // An empty region means the whole frame; otherwise the ring is skipped when the region misses
    // it, grown by a pixel for the pen.
    if (r.isEmpty() || (!only.isEmpty() && !only.intersects(r.adjusted(-1, -1, 1, 1)))) return;
    QPainter p(&frame);
    if (!only.isEmpty()) p.setClipRegion(only);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette::kAccent, 2, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r), 4, 4);
}

void KeyboardWalk::activate(const FocusStop& stop) {
    // Boxes and lists handle their own keys, and bars move by stepBar, so neither is clicked.
    if (stop.widget != nullptr || stop.kind == StopKind::Bar) return;
    const QPoint p = ClickPoint(window_.skin_, window_.currentPage(), stop);
    if (p.x() < 0) return;
    // The mouse's own way in, so that every rule of a press and a release
    // holds for the keyboard alike.
    QPointer<CORV_ZOvizaDlg> window(&window_);
    QMouseEvent press(QEvent::MouseButtonPress, p, window_.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window_, &press);
    // The press or release may close and destroy the window; the QPointer stops any further use of
    // window_.
    if (!window) return;
    QMouseEvent release(QEvent::MouseButtonRelease, p, window_.mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&window_, &release);
    if (!window) return;
    // The hover look goes back to where the pointer really is.
    const QPoint pointer = window_.mapFromGlobal(QCursor::pos());
    Interaction& s = window_.interaction_;
    // With the pointer outside the window nothing is hot, so the made-up click leaves no hover
    // look behind.
    if (window_.rect().contains(pointer)) {
        UpdateHotIndices(s, window_.skin_, pointer.x(), pointer.y());
    } else {
        s.hotMain = s.hotAdvanced = s.hotMacro = s.hotLed = NoArea;
    }
    // Kept equal to the new hot indices, so the window's record of the last hot areas matches what
    // is painted.
    window_.previousHot_ = {s.hotMain, s.hotAdvanced, s.hotMacro, s.hotLed};
    window_.repaintPage(false);
    const int i = currentIndex();
    // Sent even if the click changed nothing; listeners re-read the stop's state.
    if (i >= 0) Q_EMIT valueChanged(i);
}

bool KeyboardWalk::stepBar(const FocusStop& stop, int delta, bool toEnd) {
    if (stop.kind != StopKind::Bar) return false;
    // The record is being written by an apply, so the change is refused the way a press is.
    if (window_.applying()) {
        window_.refuseWhileApplying();
        return false;
    }
    MouseSettings& s = window_.session_.settings;
    const std::optional<BarState> bar = BarOf(stop.table, stop.area, s);
    if (!bar) return false;
    // Home and End go to 0 or bar->last by the sign of delta; otherwise a step from the position,
    // e.g. 3 with delta −1 gives 2. SetBarPosition decides whether the target is accepted.
    const int to = toEnd ? (delta < 0 ? 0 : bar->last) : bar->position + delta;
    if (!SetBarPosition(s, stop.table, stop.area, to)) return false;
    window_.repaintPage(false);
    const int i = currentIndex();
    if (i >= 0) Q_EMIT valueChanged(i);
    return true;
}

bool KeyboardWalk::keyPress(QKeyEvent& event) {
    const int i = currentIndex();
    // Keys act only while the ring shows on a stop; otherwise they go on to Qt.
    if (i < 0 || !ringShown()) return false;
    const FocusStop stop = stops()[static_cast<std::size_t>(i)];
    const bool bar = stop.kind == StopKind::Bar;
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: activate(stop); return true;
        case Qt::Key_Left:
        case Qt::Key_Down:
            // On a bar the arrows change its value; on other stops they walk like Shift+Tab and
            // Tab.
            if (bar) {
                stepBar(stop, -1);
            } else {
                move(false);
            }
            return true;
        case Qt::Key_Right:
        case Qt::Key_Up:
            if (bar) {
                stepBar(stop, 1);
            } else {
                move(true);
            }
            return true;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Page and Home/End keys go unused on anything but a bar.
            if (!bar) return false;
            stepBar(stop, (event.key() == Qt::Key_PageUp ? 1 : -1) *
                              BarOf(stop.table, stop.area, window_.session_.settings)->pageStep);
            return true;
        case Qt::Key_Home:
        case Qt::Key_End:
            if (!bar) return false;
            stepBar(stop, event.key() == Qt::Key_Home ? -1 : 1, true);
            return true;
        default: return false;
    }
}

bool KeyboardWalk::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses aimed at the window or one of its descendants are looked at.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w != &window_ && !window_.isAncestorOf(w)) return false;
    auto& key = *static_cast<QKeyEvent*>(event);
    // Checks run in order: a recording, then an open popup, then Ctrl or Alt combinations, which
    // pass through untouched.
    if (window_.macroPage_->recording()) return false;  // the recording takes the keys
    // An open popup takes the keys, wherever the window's keyboard is: on
    // X11 it never has the keyboard itself.
    if (CMenuDlg* popup = window_.popups().active(); popup != nullptr && popup->isVisible()) {
        return PopupKey(*popup, key.key());
    }
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    // Shift+Tab arrives either as Backtab or as Tab with Shift held.
    if (key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier))) {
        return move(false);
    }
    // Tab is taken from every box too, so Qt's own focus chain never runs inside the window.
    if (key.key() == Qt::Key_Tab) return move(true);
    // Keys a box or list left unused come on to the window: not for the walk.
    if (w == &window_ && QApplication::focusWidget() == &window_) return keyPress(key);
    return false;
}

}  // namespace kx700::ui
