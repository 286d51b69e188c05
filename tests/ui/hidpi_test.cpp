// The window on a screen scaled above 100 %: the frame is composed at the
// screen's device pixel ratio from the skin's 2x faces, while shapes and hit
// areas stay in the window's own coordinates. The ratio comes from
// QT_SCALE_FACTOR (2 unless the test run sets another).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>

#include "skin/images.h"
#include "ui/areas.h"
#include "ui/mouse_presence.h"
#include "ui/popup_menus.h"
#include "ui/warning_dlg.h"
#include "ui_clicks.h"
#include "ui_fixture.h"

namespace kx700 {
namespace {

class ScaledQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
        static int argc = 1;
        static char name[] = "ui_hidpi_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new ScaledQtEnvironment);

using testing::WindowFixture;
using ui::Page;

QImage Face(const WindowFixture& f, const char* name) { return LoadSkinImage(f.session.folders.skinsFolder(), name); }

QPoint Device(QPoint p, qreal ratio) {
    return QPoint(static_cast<int>(std::lround(p.x() * ratio)), static_cast<int>(std::lround(p.y() * ratio)));
}

TEST(HiDpiFrame, IsComposedAtTheScreensRatioInTheWindowsSize) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    const qreal ratio = f.window->devicePixelRatioF();
    ASSERT_GT(ratio, 1);
    for (const Page page : {Page::Main, Page::Advanced, Page::Macro, Page::Led}) {
        f.window->ChangePage(page);
        const QImage frame = f.window->renderFrame();
        EXPECT_EQ(frame.devicePixelRatio(), ratio);
        EXPECT_EQ(frame.deviceIndependentSize().toSize(), Face(f, "main_normal.jpg").size());
        // A part painted alone still matches the whole frame there.
        const QRect part(300, 200, 120, 90);
        const QRect device(Device(part.topLeft(), ratio),
                           Device(part.bottomRight() + QPoint(1, 1), ratio) - QPoint(1, 1));
        EXPECT_EQ(f.window->renderFrame(QRegion(part)).copy(device), frame.copy(device)) << static_cast<int>(page);
    }
}

// A repaint (a caret's blink, a preview tick) composes from the faces made
// for this ratio at the first paint, instead of tagging or rescaling whole
// 2x pictures again; what it paints stays the same.
TEST(HiDpiFrame, RepaintsUseTheFacesMadeAtTheFirstPaint) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    const QImage first = f.window->renderFrame();
    const std::size_t made = f.window->imageCache().derivations();
    EXPECT_GT(made, 0u) << "the 2x faces are used above 100 %";
    for (int i = 0; i < 3; ++i) {
        (void)f.window->renderFrame(QRegion(300, 200, 120, 90));
        EXPECT_EQ(f.window->renderFrame(), first);
    }
    EXPECT_EQ(f.window->imageCache().derivations(), made);
}

// At 200 % every picture pixel is the 2x face's own, so a thin line or a
// label's edge keeps pixel pairs that a 1x frame enlarged twice could never
// hold (there each 2x2 block is one colour).
// How many 2x2 device-pixel blocks of a logical rectangle are not one colour:
// none when a 1x picture was enlarged twice, many along a 2x face's fine
// lines and a text drawn at the ratio.
int SplitPairs(const QImage& img, const QRect& logical) {
    int split = 0;
    for (int y = logical.top(); y <= logical.bottom(); ++y) {
        for (int x = logical.left(); x <= logical.right(); ++x) {
            if (img.pixel(2 * x, 2 * y) != img.pixel(2 * x + 1, 2 * y) ||
                img.pixel(2 * x, 2 * y) != img.pixel(2 * x, 2 * y + 1)) {
                ++split;
            }
        }
    }
    return split;
}

TEST(HiDpiFrame, AtTwiceTheSizeFacesAndTextsAreCrisp) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    if (f.window->devicePixelRatioF() != 2) GTEST_SKIP() << "the 2x faces show pixel for pixel only at 200 %";
    const QImage frame = f.window->renderFrame();
    const QImage normal2 = Face(f, "main_normal@2x.jpg");
    ASSERT_EQ(normal2.size(), frame.size());

    // The import button (plain face when not hovered) and its label.
    const QRect import = f.window->areaRect(Page::Main, 14);
    const QPoint corner = import.topLeft() + QPoint(3, 3);
    EXPECT_EQ(frame.pixel(2 * corner), normal2.pixel(2 * corner));
    EXPECT_GT(SplitPairs(frame, import), 0);

    // Hovered, the button is copied from the 2x hover face.
    QTest::mouseMove(f.window.get(), import.center());
    EXPECT_EQ(f.window->renderFrame().pixel(2 * corner), Face(f, "main_over@2x.jpg").pixel(2 * corner));
}

