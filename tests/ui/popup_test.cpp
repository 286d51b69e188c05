// The popup menus and the warning: choices store their values, cascades open
// by hover, and every choice closes what it should.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <functional>

#include "programming/functions.h"
#include "skin/images.h"
#include "ui/popup_menus.h"
#include "ui/warning_dlg.h"
#include "ui_clicks.h"
#include "ui_fixture.h"

namespace kx700 {
namespace {

using testing::ClickArea;
using testing::ClickAt;
using testing::WindowFixture;
using ui::CMenuDlg;
using ui::Page;

// Profile p's buttons: 1 on button 0 only, the rest distinct non-left values.
void OneLeftButton(Session& s, int p) { s.settings.buttonAssign[static_cast<std::size_t>(p)] = {1, 2, 3, 4, 5, 6, 6}; }

// Rows are counted from 1, as RowInk's arithmetic shows: row r spans pixels rowHeight * (r - 1) up
// to rowHeight * r. The pointer is hovered over the row's centre before the click.
void ChooseRow(ui::PopupWindow* popup, int row) { testing::HoverClick(popup, popup->rowCentre(row)); }

// Button b is area 20 + b on the Main page. The function returns the popup that the controller
// reports as active, or null when none opened, for example after the warning is cancelled.
CMenuDlg* OpenButtonPopup(WindowFixture& f, int button) {
    ClickArea(*f.window, Page::Main, 20 + button);
    return f.window->popups().active();
}

// In profile 0, moving button 1 off value 2 is allowed because button 0 still holds 1. Choosing
// row 3 there gives {1, 3, 3, ...}. In profile 2, button 0 may give up its 1 for row 4's value
// without any other button taking 1.
TEST(Popups, ButtonFunctionRowsAndTheLeftButtonRule) {
    struct Row {
        int profile, button, row;
        std::array<std::int32_t, kButtons> after;
    };
    for (const Row& r : {
             Row{0, 1, 3, {1, 3, 3, 4, 5, 6, 6}},  // another button holds 1: nothing moves
             Row{2, 0, 4, {4, 2, 3, 4, 5, 6, 6}},  // profile 2 may lose its left button
         }) {
        WindowFixture f;
        ASSERT_TRUE(f.start());
        f.session.currentProfile = r.profile;
        OneLeftButton(f.session, r.profile);
        CMenuDlg* popup = OpenButtonPopup(f, r.button);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->rowCount(), 11);
        EXPECT_TRUE(f.window->popups().buttonMenuOpen());
        // The spy is made before the choice, so a count of one means that choosing a row closed
        // the popup exactly once.
        QSignalSpy closed(popup, &CMenuDlg::closed);
        ChooseRow(popup, r.row);
        EXPECT_EQ(f.session.settings.buttonAssign[static_cast<std::size_t>(r.profile)], r.after);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(f.window->popups().buttonMenuOpen());
    }
}

// With every button of profile 0 at 2, KeepLeftButton puts 1 on button b + 1. For the last button,
// 6, it writes 1 to button 6 itself. Profile 2 stays all 2s for every b.
TEST(Popups, LeftButtonRuleGivesFunctionOneToTheNextButton) {
    for (int b : {0, 3, 6}) {
        MouseSettings s;
        s.buttonAssign[0] = {2, 2, 2, 2, 2, 2, 2};
        programming::KeepLeftButton(s, 0, b);
        EXPECT_EQ(s.buttonAssign[0][static_cast<std::size_t>(b < 6 ? b + 1 : 6)], 1) << b;
        MouseSettings other;
        other.buttonAssign[2] = {2, 2, 2, 2, 2, 2, 2};
        programming::KeepLeftButton(other, 2, b);
        EXPECT_EQ(other.buttonAssign[2], (std::array<std::int32_t, kButtons>{2, 2, 2, 2, 2, 2, 2}));
    }
}

// Each case hovers a parent row to open its sub-menu, then checks the code stored for button 4 of
// profile 3. Under parent row 7, sub rows 1 and 7 give 12 and 18, one step per row.
TEST(Popups, SubMenusStoreTheirCodesAndMacroListsTheirReferences) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    f.session.currentProfile = 3;
    struct Row {
        int parentRow, subRow;
        std::int32_t value;
    };
    for (const Row& r : {Row{7, 1, 12}, Row{7, 7, 18}, Row{8, 10, 31}, Row{10, 8, 39}, Row{11, 3, 21}}) {
        CMenuDlg* popup = OpenButtonPopup(f, 4);
        ASSERT_NE(popup, nullptr);
        testing::Hover(popup, popup->rowCentre(r.parentRow));
        ui::CSubMenuDlg* sub = popup->subMenu();
        ASSERT_NE(sub, nullptr) << r.parentRow;
        // The sub-menu's bottom lines up with the button popup's last row.
        EXPECT_EQ(sub->y() + sub->rowCount() * sub->rowHeight(), popup->y() + 11 * popup->rowHeight());
        ChooseRow(sub, r.subRow);
        EXPECT_EQ(f.session.settings.buttonAssign[3][4], r.value) << r.parentRow << "/" << r.subRow;
        // Choosing in a sub-menu closes the whole cascade, not just the sub-menu.
        EXPECT_EQ(f.window->popups().active(), nullptr);
    }
    // Row 3 closes a sub-menu that row 8 opened.
    CMenuDlg* popup = OpenButtonPopup(f, 4);
    testing::Hover(popup, popup->rowCentre(8));
    QPointer<ui::CSubMenuDlg> sub = popup->subMenu();
    testing::Hover(popup, popup->rowCentre(3));
    // The sub-menu is only scheduled for deletion, so posted deletes must run before the QPointer
    // can read as null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull());

