// Painting the main window: one composed frame, copied in one step.
#include <QPaintEvent>
#include <QPainter>

#include "ui/apply_controller.h"
#include "ui/areas.h"
#include "ui/keyboard_walk.h"
#include "ui/led_page.h"
#include "ui/macro_page.h"
#include "ui/main_window.h"
#include "ui/page_painter.h"
#include "ui/wayland.h"

namespace kx700::ui {

QImage CORV_ZOvizaDlg::renderFrame(const QRegion& only) {
    PaintModel m;
    m.interaction = interaction_;
    m.settings = &session_.settings;
    m.currentProfile = session_.currentProfile;
    m.english = session_.englishInterface;
    m.skin = &skin_;
    m.labelFont = fonts_.label;
    m.largeFont = fonts_.large;
    m.macroName = [this](std::int32_t v) { return macroName(v); };
    m.recording = macroPage_->recording();
    m.currentRunMode = macroPage_->currentRunMode();
    m.previewTick = ledPage_->previewTick();
    m.previewLayers = &ledPage_->previewLayers();
    m.devicePixelRatio = devicePixelRatioF();
    for (std::size_t i = 0; i < links_.size(); ++i) m.linkSet[i] = !links_[i].empty();
    QImage frame;
    PaintPage(frame, m, images_, only);
    apply_->paint(frame, only);
    walk_->paintRing(frame, only);
    return frame;
}

void CORV_ZOvizaDlg::paintEvent(QPaintEvent* event) {
    if (options_.hideAtStart) {
        // -HIDE: the window shows during start-up and minimises at its first paint.
        options_.hideAtStart = false;
        showMinimized();
    }
    // A progress step or a hover repaints a small part: painting only that
    // keeps the event loop free while an apply runs.
    PaintShaped(*this, renderFrame(event->region()), mask());
}

}  // namespace kx700::ui
