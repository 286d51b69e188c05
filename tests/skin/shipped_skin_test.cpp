// The default skin as built: complete, consistent with its pictures, readable.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <cstdlib>
#include <deque>
#include <set>

#include "platform/profile.h"
#include "qt_env.h"
#include "skin/images.h"
#include "skin/layout.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;

// Registering during static initialization lets gtest create the offscreen QGuiApplication before
// any test runs, which the font metrics below need.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new testing::QtGuiEnvironment);

// Falls back to a skins folder under the working directory when KX700_TEST_STAGE is unset.
fs::path Skins() {
    const char* stage = std::getenv("KX700_TEST_STAGE");
    return fs::path(stage ? stage : ".") / "skins";
}

struct Loaded {
    SkinTables tables;
    std::vector<std::string> messages;
};

// Loads every skin file of one language and keeps the messages it reported. A read that asks to
// end the program fails the test, but the tables are still returned.
Loaded Load(bool english) {
    RecordingMessageSink sink;
    SkinReadState state;
    Loaded l;
    LoadAllSkins(l.tables, SkinFilesFor(Skins(), english), sink, state);
    l.messages = sink.messages();
    EXPECT_FALSE(state.endProgram);
    return l;
}

// The areas each page acts on (press or release), header included.
const std::set<int> kActionMain = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13,
                                   14, 15, 16, 19, 20, 21, 22, 23, 24, 25, 26, 29, 30};
// Both ends are included: Range(34, 41) yields the eight numbers 34 to 41, and a > b yields an
// empty set.
std::set<int> Range(int a, int b) {
    std::set<int> s;
    for (int i = a; i <= b; ++i) s.insert(i);
    return s;
}

// Keeps only numbers that index the array and whose area has a nonzero width, so areas the skin
// leaves empty take no part in the overlap checks. Each rectangle keeps its number for the failure
// message.
template <std::size_t N>
std::vector<std::pair<int, AreaRect>> Actionable(const std::array<AreaRect, N>& areas, const std::set<int>& numbers) {
    std::vector<std::pair<int, AreaRect>> out;
    for (int n : numbers) {
        if (static_cast<std::size_t>(n) < N && areas[static_cast<std::size_t>(n)].width > 0)
            out.emplace_back(n, areas[static_cast<std::size_t>(n)]);
    }
    return out;
}