    // Row 9: the groups, the bottom at row 9; a group's macros.
    const int groups = f.session.macros.groups.groupCount;
    // At least three groups are needed because row 3 of the group list is chosen below.
    ASSERT_GE(groups, 3);
    testing::Hover(popup, popup->rowCentre(9));
    ui::CSubMenuDlg* groupList = popup->subMenu();
    ASSERT_TRUE(groupList && groupList->listsGroups());
    EXPECT_EQ(groupList->rowCount(), groups);
    // The group list's bottom lines up with row 9's bottom edge, not with the popup's last row, as
    // the function sub-menus do.
    EXPECT_EQ(groupList->y() + groups * groupList->rowHeight(), popup->y() + 9 * popup->rowHeight());
    ChooseRow(groupList, 3);  // a group itself chooses nothing
    // The value is still 21, left by the last case of the loop.
    EXPECT_EQ(f.session.settings.buttonAssign[3][4], 21);
    ui::MacSelMenuDlg* macros = groupList->macroList();
    ASSERT_NE(macros, nullptr);
    ASSERT_GE(macros->rowCount(), 1);
    ChooseRow(macros, 1);
    // Group row 3 and its first macro row give 3 * 256 + 0 = 768.
    EXPECT_EQ(f.session.settings.buttonAssign[3][4], 3 * 256 + 0);
}

