// The Led page as the shipped skin draws it: what each lighting mode shows,
// and the live preview on the mouse drawing.
#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include "skin/images.h"
#include "ui/areas.h"
#include "ui/led_preview.h"
#include "ui/page_actions.h"
#include "ui/page_painter.h"
#include "ui_fixture.h"

namespace kx700 {
namespace {

using testing::WindowFixture;
using ui::kPreviewBreathTicks;
using ui::Page;
namespace led = ui::area::led;

// The five lighting modes the page tests loop over; the first test checks each of them in both
// interface languages.
constexpr std::array<int, 5> kSelectableModes = {kLedDpiBreath, kLedCycleBreath, kLedConstant, kLedButtonResponse,
                                                 kLedMute};

// Turns a skin AreaRect into a QRect with the same origin and size, so the checks below can use
// QRect::contains.
QRect ToRect(const AreaRect& a) { return QRect(a.x, a.y, a.width, a.height); }

// What the page covers in a mode: the mode masks and the controls drawn
// inactive.
std::vector<int> CoveredAreas(int mode) {
    // The page covers an area either with a mode mask or by drawing it inactive, so both lists
    // count as cover here.
    const auto masks = ui::LedModeMaskAreas(mode);
    std::vector<int> out(masks.begin(), masks.end());
    for (int a : ui::LedInactiveAreas(mode)) out.push_back(a);
    return out;
}

// An area counts as hidden only when its whole rectangle lies inside one covering rectangle; an
// area that only partly overlaps a cover still counts as in view.
bool Hidden(const SkinTables& t, int mode, int area) {
    const QRect r = ToRect(t.ledAreas[static_cast<std::size_t>(area)]);
    for (int c : CoveredAreas(mode)) {
        if (ToRect(t.ledAreas[static_cast<std::size_t>(c)]).contains(r)) return true;
    }
    return false;
}

// Whether a press on the area changes anything in this mode.
bool Acts(const SkinTables& t, int mode, int area) {
    // Works on a fresh MouseSettings, so the window's session is never touched; the bar fields
    // start at values no bar gives, so any bar press shows up as a change.
    MouseSettings s;
    s.ledMode = static_cast<std::uint8_t>(mode);
    s.ledDirection = 1;
    s.ledBrightness = -1;  // values no bar gives
    s.ledCycleTime = 255;
    const MouseSettings before = s;
    // The press lands 2 pixels in from the area's left edge.
    const AreaRect& r = t.ledAreas[static_cast<std::size_t>(area)];
    ui::PressLedArea(s, 0, area, r, r.x + 2);
    // Only these seven fields are compared; a press that changes some other field is reported as
    // doing nothing.
    return !(s.ledBrightness == before.ledBrightness && s.ledCycleTime == before.ledCycleTime &&
             s.userColourEnable == before.userColourEnable && s.ledSymmetry == before.ledSymmetry &&
             s.ledDirection == before.ledDirection && s.cycleColourEnable == before.cycleColourEnable &&
             s.reactEnable == before.reactEnable);
}

// For each language and selectable mode, checks that a switch in view has all its targets in view,
// and that each panel in view holds something. It then checks that each covered panel except the
// direction panel still shows detail, and that each bar in view acts.
TEST(LedPageModes, NoVisibleSwitchActsOnAHiddenAreaAndNoPanelShowsEmpty) {
    // A switch and the areas it acts on.
    struct Pair {
        int control;
        std::vector<int> targets;
    };
    // Each switch is paired with the areas it acts on: the custom-colour switch with areas 0 to 3,
    // the symmetry switch with 47 to 49, colour switch k with swatch k, and reaction switch i with
    // reaction type i.
    std::vector<Pair> pairs = {{led::kCustomColours, {0, 1, 2, 3}}, {led::kSymmetry, {47, 48, 49}}};
    for (int k = 0; k < 4; ++k) pairs.push_back({led::kColourSwitchFirst + k, {led::kSwatchFirst + k}});
    for (int i = 0; i < 7; ++i) pairs.push_back({led::kReactionSwitchFirst + i, {led::kReactionTypeFirst + i}});
    for (bool english : {true, false}) {
        ui::StartOptions options;
        options.english = english;
        WindowFixture f(options);
        ASSERT_TRUE(f.start());
        f.window->ChangePage(Page::Led);
        // The pointer is put at one fixed point before any frame is rendered, so the hover state
        // is the same for every frame this test draws.
        QTest::mouseMove(f.window.get(), QPoint(480, 590));
        const SkinTables& t = f.window->skin();
        for (int mode : kSelectableModes) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << (english ? " en" : " cn"));
            int visibleSwitches = 0;
            for (const Pair& p : pairs) {
                // Only the geometry of the skin tables is compared here; the mode enters only
                // through the covered-area lists.
                if (Hidden(t, mode, p.control)) continue;
                ++visibleSwitches;
                for (int target : p.targets) EXPECT_FALSE(Hidden(t, mode, target)) << p.control << " -> " << target;
            }
            // These three modes must show at least one of the paired switches; the other two
            // selectable modes may hide them all.
            if (mode == kLedCycleBreath || mode == kLedConstant || mode == kLedButtonResponse) {
                EXPECT_GT(visibleSwitches, 0) << "the walk must see the switches a mode uses";
            }
            // A panel in view holds a control that acts, or a label that is written.
            for (int panel = led::kReactionPanel; panel <= led::kColourCyclePanel; ++panel) {
                if (Hidden(t, mode, panel)) continue;
                const QRect pr = ToRect(t.ledAreas[static_cast<std::size_t>(panel)]);
                int shown = 0;
                for (int a = 0; a < kLedAreaCount; ++a) {
                    // An area belongs to the panel when its rectangle lies wholly inside the
                    // panel's rectangle; zero-width and hidden areas are left out of the count.
                    if (a == panel || !pr.contains(ToRect(t.ledAreas[static_cast<std::size_t>(a)]))) continue;
                    if (t.ledAreas[static_cast<std::size_t>(a)].width == 0 || Hidden(t, mode, a)) continue;
                    const bool label =
                        !t.ledLabels[static_cast<std::size_t>(a)].empty() && !ui::LedLabelHidden(mode, a);
                    // A bool adds 1 to the count when the area has a label that is shown in this
                    // mode, or when a press on it changes a setting.
                    shown += label || Acts(t, mode, a);
                }
                EXPECT_GT(shown, 0) << "panel " << panel << " shows empty";
            }
            // A covered panel shows its controls in an inactive look, not an
            // empty frame: some row across it is not one plain colour. The
            // direction panel, which lies on the preview's stage, leaves the
            // stage in view instead.
            f.session.settings.ledMode = static_cast<std::uint8_t>(mode);
            const QImage frame = f.window->renderFrame();
            for (int panel = led::kReactionPanel; panel <= led::kColourCyclePanel; ++panel) {
                if (panel == led::kDirectionPanel || !Hidden(t, mode, panel)) continue;
                // The panel is inset by 12 and 8 pixels so that its border does not count. Every
                // second row is then sampled for the spread between its darkest and lightest gray.
                // A row that is plain gray 40 from end to end gives 0, which fails the check.
                const QRect pr = ToRect(t.ledAreas[static_cast<std::size_t>(panel)]).adjusted(12, 8, -12, -8);
                int widest = 0;
                for (int y = pr.top(); y <= pr.bottom(); y += 2) {
                    int lo = 255, hi = 0;
                    for (int x = pr.left(); x <= pr.right(); ++x) {
                        const int v = qGray(frame.pixel(x, y));
                        lo = std::min(lo, v), hi = std::max(hi, v);
                    }
                    widest = std::max(widest, hi - lo);
                }
                EXPECT_GT(widest, 10) << "covered panel " << panel << " is an empty frame";
            }
            // A bar in view acts in this mode.
            for (int bar : {led::kBrightnessBar, led::kSpeedBar}) {
                // A bar in view that changes no field would draw a working control that does
                // nothing.
                if (!Hidden(t, mode, bar)) {
                    EXPECT_TRUE(Acts(t, mode, bar)) << "bar " << bar << " does nothing";
                }
            }
        }
    }
}