// Edges are half-open, so rectangles that only touch don't overlap. With a at x=0, width 10 and b
// at x=10, the test b.x < a.x + a.width (10 < 10) fails.
bool Overlap(const AreaRect& a, const AreaRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Turns edge coordinates into origin and size; for example, left 5 and right 25 give width 20.
AreaRect FromControl(const ControlRect& c) { return AreaRect{c.left, c.top, c.right - c.left, c.bottom - c.top}; }

// Checks each unordered pair once and names both area numbers on failure.
void ExpectNoOverlap(const std::string& page, const std::vector<std::pair<int, AreaRect>>& areas) {
    for (std::size_t i = 0; i < areas.size(); ++i) {
        for (std::size_t j = i + 1; j < areas.size(); ++j) {
            EXPECT_FALSE(Overlap(areas[i].second, areas[j].second))
                << page << ": areas " << areas[i].first << " and " << areas[j].first << " overlap";
        }
    }
}

// Reads keys 0 to 159 of each section in both languages. A missing key reads as the empty default
// and is skipped; every present entry must hold seven comma-separated fields.
TEST(ShippedSkin, EveryEntryParsesWithSixCommas) {
    for (bool english : {true, false}) {
        const SkinFiles f = SkinFilesFor(Skins(), english);
        for (const fs::path& file : {f.main, f.colour, f.advanced, f.macro, f.warning}) {
            ASSERT_TRUE(fs::exists(file)) << file;
            for (const char* section : {"BUTTONPOS", "FUN_STRING", "EDIT", "MACRODISPLAY"}) {
                for (int k = 0; k < 160; ++k) {
                    const std::string v = profile::ReadString(file, section, std::to_string(k), "", 260);
                    if (v.empty()) continue;
                    EXPECT_EQ(std::count(v.begin(), v.end(), ','), 6) << file << " " << section << " " << k;
                }
            }
        }
        // Beyond the comma count, the full load must report no message at all.
        EXPECT_TRUE(Load(english).messages.empty());
    }
}

TEST(ShippedSkin, AreasLieInsideTheWindowAndActionsDoNotOverlap) {
    const Loaded l = Load(true);
    const SkinTables& t = l.tables;
    const QImage mask = LoadSkinImage(Skins(), "main_mask.jpg");
    ASSERT_FALSE(mask.isNull());
    const QRegion window = MaskToRegion(mask);
    // Zero-width areas pass. QRegion::contains with a rectangle holds only when the whole
    // rectangle lies in the region, so an area reaching past the mask's edge fails.
    auto inside = [&](const AreaRect& a) {
        return a.width == 0 || window.contains(QRect(a.x, a.y, a.width, a.height));
    };
    for (const auto& a : t.mainAreas) EXPECT_TRUE(inside(a)) << a.x << "," << a.y;
    for (const auto& a : t.advancedAreas) EXPECT_TRUE(inside(a)) << a.x << "," << a.y;
    for (const auto& a : t.macroAreas) EXPECT_TRUE(inside(a)) << a.x << "," << a.y;
    for (const auto& a : t.ledAreas) EXPECT_TRUE(inside(a)) << a.x << "," << a.y;

    // Areas 0 to 9 form the header present on every page. `with` appends them to a page's list, so
    // the header is checked against that page's own areas.
    auto header = Actionable(t.mainAreas, Range(0, 9));
    auto with = [&](std::vector<std::pair<int, AreaRect>> page) {
        page.insert(page.end(), header.begin(), header.end());
        return page;
    };
    auto main = Actionable(t.mainAreas, kActionMain);
    // The profile name edits get numbers 100 to 102, apart from the area numbers, so failure
    // messages tell them apart.
    for (int i = 0; i < 3; ++i)
        main.emplace_back(100 + i, FromControl(t.profileNameEdits[static_cast<std::size_t>(i)]));
    ExpectNoOverlap("main", main);

    std::set<int> advanced = {1, 18, 31};
    for (int n : Range(34, 41)) advanced.insert(n);
    for (int n : Range(47, 50)) advanced.insert(n);
    for (int n : Range(60, 63)) advanced.insert(n);
    for (int n : Range(66, 117)) advanced.insert(n);
    for (int n : Range(138, 140)) advanced.insert(n);
    ExpectNoOverlap("advanced", with(Actionable(t.advancedAreas, advanced)));

    auto macro = with(Actionable(t.macroAreas, {1, 2, 3, 4, 5, 6, 7, 10, 11, 12}));
    // The macro page's edits and lists are numbered from 100 in the order listed, and each must
    // have a positive width before it joins the check.
    int id = 100;
    for (const ControlRect& c :
         {t.groupNameEdit, t.macroNameEdit, t.repeatCountEdit, t.macroList, t.eventList, t.ledStepList}) {
        EXPECT_GT(c.right, c.left);
        macro.emplace_back(id++, FromControl(c));
    }
    ExpectNoOverlap("macro", macro);

    std::set<int> led = {14, 35, 40, 41, 45};
    for (int n : Range(7, 10)) led.insert(n);
    for (int n : Range(47, 58)) led.insert(n);
    for (int n : Range(78, 80)) led.insert(n);
    ExpectNoOverlap("led", with(Actionable(t.ledAreas, led)));

    // The panels that lighting modes empty hold what they hide.
    for (int panel : {71, 72, 73, 74, 75}) EXPECT_GT(t.ledAreas[static_cast<std::size_t>(panel)].width, 0) << panel;
}

TEST(ShippedSkin, EveryPictureExistsWithItsMasksSize) {
    const struct {
        const char* mask;
        std::vector<const char*> faces;
    } families[] = {
        {"main_mask.jpg",
         {"main_normal.jpg", "main_over.jpg", "main_down.jpg", "advanced_normal.jpg", "advanced_over.jpg",
          "advanced_down.jpg", "mac_normal.jpg", "mac_over.jpg", "mac_down.jpg", "led_normal.jpg", "led_over.jpg",
          "led_down.jpg", "led_null.jpg"}},
        {"menu_mask.jpg",
         {"menu_normal.jpg", "menu_over.jpg", "menu_down.jpg", "Macro_menu_normal.jpg", "Macro_menu_over.jpg",
          "Macro_menu_down.jpg"}},
        {"menu1_mask.jpg", {"menu1_normal.jpg", "menu1_over.jpg", "menu1_down.jpg"}},
        {"more_mask.jpg", {"more_normal.jpg", "more_over.jpg", "more_down.jpg"}},
        {"warning_mask.jpg", {"warning_normal.jpg", "warning_over.jpg"}},
    };
    for (const auto& f : families) {
        const QImage mask = LoadSkinImage(Skins(), f.mask);
        ASSERT_FALSE(mask.isNull()) << f.mask;
        // Every face of a family must match its mask's size; a missing face loads as a null 0x0
        // image and fails here.
        for (const char* face : f.faces) EXPECT_EQ(LoadSkinImage(Skins(), face).size(), mask.size()) << face;
    }
    // The popups' rows fit their openers: 15 rows of the menu masks, 3 of the
    // Macro page menu, whose width is its button's; the button popup is one
    // pixel wider than the assignment fields.
    const SkinTables t = Load(true).tables;
    // Row heights come from integer division: the more popup's height over its 3 rows must equal
    // the menu popup's height over its 15 rows.
    const QSize more = LoadSkinImage(Skins(), "more_mask.jpg").size();
    EXPECT_EQ(more.width(), t.macroAreas[4].width);
    EXPECT_EQ(more.height() / 3, LoadSkinImage(Skins(), "menu_mask.jpg").height() / 15);
    EXPECT_EQ(LoadSkinImage(Skins(), "menu1_mask.jpg").width(), t.mainAreas[20].width + 1);
    EXPECT_EQ(LoadSkinImage(Skins(), "menu_mask.jpg").width(), t.ledAreas[35].width);
}

// A face beside its 2x version: the 2x one must be twice the size; `meanDifference`
// is how far the halved 2x face is from the 1x one (per channel, on average) and
// `split` how many 1x pixels the 2x face draws as two pixels that differ.
void CompareTwiceFace(const std::string& face, double& meanDifference, int& split) {
    // ASSERTs here only leave this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test.
    const QImage one = LoadSkinImage(Skins(), face + ".jpg");
    const QImage two = LoadSkinImage(Skins(), face + "@2x.jpg");
    ASSERT_FALSE(one.isNull()) << face;
    ASSERT_EQ(two.size(), one.size() * 2) << face;
    // Halving with smooth filtering blends neighbouring pixels, so a 2x face with the 1x drawing
    // comes out close to it pixel by pixel.
    const QImage halved = two.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double difference = 0;
    split = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y), b = halved.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            // Compares the left and right pixels of the top row of each 2x2 block. A 1x face
            // merely duplicated to 2x gives identical pairs and a split of 0. Only pairs whose
            // channel differences sum past 60 count.
            const QRgb p = two.pixel(2 * x, 2 * y), q = two.pixel(2 * x + 1, 2 * y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60)
                ++split;
        }
    }
    // Averages over every channel of every 1x pixel; for example, a 100x50 face divides by 15000.
    meanDifference = difference / (3.0 * one.width() * one.height());
}

