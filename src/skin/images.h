#pragma once

// Skin pictures and the window shapes cut from mask pictures.

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace kx700 {

// Decoded skin pictures, kept while their file is unchanged: the window paints
// its full-size faces on every repaint, and decoding them each time would cost
// more than the paint itself. A missing or undecodable file gives an empty
// picture (0 x 0) and no message.
class SkinImageCache {
public:
    enum class Recheck {
        EveryLoad,  // every load looks at the file's size and time
        OnRequest,  // a file is looked at once after each recheck() (and at its first load)
    };
    explicit SkinImageCache(std::filesystem::path skinsFolder, Recheck recheck = Recheck::EveryLoad)
        : folder_(std::move(skinsFolder)), recheck_(recheck) {}

    // The picture `name` of the skins folder, as 32-bit RGB.
    QImage load(std::string_view name);

    void clear() {
        entries_.clear();
        derived_.clear();
    }
    // A picture made from a loaded one at a screen's pixel ratio (a face
    // smoothly rescaled to 150 %, say), made once while that picture stays
    // the same: a caret's blink then repaints without rescaling a whole face.
    QImage derived(const QImage& source, qreal ratio, const std::function<QImage()>& make);
    // The picture `name` for a screen of `ratio` device pixels per point:
    // above 1 the skin's name@2x twin, tagged with ratio 2, where it has one
    // of exactly twice the size (a skin may ship only 1x pictures, or a 2x
    // one that does not match); the 1x picture otherwise.
    QImage loadAt(std::string_view name, qreal ratio);
    // A canvas to paint a frame on at `ratio`, in `face`'s size in points:
    // the face itself where its ratio is the screen's, else the face
    // smoothly rescaled (made once per face and ratio). Texts and areas
    // painted onto it then land on device pixels instead of being enlarged
    // with the whole frame. Empty for an empty face.
    QImage canvasAt(const QImage& face, qreal ratio);
    // With Recheck::OnRequest: the next load of each picture looks at its file
    // again. A repaint of a few pixels (a caret's blink) then costs no disk
    // access; the window asks when a page comes into view.
    void recheck() {
        for (auto& [name, entry] : entries_) entry.checked = false;
    }
    // How many times a file was looked at on disk (size, time, decoding).
    std::size_t fileChecks() const { return fileChecks_; }
    // How many derived pictures were made.
    std::size_t derivations() const { return derivations_; }

private:
    struct Entry {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        QImage image;
        bool checked = true;
    };
    std::filesystem::path folder_;
    Recheck recheck_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::map<std::pair<qint64, qreal>, QImage> derived_;  // by the source's cacheKey and the ratio
    std::size_t fileChecks_ = 0;
    std::size_t derivations_ = 0;
};

// Paints the part `r` (in points) of a face onto the same place of `p`,
// whatever the face's and the painter's pixel ratios: a hot row's band, a
// hovered button.
void CopyPart(QPainter& p, const QImage& face, const QRect& r);

// One-shot load without a cache.
QImage LoadSkinImage(const std::filesystem::path& skinsFolder, std::string_view name);

// A mask pixel is a hole in the window when its red, green and blue are all
// above 100.
inline bool IsMaskHole(QRgb p) { return qRed(p) > 100 && qGreen(p) > 100 && qBlue(p) > 100; }

// The window region of a mask: its rectangle without the hole pixels, built
// from horizontal runs, rows with equal runs merged into bands.
QRegion MaskToRegion(const QImage& mask);

}  // namespace kx700