// At an area's centre, the rendered frame must equal the led_null.jpg face exactly when the
// control is drawn inactive. The same bar and swatch are tried in one mode that deactivates them
// and in one that does not.
TEST(LedPageModes, InactiveControlsShowTheNullFace) {
    WindowFixture f;
    ASSERT_TRUE(f.start());
    f.window->ChangePage(Page::Led);
    QTest::mouseMove(f.window.get(), QPoint(480, 590));
    const QImage null = LoadSkinImage(f.session.folders.skinsFolder(), "led_null.jpg");
    struct Row {
        int mode;
        int area;
        bool inactive;
    };
    for (const Row& r : {Row{kLedCycleBreath, led::kBrightnessBar, true}, Row{kLedConstant, led::kBrightnessBar, false},
                         Row{kLedMute, led::kSwatchFirst + 2, true}, Row{kLedConstant, led::kSwatchFirst + 2, false}}) {
        f.session.settings.ledMode = static_cast<std::uint8_t>(r.mode);
        // Brightness 0 fills the bar, so an active bar's centre pixel is not the null face's
        // pixel.
        f.session.settings.ledBrightness = 0;  // a full bar
        const QImage frame = f.window->renderFrame();
        const QPoint at = f.window->areaRect(Page::Led, r.area).center();
        EXPECT_EQ(frame.pixel(at) == null.pixel(at), r.inactive) << "mode " << r.mode << " area " << r.area;
    }
}

