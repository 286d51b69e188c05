#pragma once

// The window from the keyboard. The pages are painted, so Qt's focus chain
// knows only the real boxes and lists; this walks every control of the shown
// page in reading order instead (page tabs, the page's controls, its links,
// Apply, the header buttons), the real widgets taking the focus themselves
// and the painted areas showing a ring in the skin's accent colour. Enter or
// Space clicks the area where the mouse would, so every guard of a press
// (recording, a running apply, the warning) holds alike; arrows move a bar
// by one step, and move within an open popup.

#include <QObject>
#include <QRect>
#include <QString>
#include <vector>

#include "settings/mouse_settings.h"
#include "skin/layout.h"
#include "ui/page.h"

class QImage;
class QKeyEvent;
class QRegion;
class QWidget;

namespace kx700::ui {

class CORV_ZOvizaDlg;

// What a stop is to a person, which decides its keys and its accessible role.
enum class StopKind { Tab, Button, Field, Selector, Toggle, Choice, Bar, Swatch, Link, Box, List, Text };

struct FocusStop {
    Page table = Page::Main;  // the area's table (Page::Main: the main table with the header)
    int area = NoArea;        // NoArea for a real widget
    StopKind kind = StopKind::Button;
    const char* widget = nullptr;  // the object name of a real widget of the page
    bool operator==(const FocusStop& o) const;
};

// The stops of a page in walking order. The lighting controls that the mode
// covers or shows inactive are left out, as they are out of sight.
std::vector<FocusStop> FocusStops(Page page, const MouseSettings& s, const SkinTables& skin);

// The texts the page shows that are no control (titles, captions, hints),
// as stops of kind Text: not walked, but read by a screen reader.
std::vector<FocusStop> PageTexts(Page page, const MouseSettings& s, const SkinTables& skin);

// A point of the stop's area where the window's hit test finds that area
// (and, for a page's area, no header area): where a click on it lands.
QPoint ClickPoint(const SkinTables& skin, Page page, const FocusStop& stop);

// What a stop says to a person: its name in the interface language, with
// what it holds, and whether it is on (switches and choices).
struct StopText {
    QString name;
    bool checkable = false;
    bool checked = false;
};

class KeyboardWalk : public QObject {
    Q_OBJECT
public:
    explicit KeyboardWalk(CORV_ZOvizaDlg& window);

    std::vector<FocusStop> stops() const;
    std::vector<FocusStop> texts() const;
    // The stop the keyboard is on, or -1 (none yet, or one the page lacks).
    int currentIndex() const;
    // Tab and Shift+Tab; always true (the walk wraps round).
    bool move(bool next);
    // Puts the keyboard on stop `index` of the page.
    void focusStop(int index);
    // The keys of the window itself (not of its boxes): true when used.
    bool keyPress(QKeyEvent& event);
    // The stop's rectangle in the window, for the ring and assistive technology.
    QRect stopRect(const FocusStop& stop) const;
    // Draws the ring round the current stop while the window has the keyboard.
    void paintRing(QImage& frame, const QRegion& only) const;
    // Enter or Space on a stop: a click, a bar excepted.
    void activate(const FocusStop& stop);
    // The record the stops show.
    const MouseSettings& settings() const;
    // The stop's name and state as the page shows them now (stop_names.cpp).
    StopText describe(const FocusStop& stop) const;
    // A bar moved by `delta` positions, as the arrows move it.
    bool stepBar(const FocusStop& stop, int delta, bool toEnd = false);

Q_SIGNALS:
    // The keyboard moved to another stop (for assistive technology).
    void focusMoved(int index);
    // A stop's value changed from the keyboard.
    void valueChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widgetOf(const FocusStop& stop) const;
    bool ringShown() const;
    void repaintStop(const FocusStop& stop);

    CORV_ZOvizaDlg& window_;
    FocusStop current_;
    bool hasCurrent_ = false;
};

}  // namespace kx700::ui
