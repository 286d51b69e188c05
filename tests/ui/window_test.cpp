// The main window: start-up, painting by pixel, hit testing, pages.
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app/gui_messages.h"
#include "app/single_instance.h"
#include "device/hidapi_backend.h"
#include "platform/profile.h"
#include "ui/about_dlg.h"
#include "ui/apply_indicators.h"
#include "ui/areas.h"
#include "ui/hit_test.h"
#include "ui/main_page.h"
#include "ui/orv_menu.h"
#include "ui/page_painter.h"
#include "ui/popup_menus.h"
#include "ui_clicks.h"
#include "ui_fixture.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;
using testing::WindowFixture;
using ui::Page;

// Registers the Qt widgets environment with GoogleTest during static initialisation, so it is set
// up before the first test runs; GoogleTest owns the object, and the returned pointer is kept only
// so the call has somewhere to happen.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new testing::QtWidgetsEnvironment);

// Writes one key under the Init section of a settings file. An ASSERT in a void helper returns
// only from the helper, so a failed write marks the test as failed but the caller carries on.
void SetInit(const fs::path& config, const char* key, const char* value) {
    ASSERT_TRUE(profile::WriteString(config, "Init", key, value).ok());
}

// Each row starts from a fresh fixture. As the rows show, only VER_SEL exactly "1" gives the
// English interface, while "0", an out-of-range "256" and a missing key all give the Chinese one,
// with its tab label and profile name.
TEST(WindowStartUp, LanguageNamesAndProfilesFromTheSettingsFile) {
    struct Row {
        const char* verSel;  // nullptr: key removed
        bool english;
        const char* firstTab;
    };
    // The nullptr row removes the key by editing the file's bytes, because SetInit can only write
    // a value, not delete the line.
    for (const Row& r : {Row{"1", true, "Buttons"}, Row{"0", false, "按键设置"}, Row{"256", false, "按键设置"},
                         Row{nullptr, false, "按键设置"}}) {
        WindowFixture f;
        std::string text = testing::ReadBytes(f.config());
        if (r.verSel) {
            SetInit(f.config(), "VER_SEL", r.verSel);
        } else {
            // Removing the key needs the staged file to hold it as "VER_SEL=1" with a CRLF ending;
            // otherwise the ASSERT below stops the test rather than passing with the key still
            // present.
            const auto at = text.find("VER_SEL=1\r\n");
            ASSERT_NE(at, std::string::npos);
            // Eleven is the length of "VER_SEL=1\r\n": seven letters, '=', '1', CR and LF, so the
            // whole line goes and the neighbouring lines stay intact.
            testing::WriteBytes(f.config(), text.erase(at, 11));
        }
        // Config3 is written while CurConfig names slot 2, so the checks below can tell which slot
        // is selected apart from where settings.wheelStatus was loaded from.
        ASSERT_TRUE(profile::WriteString(f.config(), "Config3", "WHEEL_STATUS", "1").ok());
        SetInit(f.config(), "CurConfig", "2");
        ASSERT_TRUE(f.start());
        EXPECT_EQ(f.session.englishInterface, r.english) << (r.verSel ? r.verSel : "missing");
        EXPECT_EQ(f.window->skin().mainLabels[6], r.firstTab);
        EXPECT_EQ(f.session.currentProfile, 2);
        EXPECT_EQ(f.session.settings.wheelStatus, 1) << "the slot read last";
        EXPECT_EQ(f.session.profileNames[0], r.english ? "Default" : "默认");
        // The function-name list shown in menus must carry the same localised profile name as the
        // session and the first profile's edit box.
        EXPECT_EQ(f.window->skin().functionNames[19], f.session.profileNames[0]);
        auto* edit = f.window->findChild<QLineEdit*>("profileName1");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), f.session.profileNames[0]);
        EXPECT_TRUE(f.window->trayIconPresent());
        EXPECT_TRUE(f.messages.messages().empty());
    }
}