// The popups and the warning are composed as the window's frame is: at the
// screen's ratio, in their own size in points, from their 2x faces. At 200 %
// a plain part is the 2x face's own pixel, a hot row or button is copied from
// the 2x hover face, and texts keep detail finer than a point.
TEST(HiDpiPopups, PopupsAndTheWarningAreComposedFromTheirTwiceSizeFaces) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    const qreal ratio = f.window->devicePixelRatioF();
    ASSERT_GT(ratio, 1);

    testing::ClickArea(*f.window, Page::Main, ui::area::main::kButtonFirst + 4);
    ui::CMenuDlg* popup = f.window->popups().active();
    ASSERT_NE(popup, nullptr);
    testing::Hover(popup, popup->rowCentre(2));
    ASSERT_EQ(popup->hotRow(), 2);
    const int rowH = popup->rowHeight();

    ui::WarningDlg warning(f.window.get(), f.session.folders.skinsFolder(), f.window->skin(), f.window->fonts().label,
                           QPoint(0, 0));
    warning.show();
    const AreaRect& ok = f.window->skin().warningAreas[0];
    const AreaRect& cancel = f.window->skin().warningAreas[1];
    testing::Hover(&warning, QPoint(ok.x + ok.width / 2, ok.y + ok.height / 2));
    ASSERT_EQ(warning.hotButton(), ui::WarningDlg::kConfirm);

    const struct {
        const char* what;
        QImage frame;
        const char* normal;
        const char* over;
        QPoint plain;  // a point of the plain face, away from every text
        QPoint hot;    // a point of the hot row or button, away from its text
        QRect text;    // a text's area
    } cases[] = {
        {"button popup", popup->renderRows(), "menu1_normal", "menu1_over", QPoint(2, rowH / 2),
         QPoint(2, rowH + rowH / 2), QRect(0, 0, popup->rowWidth(), rowH)},
        {"warning", warning.renderFace(), "warning_normal", "warning_over", QPoint(cancel.x + 4, cancel.y + 4),
         QPoint(ok.x + 4, ok.y + 4), QRect(ok.x, ok.y, ok.width, ok.height)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage one = Face(f, (std::string(c.normal) + ".jpg").c_str());
        ASSERT_FALSE(one.isNull());
        EXPECT_EQ(c.frame.devicePixelRatio(), ratio);
        EXPECT_EQ(c.frame.deviceIndependentSize().toSize(), one.size());
        EXPECT_EQ(c.frame.size(), (QSizeF(one.size()) * ratio).toSize());
        if (ratio != 2) continue;
        const QImage normal2 = Face(f, (std::string(c.normal) + "@2x.jpg").c_str());
        const QImage over2 = Face(f, (std::string(c.over) + "@2x.jpg").c_str());
        ASSERT_EQ(normal2.size(), one.size() * 2);
        EXPECT_EQ(c.frame.pixel(2 * c.plain), normal2.pixel(2 * c.plain));
        EXPECT_EQ(c.frame.pixel(2 * c.plain + QPoint(1, 1)), normal2.pixel(2 * c.plain + QPoint(1, 1)));
        EXPECT_EQ(c.frame.pixel(2 * c.hot), over2.pixel(2 * c.hot));
        EXPECT_GT(SplitPairs(c.frame, c.text), 0);
    }
    // The shapes and the rows a pointer picks stay in points.
    EXPECT_EQ(warning.mask(), MaskToRegion(Face(f, "warning_mask.jpg")));
    testing::Hover(popup, popup->rowCentre(5));
    EXPECT_EQ(popup->hotRow(), 5);
}

// The ribbon for an unplugged mouse is laid out on the window's width, not
// on the frame's pixel width: it lands where it does at 100 %.
TEST(HiDpiFrame, TheUnpluggedRibbonIsWhereTheWindowsWidthPutsIt) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    const qreal ratio = f.window->devicePixelRatioF();
    ASSERT_GT(ratio, 1);
    f.window->mousePresence()->setLookInterval(std::chrono::milliseconds(20));
    const QRect banner =
        ui::UnpluggedBannerRect(f.window->width(), f.window->fonts().label, f.session.englishInterface);
    const QRect device(Device(banner.topLeft(), ratio), Device(banner.bottomRight(), ratio));
    const QImage before = f.window->renderFrame();
    f.mouse->disconnectAfter(0);
    for (int i = 0; i < 30000 && f.window->mousePresent(); ++i) QTest::qWait(1);
    ASSERT_FALSE(f.window->mousePresent());
    EXPECT_NE(f.window->renderFrame().copy(device), before.copy(device));
}

// Shapes and hit areas are the window's own coordinates at every scale: the
// window's shape is the 1x mask's, and a click at a logical point acts on the
// area there.
TEST(HiDpiInput, ShapeAndHitAreasStayInTheWindowsCoordinates) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    ASSERT_GT(f.window->devicePixelRatioF(), 1);
    EXPECT_EQ(f.window->mask(), MaskToRegion(Face(f, "main_mask.jpg")));
    const struct {
        int area;
        Page page;
    } tabs[] = {{ui::area::header::kTabFirst + 1, Page::Advanced},
                {ui::area::header::kTabFirst + 3, Page::Led},
                {ui::area::header::kTabFirst, Page::Main}};
    for (const auto& t : tabs) {
        const QPoint at = f.window->areaRect(Page::Main, t.area).center();
        QTest::mouseMove(f.window.get(), at);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, at);
        EXPECT_EQ(f.window->currentPage(), t.page) << t.area;
    }
}

}  // namespace
}  // namespace kx700
