/*
 * Runs two threads over one session: a reader that takes input events off the link's read
 * collection and pushes them onto a mutex-guarded deque, and a poll thread that waits on a
 * condition variable, pops one event at a time and handles it outside the lock. Button events are
 * answered on the link at once from the host view's atomic tables. Profile, CPI, correction,
 * removal and host-answer events go to the sink. The destructor runs stop(), so the threads end
 * before the session and sink references go out of use.
 */
#include "programming/monitor.h"

#include <chrono>

#include "device/protocol.h"
#include "programming/functions.h"

namespace kx700::programming {

DeviceMonitor::DeviceMonitor(Session& s, MonitorSink& sink) : session_(s), sink_(sink) {}

DeviceMonitor::~DeviceMonitor() { stop(); }

void DeviceMonitor::start() {
    // A second call while the reader runs does nothing, so live threads are never replaced.
    if (reader_.joinable()) return;
    reader_ = std::jthread([this](const std::stop_token& st) { readLoop(st); });
    poller_ = std::jthread([this](const std::stop_token& st) { pollLoop(st); });
}

void DeviceMonitor::stop() {
    reader_.request_stop();
    poller_.request_stop();
    // Discovery has filled the link before start(); nothing replaces the read
    // collection while the reader runs.
    if (reader_.joinable() && session_.link.readHandle) session_.link.readHandle->wakeRead();
    ready_.notify_all();
    if (reader_.joinable()) reader_.join();
    if (poller_.joinable()) poller_.join();
}

void DeviceMonitor::readLoop(const std::stop_token& stop) {
    using namespace std::chrono_literals;
    // A read that stop() can wake waits for reports as long as it likes: a
    // tray program must not wake five times a second to look for a stop.
    const bool wakeable = session_.link.readHandle && session_.link.readHandle->canWakeRead();
    // When the read cannot be woken, the 200 ms wait bounds how long stop() waits for the reader
    // to see the stop.
    const auto wait = wakeable ? device::kMaxWakeableInputWait : std::chrono::milliseconds(200);
    while (!stop.stop_requested()) {
        const device::InputRead read = device::ReadInputEvent(session_.link, wait);
        if (read.status == device::InputReadStatus::Event) {
            {
                std::lock_guard lock(mutex_);
                // The push happens under the mutex; the notify comes after the lock is released.
                queue_.push_back(read.event);
            }
            ready_.notify_one();
            // The removal event is queued first so the poll thread still posts Removed; the poll
            // thread itself keeps running until stop.
            if (read.event.kind == device::InputEventKind::DeviceRemoved) return;
        } else if (read.status != device::InputReadStatus::Nothing) {
            // The short pause keeps a missing collection or a failing read from spinning the
            // thread.
            std::this_thread::sleep_for(2ms);  // no read collection, or a failed read
        }
    }
}

void DeviceMonitor::pollLoop(const std::stop_token& stop) {
    while (true) {
        device::InputEvent e;
        {
            std::unique_lock lock(mutex_);
            // The wait returns false only once a stop is requested and the queue is empty, so
            // events already queued are still handled after stop().
            if (!ready_.wait(lock, stop, [&] { return !queue_.empty(); })) return;
            e = queue_.front();
            queue_.pop_front();
        }
        // Handled without the lock, so the reader can keep queuing while answers are sent.
        handle(e);
    }
}

void DeviceMonitor::handle(const device::InputEvent& e) {
    using Kind = device::InputEventKind;
    switch (e.kind) {
        case Kind::Button: handleButton(e); break;
        case Kind::ProfileChanged:
            // If the status read fails, nothing is posted; n is the last numbered switch when
            // posted.
            if (const auto st = device::ReadDeviceStatus(session_.link)) {
                const std::uint32_t n = session_.hostView.currentProfile.lastSwitch();
                sink_.post(MonitorEvent{MonitorEvent::Kind::ProfileChanged, st->currentProfile(), false, {}, n});
            }
            break;
        case Kind::CorrectionUp:
        case Kind::CorrectionDown:
        case Kind::CorrectionRepeat:
            // A repeat keeps the last direction; correctionUp_ starts false, so a repeat before
            // any Up or Down posts a down correction.
            if (e.kind != Kind::CorrectionRepeat) correctionUp_ = e.kind == Kind::CorrectionUp;
            sink_.post(MonitorEvent{MonitorEvent::Kind::Correction, 0, correctionUp_, {}});
            break;
        case Kind::DeviceRemoved: sink_.post(MonitorEvent{MonitorEvent::Kind::Removed, 0, false, {}}); break;
    }
}

void DeviceMonitor::handleButton(const device::InputEvent& e) {
    // Indices outside 0..kButtons-1 are dropped before they index the tables.
    if (e.button < 0 || e.button >= kButtons) return;
    HostView& h = session_.hostView;
    const auto b = static_cast<std::size_t>(e.button);
    // Only the profile's low two bits pick the row: profile 5 gives row 1.
    auto row = [&](int profile) { return static_cast<std::size_t>(profile & 3); };
    int p = h.currentProfile.load();

    // A hold key sends true on press and false on release.
    if (h.holdKeyFlag[row(p)][b].load()) {
        (void)device::SendHoldState(session_.link, !e.released);
        sink_.post(
            MonitorEvent{MonitorEvent::Kind::HostAnswer, 0, false, e.released ? "hold released" : "hold pressed"});
    }
    // Posted on press and release alike; levels above 3 are ignored.
    if (e.dpiLevel && h.dpiReportFlag[row(p)][b].load() && *e.dpiLevel <= 3) {
        sink_.post(MonitorEvent{MonitorEvent::Kind::CpiLevel, *e.dpiLevel, false, {}});
    }
    // Profile keys and consumer usages act on press only.
    if (e.released) return;
    if (h.profileKeyFlag[row(p)][b].load()) {
        if (const auto st = device::ReadDeviceStatus(session_.link)) {
            p = st->currentProfile();
            const std::uint32_t n = h.currentProfile.switchTo(p);  // later events already belong to the new profile
            sink_.post(MonitorEvent{MonitorEvent::Kind::ProfileChanged, p, false, {}, n});
        }
    }
    // The new profile's function of this button counts in the same pass.
    const std::int32_t f = h.buttonAssign[row(p)][b].load();
    // Functions 22 to 31 map to consumer usage indices 0 to 9: function 25 sends
    // ConsumerUsageOf(3).
    if (f >= 22 && f <= 31) {
        const std::uint16_t usage = ConsumerUsageOf(f - 22);
        (void)device::SendConsumerUsage(session_.link, usage);
        sink_.post(
            MonitorEvent{MonitorEvent::Kind::HostAnswer, usage, false, "consumer usage " + std::to_string(usage)});
    }
}

}  // namespace kx700::programming