// Builds its own staged folder instead of using WindowFixture, so the real HidapiBackend is used
// and finds no mouse; OnInitDialog must then fail, emit ended once, leave no tray icon and show
// one message in the chosen language.
TEST(WindowStartUp, WithoutTheMouseTellsTheUserAndEndsWithoutWriting) {
    for (bool english : {true, false}) {
        testing::TempDir dir;
        testing::CopyStage(dir.path());
        const fs::path config = dir / "skins" / "config" / "config.ini";
        SetInit(config, "VER_SEL", english ? "1" : "0");
        // The snapshot is taken after VER_SEL is written, so the byte comparison at the end sees
        // only what the window itself might have written.
        const std::string before = testing::ReadBytes(config);
        Session session;
        session.folders = Folders::Portable(dir.path());
        RecordingMessageSink messages;
        device::HidapiBackend system;  // the real system: no KX700 here
        ui::CORV_ZOvizaDlg window(session, system, messages, {});
        QSignalSpy ended(&window, &ui::CORV_ZOvizaDlg::ended);
        EXPECT_FALSE(window.OnInitDialog());
        EXPECT_EQ(ended.count(), 1);
        EXPECT_FALSE(window.trayIconPresent());
        EXPECT_EQ(messages.messages(),
                  std::vector<std::string>{english ? "Please plug-in【KX700 Gaming Mouse】USB Mouse"
                                                   : "请插入【KX700 Gaming Mouse】USB鼠标"});
        EXPECT_EQ(testing::ReadBytes(config), before);
    }
}

// The words a user may search for stay whole; the doctor is named after them.
TEST(WindowStartUp, MouseWithoutAccessNamesTheDoctor) {
    // denyAccess makes the simulated mouse refuse to open, which gives the one message whose
    // start, reason and advice are checked below.
    WindowFixture f;
    f.mouse->denyAccess(true);
    EXPECT_FALSE(f.start());
    ASSERT_EQ(f.messages.messages().size(), 1u);
    const std::string text = f.messages.messages()[0];
    // rfind from position 0 returns 0 only when the text begins with the prefix, so this is a
    // starts-with test.
    EXPECT_EQ(text.rfind("found, no access: sim:kx700/", 0), 0u) << text;
    EXPECT_NE(text.find(": permission denied\n"), std::string::npos) << text;
    EXPECT_NE(text.find("kx700ctl doctor"), std::string::npos) << text;
}

TEST(WindowStartUp, MissingLayoutFileEndsTheProgram) {
    WindowFixture f;
    // Removing this one layout file is enough to stop start-up before the mouse is opened, so no
    // exit notice may reach the firmware.
    fs::remove(f.dir / "skins" / "INI_EN" / "skin_color_en.ini");
    QSignalSpy ended(f.window.get(), &ui::CORV_ZOvizaDlg::ended);
    EXPECT_FALSE(f.start());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(f.messages.messages(), std::vector<std::string>{"找不到配置文件"});
    EXPECT_EQ(f.mouse->snapshot().firmware.exitNotices, 0u) << "the mouse is not open yet: nothing to tell it";
}

// ExitProgram must send exactly one exit notice to the simulated firmware and remove the tray
// icon.
TEST(WindowStartUp, ExitSendsTheExitNotice) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    f.window->ExitProgram();
    EXPECT_EQ(f.mouse->snapshot().firmware.exitNotices, 1u);
    EXPECT_FALSE(f.window->trayIconPresent());
}

// XDG_CONFIG_HOME is pointed at a temporary folder, so the autostart entry is written there; the
// first pass turns the item on and creates the file, the second turns it off and removes it. The
// old value is put back at the end.
TEST(WindowTray, StartWithTheDesktopWritesAndRemovesTheAutostartEntry) {
    testing::TempDir config;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
    WindowFixture f;
    ASSERT_TRUE(f.start());
    const std::filesystem::path entry = config / "autostart" / "io.github.kx700.Configurator.desktop";
    for (const bool on : {true, false}) {
        QAction* item = f.window->trayMenu()->findAction({QStringLiteral("Start with the desktop")});
        ASSERT_NE(item, nullptr);
        // Before each trigger the check mark shows the state left by the pass before, starting
        // unchecked.
        EXPECT_EQ(item->isChecked(), !on);
        item->trigger();
        EXPECT_EQ(std::filesystem::exists(entry), on);
    }
    // After switching to Chinese, the same item, found by its Chinese label, still shows the off
    // state, so the check state survives the change of language.
    f.window->SwitchLanguage(false);
    EXPECT_FALSE(f.window->trayMenu()->findAction({QStringLiteral("登录时自动启动")})->isChecked());
    if (old.isEmpty()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", old);
    }
}