// Starts a window on the Led page and finds the preview timer by its object name. It sets four
// user colours, enables colours 1 and 3 for cycling, and sets full brightness. Each test then
// picks its own mode.
class LedPreviewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.start());
        f.window->ChangePage(Page::Led);
        QTest::mouseMove(f.window.get(), QPoint(480, 590));
        timer = f.window->findChild<QTimer*>(QStringLiteral("lightingPreview"));
        ASSERT_NE(timer, nullptr);
        MouseSettings& s = f.session.settings;
        s.userColourEnable = 1;
        s.userColour = {Rgb4{0, 15, 15}, Rgb4{15, 0, 15}, Rgb4{15, 15, 0}, Rgb4{15, 15, 15}};
        s.cycleColourEnable = {1, 0, 1, 0};
        s.ledBrightness = 0;
    }
    // invokeMethod on the timer's timeout signal runs the preview's slot once for each call
    // without waiting for the timer, so the breath can be stepped exactly.
    void tick(int n) {
        for (int i = 0; i < n; ++i) QMetaObject::invokeMethod(timer, "timeout");
    }
    // Renders a whole frame and reads the pixel at the centre of the given Led area.
    QColor at(int area) { return f.window->renderFrame().pixelColor(f.window->areaRect(Page::Led, area).center()); }
    WindowFixture f;
    QTimer* timer = nullptr;
};

// The user colours above as the swatches show them.
const QColor kRed(255, 15, 15), kBlue(15, 15, 255);

TEST_F(LedPreviewFixture, CycleBreathBreathesThroughTheColoursThatTakePart) {
    f.session.settings.ledMode = kLedCycleBreath;
    EXPECT_EQ(at(led::kPreviewStrip), kRed) << "a breath starts bright";
    tick(kPreviewBreathTicks / 2);
    // Half a breath in, colour 1 is at its darkest: (38, 2, 2).
    EXPECT_EQ(at(led::kPreviewStrip), QColor(38, 2, 2)) << "and is darkest half way";
    tick(kPreviewBreathTicks / 2);
    // After one full breath the preview moves to the next colour whose cycle flag is set; colour 2
    // has flag 0, so it is skipped.
    EXPECT_EQ(at(led::kPreviewStrip), kBlue) << "colour 2 does not take part: the next breath is colour 3";
    // Colour 4 is not cycled either, so one more breath goes back to colour 1.
    tick(kPreviewBreathTicks);
    EXPECT_EQ(at(led::kPreviewStrip), kRed);
    f.window->ChangePage(Page::Main);
    f.window->ChangePage(Page::Led);
    EXPECT_EQ(at(led::kPreviewStrip), kRed) << "the preview starts again when the page is shown";
}

