// Skin pictures and the regions cut from masks.
#include "skin/images.h"

#include <gtest/gtest.h>

#include <QImage>
#include <random>

#include "../support/temp_dir.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;

// The rule as the window system applied it: the mask's rectangle, then every
// light pixel taken away one at a time, column by column.
QRegion PixelByPixel(const QImage& mask) {
    // Starts from the whole rectangle and removes each hole pixel with XOR. Every pixel is visited
    // once and lies inside the rectangle, so XOR only ever takes pixels away. A 4x1 mask with
    // holes at x=1 and x=3 leaves the squares at x=0 and x=2.
    QRegion r(0, 0, mask.width(), mask.height());
    for (int x = 0; x < mask.width(); ++x) {
        for (int y = 0; y < mask.height(); ++y) {
            if (IsMaskHole(mask.pixel(x, y))) r ^= QRegion(x, y, 1, 1);
        }
    }
    return r;
}

TEST(MaskRegion, ThresholdIsAboveOneHundredInEveryChannel) {
    QImage mask(4, 1, QImage::Format_RGB32);
    // A pixel is a hole only when all three channels exceed 100. So 101 everywhere is a hole,
    // while 100 in any one channel keeps the pixel, even beside two channels of 255.
    mask.setPixel(0, 0, qRgb(100, 100, 100));  // stays
    mask.setPixel(1, 0, qRgb(101, 101, 101));  // hole
    mask.setPixel(2, 0, qRgb(100, 255, 255));  // stays
    mask.setPixel(3, 0, qRgb(255, 255, 101));  // hole
    const QRegion r = MaskToRegion(mask);
    EXPECT_TRUE(r.contains(QPoint(0, 0)));
    EXPECT_FALSE(r.contains(QPoint(1, 0)));
    EXPECT_TRUE(r.contains(QPoint(2, 0)));
    EXPECT_FALSE(r.contains(QPoint(3, 0)));
    EXPECT_EQ(r, PixelByPixel(mask));
}

TEST(MaskRegion, EqualsThePixelRuleOnNoiseAndOnTheShippedMasks) {
    // The fixed seed draws the same noise on every run, so a failing round can be replayed. Widths
    // 37 to 56 vary where runs of holes meet the row ends.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        QImage mask(37 + round, 23, QImage::Format_RGB32);
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                // Red and blue share v (90..109) and green lies in 95..104. A pixel is a hole when
                // v is 101..109 (9 of 20) and green is 101..104 (4 of 10), which is about 18% of
                // pixels.
                const int v = 90 + static_cast<int>(rng() % 20);  // straddles the threshold
                mask.setPixel(x, y, qRgb(v, 95 + static_cast<int>(rng() % 10), v));
            }
        }
        EXPECT_EQ(MaskToRegion(mask), PixelByPixel(mask)) << "round " << round;
    }
    const char* stage = std::getenv("KX700_TEST_STAGE");
    ASSERT_NE(stage, nullptr);
    for (const char* name : {"main_mask.jpg", "warning_mask.jpg"}) {
        const QImage mask = LoadSkinImage(fs::path(stage) / "skins", name);
        ASSERT_FALSE(mask.isNull()) << name;
        EXPECT_EQ(MaskToRegion(mask), PixelByPixel(mask)) << name;
    }
    // An image with no pixels gives an empty region.
    EXPECT_TRUE(MaskToRegion(QImage()).isEmpty());
}

TEST(SkinImages, MissingOrBrokenFilesGiveEmptyPictures) {
    testing::TempDir dir;
    testing::WriteBytes(dir / "broken.jpg", "not a picture");
    EXPECT_TRUE(LoadSkinImage(dir.path(), "none.jpg").isNull());
    EXPECT_TRUE(LoadSkinImage(dir.path(), "broken.jpg").isNull());
    SkinImageCache cache(dir.path());
    EXPECT_TRUE(cache.load("broken.jpg").isNull());

    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString((dir / "pic.png").string())));
    // Equal cacheKey values show the second load returned the same decoded image, not a fresh
    // decode.
    const QImage first = cache.load("pic.png");
    EXPECT_EQ(first.size(), QSize(8, 6));
    EXPECT_EQ(cache.load("pic.png").cacheKey(), first.cacheKey()) << "served from the cache";

    QImage blue(9, 6, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(blue.save(QString::fromStdString((dir / "pic.png").string())));
    // A rewrite with a new width is picked up on the next load, and a removed file gives a null
    // image rather than the last one decoded.
    EXPECT_EQ(cache.load("pic.png").size(), QSize(9, 6)) << "a changed file is decoded again";
    fs::remove(dir / "pic.png");
    EXPECT_TRUE(cache.load("pic.png").isNull());
}

// Asked to look at files only on request, the cache serves what it decoded
// until recheck(), and then notices a changed file.
TEST(SkinImages, OnRequestLooksAtTheFileOnlyAfterARecheck) {
    testing::TempDir dir;
    auto write = [&](int width) {
        QImage image(width, 4, QImage::Format_RGB32);
        image.fill(qRgb(0, 200, 0));
        ASSERT_TRUE(image.save(QString::fromStdString((dir / "pic.png").string())));
    };
    write(5);
    SkinImageCache cache(dir.path(), SkinImageCache::Recheck::OnRequest);
    EXPECT_EQ(cache.load("pic.png").width(), 5);
    // fileChecks counts how often the cache looked at the file. It looks once for the first
    // decode, not again until recheck(), and once after it, giving 1, 1, 2.
    EXPECT_EQ(cache.fileChecks(), 1u);
    write(7);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.load("pic.png").width(), 5) << "served without looking";
    EXPECT_EQ(cache.fileChecks(), 1u);
    cache.recheck();
    EXPECT_EQ(cache.load("pic.png").width(), 7) << "looked at once after the recheck";
    EXPECT_EQ(cache.load("pic.png").width(), 7);
    EXPECT_EQ(cache.fileChecks(), 2u);

    // A fresh cache in the default mode looks at the file on each of its three loads.
    SkinImageCache every(dir.path());
    for (int i = 0; i < 3; ++i) (void)every.load("pic.png");
    EXPECT_EQ(every.fileChecks(), 3u) << "the default looks at every load";
}

}  // namespace
}  // namespace kx700