// A value of the build's CMake cache (the stage lies in the build folder).
std::string CacheValue(const std::string& key) {
    // The cache is looked for next to the stage folder. With KX700_TEST_STAGE unset, the parent of
    // "." is an empty path, so the file is opened as "CMakeCache.txt" in the working folder.
    const char* stage = std::getenv("KX700_TEST_STAGE");
    std::ifstream cache(fs::path(stage ? stage : ".").parent_path() / "CMakeCache.txt");
    for (std::string line; std::getline(cache, line);) {
        // Cache lines have the form NAME:TYPE=value, so matching "NAME:" at the start and taking
        // everything after the first '=' gives value. A missing key or file returns the empty
        // string, which the test's ASSERTs catch.
        if (line.rfind(key + ":", 0) == 0) return line.substr(line.find('=') + 1);
    }
    return {};
}

// A frameless window has no system menu: its About item is in the window
// menu, the tray's, which a right click where no area is also opens (the only
// way to it without a tray). The box does not block, so it is looked at here.
TEST(WindowTray, TheWindowMenuOpensTheAboutBoxWithVersionAndLicence) {
    const std::string version = CacheValue("CMAKE_PROJECT_VERSION");
    std::ifstream licenceFile(fs::path(CacheValue("kx700_SOURCE_DIR")) / "LICENSE");
    std::string licence, line, copyright;
    // The read stops after the first word, so the first getline below returns the rest of that
    // first line before later lines are searched.
    licenceFile >> licence;  // its first word names it
    while (std::getline(licenceFile, line) && copyright.empty()) {
        if (line.rfind("Copyright", 0) == 0) copyright = line;
    }
    ASSERT_FALSE(version.empty());
    ASSERT_FALSE(copyright.empty());

    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        WindowFixture f;
        ASSERT_TRUE(f.start());
        f.window->SwitchLanguage(english);
        // With no tray reported, the test checks the window menu through the right click that
        // stays available without one.
        f.window->setTrayAvailable([] { return false; });
        ui::COrvMenu* menu = f.window->trayMenu();

        // A right click on the window's own background, not on an area or a control.
        QPoint empty(-1, -1);
        // The window is scanned on a 3-pixel grid, starting 2 pixels in, for a point that hits no
        // Main area, lies inside the window's shape and has no child control on it. The break
        // leaves only the inner loop; the outer loop's condition ends the scan once a point is
        // found.
        for (int y = 2; y < f.window->height() && empty.x() < 0; y += 3) {
            for (int x = 2; x < f.window->width(); x += 3) {
                ui::Interaction probe;
                // A fresh Interaction passed to UpdateHotIndices tells what a hover at (x, y)
                // would hit, without moving the real pointer or changing the window's state.
                ui::UpdateHotIndices(probe, f.window->skin(), x, y);
                if (probe.hotMain == ui::NoArea && f.window->mask().contains(QPoint(x, y)) &&
                    f.window->childAt(x, y) == nullptr) {
                    empty = QPoint(x, y);
                    break;
                }
            }
        }
        ASSERT_GE(empty.x(), 0) << "the window has no background to click";
        ASSERT_FALSE(menu->isVisible());
        QTest::mouseClick(f.window.get(), Qt::RightButton, {}, empty);
        EXPECT_TRUE(menu->isVisible()) << "a right click on the background opens the window menu";
        menu->hide();
        // On an area it does not: there the page's own clicks belong.
        QTest::mouseClick(f.window.get(), Qt::RightButton, {}, f.window->areaRect(Page::Main, 20).center());
        EXPECT_FALSE(menu->isVisible());

        QAction* about =
            menu->findAction({english ? QStringLiteral("About ORV_ZOviza...") : QStringLiteral("关于 ORV_ZOviza...")});
        ASSERT_NE(about, nullptr);
        // About must sit second from the end, directly above the last entry.
        EXPECT_EQ(menu->actions().indexOf(about), menu->actions().size() - 2) << "just above Exit";
        // No box may exist before the item is chosen, so the one found afterwards was made by this
        // trigger.
        ASSERT_EQ(f.window->findChild<ui::CAboutDlg*>(), nullptr);
        about->trigger();
        ui::CAboutDlg* box = f.window->findChild<ui::CAboutDlg*>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->isModal());
        EXPECT_NE(box->text().indexOf(QString::fromStdString(version)), -1) << box->text().toStdString();
        EXPECT_NE(box->text().indexOf(QString::fromStdString(licence)), -1) << box->text().toStdString();
        EXPECT_NE(box->text().indexOf(QString::fromStdString(copyright)), -1) << box->text().toStdString();
        EXPECT_NE(box->text().indexOf(english ? QStringLiteral("Version") : QStringLiteral("版本")), -1);
        // Chosen again, the open box comes forward; no second one.
        about->trigger();
        EXPECT_EQ(f.window->findChildren<ui::CAboutDlg*>().size(), 1);
        auto* ok = box->findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), english ? QStringLiteral("OK") : QStringLiteral("确定"));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(box->isVisible());
    }
}

