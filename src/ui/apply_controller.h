#pragma once

// The window's apply from its start to its end: the runner, the monitor events
// and the exit or power event that wait for the end, the notes left of Apply,
// and the macro memory gauge painted beside them.

#include <QObject>
#include <QRect>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "programming/apply.h"
#include "programming/macro_memory.h"
#include "programming/monitor.h"
#include "programming/session.h"

class QImage;
class QRegion;
class QTimer;

namespace kx700::ui {

class ApplyRunner;
class CORV_ZOvizaDlg;

class ApplyController : public QObject {
    Q_OBJECT
public:
    // A child of `window`: it closes the window's popups, refreshes its pages
    // and hands it back the events it held.
    ApplyController(CORV_ZOvizaDlg& window, Session& session);

    // As the window's StartApply: false (nothing done) while one runs, after
    // the window ended or while the mouse is away.
    bool start(std::function<void(const programming::ApplyResult&)> done);
    bool applying() const;
    ApplyRunner& runner() { return *runner_; }

    // A monitor event that must wait for the running apply's end (a host
    // answer never waits): true when it was kept.
    bool hold(const programming::MonitorEvent& event);
    std::size_t heldEvents() const { return held_.size(); }
    // An exit asked for while an apply writes: it follows the end, and the
    // user is told. False when no apply runs.
    bool deferExit();

    // The machine's sleep and wake, from now on.
    void watchPowerEvents();
    void powerEvent();
    bool powerApplyPending() const { return powerApplyPending_; }

    const QString& doneNote() const { return doneNote_; }
    void showDoneNote(const QString& note);
    void refuse();

    programming::MacroMemoryUse macroMemory() const;
    // The gauge is measured afresh on a clock only while the window is in view.
    void setGaugeChecks(bool on);
    void paint(QImage& frame, const QRegion& only);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ended();
    QRect indicatorsRect() const;

    CORV_ZOvizaDlg& window_;
    Session& session_;
    ApplyRunner* runner_ = nullptr;
    // The monitor's events that arrived during an apply, handled after its end
    // in their order: a correction must not rewrite a block being written.
    std::vector<programming::MonitorEvent> held_;
    bool exitAfterApply_ = false;
    bool powerApplyPending_ = false;
    QString applyNote_;  // a refused action's note, shown until the apply ends
    QString doneNote_;   // an action's success, shown for kDoneNoteMs
    QTimer* doneNoteTimer_ = nullptr;
    QString gaugeShown_;  // the gauge's texts as painted last
    QTimer* gaugeCheck_ = nullptr;
    // What the gauge was last measured from. Measuring reads and encodes
    // every assigned macro, longer than a whole repaint, so a paint reuses it.
    struct GaugeInputs {
        MouseSettings settings;
        int currentProfile = 0;
        int memoryBankBit = 0;
        int currentGroup = 0;
        int groupCount = 0;
        macro::MacroTable table;
        bool operator==(const GaugeInputs&) const = default;
    };
    mutable std::optional<GaugeInputs> gaugeMeasuredFor_;
    mutable programming::MacroMemoryUse gaugeMeasured_;
};

}  // namespace kx700::ui