// A tick repaints only the preview: every pixel that changes from one tick
// to another lies inside the bounds, and only those bounds are painted.
TEST_F(LedPreviewFixture, ATickRepaintsOnlyTheLamps) {
    // The preview's bounds are computed from the skin's lamp rectangles; every changed pixel must
    // lie inside them.
    const QRect bounds = ui::PreviewBounds(ui::PreviewLampsOf(f.window->skin()));
    ASSERT_FALSE(bounds.isEmpty());
    for (const std::uint8_t mode : {kLedCycleBreath, kLedButtonResponse}) {
        MouseSettings& s = f.session.settings;
        s.ledMode = mode;
        // Every button reaction of the current profile is switched on, so button response lights
        // every lamp.
        s.reactEnable[static_cast<std::size_t>(f.session.currentProfile)].fill(1);
        const QImage before = f.window->renderFrame();
        tick(kPreviewBreathTicks / 2);
        const QImage after = f.window->renderFrame();
        int changed = 0;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                if (before.pixel(x, y) == after.pixel(x, y)) continue;
                ++changed;
                ASSERT_TRUE(bounds.contains(x, y)) << "mode " << int{mode} << ": " << x << "," << y;
            }
        }
        // More than 100 changed pixels shows that the lamps really changed between the two frames.
        EXPECT_GT(changed, 100) << "mode " << int{mode} << ": the lamps change with the clock";
    }

    // The spy collects the region of every paint event the window receives. It returns false, so
    // the window still paints normally.
    struct PaintRegions : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } spy;
    // Earlier paints are flushed before the spy is installed, so it only sees what the single tick
    // asks for.
    f.window->repaint();  // what the page change asked for is painted now
    QApplication::processEvents();
    f.window->installEventFilter(&spy);
    tick(1);
    // Waits until the tick's paint arrives; QTRY_VERIFY gives up after its default timeout.
    QTRY_VERIFY(!spy.painted.isEmpty());
    f.window->removeEventFilter(&spy);
    // If the bounding rectangle of the painted region lies inside the bounds, joining the two
    // leaves the bounds unchanged.
    EXPECT_EQ(spy.painted.boundingRect() | bounds, bounds) << "a tick paints nothing beyond the preview";
}

// The preview's states are drawn once as layers and copied afterwards; a
// layer looks as the lamps drawn straight onto the page.
TEST(PreviewLayers, AStateIsDrawnOnceAndLooksAsDrawnDirectly) {
    // Builds its own lamp rectangles and colours, with button 3 set, so that layers and direct
    // drawing can be compared without a window.
    ui::PreviewLamps lamps{{20, 10, 60, 8}, {90, 6, 24, 24}, {10, 40, 100, 24}};
    lamps.buttons[3] = {40, 22, 10, 12};
    ui::PreviewLights lights;
    lights.strip = QColor(255, 15, 15);
    lights.buttons[3] = QColor(15, 15, 255);
    QImage base(130, 70, QImage::Format_RGB32);
    base.fill(QColor(2, 18, 14));
    auto paint = [&](auto&& how) {
        QImage canvas = base.copy();
        QPainter p(&canvas);
        how(p);
        return canvas;
    };
    const QImage direct = paint([&](QPainter& p) { ui::DrawPreview(p, lights, lamps); });
    ui::PreviewLayers layers;
    const QImage first = paint([&](QPainter& p) { layers.draw(p, lights, lamps); });
    const QImage again = paint([&](QPainter& p) { layers.draw(p, lights, lamps); });
    // The second draw of the same lights and lamps is copied from the stored layer instead of
    // being drawn again.
    EXPECT_EQ(layers.drawn(), 1u);
    EXPECT_EQ(first, again);
    ASSERT_NE(direct, base);
    for (int y = 0; y < direct.height(); ++y) {
        for (int x = 0; x < direct.width(); ++x) {
            const QColor a = direct.pixelColor(x, y), b = first.pixelColor(x, y);
            // The layer may differ from direct drawing by at most 3 per pixel, summed over red,
            // green and blue.
            ASSERT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 3)
                << x << "," << y;
        }
    }
    // Changing the strip's colour makes a new state, so the layer cache draws a second layer.
    lights.strip = QColor(10, 200, 10);
    (void)paint([&](QPainter& p) { layers.draw(p, lights, lamps); });
    EXPECT_EQ(layers.drawn(), 2u) << "another state is another layer";
}