// Profile 3 is made current so the popup's choice lands in buttonAssign[3][4]; the stored value
// must differ from 25, or the checks after the close could not tell whether the choice was
// dropped.
TEST(WindowClose, CloseDropsAnUnappliedMultimediaKeyForTheMonitorToo) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    f.window->setTrayAvailable([] { return true; });
    f.session.currentProfile = 3;
    const std::int32_t stored = f.session.settings.buttonAssign[3][4];
    ASSERT_NE(stored, 25);
    // Volume up from the multimedia sub-menu: the monitor answers it at once.
    testing::ClickArea(*f.window, Page::Main, 24);
    // Area 24 opens a popup menu; hovering row 8 opens its sub-menu, and clicking row 4 there
    // writes 25 into both the settings and the hostView copy.
    ui::CMenuDlg* popup = f.window->popups().active();
    ASSERT_NE(popup, nullptr);
    testing::Hover(popup, popup->rowCentre(8));
    ASSERT_NE(popup->subMenu(), nullptr);
    testing::HoverClick(popup->subMenu(), popup->subMenu()->rowCentre(4));
    ASSERT_EQ(f.session.settings.buttonAssign[3][4], 25);
    // hostView entries are read with load(); this is the copy the monitor answers from, so it has
    // to be rolled back together with the settings.
    ASSERT_EQ(f.session.hostView.buttonAssign[3][4].load(), 25);

    testing::ClickArea(*f.window, Page::Main, 2);  // close: the unapplied choice is dropped
    EXPECT_EQ(f.session.settings.buttonAssign[3][4], stored);
    EXPECT_EQ(f.session.hostView.buttonAssign[3][4].load(), stored) << "the monitor must not answer a dropped key";
}

// Rows: close with a tray only hides, close without a tray ends the program, and hide never ends
// it. When the program goes on, the window is hidden with a tray and minimised but still visible
// without one.
TEST(WindowClose, WithoutATrayTheCloseButtonEndsTheProgramAndHideMinimises) {
    struct Row {
        bool tray;
        int area;  // 1 hide, 2 close
        bool ends;
    };
    for (const Row& r : {Row{true, 2, false}, Row{false, 2, true}, Row{true, 1, false}, Row{false, 1, false}}) {
        SCOPED_TRACE(std::string(r.tray ? "tray" : "no tray") + (r.area == 2 ? ", close" : ", hide"));
        WindowFixture f;
        ASSERT_TRUE(f.start());
        // The lambda captures the row by reference; the row outlives this iteration's fixture, so
        // the reference stays valid for as long as the window can call it.
        f.window->setTrayAvailable([&r] { return r.tray; });
        QSignalSpy ended(f.window.get(), &ui::CORV_ZOvizaDlg::ended);
        testing::ClickArea(*f.window, Page::Main, r.area);
        EXPECT_EQ(ended.count(), r.ends ? 1 : 0);
        // The firmware gets an exit notice only when the program ends, never when the window just
        // hides or minimises.
        EXPECT_EQ(f.mouse->snapshot().firmware.exitNotices, r.ends ? 1u : 0u);
        EXPECT_EQ(f.window->trayIconPresent(), !r.ends);
        if (!r.ends) {
            // Hidden into the tray, or minimised on the task bar to come back from.
            EXPECT_EQ(f.window->isVisible(), !r.tray);
            EXPECT_TRUE(f.window->isMinimized());
        }
    }
}

// A tray program runs all day: out of view, none of the window's timers runs;
// back in view they run again.
TEST(WindowIdle, TimersStopWhileHiddenOrMinimised) {
    // The timers are found by object name: the preview should run only while the Led page is up,
    // the gauge check on any page, and both only while the window is in view.
    WindowFixture f;
    ASSERT_TRUE(f.start());
    f.window->ChangePage(Page::Led);
    auto* preview = f.window->findChild<QTimer*>(QStringLiteral("lightingPreview"));
    auto* gauge = f.window->findChild<QTimer*>(QStringLiteral("gaugeCheck"));
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(gauge, nullptr);
    // The pair is ordered (preview, gauge), matching the expected pairs below.
    auto running = [&] { return std::pair(preview->isActive(), gauge->isActive()); };
    EXPECT_EQ(running(), std::pair(true, true)) << "shown";
    f.window->hide();
    EXPECT_EQ(running(), std::pair(false, false)) << "hidden";
    f.window->show();
    EXPECT_EQ(running(), std::pair(true, true)) << "shown again";
    f.window->showMinimized();
    EXPECT_EQ(running(), std::pair(false, false)) << "minimised";
    f.window->showNormal();
    EXPECT_EQ(running(), std::pair(true, true)) << "restored";
    f.window->ChangePage(Page::Main);
    EXPECT_EQ(running(), std::pair(false, true)) << "the preview runs on its page only";
    f.window->hide();
    f.window->show();
    EXPECT_EQ(running(), std::pair(false, true)) << "showing the window does not start it elsewhere";
}