// The window's faces at 2x for scaled screens: twice the size, the same
// drawing (halved, they come close to the 1x face), and sharper than the 1x
// face enlarged (pixel pairs of one 1x pixel differ along edges and labels).
TEST(ShippedSkin, WindowFacesExistAtTwiceTheSizeWithTheSameDrawing) {
    for (const char* face :
         {"main_normal", "main_over", "main_down", "advanced_normal", "advanced_over", "advanced_down", "mac_normal",
          "mac_over", "mac_down", "led_normal", "led_over", "led_down", "led_null"}) {
        double difference = 0;
        int split = 0;
        ASSERT_NO_FATAL_FAILURE(CompareTwiceFace(face, difference, split));
        // On average each channel may differ by less than 6 of 255, and more than 500 pixel pairs
        // must differ.
        EXPECT_LT(difference, 6.0) << face;
        EXPECT_GT(split, 500) << face;
    }
}

// The popups' and the warning's faces at 2x: twice the size and the same
// drawing, like the window's. Their flat bands hold few edges, so only the
// faces with slanted or rounded strokes (chevrons, the warning's triangle and
// buttons) are asked to show pixel pairs that differ.
TEST(ShippedSkin, PopupAndWarningFacesExistAtTwiceTheSizeWithTheSameDrawing) {
    const struct {
        const char* face;
        int splitAtLeast;
    } faces[] = {
        {"menu_normal", 0},      {"menu_over", 0},          {"menu_down", 0},        {"menu1_normal", 40},
        {"menu1_over", 40},      {"menu1_down", 40},        {"more_normal", 0},      {"more_over", 0},
        {"more_down", 0},        {"Macro_menu_normal", 40}, {"Macro_menu_over", 40}, {"Macro_menu_down", 40},
        {"warning_normal", 100}, {"warning_over", 100},
    };
    for (const auto& f : faces) {
        double difference = 0;
        int split = 0;
        ASSERT_NO_FATAL_FAILURE(CompareTwiceFace(f.face, difference, split));
        EXPECT_LT(difference, 6.0) << f.face;
        // A threshold of 0 skips the sharpness check for the flat faces, which must still be twice
        // the size and close to the 1x drawing.
        if (f.splitAtLeast > 0) {
            EXPECT_GE(split, f.splitAtLeast) << f.face;
        }
    }
}

