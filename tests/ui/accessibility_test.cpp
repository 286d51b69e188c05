// The window to a screen reader: every control of every page an object with
// a role and a name in the interface language, popups with their rows, and
// the keyboard's focus and values in them (the announcements themselves are
// checked on the accessibility bus, e2e.accessibility).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "ui/accessible_window.h"
#include "ui/areas.h"
#include "ui/keyboard_walk.h"
#include "ui/popup_menus.h"
#include "ui_fixture.h"

namespace kx700 {
namespace {

using testing::WindowFixture;
using ui::Page;

// A control as a screen reader sees it; the defaulted == compares both name and role, so a lookup
// matches only when both agree.
struct Control {
    QString name;
    QAccessible::Role role;
    bool operator==(const Control&) const = default;
};

// Lists the window's direct accessible children in child order, reading each name and role at call
// time, so a second call shows any change to the record since the first; objects nested in a
// child, such as popup rows, are not listed.
std::vector<Control> Controls(QWidget* w) {
    std::vector<Control> all;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w);
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* c = window->child(i);
        all.push_back({c->text(QAccessible::Name), c->role()});
    }
    return all;
}

// A linear search that is true only when some entry has both the same name and the same role.
bool Has(const std::vector<Control>& all, const Control& c) {
    return std::find(all.begin(), all.end(), c) != all.end();
}

TEST(Accessibility, TheButtonsPageNamesWhatEachControlIsAndHoldsInBothLanguages) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    // true gives the English names checked below; false, further down, gives the Chinese ones.
    f.window->SwitchLanguage(true);
    const QString profile1 = QString::fromStdString(f.session.profileNames[0]);
    std::vector<Control> all = Controls(f.window.get());
    // Every stop of the walk, the boxes with Qt's own interfaces, then the
    // page's texts.
    const auto controls =
        std::count_if(all.begin(), all.end(), [](const Control& c) { return c.role != QAccessible::StaticText; });
    // Static texts are the only children outside the keyboard walk, so every other child must
    // match exactly one walk stop.
    EXPECT_EQ(static_cast<std::size_t>(controls), f.window->keyboardWalk().stops().size());
    EXPECT_TRUE(Has(all, {QStringLiteral("Button assignment"), QAccessible::StaticText}));
    EXPECT_TRUE(Has(all, {QStringLiteral("Settings file"), QAccessible::StaticText}));
    // The profile's radio button carries the profile name taken from the session, so this
    // expectation follows whatever name the fixture loaded.
    for (const Control& c : {
             Control{QStringLiteral("Buttons"), QAccessible::PageTab},
             Control{QStringLiteral("Profile 1: ") + profile1, QAccessible::RadioButton},
             Control{QStringLiteral("Profile 1 name"), QAccessible::EditableText},
             Control{QStringLiteral("Import"), QAccessible::Button},
             Control{QStringLiteral("Button 1: Left click"), QAccessible::ComboBox},
             Control{QStringLiteral("Website"), QAccessible::Link},
             Control{QStringLiteral("Apply"), QAccessible::Button},
             Control{QStringLiteral("English"), QAccessible::RadioButton},
             Control{QStringLiteral("Close"), QAccessible::Button},
         }) {
        EXPECT_TRUE(Has(all, c)) << c.name.toStdString();
    }
    // What a field holds follows the record.
    f.session.settings.buttonAssign[static_cast<std::size_t>(f.session.currentProfile)][1] = 25;
    // Controls is called again because names are read from the settings when asked; the new
    // assignment of the second button (index 1) shows without any repaint.
    EXPECT_TRUE(Has(Controls(f.window.get()), {QStringLiteral("Button 2: Volume up"), QAccessible::ComboBox}));

    f.window->SwitchLanguage(false);
    all = Controls(f.window.get());
    // The profile name is read again after the switch, so the expected Chinese label uses the same
    // record field as the English one.
    const QString profile1cn = QString::fromStdString(f.session.profileNames[0]);
    for (const Control& c : {
             Control{QStringLiteral("按键设置"), QAccessible::PageTab},
             Control{QStringLiteral("配置 1：") + profile1cn, QAccessible::RadioButton},
             Control{QStringLiteral("按键1：左键"), QAccessible::ComboBox},
             Control{QStringLiteral("按键2：音量加"), QAccessible::ComboBox},
             Control{QStringLiteral("应用"), QAccessible::Button},
             Control{QStringLiteral("关闭"), QAccessible::Button},
         }) {
        EXPECT_TRUE(Has(all, c)) << c.name.toStdString();
    }
}