// A caret's blink repaints the window under the text box; that paint comes
// from the pictures in memory. A page change looks at the files again.
TEST(WindowIdle, ACaretBlinkDoesNotTouchTheDisk) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
    auto* edit = f.window->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    f.window->repaint();
    // A local filter counts the Paint events reaching the window and returns false, so each of
    // them is still painted as usual.
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    f.window->installEventFilter(&paints);
    // fileChecks counts how often the image cache looked at the files; it must not move across
    // three repaints of the edit box, but must move after a page change.
    const std::size_t checks = f.window->imageCache().fileChecks();
    // repaint paints at once, so all three window paints have been counted by the time the loop
    // ends.
    for (int blink = 0; blink < 3; ++blink) edit->repaint();
    f.window->removeEventFilter(&paints);
    EXPECT_EQ(paints.count, 3) << "the window paints under the box";
    EXPECT_EQ(f.window->imageCache().fileChecks(), checks);
    f.window->ChangePage(Page::Advanced);
    f.window->repaint();
    EXPECT_GT(f.window->imageCache().fileChecks(), checks);
}

// The rows show the rule: the four characters after the last '-' must be exactly "HIDE" (case
// matters, and extra letters after them do not), a bare "HIDE" counts, and a later "--simulate"
// moves the last dash away from "-HIDE".
TEST(HideSwitch, FourCharactersAfterTheLastDash) {
    struct Row {
        const char* line;
        bool hide;
    };
    for (Row r : {Row{"/opt/kx700/kx700 -HIDE", true}, Row{"/opt/kx700/kx700 -hide", false},
                  Row{"/opt/kx700/kx700 -HIDEX", true}, Row{"/opt/kx700/kx700", false}, Row{"HIDE", true},
                  Row{"/opt/kx-700/kx700", false}, Row{"kx700 -HIDE --simulate", false}, Row{"kx700 -HID", false}}) {
        EXPECT_EQ(ui::HideSwitch(r.line), r.hide) << r.line;
    }
}

// Rects are x, y, width, height with exclusive right and bottom edges: (10,10,20,20) covers 10 to
// 29, so (29,29) lies in both rects and index 0 wins; (30,29) is only in index 1; x 45 equals 25 +
// 20, so it is outside.
TEST(HitTest, EdgesAreOutsideAndTheLowerIndexWins) {
    const std::vector<AreaRect> areas = {{10, 10, 20, 20}, {25, 25, 20, 20}, {0, 0, 0, 0}};
    EXPECT_EQ(ui::HitTest(areas, 10, 10), 0);
    EXPECT_EQ(ui::HitTest(areas, 29, 29), 0) << "overlap: the lower index";
    EXPECT_EQ(ui::HitTest(areas, 30, 29), 1);
    EXPECT_EQ(ui::HitTest(areas, 45, 30), ui::NoArea) << "right edge";
    EXPECT_EQ(ui::HitTest(areas, 0, 0), ui::NoArea) << "an empty area holds nothing";
}

// The same Main field is hot on the Main page, but after a page change the pointer, moved one
// pixel so the window gets a new position, hits no Main area there. Page controls are created and
// removed together with their page.
TEST(WindowPages, OffMainOnlyTheHeaderOfTheMainTableIsHit) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    const QRect field = f.window->areaRect(Page::Main, 20);
    QTest::mouseMove(f.window.get(), field.center());
    EXPECT_EQ(f.window->interaction().hotMain, 20);
    f.window->ChangePage(Page::Advanced);
    QTest::mouseMove(f.window.get(), field.center() + QPoint(1, 0));
    EXPECT_EQ(f.window->interaction().hotMain, ui::NoArea);
    EXPECT_EQ(f.window->findChild<QLineEdit*>("profileName1"), nullptr) << "the Main page's controls go with it";
    f.window->ChangePage(Page::Macro);
    EXPECT_NE(f.window->findChild<QListWidget*>("macroList"), nullptr);
    EXPECT_GT(f.window->findChild<QListWidget*>("macroList")->count(), 0);
    f.window->ChangePage(Page::Main);
    EXPECT_EQ(f.window->findChild<QListWidget*>("macroList"), nullptr);
    EXPECT_NE(f.window->findChild<QLineEdit*>("profileName3"), nullptr);
}

