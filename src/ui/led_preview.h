#pragma once

// The Led page's live preview: what the mouse's lights would show for the
// settings in the record at a given tick of the page's repaint timer. It is
// drawn from the record alone; nothing is read from the mouse.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <array>
#include <optional>
#include <vector>

#include "settings/mouse_settings.h"
#include "skin/layout.h"

namespace kx700::ui {

// Ticks of one breath (dark, bright, dark again).
inline constexpr int kPreviewBreathTicks = 10;
// Ticks after which every effect has shown each of its states: a breath for
// each of the up to four colours of the cycle.
inline constexpr int kPreviewRoundTicks = 4 * kPreviewBreathTicks;

struct PreviewLights {
    std::optional<QColor> strip;                     // nullopt: dark
    std::array<std::optional<QColor>, 7> buttons{};  // by button, 0-6 as on the Buttons page
};

// The four colours as the swatches show them: the user's colours while
// custom colours are on, otherwise the built-in ones.
using PreviewPalette = std::array<QColor, 4>;

// The lights at `tick` (counted from the page's entry) for the current
// profile.
PreviewLights PreviewLightsAt(const MouseSettings& s, int profile, int tick, const PreviewPalette& palette);

// Where the skin puts the preview's lamps (areas of the Led table). The
// strip, the logo and the underglow show the strip's light.
struct PreviewLamps {
    AreaRect strip, logo, underglow;
    std::array<AreaRect, 7> buttons{};
};

PreviewLamps PreviewLampsOf(const SkinTables& skin);

// Lights the lamps on the canvas.
void DrawPreview(QPainter& p, const PreviewLights& lights, const PreviewLamps& lamps);

// Every pixel DrawPreview may touch, halos included: what a tick repaints.
QRect PreviewBounds(const PreviewLamps& lamps);

// The lamps as drawn layers, kept by what they show. The effects repeat
// their few states over and over, and Qt fills a large antialiased gradient
// on its thread pool, waking two threads for every fill: drawing a layer
// once and copying it afterwards keeps an idle page quiet.
class PreviewLayers {
public:
    // DrawPreview, through a layer drawn the first time these lights are shown.
    void draw(QPainter& p, const PreviewLights& lights, const PreviewLamps& lamps);
    // Draws the layer of these lights for a canvas like p's, without drawing
    // on p: a page draws every state of its effect at once, and the ticks
    // after that only copy.
    void prepare(const QPainter& p, const PreviewLights& lights, const PreviewLamps& lamps);
    std::size_t drawn() const { return drawn_; }  // layers drawn so far

private:
    struct Layer {
        std::optional<QRgb> strip;
        std::array<std::optional<QRgb>, 7> buttons{};
        QRect bounds;
        qreal ratio = 1;  // the canvas's device pixel ratio
        QImage image;
    };
    const Layer* layer(const QPainter& p, const PreviewLights& lights, const PreviewLamps& lamps);

    std::vector<Layer> layers_;
    std::size_t drawn_ = 0;
};

}  // namespace kx700::ui