// Walks from the border through hole pixels; a hole not reached is a stray
// pinhole inside the window, a window pixel not connected to the body a speck.
TEST(ShippedSkin, MaskEdgesAreClean) {
    for (const char* name : {"main_mask.jpg", "warning_mask.jpg"}) {
        const QImage mask = LoadSkinImage(Skins(), name);
        ASSERT_FALSE(mask.isNull());
        const int w = mask.width(), h = mask.height();
        for (bool holes : {true, false}) {
            // Breadth-first flood fill over 4-neighbours. Holes spread from every border pixel and
            // window pixels from the centre, which must itself be window for the body pass to
            // reach anything.
            std::vector<char> seen(static_cast<std::size_t>(w * h), 0);
            std::deque<QPoint> todo;
            auto want = [&](int x, int y) { return IsMaskHole(mask.pixel(x, y)) == holes; };
            auto push = [&](int x, int y) {
                // Bounds and the seen flag are checked before the pixel's kind, so each pixel is
                // queued at most once.
                if (x < 0 || y < 0 || x >= w || y >= h || seen[static_cast<std::size_t>(y * w + x)] || !want(x, y))
                    return;
                seen[static_cast<std::size_t>(y * w + x)] = 1;
                todo.emplace_back(x, y);
            };
            if (holes) {
                for (int x = 0; x < w; ++x) push(x, 0), push(x, h - 1);
                for (int y = 0; y < h; ++y) push(0, y), push(w - 1, y);
            } else {
                push(w / 2, h / 2);
            }
            while (!todo.empty()) {
                const QPoint p = todo.front();
                todo.pop_front();
                push(p.x() + 1, p.y()), push(p.x() - 1, p.y()), push(p.x(), p.y() + 1), push(p.x(), p.y() - 1);
            }
            // Any pixel of the wanted kind that the fill did not reach is stray, including pixels
            // joined to the rest only diagonally.
            int stray = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) stray += want(x, y) && !seen[static_cast<std::size_t>(y * w + x)];
            }
            EXPECT_EQ(stray, 0) << name << (holes ? ": pinholes" : ": specks");
        }
    }
}

TEST(ShippedSkin, NamesArePresentAndLabelsFitInBothLanguages) {
    for (bool english : {true, false}) {
        const SkinTables t = Load(english).tables;
        // Function names 1 to 39 must be present; index 0 is not checked.
        for (int i = 1; i <= 39; ++i) EXPECT_FALSE(t.functionNames[static_cast<std::size_t>(i)].empty()) << i;
        // English labels are measured in Arial and Chinese ones in a Chinese interface font, at
        // 8.5 points, with 9.5 points for the larger labels.
        QFont label(english ? "Arial" : "微软雅黑");
        label.setPointSizeF(8.5);
        QFont large = label;
        large.setPointSizeF(9.5);
        const QFontMetrics small(label), big(large);
        // Empty labels and zero-width areas are skipped, and a label may run up to 2 pixels past
        // its area's width.
        auto fits = [&](const std::string& text, const AreaRect& a, const QFontMetrics& fm, const char* where, int n) {
            if (text.empty() || a.width == 0) return;
            EXPECT_LE(fm.horizontalAdvance(QString::fromStdString(text)), a.width + 2)
                << where << " " << n << " '" << text << "' " << (english ? "en" : "cn");
        };
        auto all = [&](const auto& labels, const auto& areas, const char* where, auto fontOf) {
            for (std::size_t n = 0; n < labels.size(); ++n)
                fits(labels[n], areas[n], fontOf(n), where, static_cast<int>(n));
        };
        // On the main page, labels 6 to 9 use the larger font. On the macro page it is reversed:
        // labels 14 to 16 are small and the rest large.
        all(t.mainLabels, t.mainAreas, "main",
            [&](std::size_t n) -> const QFontMetrics& { return n >= 6 && n <= 9 ? big : small; });
        all(t.advancedLabels, t.advancedAreas, "advanced", [&](std::size_t) -> const QFontMetrics& { return small; });
        all(t.macroLabels, t.macroAreas, "macro",
            [&](std::size_t n) -> const QFontMetrics& { return n >= 14 && n <= 16 ? small : big; });
        all(t.ledLabels, t.ledAreas, "led", [&](std::size_t) -> const QFontMetrics& { return small; });
        // The advanced, LED and warning pages measure every label in the small font. The function
        // names are then measured against main area 20, the assignment field width.
        all(t.warningLabels, t.warningAreas, "warning", [&](std::size_t) -> const QFontMetrics& { return small; });
        // Function names are shown in the assignment fields and the popups.
        for (int i = 1; i <= 39; ++i)
            fits(t.functionNames[static_cast<std::size_t>(i)], t.mainAreas[20], small, "function", i);
    }
}

}  // namespace
}  // namespace kx700
