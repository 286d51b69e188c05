// The window from the keyboard alone: the Tab walk and its ring, Enter and
// Space as clicks, arrows on bars and in popups, Escape.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "ui/areas.h"
#include "ui/bar_values.h"
#include "ui/keyboard_walk.h"
#include "ui/popup_menus.h"
#include "ui/skin_palette.h"
#include "ui/warning_dlg.h"
#include "ui_clicks.h"
#include "ui_fixture.h"

namespace kx700 {
namespace {

using testing::WindowFixture;
using ui::FocusStop;
using ui::KeyboardWalk;
using ui::Page;
using ui::StopKind;

// A started window that has the keyboard.
struct KeyWindow : WindowFixture {
    KeyWindow() {
        EXPECT_TRUE(start());
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    KeyboardWalk& walk() { return window->keyboardWalk(); }
    // A key as the keyboard gives it: to whatever has the focus.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* to = QApplication::focusWidget();
        QTest::keyClick(to != nullptr ? to : window.get(), k, mods);
    }
    // Puts the keyboard on the stop of `table` and `area` of the shown page.
    void focusArea(Page table, int area) {
        const std::vector<FocusStop> stops = walk().stops();
        for (std::size_t i = 0; i < stops.size(); ++i) {
            if (stops[i].widget == nullptr && stops[i].table == table && stops[i].area == area) {
                walk().focusStop(static_cast<int>(i));
                return;
            }
        }
        ADD_FAILURE() << "no stop for area " << area;
    }
    FocusStop current() { return walk().stops()[static_cast<std::size_t>(walk().currentIndex())]; }
};

TEST(Keyboard, TabWalksEveryStopOfEachPageInOrderAndShiftTabWalksBack) {
    KeyWindow f;
    for (const Page page : {Page::Main, Page::Advanced, Page::Macro, Page::Led}) {
        f.window->ChangePage(page);
        f.window->setFocus();
        const std::vector<FocusStop> stops = f.walk().stops();
        // Reading order: the page tabs first, Apply and the header's buttons last.
        ASSERT_GE(stops.size(), 10U);
        EXPECT_EQ(stops.front(), (FocusStop{Page::Main, ui::area::header::kTabFirst, StopKind::Tab, nullptr}));
        EXPECT_EQ(stops[stops.size() - 6],
                  (FocusStop{Page::Main, ui::area::header::kApply, StopKind::Button, nullptr}));
        EXPECT_EQ(stops.back(), (FocusStop{Page::Main, ui::area::header::kClose, StopKind::Button, nullptr}));
        // Where the keyboard was last on this page's walk is not known: start
        // from the last stop, so the next Tab wraps to the first.
        f.walk().focusStop(static_cast<int>(stops.size()) - 1);
        std::vector<int> visited;
        for (std::size_t i = 0; i < stops.size(); ++i) {
            f.key(Qt::Key_Tab);
            visited.push_back(f.walk().currentIndex());
            const FocusStop& s = stops[static_cast<std::size_t>(visited.back())];
            if (s.widget != nullptr) {
                // A real box has the keyboard itself.
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(s.widget));
            } else {
                EXPECT_EQ(QApplication::focusWidget(), f.window.get()) << s.area;
                // Every painted stop can be clicked where the hit test finds it.
                EXPECT_GE(ui::ClickPoint(f.window->skin(), page, s).x(), 0) << s.area;
            }
        }
        // Boxes the page has not made (the Macro page's with no macro) are
        // passed; every other stop is visited once, in order.
        EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end())) << static_cast<int>(page);
        EXPECT_EQ(std::adjacent_find(visited.begin(), visited.end()), visited.end());
        EXPECT_EQ(visited.front(), 0);
        const int last = visited.back();
        f.key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(f.walk().currentIndex(), visited[visited.size() - 2]);
        f.key(Qt::Key_Tab);
        EXPECT_EQ(f.walk().currentIndex(), last);
    }
}

TEST(Keyboard, TheRingIsDrawnInTheAccentColourRoundTheStopOnly) {
    KeyWindow f;
    f.window->setFocus();
    const QImage before = f.window->renderFrame();
    f.focusArea(Page::Main, ui::area::main::kButtonFirst + 1);
    const QImage after = f.window->renderFrame();
    const QRect field = f.window->areaRect(Page::Main, ui::area::main::kButtonFirst + 1);
    const QRect band = field.adjusted(-5, -5, 5, 5);
    int accent = 0;
    int outside = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y)) continue;
            if (!band.contains(x, y)) {
                ++outside;
            } else if (QColor(after.pixel(x, y)) == ui::palette::kAccent) {
                ++accent;
            }
        }
    }
    EXPECT_GT(accent, field.width());  // at least the length of one edge
    EXPECT_EQ(outside, 0);
    // The keyboard in a box of the window: no ring on the painted stop.
    f.key(Qt::Key_Tab, Qt::NoModifier);
    f.window->findChild<QLineEdit*>(QStringLiteral("profileName1"))->setFocus();
    EXPECT_EQ(f.window->renderFrame(field.adjusted(-5, -5, 5, 5)).copy(band), before.copy(band));
}

