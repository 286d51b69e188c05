#include "ui/apply_controller.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <utility>

#include "ui/apply_indicators.h"
#include "ui/apply_runner.h"
#include "ui/areas.h"
#include "ui/macro_page.h"
#include "ui/main_window.h"
#include "ui/mouse_presence.h"
#include "ui/popup_controller.h"
#include "ui/power_events.h"

namespace kx700::ui {

ApplyController::ApplyController(CORV_ZOvizaDlg& window, Session& session)
    : QObject(&window), window_(window), session_(session) {
    runner_ = new ApplyRunner(session_, this);
    connect(runner_, &ApplyRunner::progressed, this,
            [this] { window_.update(window_.areaRect(Page::Main, area::header::kApply).adjusted(-2, -2, 2, 2)); });
    // A paint measures the gauge when the record or the macro table changed;
    // this measures afresh every half second for the changes that reach
    // neither, or come without a repaint of their own (a group file changed
    // on disk, an edit in a list box).
    // It runs only while the window is in view (setGaugeChecks).
    gaugeCheck_ = new QTimer(this);
    gaugeCheck_->setObjectName(QStringLiteral("gaugeCheck"));
    gaugeCheck_->setInterval(500);
    connect(gaugeCheck_, &QTimer::timeout, this, [this] {
        const Page page = window_.currentPage();
        if (!window_.isVisible() || MacroGaugeRect(page).isEmpty()) return;
        gaugeMeasuredFor_.reset();  // a group file may have changed on disk
        const MacroGauge g = MakeMacroGauge(macroMemory(), session_.englishInterface, session_.profileNames);
        if (g.figure + g.over != gaugeShown_) window_.update(MacroGaugeRect(page));
    });
    doneNoteTimer_ = new QTimer(this);
    doneNoteTimer_->setSingleShot(true);
    doneNoteTimer_->setInterval(CORV_ZOvizaDlg::kDoneNoteMs);
    connect(doneNoteTimer_, &QTimer::timeout, this, [this] {
        doneNote_.clear();
        window_.update(indicatorsRect());
    });
}

bool ApplyController::start(std::function<void(const programming::ApplyResult&)> done) {
    if (window_.ended_ || applying() || !window_.mousePresent()) return false;
    window_.popups().close();  // a popup left open could change the record being written
    applyNote_.clear();
    doneNote_.clear();
    qApp->installEventFilter(this);
    const bool started = runner_->start([this, done = std::move(done)](const programming::ApplyResult& r) {
        if (done) done(r);
        if (r.succeeded()) showDoneNote(DoneNote(DoneAction::Apply, session_.englishInterface));
        ended();
    });
    // Only the bar and the notes change; the whole page waits for the end.
    window_.update(indicatorsRect());
    return started;
}

bool ApplyController::applying() const { return runner_->running(); }

QRect ApplyController::indicatorsRect() const {
    return ApplyIndicatorsRect(window_.areaRect(Page::Main, area::header::kApply));
}

void ApplyController::ended() {
    qApp->removeEventFilter(this);
    applyNote_.clear();
    if (window_.macroPage().shown()) window_.macroPage().FillMacroList();
    window_.update();
    // What the monitor reported meanwhile, in order: a correction may now
    // rewrite the block the apply placed.
    const std::vector<programming::MonitorEvent> held = std::exchange(held_, {});
    for (const programming::MonitorEvent& e : held) {
        if (window_.ended_) break;
        window_.onMonitorEvent(e);
    }
    if (exitAfterApply_ && !window_.ended_) window_.ExitProgram();
    if (powerApplyPending_) window_.OnPowerBroadcast();
}

bool ApplyController::hold(const programming::MonitorEvent& event) {
    if (!applying() || event.kind == programming::MonitorEvent::Kind::HostAnswer) return false;
    held_.push_back(event);
    return true;
}

bool ApplyController::deferExit() {
    if (!applying()) return false;
    // The mouse is left with a whole image, and the exit notice after it.
    exitAfterApply_ = true;
    refuse();
    return true;
}

void ApplyController::watchPowerEvents() {
    auto* power = new PowerEvents(this);
    connect(power, &PowerEvents::powerEvent, this, [this](bool) { window_.OnPowerBroadcast(); });
}

void ApplyController::powerEvent() {
    // Nobody asked for this apply: a record that was never loaded is not
    // worth a message box on every wake.
    if (window_.ended_ || !session_.settingsLoaded) return;
    // The mouse may have lost its memory while the machine slept; an event
    // that finds the link busy or the mouse away must still program it.
    powerApplyPending_ = applying() || !window_.mousePresent();
    if (!powerApplyPending_) window_.StartApply();
}

void ApplyController::showDoneNote(const QString& note) {
    doneNote_ = note;
    if (note.isEmpty())
        doneNoteTimer_->stop();
    else
        doneNoteTimer_->start();
    window_.update(indicatorsRect());
}

void ApplyController::refuse() {
    applyNote_ = ApplyBusyNote(session_.englishInterface);
    window_.update(indicatorsRect());
}

bool ApplyController::eventFilter(QObject* watched, QEvent* event) {
    // The page's own controls (name boxes, lists) while an apply writes.
    if (!applying() || watched == &window_ || !watched->isWidgetType() ||
        !window_.isAncestorOf(static_cast<QWidget*>(watched)))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress: refuse(); return true;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::InputMethod: return true;
        default: return QObject::eventFilter(watched, event);
    }
}