TEST(Accessibility, EveryControlOfEveryPageHasANameARoleAndItsPlace) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    f.window->SwitchLanguage(true);
    MouseSettings& s = f.session.settings;
    // The Advanced and Led expectations below are stated for these three values; changing one
    // means changing those names.
    s.dpiStep[1] = 6;
    s.dpiLevel = 1;
    s.ledMode = 1;
    for (const Page page : {Page::Main, Page::Advanced, Page::Macro, Page::Led}) {
        f.window->ChangePage(page);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(f.window.get());
        // The window's top-left mapped to global coordinates, plus its size, gives the area on
        // screen that every child's rectangle must lie inside.
        const QRect screen(f.window->mapToGlobal(QPoint(0, 0)), f.window->size());
        // More than ten children per page, so an empty or near-empty tree cannot pass the loop
        // trivially.
        ASSERT_GT(window->childCount(), 10);
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* c = window->child(i);
            ASSERT_NE(c, nullptr);
            // Index and parent must round-trip, or a reader walking the tree up and down would
            // lose its place.
            EXPECT_EQ(window->indexOfChild(c), i);
            EXPECT_EQ(c->parent(), window);
            EXPECT_FALSE(c->text(QAccessible::Name).isEmpty()) << static_cast<int>(page) << " child " << i;
            EXPECT_TRUE(screen.contains(c->rect())) << c->text(QAccessible::Name).toStdString();
            // Hit-testing at a child's centre must return that very child, so no object's centre
            // lies under another.
            EXPECT_EQ(window->childAt(c->rect().center().x(), c->rect().center().y()), c)
                << c->text(QAccessible::Name).toStdString();
            // Each slider must offer a value interface whose current value lies between its
            // minimum and maximum.
            if (c->role() == QAccessible::Slider) {
                QAccessibleValueInterface* v = c->valueInterface();
                ASSERT_NE(v, nullptr);
                EXPECT_LE(v->minimumValue().toInt(), v->currentValue().toInt());
                EXPECT_LE(v->currentValue().toInt(), v->maximumValue().toInt());
            }
        }
        const std::vector<Control> all = Controls(f.window.get());
        // Only on Advanced: dpiLevel 1 shows as the one-based "CPI 2", and its slider name carries
        // the value of the step set above.
        if (page == Page::Advanced) {
            EXPECT_TRUE(Has(all, {QStringLiteral("CPI 2: 1600"), QAccessible::Slider}));
            EXPECT_TRUE(Has(all, {QStringLiteral("CPI 2"), QAccessible::RadioButton}));
            EXPECT_TRUE(Has(all, {QStringLiteral("CPI 2 On"), QAccessible::CheckBox}));
            EXPECT_TRUE(Has(all, {QStringLiteral("Report rate: 125 Hz"), QAccessible::RadioButton}));
            // The current level is the checked one; the current page's tab is selected.
            for (int i = 0; i < window->childCount(); ++i) {
                QAccessibleInterface* c = window->child(i);
                const QString name = c->text(QAccessible::Name);
                // The role filter keeps out the "CPI 2 On" check box and the "CPI 2: 1600" slider,
                // which share the prefix.
                if (c->role() == QAccessible::RadioButton && name.startsWith(QLatin1String("CPI "))) {
                    EXPECT_EQ(c->state().checked, name == QLatin1String("CPI 2")) << name.toStdString();
                }
                if (c->role() == QAccessible::PageTab) {
                    // On the Advanced page the selected tab is the one named "Performance".
                    EXPECT_EQ(c->state().selected, name == QLatin1String("Performance")) << name.toStdString();
                }
            }
        }
        if (page == Page::Led) {
            EXPECT_TRUE(Has(all, {QStringLiteral("Lighting mode: Cycle breath"), QAccessible::ComboBox}));
            // What the mode hides is not read out either.
            EXPECT_TRUE(Has(all, {QStringLiteral("Brightness"), QAccessible::StaticText}));
            // A label the current lighting mode hides must not appear as an object either.
            EXPECT_FALSE(Has(all, {QStringLiteral("Use custom colours"), QAccessible::StaticText}));
        }
    }
}

