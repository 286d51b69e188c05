/*
 * Loads skin pictures from a folder and prepares them for painting at a screen's pixel ratio.
 * SkinImageCache keeps each decoded file with its modification time and size, so a repaint decodes
 * again only when the file has changed. It also keeps a small table of pictures derived from a
 * source picture and a ratio. loadAt picks an @2x file when the ratio calls for it, canvasAt gives
 * a picture scaled to the ratio that the caller may paint on, and CopyPart draws a rectangle of a
 * face in logical units; MaskToRegion turns a mask picture into the region of its non-hole pixels.
 */
#include "skin/images.h"

#include <QImageReader>
#include <QPainter>
#include <QString>
#include <cmath>
#include <system_error>
#include <vector>

namespace kx700 {
namespace fs = std::filesystem;

namespace {

QImage Decode(const fs::path& file) {
    QImageReader reader(QString::fromStdString(file.string()));
    // Pixels are taken as stored, without orientation metadata turning them. Every picture comes
    // out as RGB32, so later code can read scan lines as QRgb, and a file that fails to decode
    // gives a null image.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) return QImage();
    return image.convertToFormat(QImage::Format_RGB32);
}

std::string TwiceName(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::string(name) + "@2x";
    return std::string(name.substr(0, dot)) + "@2x" + std::string(name.substr(dot));
}

}  // namespace

QImage SkinImageCache::load(std::string_view name) {
    // In OnRequest mode an entry already confirmed is returned without touching the disk; in any
    // other case every call checks the file.
    if (recheck_ == Recheck::OnRequest) {
        auto known = entries_.find(name);
        if (known != entries_.end() && known->second.checked) return known->second.image;
    }
    ++fileChecks_;
    const fs::path file = folder_ / fs::path(std::string(name));
    std::error_code ec;
    const auto time = fs::last_write_time(file, ec);
    // file_size runs only when the time was read, so either failure leads to the branch below,
    // which drops the entry and returns a null image.
    const auto size = ec ? 0 : fs::file_size(file, ec);
    if (ec) {
        entries_.erase(std::string(name));
        return QImage();
    }
    auto it = entries_.find(name);
    // Same time and size means the decoded picture is still good.
    if (it != entries_.end() && it->second.time == time && it->second.size == size) {
        it->second.checked = true;
        return it->second.image;
    }
    QImage image = Decode(file);
    // A file that failed to decode is stored too, as a null image, so it is not decoded again
    // until its time or size changes.
    entries_[std::string(name)] = Entry{time, size, image};
    return image;
}

QImage LoadSkinImage(const fs::path& skinsFolder, std::string_view name) {
    std::error_code ec;
    const fs::path file = skinsFolder / fs::path(std::string(name));
    if (!fs::is_regular_file(file, ec)) return QImage();
    return Decode(file);
}

// Scans row by row for runs of non-hole pixels and merges consecutive rows with identical runs
// into bands. If rows 0 to 2 hold [2,5) and row 3 holds [0,5), the first band yields the rect at x
// 2, y 0 with width 3 and height 3. Rects come out sorted by band and then by x, with one height
// per band and gaps between runs, the layout setRects takes.
QRegion MaskToRegion(const QImage& maskIn) {
    if (maskIn.isNull()) return QRegion();
    const QImage mask = maskIn.format() == QImage::Format_RGB32 || maskIn.format() == QImage::Format_ARGB32
                            ? maskIn
                            : maskIn.convertToFormat(QImage::Format_RGB32);
    const int w = mask.width();
    const int h = mask.height();

    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> previous;  // runs [start, end) of the band being grown
    std::vector<std::pair<int, int>> runs;
    int bandTop = 0;

    auto flush = [&](int bandBottom) {
        for (const auto& [x0, x1] : previous) rects.emplace_back(x0, bandTop, x1 - x0, bandBottom - bandTop);
    };
    for (int y = 0; y < h; ++y) {
        runs.clear();
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        int x = 0;
        while (x < w) {
            while (x < w && IsMaskHole(line[x])) ++x;
            const int start = x;
            while (x < w && !IsMaskHole(line[x])) ++x;
            if (x > start) runs.emplace_back(start, x);
        }
        // A change of runs closes the band above at this row, while row 0 only starts the first
        // band; a band of rows with no runs adds no rects.
        if (y == 0 || runs != previous) {
            if (y > 0) flush(y);
            previous = runs;
            bandTop = y;
        }
    }
    // Closes the last band; an image of zero height adds nothing.
    flush(h);
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

// Keyed by the source's cacheKey and the ratio; make runs only on a miss.
QImage SkinImageCache::derived(const QImage& source, qreal ratio, const std::function<QImage()>& make) {
    const std::pair<qint64, qreal> key{source.cacheKey(), ratio};
    if (const auto it = derived_.find(key); it != derived_.end()) return it->second;
    // Old faces (a file changed on disk, another ratio) are not asked for
    // again; a few pages' worth is all a window needs.
    constexpr std::size_t kKept = 16;
    // At the limit the whole table is emptied, not just the oldest entry.
    if (derived_.size() >= kKept) derived_.clear();
    ++derivations_;
    return derived_.emplace(key, make()).first->second;
}

void CopyPart(QPainter& p, const QImage& face, const QRect& r) {
    if (face.isNull() || r.isEmpty()) return;
    const qreal d = face.devicePixelRatio();
    // At ratio 1 on both sides, r is copied pixel for pixel. Otherwise r is in logical units and
    // the source rectangle is scaled by the face's ratio: with d = 2, an r of 20x20 at 10,10 reads
    // the pixels 40x40 at 20,20.
    if (d == 1 && p.device()->devicePixelRatio() == 1) {
        p.drawImage(r.topLeft(), face, r);
        return;
    }
    p.drawImage(QRectF(r), face, QRectF(r.x() * d, r.y() * d, r.width() * d, r.height() * d));
}

QImage SkinImageCache::loadAt(std::string_view name, qreal ratio) {
    QImage one = load(name);
    if (ratio <= 1 || one.isNull()) return one;
    const QImage twice = load(TwiceName(name));
    // The @2x file is used only at exactly twice the size: a 100x50 picture needs a 200x100 one,
    // otherwise the plain picture serves.
    if (twice.isNull() || twice.size() != one.size() * 2) return one;
    // Tagging a shared picture with its ratio copies all of it; done once
    // while the file stays the same, not at every repaint.
    return derived(twice, 2, [&] {
        QImage tagged = twice;
        tagged.setDevicePixelRatio(2);
        return tagged;
    });
}

QImage SkinImageCache::canvasAt(const QImage& face, qreal ratio) {
    if (face.isNull()) return QImage();
    // Ratios below 1 are treated as 1.
    if (ratio <= 1) ratio = 1;
    if (face.devicePixelRatio() == ratio) {
        // A deep copy, so painting on the canvas leaves the face alone.
        QImage canvas = face.copy();
        canvas.setDevicePixelRatio(ratio);
        return canvas;
    }
    // The cached result is copied before it is returned, so the caller's painting never reaches
    // the table.
    return derived(face, ratio,
                   [&] {
                       // The canvas is the logical size times the ratio, rounded up: 101x50 at 1.5
                       // gives 152x75, filled black and then drawn over smoothly.
                       const QSizeF logical = face.deviceIndependentSize();
                       QImage base(static_cast<int>(std::ceil(logical.width() * ratio)),
                                   static_cast<int>(std::ceil(logical.height() * ratio)), QImage::Format_RGB32);
                       base.setDevicePixelRatio(ratio);
                       base.fill(Qt::black);
                       QPainter q(&base);
                       q.setRenderHint(QPainter::SmoothPixmapTransform, true);
                       q.drawImage(QRectF(QPointF(), logical), face);
                       return base;
                   })
        .copy();
}

}  // namespace kx700