// A page's repaint stops at the controls lying on it, which paint themselves:
// a repaint under a box or a list would make it flicker.
TEST(WindowPages, ARepaintLeavesTheControlsOnThePageOut) {
    // Each case gives the number of visible direct child controls its page shows; none of them may
    // meet the page's paintRegion, while the Apply header must be inside it and nothing may fall
    // outside the window's mask.
    WindowFixture f;
    ASSERT_TRUE(f.start());
    struct PageCase {
        Page page;
        ui::PageView& view;
        int controls;  // boxes and lists the page shows
    } cases[] = {{Page::Main, f.window->mainPage(), 3}, {Page::Macro, f.window->macroPage(), 6}};
    // The Apply rect is taken from the Main table's header and used for both pages, since this
    // header is expected on each of them.
    const QRect apply = f.window->areaRect(Page::Main, ui::area::header::kApply);
    for (const PageCase& c : cases) {
        f.window->ChangePage(c.page);
        const QRegion region = c.view.paintRegion();
        int controls = 0;
        for (const QWidget* w : f.window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Top-level windows such as popups and hidden children are skipped; only controls
            // lying on the page count toward the expected number.
            if (w->isWindow() || !w->isVisible()) continue;
            ++controls;
            EXPECT_FALSE(region.intersects(w->geometry()))
                << static_cast<int>(c.page) << " " << w->objectName().toStdString();
        }
        EXPECT_EQ(controls, c.controls) << static_cast<int>(c.page);
        EXPECT_TRUE(region.contains(apply.center())) << static_cast<int>(c.page) << ": the rest of the page repaints";
        EXPECT_EQ(region - f.window->mask(), QRegion()) << static_cast<int>(c.page) << ": within the window's shape";
    }
}

// Loads a skin picture fresh from the session's skins folder each time, so the comparisons use the
// files, not the window's cache.
QImage Face(const WindowFixture& f, const char* name) { return LoadSkinImage(f.session.folders.skinsFolder(), name); }

// The sample point sits 3 pixels inside the area's corner, so it belongs to the area's face and
// not its border. Moving to (480,520) leaves the area, so the normal face returns.
TEST(WindowPainting, HoverAndPressedLooksCopyTheirPictures) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    const QRect area = f.window->areaRect(Page::Main, 14);  // the import button
    const QPoint corner = area.topLeft() + QPoint(3, 3);
    QTest::mouseMove(f.window.get(), area.center());
    EXPECT_EQ(f.window->renderFrame().pixel(corner), Face(f, "main_over.jpg").pixel(corner));
    QTest::mousePress(f.window.get(), Qt::LeftButton, {}, area.center());
    EXPECT_EQ(f.window->renderFrame().pixel(corner), Face(f, "main_down.jpg").pixel(corner));
    QTest::mouseRelease(f.window.get(), Qt::LeftButton, {}, area.center());
    QTest::mouseMove(f.window.get(), QPoint(480, 520));
    EXPECT_EQ(f.window->renderFrame().pixel(corner), Face(f, "main_normal.jpg").pixel(corner));
}

// A paint of part of the window (a progress step, a note) composes only that
// part; there it must be exactly what the whole frame shows, gauge included.
TEST(WindowPainting, APartPaintedAloneMatchesTheWholeFrameThere) {
    // For each page, three parts are painted alone: the Apply header widened 160 pixels to the
    // left and 6 up and down, a fixed middle block, and a slice of the macro gauge, or a fixed
    // block where the page has no gauge.
    WindowFixture f;
    ASSERT_TRUE(f.start());
    const QRect apply = f.window->areaRect(Page::Main, ui::area::header::kApply);
    for (const Page page : {Page::Main, Page::Advanced, Page::Macro, Page::Led}) {
        f.window->ChangePage(page);
        const QRect gauge = ui::MacroGaugeRect(page);
        const std::vector<QRect> parts = {apply.adjusted(-160, -6, 2, 6), QRect(300, 200, 120, 90),
                                          gauge.isEmpty() ? QRect(20, 430, 60, 40) : gauge.adjusted(10, 10, -30, 0)};
        QRegion only;
        for (const QRect& r : parts) only += r;
        const QImage whole = f.window->renderFrame();
        const QImage alone = f.window->renderFrame(only);
        // Each part's pixels must match the whole frame exactly, so a part-only paint may not
        // leave out any layer that the full frame draws there.
        for (const QRect& r : parts) EXPECT_EQ(alone.copy(r), whole.copy(r)) << static_cast<int>(page) << " " << r.x();
    }
}