TEST(Accessibility, TheKeyboardsFocusValuesAndPopupRowsShowInTheObjects) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    f.window->SwitchLanguage(true);
    f.window->activateWindow();
    // Keyboard clicks and focus changes below only register once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    f.window->setFocus();
    // A box that gets the keyboard (from a click, say) is named before
    // anything listed it.
    ui::KeyboardWalk& walk = f.window->keyboardWalk();
    auto* box = f.window->findChild<QWidget*>(QStringLiteral("profileName2"));
    ASSERT_NE(box, nullptr);
    // Focusing the box by mouse, outside the walk, checks that its accessible name is set before
    // the walk ever reaches it.
    box->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Profile 2 name"));
    f.window->setFocus();
    // From the last stop, Tab wraps around to the first stop, the "Buttons" tab.
    walk.focusStop(static_cast<int>(walk.stops().size()) - 1);
    QTest::keyClick(f.window.get(), Qt::Key_Tab);
    // The focused stop says so in its state, and is the window's focus child.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(f.window.get());
    ASSERT_NE(window->focusChild(), nullptr);
    EXPECT_EQ(window->focusChild()->text(QAccessible::Name), QStringLiteral("Buttons"));
    EXPECT_TRUE(window->focusChild()->state().focused);

    f.window->ChangePage(Page::Advanced);
    // The first level's step is set after the page change; the slider reports its value from this
    // record when asked.
    f.session.settings.dpiStep[0] = 3;
    const auto stops = walk.stops();
    const auto bar = std::find_if(stops.begin(), stops.end(), [](const ui::FocusStop& s) {
        return s.table == Page::Advanced && s.area == ui::area::advanced::kLevelBarFirst;
    });
    ASSERT_NE(bar, stops.end());
    walk.focusStop(static_cast<int>(bar - stops.begin()));
    QAccessibleInterface* slider = window->focusChild();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->valueInterface()->currentValue().toInt(), 800);
    // Right moves the slider one step, and its name follows its value.
    QTest::keyClick(f.window.get(), Qt::Key_Right);
    EXPECT_EQ(slider->valueInterface()->currentValue().toInt(), 1000);
    EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("CPI 1: 1000"));
    // A screen reader may set the value itself; the nearest step is taken.
    slider->valueInterface()->setCurrentValue(2300);
    EXPECT_EQ(f.session.settings.dpiStep[0], 8);  // 2400

    // A popup lists its rows; the row the keyboard is on is its focus.
    f.window->ChangePage(Page::Main);
    f.session.currentProfile = 2;
    // Opens the menu of the second button (index 1) at that button's area on the Main page.
    f.window->popups().openButtonMenu(1, f.window->areaRect(Page::Main, ui::area::main::kButtonFirst + 1));
    ui::CMenuDlg* popup = f.window->popups().active();
    ASSERT_NE(popup, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(popup);
    // The popup's rows are its children; this one must have exactly eleven, the first being "Left
    // click".
    ASSERT_EQ(list->childCount(), 11);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Left click"));
    EXPECT_EQ(list->child(0)->role(), QAccessible::MenuItem);
    // Keys are sent to the window, yet they move the row in the open popup; after two presses the
    // second row has focus.
    QTest::keyClick(f.window.get(), Qt::Key_Down);
    QTest::keyClick(f.window.get(), Qt::Key_Down);
    EXPECT_TRUE(list->child(1)->state().focused);
    EXPECT_FALSE(list->child(0)->state().focused);
    EXPECT_EQ(list->focusChild(), list->child(1));
    // Closes the popup before the fixture is torn down.
    f.window->popups().close();
}

}  // namespace
}  // namespace kx700