TEST(Popups, WarningCancelKeepsTheButtonAndConfirmOpensThePopup) {
    // kCancel and kConfirm index warningAreas as answer - 1. Index 2 is the message area.
    for (int answer : {ui::WarningDlg::kCancel, ui::WarningDlg::kConfirm}) {
        WindowFixture f;
        ASSERT_TRUE(f.start());
        OneLeftButton(f.session, 0);
        bool shown = false;
        // The callback is set up before the click because the warning is modal and blocks until it
        // is answered.
        testing::WhenModal([&](QWidget* modal) {
            auto* dlg = qobject_cast<ui::WarningDlg*>(modal);
            ASSERT_NE(dlg, nullptr);
            shown = true;
            const AreaRect& b = f.window->skin().warningAreas[static_cast<std::size_t>(answer - 1)];
            const QPoint c(b.x + b.width / 2, b.y + b.height / 2);
            testing::Hover(dlg, c);
            // Hovering makes the answer's button the hot one before it is clicked.
            EXPECT_EQ(dlg->hotButton(), answer);
            // The message is written in red from the layout.
            const AreaRect& m = f.window->skin().warningAreas[2];
            const QImage face = dlg->renderFace();
            int red = 0;
            for (int y = m.y; y < m.y + m.height; ++y) {
                for (int x = m.x; x < m.x + m.width; ++x) {
                    const QRgb p = face.pixel(x, y);
                    // A pixel counts as red only when its red channel is above 200 and both green
                    // and blue are below 90.
                    red += qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90;
                }
            }
            EXPECT_GT(red, 20);
            QTest::mouseClick(dlg, Qt::LeftButton, Qt::NoModifier, c);
        });
        CMenuDlg* popup = OpenButtonPopup(f, 0);
        EXPECT_TRUE(shown);
        // A popup exists only after a confirmation.
        EXPECT_EQ(popup != nullptr, answer == ui::WarningDlg::kConfirm);
        if (popup) {
            ChooseRow(popup, 2);
            // Row 2 puts 2 on button 0, and function 1 moves to button 1: {1, 2, ...} becomes {2,
            // 1, ...}.
            EXPECT_EQ(f.session.settings.buttonAssign[0], (std::array<std::int32_t, kButtons>{2, 1, 3, 4, 5, 6, 6}));
        } else {
            EXPECT_EQ(f.session.settings.buttonAssign[0][0], 1);
        }
    }
}

TEST(Popups, EscapeCancelsTheWarningAndOtherProfilesNeverWarn) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    OneLeftButton(f.session, 0);
    // Escape closes the warning without confirming, so no popup opens.
    testing::WhenModal([](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); });
    EXPECT_EQ(OpenButtonPopup(f, 0), nullptr);
    // Closed without an answer (the window manager, or a Wayland compositor
    // dismissing the popup) is no confirmation either.
    testing::WhenModal([](QWidget* m) { m->close(); });
    EXPECT_EQ(OpenButtonPopup(f, 0), nullptr);
    // Neither dismissal changed button 0's function 1.
    EXPECT_EQ(f.session.settings.buttonAssign[0][0], 1);
    f.session.currentProfile = 2;
    OneLeftButton(f.session, 2);
    bool warned = false;
    // Profile 2 must never show the warning. The timer is kept so that it can be stopped
    // afterwards.
    QPointer<QTimer> watch = testing::WhenModal([&](QWidget* m) {
        warned = true;
        QTest::keyClick(m, Qt::Key_Escape);
    });
    EXPECT_NE(OpenButtonPopup(f, 0), nullptr);
    EXPECT_FALSE(warned);
    // No modal appeared, so the watch is deleted to keep it from firing in later code. If the
    // timer is already gone, data() is null and the delete does nothing.
    delete watch.data();
}