// Brightness 6 divides each channel by 7 with integer division: colour 1 becomes (255/7, 15/7,
// 15/7) = (36, 2, 2). The colour must stay there across three rounds of three ticks.
TEST_F(LedPreviewFixture, ConstantlyIsSteadyAtTheChosenBrightness) {
    MouseSettings& s = f.session.settings;
    s.ledMode = kLedConstant;
    s.ledBrightness = 6;  // the dimmest step: a seventh
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(at(led::kPreviewStrip), QColor(255 / 7, 15 / 7, 15 / 7)) << "tick " << n;
        tick(3);
    }
    s.userColourEnable = 0;  // the built-in colours, as the selected swatch shows colour 1
    const QImage down = LoadSkinImage(f.session.folders.skinsFolder(), "led_down.jpg");
    // With user colours off, the expected colour is read from the first swatch's centre in
    // led_down.jpg, then divided by 7 like the colour above.
    const QColor builtIn = down.pixelColor(f.window->areaRect(Page::Led, led::kSwatchFirst).center());
    EXPECT_EQ(at(led::kPreviewStrip), QColor(builtIn.red() / 7, builtIn.green() / 7, builtIn.blue() / 7));
}

// Only the current profile's reaction flags light lamps. Profile 0's right-button flag must leave
// lamp 1 at its unlit led_normal.jpg colour, and the strip keeps the dark colour (20, 28, 32).
TEST_F(LedPreviewFixture, ButtonResponseLightsTheButtonsWhoseReactionIsOn) {
    MouseSettings& s = f.session.settings;
    s.ledMode = kLedButtonResponse;
    f.session.currentProfile = 2;
    s.reactEnable[2] = {};
    s.reactEnable[2][0] = 1;  // left button
    s.reactEnable[2][7] = 1;  // the top button (code 8)
    s.reactEnable[0][1] = 1;  // right button, in another profile only
    const QImage normal = LoadSkinImage(f.session.folders.skinsFolder(), "led_normal.jpg");
    auto unlit = [&](int area) { return normal.pixelColor(f.window->areaRect(Page::Led, area).center()); };
    EXPECT_EQ(at(led::kPreviewLampFirst + 0), kRed);
    EXPECT_EQ(at(led::kPreviewLampFirst + 6), kRed);
    EXPECT_EQ(at(led::kPreviewLampFirst + 1), unlit(led::kPreviewLampFirst + 1));
    EXPECT_EQ(at(led::kPreviewStrip), QColor(20, 28, 32)) << "the strip stays dark";
    tick(kPreviewBreathTicks / 2);
    // Half a breath later, the lit lamps show colour 3, the next cycled colour.
    EXPECT_EQ(at(led::kPreviewLampFirst + 0), kBlue) << "the lit buttons go through the colours";
}

// DPI breath shows the colour of the current level, index 2 here, at full brightness. Mute shows
// the same dark strip colour as an unlit strip.
TEST_F(LedPreviewFixture, DpiBreathShowsTheCurrentLevelsColourAndMuteIsDark) {
    MouseSettings& s = f.session.settings;
    s.ledMode = kLedDpiBreath;
    s.dpiLevel = 2;
    s.dpiColour[2] = Rgb4{0, 15, 3};
    EXPECT_EQ(at(led::kPreviewStrip), QColor(0, 255, 51));
    s.ledMode = kLedMute;
    EXPECT_EQ(at(led::kPreviewStrip), QColor(20, 28, 32));
}