TEST(Keyboard, EnterAndSpaceClickTheStop) {
    using namespace ui::area;
    KeyWindow f;
    // Main page: a profile, by Enter.
    f.focusArea(Page::Main, main::kProfile3);
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.session.currentProfile, kUserProfileSlots[2]);
    // A page tab switches the page and the keyboard stays on it.
    f.focusArea(Page::Main, header::kTabFirst + 1);
    f.key(Qt::Key_Space);
    EXPECT_EQ(f.window->currentPage(), Page::Advanced);
    EXPECT_EQ(f.current(), (FocusStop{Page::Main, header::kTabFirst + 1, StopKind::Tab, nullptr}));
    // Advanced page: a level switch, a level, a report rate.
    const std::uint8_t levelOn = f.session.settings.dpiLevelEnabled[1];
    f.focusArea(Page::Advanced, advanced::kLevelSwitchFirst + 1);
    f.key(Qt::Key_Space);
    EXPECT_NE(f.session.settings.dpiLevelEnabled[1], levelOn);
    f.focusArea(Page::Advanced, advanced::kReportRateChoiceFirst + 2);
    f.key(Qt::Key_Enter);
    EXPECT_EQ(f.session.settings.reportRate, 2);
    // A bar is no button: Enter leaves it where it is.
    const auto steps = f.session.settings.dpiStep;
    f.focusArea(Page::Advanced, advanced::kLevelBarFirst);
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.session.settings.dpiStep, steps);
    // The hover look is the pointer's again: no area is left hot by the key.
    EXPECT_EQ(f.window->interaction().hotAdvanced, ui::NoArea);
    // Led page: the custom-colour switch.
    f.window->ChangePage(Page::Led);
    f.session.settings.ledMode = 2;  // shows the custom-colour panel
    const auto custom = f.session.settings.userColourEnable;
    f.focusArea(Page::Led, led::kCustomColours);
    f.key(Qt::Key_Space);
    EXPECT_NE(f.session.settings.userColourEnable, custom);
}

TEST(Keyboard, KeysABoxLeavesUnusedDoNotMoveTheWalk) {
    KeyWindow f;
    auto* box = f.window->findChild<QLineEdit*>(QStringLiteral("profileName1"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    const int at = f.walk().currentIndex();
    for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}) {
        f.key(k);
        EXPECT_EQ(QApplication::focusWidget(), box) << k;
        EXPECT_EQ(f.walk().currentIndex(), at) << k;
    }
    // Tab leaves it, for the next stop.
    f.key(Qt::Key_Tab);
    EXPECT_EQ(f.walk().currentIndex(), at + 1);
}

TEST(Keyboard, ArrowsMoveABarByOneStepWithinItsEnds) {
    using namespace ui::area;
    KeyWindow f;
    MouseSettings& s = f.session.settings;
    f.window->ChangePage(Page::Advanced);
    s.dpiStep[1] = 5;
    f.focusArea(Page::Advanced, advanced::kLevelBarFirst + 1);
    f.key(Qt::Key_Right);
    EXPECT_EQ(s.dpiStep[1], 6);
    f.key(Qt::Key_Left);
    f.key(Qt::Key_Down);
    EXPECT_EQ(s.dpiStep[1], 4);
    f.key(Qt::Key_End);
    EXPECT_EQ(s.dpiStep[1], 11);
    f.key(Qt::Key_Up);
    EXPECT_EQ(s.dpiStep[1], 11);
    f.key(Qt::Key_Home);
    EXPECT_EQ(s.dpiStep[1], 0);
    // The keyboard stays on the bar while it moves it.
    EXPECT_EQ(f.current().area, advanced::kLevelBarFirst + 1);
    s.pointerSpeed = 10;
    f.focusArea(Page::Advanced, advanced::kPointerBar);
    f.key(Qt::Key_Right);
    EXPECT_EQ(s.pointerSpeed, 10);
    f.key(Qt::Key_Left);
    EXPECT_EQ(s.pointerSpeed, 9);
    s.fireInterval = 50;
    f.focusArea(Page::Advanced, advanced::kFireBar);
    f.key(Qt::Key_Right);
    EXPECT_EQ(s.fireInterval, 51);
    f.key(Qt::Key_PageDown);
    EXPECT_EQ(s.fireInterval, 41);

    // Lighting: brightness 0 is the brightest, at the bar's right end.
    f.window->ChangePage(Page::Led);
    s.ledMode = 2;
    s.ledBrightness = 3;
    f.focusArea(Page::Led, led::kBrightnessBar);
    f.key(Qt::Key_Right);
    EXPECT_EQ(s.ledBrightness, 2);
    // A bar that the mode does not use is out of the walk and never moves.
    s.ledCycleTime = 2;
    EXPECT_FALSE(f.walk().stepBar({Page::Led, led::kSpeedBar, StopKind::Bar, nullptr}, 1));
    EXPECT_EQ(s.ledCycleTime, 2);
    for (const FocusStop& stop : f.walk().stops()) EXPECT_NE(stop.area, led::kSpeedBar);
}