TEST(Popups, LightingModeGroupAndMacroMenuKinds) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    f.window->ChangePage(Page::Led);
    // Popup rows do not map to modes by subtracting one: row 4 gives mode 8 and row 5 gives mode
    // 9.
    for (const auto& [row, mode] : std::vector<std::pair<int, int>>{{1, 0}, {3, 2}, {4, 8}, {5, 9}}) {
        ClickArea(*f.window, Page::Led, 35);
        CMenuDlg* popup = f.window->popups().active();
        ASSERT_NE(popup, nullptr);
        ChooseRow(popup, row);
        EXPECT_EQ(f.session.settings.ledMode, mode) << row;
    }
    // A press in the window closes the popup without choosing.
    ClickArea(*f.window, Page::Led, 35);
    QPointer<CMenuDlg> open = f.window->popups().active();
    // Area 14 is a press elsewhere in the window. It closes the open popup without choosing a
    // mode.
    ClickArea(*f.window, Page::Led, 14);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());

    f.window->ChangePage(Page::Macro);
    ClickArea(*f.window, Page::Macro, 1);
    CMenuDlg* groups = f.window->popups().active();
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->kind(), ui::kMacroGroupPopup);
    QSignalSpy groupChanged(groups, &CMenuDlg::macroGroupChanged);
    ChooseRow(groups, 2);
    // The choice is row 2, counted from 1, and the stored group is 1, counted from 0.
    EXPECT_EQ(f.session.macros.groups.currentGroup, 1);
    ASSERT_EQ(groupChanged.count(), 1);
    EXPECT_EQ(groupChanged.at(0).at(0).toInt(), 0);

    // The macro menu reports its choice through the controller's signal, not by storing a value.
    QSignalSpy menu(&f.window->popups(), &ui::PopupController::macroMenuChosen);
    ClickArea(*f.window, Page::Macro, 4);
    CMenuDlg* more = f.window->popups().active();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->rowCount(), 3);
    ChooseRow(more, 2);
    ASSERT_EQ(menu.count(), 1);
    // Row 2 is reported as 2.
    EXPECT_EQ(menu.at(0).at(0).toInt(), 2);
}