// A held press on a bar moves its value with the pointer, also past the
// bar's ends, with the arithmetic of a press at each point.
TEST(Bars, FollowADragUntilTheRelease) {
    // Mouse events are sent straight to the window with an explicit held-buttons state, so the
    // drag is handled as each event is sent.
    WindowFixture f;
    ASSERT_TRUE(f.start());
    // The button is always LeftButton; whether a press is still held comes only from `held`.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), f.window->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(f.window.get(), &e);
    };
    f.window->ChangePage(Page::Advanced);
    const QRect bar = f.window->areaRect(Page::Advanced, ui::area::advanced::kPointerBar);
    const QPoint start(bar.left(), bar.center().y());
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // A press at the pointer bar's left edge gives speed 1; 100 pixels to the right gives 6.
    EXPECT_EQ(f.session.settings.pointerSpeed, 1);
    send(QEvent::MouseMove, start + QPoint(100, 0), Qt::LeftButton);
    EXPECT_EQ(f.session.settings.pointerSpeed, 6) << "as a press 100 pixels in";
    // While the press is held, a pointer beyond the right end and above the bar is clamped to the
    // end value, 10.
    send(QEvent::MouseMove, QPoint(bar.right() + 80, bar.top() - 60), Qt::LeftButton);
    EXPECT_EQ(f.session.settings.pointerSpeed, 10) << "past the end: the end";
    send(QEvent::MouseButtonRelease, QPoint(bar.right() + 80, bar.top() - 60), Qt::NoButton);
    // A move after the release, with no button held, leaves the value where the drag left it.
    send(QEvent::MouseMove, start, Qt::NoButton);
    EXPECT_EQ(f.session.settings.pointerSpeed, 10) << "after the release the bar stays";

    f.window->ChangePage(Page::Led);
    f.session.settings.ledMode = kLedConstant;
    const QRect brightness = f.window->areaRect(Page::Led, led::kBrightnessBar);
    send(QEvent::MouseButtonPress, QPoint(brightness.left(), brightness.center().y()), Qt::LeftButton);
    // The brightness bar runs the other way: its left end is 6, the dimmest, and it stays there
    // past that end; its right end is 0.
    EXPECT_EQ(f.session.settings.ledBrightness, 6);
    send(QEvent::MouseMove, QPoint(brightness.left() - 50, brightness.center().y()), Qt::LeftButton);
    EXPECT_EQ(f.session.settings.ledBrightness, 6);
    send(QEvent::MouseMove, QPoint(brightness.right(), brightness.center().y()), Qt::LeftButton);
    EXPECT_EQ(f.session.settings.ledBrightness, 0);
    send(QEvent::MouseButtonRelease, QPoint(brightness.right(), brightness.center().y()), Qt::NoButton);
}

// In both languages, the field of button 4 is rendered with code 0, with 49 and with 1. Codes 0
// and 49 must give the same pixels, and code 1 must give different ones.
TEST(ButtonFields, AButtonWithoutAFunctionShowsAnEmptyField) {
    for (bool english : {true, false}) {
        ui::StartOptions options;
        options.english = english;
        WindowFixture f(options);
        ASSERT_TRUE(f.start());
        auto& buttons = f.session.settings.buttonAssign[static_cast<std::size_t>(f.session.currentProfile)];
        const QRect field = f.window->areaRect(Page::Main, ui::area::main::kButtonFirst + 4);
        buttons[4] = 0;
        const QImage none = f.window->renderFrame().copy(field);
        buttons[4] = 49;  // a code without a name of its own
        const QImage empty = f.window->renderFrame().copy(field);
        buttons[4] = 1;
        const QImage named = f.window->renderFrame().copy(field);
        EXPECT_EQ(none, empty) << (english ? "en" : "cn");
        EXPECT_NE(none, named) << (english ? "en" : "cn");
    }
}

}  // namespace
}  // namespace kx700