// Which face a pixel came from.
enum class From { Normal, Down };
// Reports Down only where the frame matches the pressed face and that face differs from the normal
// one; where the two faces agree it says Normal, so sample points must fall where the faces
// differ.
From Source(const WindowFixture& f, const QImage& frame, QPoint p, const char* normal, const char* down) {
    const QRgb n = Face(f, normal).pixel(p);
    if (frame.pixel(p) == Face(f, down).pixel(p) && frame.pixel(p) != n) return From::Down;
    return From::Normal;
}

// The pointer is parked at (480,590) so no hover look changes the bars. The settings are changed
// after the page switch and read by renderFrame, which composes the frame anew.
TEST(WindowPainting, AdvancedBarsFillByValueAndMarksFollowTheSteps) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    f.window->ChangePage(Page::Advanced);
    QTest::mouseMove(f.window.get(), QPoint(480, 590));
    f.session.settings.pointerSpeed = 10;
    f.session.settings.wheelSpeed = 5;
    f.session.settings.fireInterval = 300;
    f.session.settings.dpiStep = {11, 0, 5, 0};
    const QImage frame = f.window->renderFrame();
    const QRect pointer = f.window->areaRect(Page::Advanced, 1);
    const QRect wheel = f.window->areaRect(Page::Advanced, 18);
    const QRect fire = f.window->areaRect(Page::Advanced, 31);
    const QRect cpi0 = f.window->areaRect(Page::Advanced, 66);
    const QRect cpi1 = f.window->areaRect(Page::Advanced, 67);
    // Samples the bar at the given fraction of its width on its middle row; with wheel speed 5 the
    // fill ends at half, so 0.45 is pressed and 0.55 is not.
    auto at = [&](const QRect& r, double fraction) {
        return Source(f, frame, QPoint(r.x() + static_cast<int>(r.width() * fraction), r.center().y()),
                      "advanced_normal.jpg", "advanced_down.jpg");
    };
    EXPECT_EQ(at(pointer, 0.97), From::Down) << "speed 10 fills the whole bar";
    EXPECT_EQ(at(wheel, 0.45), From::Down);
    EXPECT_EQ(at(wheel, 0.55), From::Normal) << "speed 5 fills half";
    EXPECT_EQ(at(fire, 0.97), From::Down);
    EXPECT_EQ(at(cpi0, 0.97), From::Down) << "step 11 fills its bar";
    // Step 0 fills one twelfth, about 0.083 of the width, so 0.05 lies in the fill and 0.2 lies
    // past it.
    EXPECT_EQ(at(cpi1, 0.05), From::Down) << "step 0 fills one twelfth";
    EXPECT_EQ(at(cpi1, 0.2), From::Normal);
    // With dpiStep[0] at 11, mark area 81 (70 + 11) shows the pressed face while area 80 beside it
    // does not.
    const QRect mark = f.window->areaRect(Page::Advanced, 70 + 11);
    EXPECT_EQ(Source(f, frame, mark.topLeft() + QPoint(2, 2), "advanced_normal.jpg", "advanced_down.jpg"), From::Down);
    const QRect other = f.window->areaRect(Page::Advanced, 70 + 10);
    EXPECT_EQ(Source(f, frame, other.topLeft() + QPoint(2, 2), "advanced_normal.jpg", "advanced_down.jpg"),
              From::Normal);
}