// Where row r's text lies: the first and last column that differ from the
// popup's normal picture (the row is not hot, so only its text is drawn).
struct Ink {
    // -1 means that no pixel in the row differed from the normal picture.
    int left = -1, right = -1;
};
Ink RowInk(ui::PopupWindow* popup, const QImage& normal, int r) {
    // Both images are converted to RGB32 so that their pixels compare in the same format.
    const QImage frame = popup->renderRows().convertToFormat(QImage::Format_RGB32);
    const QImage plain = normal.convertToFormat(QImage::Format_RGB32);
    Ink ink;
    for (int y = popup->rowHeight() * (r - 1); y < popup->rowHeight() * r; ++y) {
        for (int x = 0; x < popup->rowWidth(); ++x) {
            const QRgb a = frame.pixel(x, y), b = plain.pixel(x, y);
            const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            // A pixel counts as text only when its red, green and blue differences add up to 90 or
            // more.
            if (d < 90) continue;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

TEST(Popups, RowTextsSitWhereTheirKindPutsThem) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    const auto skins = f.session.folders.skinsFolder();
    // Centred: the text's margins agree to the glyphs' side bearings.
    auto centred = [](const Ink& i, int w) { return std::abs(i.left - (w - 1 - i.right)) <= 3; };
    struct Row {
        const char* what;
        std::function<ui::PopupWindow*()> open;
        const char* normal;
        int row;
        std::function<bool(const Ink&, int)> placed;
    };
    // Later rows reuse this popup. The sub-menu rows hover rows of the popup opened by the first
    // row, and "a group's macros" reads the groups sub-menu opened by the third row. The order of
    // the rows therefore matters.
    CMenuDlg* buttons = nullptr;
    const std::vector<Row> rows = {
        {"button functions (kind 1)", [&] { return buttons = OpenButtonPopup(f, 4); }, "menu1_normal.jpg", 1, centred},
        {"a function sub-menu",
         [&]() -> ui::PopupWindow* {
             testing::Hover(buttons, buttons->rowCentre(7));
             return buttons->subMenu();
         },
         "menu_normal.jpg", 2, centred},
        {"the macro groups sub-menu",
         [&]() -> ui::PopupWindow* {
             testing::Hover(buttons, buttons->rowCentre(9));
             return buttons->subMenu();
         },
         "Macro_menu_normal.jpg", 2, centred},
        {"a group's macros",
         [&]() -> ui::PopupWindow* {
             ui::CSubMenuDlg* groups = buttons->subMenu();
             testing::Hover(groups, groups->rowCentre(1));
             return groups->macroList();
         },
         "menu_normal.jpg", 1, centred},
        {"macro groups (kind 2)",
         [&] {
             f.window->ChangePage(Page::Macro);
             ClickArea(*f.window, Page::Macro, ui::area::macro::kGroupSelector);
             return f.window->popups().active();
         },
         "menu_normal.jpg", 1, [](const Ink& i, int) { return i.left >= 5 && i.left <= 7; }},
        {"the macro menu (kind 3)",
         [&] {
             ClickArea(*f.window, Page::Macro, 4);
             return f.window->popups().active();
         },
         "more_normal.jpg", 1, [](const Ink& i, int) { return i.left >= 3 && i.left <= 5; }},
        {"lighting modes (kind 4)",
         [&] {
             f.window->ChangePage(Page::Led);
             ClickArea(*f.window, Page::Led, ui::area::led::kModeSelector);
             return f.window->popups().active();
         },
         "menu_normal.jpg", 2, [](const Ink& i, int w) { return std::abs((w - 1 - i.right) - i.left - 44) <= 3; }},
        {"LED step modes (kind 6)",
         [&] { return f.window->popups().openLedStep(ui::kLedStepModePopup, 1, 1, QPoint(100, 100)); },
         "menu_normal.jpg", 1, centred},
        {"LED step colours (kind 7)",
         [&] { return f.window->popups().openLedStep(ui::kLedStepColourPopup, 1, 2, QPoint(100, 100)); },
         "menu_normal.jpg", 2, centred},
        {"LED step counts (kind 8)",
         [&] { return f.window->popups().openLedStep(ui::kLedStepCountPopup, 1, 0, QPoint(100, 100)); },
         "menu_normal.jpg", 3, centred},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ui::PopupWindow* popup = r.open();
        ASSERT_NE(popup, nullptr);
        // Each kind is compared against its own normal picture from the skins folder.
        const Ink ink = RowInk(popup, LoadSkinImage(skins, r.normal), r.row);
        ASSERT_GE(ink.left, 0) << "the row shows a text";
        EXPECT_TRUE(r.placed(ink, popup->rowWidth()))
            << "ink from " << ink.left << " to " << ink.right << " of " << popup->rowWidth();
    }
}

TEST(Popups, LedStepKindsChangeTheCurrentMacrosSequence) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    macro::MacroTable& t = f.session.macros.table;
    t.currentMacro = 0;
    QSignalSpy changed(&f.window->popups(), &ui::PopupController::ledStepChanged);
    struct Row {
        int kind, line, row, byte, value;
    };
    // Each case opens a popup for line r.line of step 1 and checks byte r.byte of ledTable[1] in
    // macro slot 0. For example, count row 4 stores 4 in byte 0, and mode row 3 stores 2 in byte
    // 4.
    for (const Row& r : {Row{ui::kLedStepCountPopup, 0, 4, 0, 4}, Row{ui::kLedStepModePopup, 1, 3, 4, 2},
                         Row{ui::kLedStepColourPopup, 2, 1, 5, 0}, Row{ui::kLedStepColourPopup, 2, 2, 5, 1},
                         Row{ui::kLedStepColourPopup, 2, 5, 5, 7}}) {
        CMenuDlg* popup = f.window->popups().openLedStep(r.kind, 1, r.line, QPoint(100, 100));
        // The mode popup has 3 rows. The colour and count popups have 5.
        EXPECT_EQ(popup->rowCount(), r.kind == ui::kLedStepModePopup ? 3 : 5);
        ChooseRow(popup, r.row);
        EXPECT_EQ(t.slots[0].ledTable[1].byteAt(r.byte), r.value) << r.kind << " row " << r.row;
        ASSERT_FALSE(changed.isEmpty());
        // takeLast removes the newest emission, so each case checks only the signal from its own
        // choice: the kind and the stored value.
        EXPECT_EQ(changed.takeLast(), (QList<QVariant>{r.kind, r.value}));
    }
}

}  // namespace
}  // namespace kx700
