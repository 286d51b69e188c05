#pragma once

// The mouse may come and go while the window runs. This keeps the monitor's
// threads on the mouse while it is there; once they report it gone it closes
// the link and looks for the mouse again, at most once a look interval, until
// it is back: then it reads the status, starts the threads again and says so.
// The window keeps its record meanwhile and offers no apply.

#include <QFont>
#include <QObject>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

#include "programming/monitor.h"
#include "programming/session.h"

namespace kx700::device {
class HidBackend;
}

namespace kx700::ui {

class MousePresence : public QObject {
    Q_OBJECT
public:
    // Re-enumerating walks every HID device of the system, so not more often.
    static constexpr std::chrono::milliseconds kLookInterval{1000};

    // `claim` is asked again only for a mouse at another path than the one
    // already claimed (a real mouse may come back on another node), and once
    // for a path it refused.
    MousePresence(Session& session, device::HidBackend& backend, MouseClaim claim, programming::MonitorSink& sink,
                  QObject* parent = nullptr);
    // Stops the monitor's threads: they must not touch the link after the window.
    ~MousePresence() override;

    // The monitor on the mouse that start-up connected to.
    void start();
    // The monitor reported the mouse gone: its threads end, the link closes,
    // and the looking begins. Only while no apply writes.
    void unplugged();
    bool present() const { return present_; }
    // One look for the mouse now (what the timer does); true when it is back.
    bool lookAgain();
    void setLookInterval(std::chrono::milliseconds interval) { look_.setInterval(interval); }

Q_SIGNALS:
    // The mouse is back and its status read; the monitor runs again.
    void reconnected();

private:
    Session& session_;
    device::HidBackend& backend_;
    MouseClaim claim_;
    programming::MonitorSink& sink_;
    std::unique_ptr<programming::DeviceMonitor> monitor_;
    std::string claimedPath_;
    std::string refusedPath_;  // the path whose claim another program refused
    bool present_ = true;
    QTimer look_;
};

// What the window shows while the mouse is away: a ribbon hanging from the
// header, in the interface language, and Apply greyed out.
QString UnpluggedText(bool english);
QString ReconnectedNote(bool english);
// Where the ribbon goes for a window `width` wide with `font` (centred under
// the header's middle, clear of the controls below it).
QRect UnpluggedBannerRect(int width, const QFont& font, bool english);
void PaintUnpluggedBanner(QPainter& p, int width, bool english, const QFont& font);
void PaintApplyUnavailable(QPainter& p, const QRect& applyArea, bool english, const QFont& font);

}  // namespace kx700::ui