// Every mode listed is drawn over the five panels, 71 to 75; panels named by LedModeMaskAreas must
// show the led_null face at every sample, and the others must differ from it at one sample or
// more.
TEST(WindowPainting, EveryLightingModeCoversItsPanels) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    f.window->ChangePage(Page::Led);
    QTest::mouseMove(f.window.get(), QPoint(480, 590));
    const QImage null = Face(f, "led_null.jpg");
    const QImage normal = Face(f, "led_normal.jpg");
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12}) {
        f.session.settings.ledMode = static_cast<std::uint8_t>(mode);
        const QImage frame = f.window->renderFrame();
        const auto covered = ui::LedModeMaskAreas(mode);
        for (int panel : {71, 72, 73, 74, 75}) {
            const QRect r = f.window->areaRect(Page::Led, panel);
            // A point inside the panel where the normal face shows a control.
            bool isCovered = std::find(covered.begin(), covered.end(), panel) != covered.end();
            int differing = 0, fromNull = 0;
            // Samples every 7 pixels, 4 pixels inside the panel, and counts only points where the
            // null and normal faces differ, since elsewhere a match would prove nothing.
            for (int y = r.top() + 4; y < r.bottom() - 4; y += 7) {
                for (int x = r.left() + 4; x < r.right() - 4; x += 7) {
                    const QPoint p(x, y);
                    if (null.pixel(p) == normal.pixel(p)) continue;
                    ++differing;
                    fromNull += frame.pixel(p) == null.pixel(p);
                }
            }
            // A panel with no differing sample would make both checks below pass without testing
            // anything, so it stops the test.
            ASSERT_GT(differing, 0) << panel;
            if (isCovered) {
                EXPECT_EQ(fromNull, differing) << "mode " << mode << " panel " << panel;
            } else {
                EXPECT_LT(fromNull, differing) << "mode " << mode << " panel " << panel;
            }
        }
    }
}

// The name includes the process id, so separate test runs do not meet on one channel. The second
// acquire must fail and the first must get showRequested; the count is checked first because the
// signal may already have arrived before wait starts.
TEST(SingleInstance, SecondStartAsksTheFirstToShow) {
    const QString name = QStringLiteral("kx700-test-%1").arg(QCoreApplication::applicationPid());
    app::SingleInstance first(name);
    ASSERT_TRUE(first.acquire());
    QSignalSpy shown(&first, &app::SingleInstance::showRequested);
    app::SingleInstance second(name);
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(shown.count() > 0 || shown.wait(2000));
}

// WhenModal runs the callback once the box is up; it records caption, text, button labels and the
// default button, then presses a button by its label or sends Escape. Escape must give false, like
// the second label.
TEST(MessageBoxSink, QuestionsOfferTheAnswersInTheirLanguageAndDefaultToNo) {
    app::MessageBoxSink sink(QStringLiteral("kx700"));
    struct Row {
        const char* press;  // the button's text, or nullptr for Escape
        bool yes;
    };
    for (const Row& r : {Row{"是", true}, Row{"否", false}, Row{nullptr, false}}) {
        QString caption, text, defaultText;
        QStringList buttons;
        testing::WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            for (QAbstractButton* b : box->buttons()) buttons << b->text();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (r.press == nullptr) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QString::fromUtf8(r.press)) b->click();
            }
        });
        EXPECT_EQ(sink.confirm("删除宏组“办公”及其文件吗？", "是", "否"), r.yes);
        EXPECT_EQ(caption, QStringLiteral("kx700"));
        EXPECT_EQ(text, QString::fromUtf8("删除宏组“办公”及其文件吗？"));
        // The labels are sorted before comparing, so only the set of buttons matters, not their
        // order on the box.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{QString::fromUtf8("否"), QString::fromUtf8("是")}));
        EXPECT_EQ(defaultText, QString::fromUtf8("否"));
    }
}

// The pixel at (3,3) of the grabbed box is read as the background; a lightness under 60 on Qt's 0
// to 255 scale counts as dark. Escape then closes the box so show returns.
TEST(MessageBoxSink, BoxesWearTheDarkThemeUnderTheProgramsName) {
    app::MessageBoxSink sink(QStringLiteral("kx700"));
    QString caption;
    QColor background;
    testing::WhenModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        background = modal->grab().toImage().pixelColor(3, 3);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    sink.show("Saved to /tmp/x.ini");
    EXPECT_EQ(caption, QStringLiteral("kx700"));
    EXPECT_LT(background.lightness(), 60) << background.name().toStdString();
}

// A sink with no one to ask answers no; the recording sink answers no until answer(true), records
// both questions, and keeps confirm questions apart from its messages.
TEST(MessageSinks, WithNobodyToAskTheAnswerIsNo) {
    StderrMessageSink quiet;
    EXPECT_FALSE(quiet.confirm("Delete the macro group \"Office\" and its file?", "Yes", "No"));
    RecordingMessageSink recording;
    EXPECT_FALSE(recording.confirm("Delete?", "Yes", "No")) << "no until told otherwise";
    recording.answer(true);
    EXPECT_TRUE(recording.confirm("Delete?", "Yes", "No"));
    EXPECT_EQ(recording.questions().size(), 2u);
    EXPECT_TRUE(recording.messages().empty());
}

}  // namespace
}  // namespace kx700
