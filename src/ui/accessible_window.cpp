/*
 * Gives assistive technology a view of the painted window. A factory installed with Qt makes
 * WindowAccessible for the main window and PopupAccessible for popups. WindowAccessible lists the
 * KeyboardWalk's stops and texts as children: real widgets through Qt's own interfaces, painted
 * stops through StopAccessible objects. These are registered once per table and area and kept for
 * the window's life. StopAccessible reads names, states and bar values back from the walk on each
 * query, and it acts through the walk. Popup rows, numbered from 1, become RowAccessible children,
 * created as they are asked for. Signals from the walk and the popup controller raise focus, name,
 * value and state events.
 */
#include "ui/accessible_window.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <cstdlib>
#include <map>

#include "ui/areas.h"
#include "ui/bar_values.h"
#include "ui/main_window.h"
#include "ui/popup_controller.h"
#include "ui/popup_menus.h"
#include "ui/popup_window.h"

namespace kx700::ui {

QAccessible::Role RoleOf(const FocusStop& stop) {
    switch (stop.kind) {
        case StopKind::Tab: return QAccessible::PageTab;
        case StopKind::Button:
        case StopKind::Swatch: return QAccessible::Button;
        case StopKind::Field: return QAccessible::ComboBox;
        case StopKind::Selector:
            // Only the macro page's menu area opens a menu of commands; every other selector is
            // treated as a drop-down of choices.
            return stop.table == Page::Macro && stop.area == area::macro::kMenu ? QAccessible::ButtonMenu
                                                                                : QAccessible::ComboBox;
        case StopKind::Toggle: return QAccessible::CheckBox;
        case StopKind::Choice: return QAccessible::RadioButton;
        case StopKind::Bar: return QAccessible::Slider;
        case StopKind::Link: return QAccessible::Link;
        case StopKind::Box: return QAccessible::EditableText;
        case StopKind::List: return QAccessible::List;
        case StopKind::Text: return QAccessible::StaticText;
    }
    // Reached only for a kind value outside the listed cases.
    return QAccessible::Client;
}

namespace {

KeyboardWalk* WalkOf(const QWidget* window) {
    // Looks only at direct children, so a KeyboardWalk deeper in the tree is not found; a null
    // window gives null.
    return window != nullptr ? window->findChild<KeyboardWalk*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

int IndexOf(const std::vector<FocusStop>& stops, const FocusStop& stop) {
    const auto it = std::find(stops.begin(), stops.end(), stop);
    // Relies on FocusStop's equality; -1 means the stop is not on the page now shown.
    return it == stops.end() ? -1 : static_cast<int>(it - stops.begin());
}

// One painted control of the window.
class StopAccessible : public QAccessibleInterface,
                       public QAccessibleActionInterface,
                       public QAccessibleValueInterface {
public:
    StopAccessible(CORV_ZOvizaDlg* window, FocusStop stop) : window_(window), stop_(stop) {}

    // A stop that has left the shown page, or whose window is gone, turns invalid rather than
    // being deleted.
    bool isValid() const override { return walk() != nullptr && index() >= 0; }
    // There is no QObject behind a painted control.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        KeyboardWalk* w = walk();
        if (w == nullptr) return QString();
        if (t == QAccessible::Name) return w->describe(stop_).name;
        if (t == QAccessible::Value) {
            // Only bars carry a value; other stops give an empty value text.
            if (const auto bar = this->bar()) return QString::number(bar->value);
        }
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        KeyboardWalk* w = walk();
        if (w == nullptr) return QRect();
        const QRect r = w->stopRect(stop_);
        // stopRect is in window coordinates, and the interface reports screen coordinates.
        return QRect(window_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return RoleOf(stop_); }
    QAccessible::State state() const override {
        QAccessible::State s;
        KeyboardWalk* w = walk();
        // A stop not on the shown page is reported as invisible.
        if (w == nullptr || index() < 0) {
            s.invisible = true;
            return s;
        }
        if (stop_.kind == StopKind::Text) {
            s.readOnly = true;
            return s;
        }
        s.focusable = true;
        s.focused = w->currentIndex() == index() && window_->hasFocus();
        const StopText t = w->describe(stop_);
        s.checkable = t.checkable;
        s.checked = t.checked;
        // A tab's on state is its selection, so it is moved from checked to selected.
        if (stop_.kind == StopKind::Tab) {
            s.selectable = true;
            s.selected = t.checked;
            s.checkable = s.checked = false;
        }
        if (stop_.kind == StopKind::Field || stop_.kind == StopKind::Selector) s.hasPopup = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // Texts offer no actions, and only bars offer a value.
        if (t == QAccessible::ActionInterface && stop_.kind != StopKind::Text)
            return static_cast<QAccessibleActionInterface*>(this);
        if (t == QAccessible::ValueInterface && bar()) return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        if (bar()) return {setFocusAction(), increaseAction(), decreaseAction()};
        return {pressAction(), setFocusAction()};
    }
    // Each name is checked separately, and an unknown name does nothing.
    void doAction(const QString& name) override {
        KeyboardWalk* w = walk();
        if (w == nullptr || index() < 0) return;
        if (name == setFocusAction()) w->focusStop(index());
        if (name == pressAction()) w->activate(stop_);
        if (name == increaseAction()) w->stepBar(stop_, 1);
        if (name == decreaseAction()) w->stepBar(stop_, -1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override { return bar() ? QVariant(bar()->value) : QVariant(); }
    void setCurrentValue(const QVariant& value) override {
        const auto b = bar();
        KeyboardWalk* w = walk();
        if (!b || w == nullptr) return;
        // The position whose value is nearest (the CPI steps are not even).
        const int want = value.toInt();
        int best = b->position;
        int bestDistance = -1;
        // A copy of the settings is tried at each position, so the real settings change only
        // through stepBar below.
        MouseSettings probe = w->settings();
        for (int p = 0; p <= b->last; ++p) {
            SetBarPosition(probe, stop_.table, stop_.area, p);
            const auto at = BarOf(stop_.table, stop_.area, probe);
            const int d = at ? std::abs(at->value - want) : -1;
            // A position counts only if the settings keep it as set. Ties keep the lower position.
            // For example, if positions 0 to 3 give 400, 800, 1600 and 3200 and 1500 is asked for,
            // position 2 wins with a distance of 100.
            if (at && at->position == p && (bestDistance < 0 || d < bestDistance)) {
                best = p;
                bestDistance = d;
            }
        }
        // Moves by the difference from the current position; if no position qualified, best stays
        // current and the step is 0.
        w->stepBar(stop_, best - b->position);
    }
    QVariant maximumValue() const override { return bar() ? QVariant(bar()->maximum) : QVariant(); }
    QVariant minimumValue() const override { return bar() ? QVariant(bar()->minimum) : QVariant(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    KeyboardWalk* walk() const { return WalkOf(window_.data()); }
    // Where it is in the page's walk (texts: among the page's texts).
    int index() const {
        KeyboardWalk* w = walk();
        if (w == nullptr) return -1;
        return IndexOf(stop_.kind == StopKind::Text ? w->texts() : w->stops(), stop_);
    }
    // Reads the bar afresh from the walk's settings on each call, so the value is never stale.
    std::optional<BarState> bar() const {
        KeyboardWalk* w = walk();
        if (stop_.kind != StopKind::Bar || w == nullptr) return std::nullopt;
        return BarOf(stop_.table, stop_.area, w->settings());
    }

    QPointer<CORV_ZOvizaDlg> window_;
    FocusStop stop_;
};

// The window: its children are the stops of the shown page.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(CORV_ZOvizaDlg* window) : QAccessibleWidget(window, QAccessible::Window) {}
    ~WindowAccessible() override {
        // Frees the painted stops' interfaces registered in of(); Qt's own widget interfaces are
        // not in ids_.
        for (const auto& [key, id] : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    CORV_ZOvizaDlg* dialog() const { return static_cast<CORV_ZOvizaDlg*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return dialog()->windowTitle();
        return QAccessibleWidget::text(t);
    }
    // The children are rebuilt on every query, so the counts and indexes follow the page shown at
    // that moment.
    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int i) const override {
        const auto all = children();
        return i >= 0 && i < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(i)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        const auto all = children();
        const auto it = std::find(all.begin(), all.end(), c);
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QAccessibleInterface* c : children()) {
            // The children's rectangles are in screen coordinates; the first child that contains
            // the point wins.
            if (c->rect().contains(x, y)) return c;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        KeyboardWalk* w = WalkOf(dialog());
        if (w == nullptr) return nullptr;
        const int i = w->currentIndex();
        // With no current stop, Qt's own answer is used.
        if (i < 0) return QAccessibleWidget::focusChild();
        return of(w->stops()[static_cast<std::size_t>(i)]);
    }

    // The interface of a stop: Qt's own for a real widget, ours (kept for
    // the window's life, so a screen reader meets the same object again)
    // for a painted one.
    QAccessibleInterface* of(const FocusStop& stop) const {
        if (stop.widget != nullptr) {
            // stop.widget is the child widget's object name.
            auto* w = dialog()->findChild<QWidget*>(QLatin1String(stop.widget));
            if (w == nullptr || !w->isVisible()) return nullptr;
            KeyboardWalk* walk = WalkOf(dialog());
            // Qt's interface reads the widget's own name.
            if (walk != nullptr) {
                const QString name = walk->describe(stop).name;
                // The name is set only when it differs from the current one.
                if (w->accessibleName() != name) w->setAccessibleName(name);
            }
            return QAccessible::queryAccessibleInterface(w);
        }
        // A text and a control never share an area of a table.
        const auto key = std::make_pair(static_cast<int>(stop.table), stop.area);
        auto it = ids_.find(key);
        // The first stop seen for a key is kept in the new object; later lookups return that same
        // object.
        if (it == ids_.end()) {
            it = ids_.emplace(key, QAccessible::registerAccessibleInterface(new StopAccessible(dialog(), stop))).first;
        }
        return QAccessible::accessibleInterface(it->second);
    }

private:
    std::vector<QAccessibleInterface*> children() const {
        std::vector<QAccessibleInterface*> all;
        KeyboardWalk* w = WalkOf(dialog());
        if (w == nullptr) return all;
        for (const FocusStop& s : w->stops()) {
            // A hidden or missing real widget gives null and is left out.
            if (QAccessibleInterface* c = of(s)) all.push_back(c);
        }
        // The page's titles, captions and hints after its controls.
        for (const FocusStop& s : w->texts()) all.push_back(of(s));
        return all;
    }

    mutable std::map<std::pair<int, int>, QAccessible::Id> ids_;
};

// One row of a popup.
class RowAccessible : public QAccessibleInterface {
public:
    RowAccessible(PopupWindow* popup, int row) : popup_(popup), row_(row) {}
    // Rows are numbered from 1, so row_ may equal rowCount.
    bool isValid() const override { return popup_ && row_ <= popup_->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return popup_ ? popup_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(popup_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? popup_->rowName(row_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return QRect();
        const int h = popup_->rowHeight();
        // Row r starts at a height of h*(r-1): with rows 20 high, row 3 starts 40 below the
        // popup's top.
        return QRect(popup_->mapToGlobal(QPoint(0, h * (row_ - 1))), QSize(popup_->rowWidth(), h));
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invisible = true;
            return s;
        }
        s.focusable = s.selectable = true;
        // The hot row is both the focus and the selection.
        s.focused = s.selected = popup_->hotRow() == row_;
        return s;
    }

private:
    QPointer<PopupWindow> popup_;
    int row_;
};

class PopupAccessible : public QAccessibleWidget {
public:
    explicit PopupAccessible(PopupWindow* popup) : QAccessibleWidget(popup, QAccessible::PopupMenu) {}
    ~PopupAccessible() override {
        for (const QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
    }
    PopupWindow* popup() const { return static_cast<PopupWindow*>(widget()); }
    int childCount() const override { return popup()->rowCount(); }
    QAccessibleInterface* child(int i) const override {
        if (i < 0 || i >= popup()->rowCount()) return nullptr;
        // Registers rows in order up to i, so child i is always row i+1 and keeps the same id
        // afterwards.
        while (static_cast<int>(ids_.size()) <= i) {
            ids_.push_back(QAccessible::registerAccessibleInterface(
                new RowAccessible(popup(), static_cast<int>(ids_.size()) + 1)));
        }
        return QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(i)]);
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        // Only rows already handed out by child() can be found.
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            if (QAccessible::accessibleInterface(ids_[i]) == c) return static_cast<int>(i);
        }
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        const int hot = popup()->hotRow();
        // hotRow counts from 1, the children from 0.
        return hot == NoRow ? nullptr : child(hot - 1);
    }

private:
    mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    // Null for any other object leaves it to Qt's default interfaces.
    if (auto* window = qobject_cast<CORV_ZOvizaDlg*>(object)) return new WindowAccessible(window);
    if (auto* popup = qobject_cast<PopupWindow*>(object)) return new PopupAccessible(popup);
    return nullptr;
}

// As Qt's own widgets do, without asking whether anyone listens: the
// platform drops what no assistive technology takes.
void Announce(CORV_ZOvizaDlg& window, int index, bool valueToo) {
    KeyboardWalk* walk = WalkOf(&window);
    if (walk == nullptr) return;
    // A copy: the stop list is read once for the bounds check and the lookup.
    const std::vector<FocusStop> stops = walk->stops();
    if (index < 0 || index >= static_cast<int>(stops.size())) return;
    // The window's interface comes from Factory, which is why the cast to WindowAccessible holds.
    auto* w = static_cast<WindowAccessible*>(QAccessible::queryAccessibleInterface(&window));
    QAccessibleInterface* iface = w != nullptr ? w->of(stops[static_cast<std::size_t>(index)]) : nullptr;
    if (iface == nullptr) return;
    if (!valueToo) {
        // A real box announces its own focus.
        if (stops[static_cast<std::size_t>(index)].widget != nullptr) return;
        QAccessibleEvent focus(iface, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        return;
    }
    QAccessibleEvent name(iface, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    // A bar reports its new value; other stops report a change of their checked state, with the
    // name event telling what they now hold.
    if (auto* value = iface->valueInterface()) {
        QAccessibleValueChangeEvent change(iface, value->currentValue());
        QAccessible::updateAccessibility(&change);
    } else {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent state(iface, changed);
        QAccessible::updateAccessibility(&state);
    }
}

}  // namespace

void InstallAccessibility(CORV_ZOvizaDlg& window) {
    // The static runs the installation once per process, however many windows call this; the
    // connections below are made per window.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    KeyboardWalk& walk = window.keyboardWalk();
    // The window is the connections' context, so they end with it and the captured reference is
    // not used after that.
    QObject::connect(&walk, &KeyboardWalk::focusMoved, &window,
                     [&window](int index) { Announce(window, index, false); });
    QObject::connect(&walk, &KeyboardWalk::valueChanged, &window,
                     [&window](int index) { Announce(window, index, true); });
    // A field shows the function its popup stored.
    QObject::connect(&window.popups(), &PopupController::settingsChanged, &window,
                     [&window] { Announce(window, window.keyboardWalk().currentIndex(), true); });
}

void AnnouncePopupRow(PopupWindow& popup) {
    if (popup.hotRow() == NoRow) return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&popup);
    // The popup's children count from 0 and its rows from 1.
    QAccessibleInterface* row = list != nullptr ? list->child(popup.hotRow() - 1) : nullptr;
    if (row == nullptr) return;
    QAccessibleEvent focus(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

}  // namespace kx700::ui
