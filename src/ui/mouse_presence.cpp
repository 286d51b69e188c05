#include "ui/mouse_presence.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <algorithm>
#include <cstdio>

#include "device/device_link.h"

namespace kx700::ui {
namespace {

const QColor kWarning(255, 150, 40);  // the amber of the apply notes
const QColor kTrough(10, 28, 30);
const QColor kDimFrame(70, 90, 92);
const QColor kDimText(110, 125, 128);

// The ribbon hangs from just above the header's lower edge; the first
// controls under the header start below 88.
constexpr int kBannerTop = 61;
constexpr int kBannerBottomLimit = 87;

}  // namespace

MousePresence::MousePresence(Session& session, device::HidBackend& backend, MouseClaim claim,
                             programming::MonitorSink& sink, QObject* parent)
    : QObject(parent), session_(session), backend_(backend), claim_(std::move(claim)), sink_(sink) {
    look_.setInterval(kLookInterval);
    connect(&look_, &QTimer::timeout, this, [this] { lookAgain(); });
}

MousePresence::~MousePresence() {
    if (monitor_) monitor_->stop();
}

void MousePresence::start() {
    claimedPath_ = session_.link.devicePath;
    present_ = true;
    monitor_ = std::make_unique<programming::DeviceMonitor>(session_, sink_);
    monitor_->start();
}

void MousePresence::unplugged() {
    if (!present_) return;
    present_ = false;
    if (monitor_) monitor_->stop();
    monitor_.reset();
    device::CloseDevice(session_.link);
    std::fprintf(stderr, "kx700: the mouse was unplugged; waiting for it to come back\n");
    look_.start();
}

bool MousePresence::lookAgain() {
    if (present_) return true;
    // The lock is held by the path claimed last; a mouse back on the same
    // path is ours already, and asking again would only wait on ourselves.
    // A path another program holds was said once; asking again every look
    // would wait for the lock and say it again each time. The next node the
    // mouse comes back on is asked for afresh.
    const MouseClaim claim = [this](const std::string& path) {
        if (path == claimedPath_ || !claim_) return true;
        if (path == refusedPath_) return false;
        if (!claim_(path)) {
            refusedPath_ = path;
            return false;
        }
        claimedPath_ = path;
        return true;
    };
    const Connection c = ReconnectMouse(session_, backend_, claim);
    if (c.found.result != device::DiscoveryResult::Ready || !c.owned) return false;
    look_.stop();
    std::fprintf(stderr, "kx700: the mouse is back at %s\n", session_.link.devicePath.c_str());
    start();
    Q_EMIT reconnected();
    return true;
}

QString UnpluggedText(bool english) {
    return english ? QStringLiteral("The mouse was unplugged. Your changes are kept; plug it in again to apply them.")
                   : QStringLiteral("鼠标已拔出。未应用的更改已保留，重新插入鼠标后即可应用。");
}

QString ReconnectedNote(bool english) {
    return english ? QStringLiteral("The mouse is back") : QStringLiteral("鼠标已重新连接");
}

QRect UnpluggedBannerRect(int width, const QFont& font, bool english) {
    const QFontMetrics fm(font);
    const int w = std::min(width - 48, fm.horizontalAdvance(UnpluggedText(english)) + 32);
    const int h = std::min(fm.height() + 8, kBannerBottomLimit - kBannerTop);
    return QRect((width - w) / 2, kBannerTop, w, h);
}

void PaintUnpluggedBanner(QPainter& p, int width, bool english, const QFont& font) {
    const QRect box = UnpluggedBannerRect(width, font, english);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    p.setPen(QPen(kWarning, 1));
    p.setBrush(kTrough);
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setPen(kWarning);
    const QFontMetrics fm(font);
    p.drawText(box, Qt::AlignCenter, fm.elidedText(UnpluggedText(english), Qt::ElideRight, box.width() - 16));
    p.restore();
}

void PaintApplyUnavailable(QPainter& p, const QRect& applyArea, bool english, const QFont& font) {
    if (applyArea.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kDimFrame, 1.5));
    p.setBrush(kTrough);
    p.drawRoundedRect(QRectF(applyArea).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
    p.setFont(font);
    p.setPen(kDimText);
    p.drawText(applyArea, Qt::AlignCenter, english ? QStringLiteral("Apply") : QStringLiteral("应用"));
    p.restore();
}

}  // namespace kx700::ui
