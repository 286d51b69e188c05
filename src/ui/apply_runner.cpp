/*
 * Runs an apply in three steps: start prepares the image on the calling thread, a jthread writes
 * it over the session's link, and complete handles the end back on this object's thread. Progress
 * from the worker is thinned to one update per kProgressEvery and merged into at most one queued
 * progressed signal. The worker's end comes back as a queued call tagged with a generation, so a
 * stale one is ignored. complete always joins the worker before FinishApply, and finishNow forces
 * that join early.
 */
#include "ui/apply_runner.h"

#include <QMetaObject>

namespace kx700::ui {

ApplyRunner::ApplyRunner(Session& session, QObject* parent) : QObject(parent), session_(session) {}

ApplyRunner::~ApplyRunner() {
    if (worker_.joinable()) worker_.join();
}

bool ApplyRunner::start(Done done) {
    if (running_) return false;
    prepared_ = programming::PrepareApply(session_);
    onDone_ = std::move(done);
    running_ = true;
    done_ = 0;
    total_ = prepared_.total();
    // With nothing to write, the end is handled right here, so done has run before start returns.
    if (!prepared_.write) {
        complete();
        return true;
    }
    const unsigned generation = ++generation_;
    worker_ = std::jthread([this, generation] {
        // A repaint of the bar costs the window's thread a frame, and on a
        // machine with few cores that delays the writer's wake-ups: the bar
        // moves at most kProgressEvery, which the eye cannot tell from every
        // transaction.
        using Clock = std::chrono::steady_clock;
        Clock::time_point lastShown{};
        programming::WriteApplyImage(session_.link, prepared_, [this, &lastShown](std::size_t sent, std::size_t) {
            done_.store(sent);
            const Clock::time_point now = Clock::now();
            if (now - lastShown < kProgressEvery) return;
            lastShown = now;
            // exchange returns the old flag, so only the first update since the last delivered
            // signal queues one; later updates just store done_.
            if (!progressQueued_.exchange(true)) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        progressQueued_ = false;
                        Q_EMIT progressed();
                    },
                    Qt::QueuedConnection);
            }
        });
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                // When finishNow already completed this apply and a new start raised generation_,
                // this late end is dropped.
                if (generation == generation_) complete();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void ApplyRunner::finishNow() {
    if (!running_) return;
    complete();
}

void ApplyRunner::complete() {
    if (!running_) return;
    // The join comes first so the worker no longer touches prepared_ or the link while FinishApply
    // reads them.
    if (worker_.joinable()) worker_.join();
    const programming::ApplyResult r = programming::FinishApply(session_, prepared_);
    running_ = false;
    // running_ is cleared and the callback moved out before it runs, so done may start another
    // apply.
    Done done = std::move(onDone_);
    onDone_ = nullptr;
    Q_EMIT finished(r);
    if (done) done(r);
}

}  // namespace kx700::ui