programming::MacroMemoryUse ApplyController::macroMemory() const {
    GaugeInputs now{session_.settings,
                    session_.currentProfile,
                    session_.memoryBankBit,
                    session_.macros.groups.currentGroup,
                    session_.macros.groups.groupCount,
                    session_.macros.table};
    if (gaugeMeasuredFor_ != now) {
        gaugeMeasured_ = programming::MeasureMacroMemory(session_);
        gaugeMeasuredFor_ = now;
    }
    return gaugeMeasured_;
}

void ApplyController::setGaugeChecks(bool on) {
    if (on)
        gaugeCheck_->start();
    else
        gaugeCheck_->stop();
}

void ApplyController::paint(QImage& frame, const QRegion& only) {
    if (frame.isNull()) return;
    QPainter p(&frame);
    if (!only.isEmpty()) p.setClipRegion(only);
    const Page page = window_.currentPage();
    const QFont& font = window_.fonts().label;
    const QRect gaugeRect = MacroGaugeRect(page);
    if (!gaugeRect.isEmpty() && (only.isEmpty() || only.intersects(gaugeRect))) {
        // Assignments and macro edits change it from many places: every
        // paint asks, and macroMemory() measures only when they did.
        const MacroGauge gauge = MakeMacroGauge(macroMemory(), session_.englishInterface, session_.profileNames);
        PaintMacroGauge(p, gaugeRect, gauge, font);
        gaugeShown_ = gauge.figure + gauge.over;
    }
    // Where the footer holds the gauge, the notes stay right of it.
    const QRect apply = window_.areaRect(Page::Main, area::header::kApply);
    const bool inFooter = !gaugeRect.isEmpty() && gaugeRect.top() >= apply.top() - 8;
    const int noteLeftLimit = inFooter ? gaugeRect.right() + 8 : 16;
    if (!window_.mousePresent()) {
        PaintApplyUnavailable(p, apply, session_.englishInterface, font);
        PaintShortNote(p, apply, doneNote_, false, font, noteLeftLimit);
        PaintUnpluggedBanner(p, static_cast<int>(frame.deviceIndependentSize().width()), session_.englishInterface,
                             font);
    } else if (applying()) {
        PaintApplyProgress(p, apply, runner_->done(), runner_->total(), session_.englishInterface, applyNote_, font,
                           noteLeftLimit);
    } else {
        PaintShortNote(p, apply, doneNote_, false, font, noteLeftLimit);
    }
}

}  // namespace kx700::ui