TEST(Keyboard, ArrowsEnterAndEscapeWorkThePopupCascade) {
    using namespace ui::area;
    KeyWindow f;
    f.session.currentProfile = 2;  // no warning first
    auto& assign = f.session.settings.buttonAssign[2];
    assign = {1, 2, 3, 4, 5, 6, 6};
    auto open = [&] {
        f.focusArea(Page::Main, main::kButtonFirst + 1);
        f.key(Qt::Key_Return);
        ui::CMenuDlg* popup = f.window->popups().active();
        EXPECT_NE(popup, nullptr);
        return QPointer<ui::CMenuDlg>(popup);
    };
    // A row of the first level.
    QPointer<ui::CMenuDlg> popup = open();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->hotRow(), ui::NoRow);
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    EXPECT_EQ(popup->hotRow(), 3);
    f.key(Qt::Key_Up);
    EXPECT_EQ(popup->hotRow(), 2);
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Return);
    EXPECT_EQ(assign[1], 3);
    EXPECT_EQ(f.window->popups().active(), nullptr);

    // A sub-menu's row: Up from no row is the last row, which opens its list.
    popup = open();
    ASSERT_TRUE(popup);
    f.key(Qt::Key_Up);
    EXPECT_EQ(popup->hotRow(), 11);
    ASSERT_NE(popup->subMenu(), nullptr);
    f.key(Qt::Key_Right);
    EXPECT_EQ(popup->subMenu()->hotRow(), 1);
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Left);  // back to the first level, and in again
    EXPECT_EQ(popup->subMenu()->hotRow(), ui::NoRow);
    f.key(Qt::Key_Right);
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Space);
    EXPECT_EQ(assign[1], 18 + 2);
    EXPECT_EQ(f.window->popups().active(), nullptr);

    // A macro: Enter goes into the groups and the macros as Right does.
    ASSERT_GT(f.session.macros.groups.groupCount, 0);
    popup = open();
    ASSERT_TRUE(popup);
    for (int i = 0; i < 9; ++i) f.key(Qt::Key_Down);
    f.key(Qt::Key_Return);
    f.key(Qt::Key_Return);
    ASSERT_NE(popup->subMenu()->macroList(), nullptr);
    EXPECT_EQ(popup->subMenu()->macroList()->hotRow(), 1);
    f.key(Qt::Key_Return);
    EXPECT_EQ(assign[1], kx700::macro::MacroRef::UserValue(0, 0));

    // Escape closes without a choice, also when a box has the keyboard.
    const auto before = assign;
    popup = open();
    ASSERT_TRUE(popup);
    f.window->findChild<QLineEdit*>(QStringLiteral("profileName1"))->setFocus();
    f.key(Qt::Key_Down);
    EXPECT_EQ(popup->hotRow(), 1);
    f.key(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(assign, before);

    // Where the popup has the keyboard itself (Wayland), its own keys work
    // the whole cascade the same way.
    popup = open();
    ASSERT_TRUE(popup);
    QTest::keyClick(popup.data(), Qt::Key_End);
    ASSERT_NE(popup->subMenu(), nullptr);
    QTest::keyClick(popup->subMenu(), Qt::Key_Right);
    EXPECT_EQ(popup->subMenu()->hotRow(), 1);
    QTest::keyClick(popup->subMenu(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(assign, before);
}

TEST(Keyboard, TheWarningAnswersTabEnterSpaceAndEscape) {
    struct Case {
        std::vector<Qt::Key> keys;
        bool opens;
    };
    // Tab goes to OK first, then to Cancel and round.
    for (const Case& c : {Case{{Qt::Key_Return}, true}, Case{{Qt::Key_Tab, Qt::Key_Space}, true},
                          Case{{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, false},
                          Case{{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, true},
                          Case{{Qt::Key_Right, Qt::Key_Escape}, false}}) {
        KeyWindow f;
        f.session.settings.buttonAssign[0] = {1, 2, 3, 4, 5, 6, 6};
        testing::WhenModal([&](QWidget* m) {
            for (Qt::Key k : c.keys) QTest::keyClick(m, k);
        });
        f.focusArea(Page::Main, ui::area::main::kButtonFirst);
        f.key(Qt::Key_Return);
        EXPECT_EQ(f.window->popups().active() != nullptr, c.opens) << c.keys.size();
    }
}

}  // namespace
}  // namespace kx700
