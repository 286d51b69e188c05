#pragma once

// The window's single-instance guard and its end of the instance channel, over
// which a second start or kx700ctl reaches the running window.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/instance_channel.h"

namespace kx700::app {

// One program per user: the first start holds a lock and listens on the
// user's instance channel; a second start asks the first to show its window,
// then ends without a word. The channel also takes kx700ctl's "apply" when the
// window owns the mouse.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` stands in for the original named mutex; the user's name is added
    // so two users on one machine each have their own.
    explicit SingleInstance(const QString& name);
    ~SingleInstance() override;

    // True for the first instance. A later one has asked the first to show.
    // When the lock cannot be made at all (no writable runtime folder), this
    // start runs as the first: better two windows than none.
    bool acquire();

    // Answers an "apply" request: gives the whole answer (see
    // instance_channel.h) to its argument, now or once the apply has ended.
    using Answer = std::function<void(const std::string&)>;
    void setApplyHandler(std::function<void(Answer)> handler) { applyHandler_ = std::move(handler); }
    // Answers kx700ctl's writing commands (see instance_channel.h) the same way.
    using WriteHandler = std::function<void(const InstanceRequest&, Answer)>;
    void setWriteHandler(WriteHandler handler) { writeHandler_ = std::move(handler); }

    // What the channel takes from anyone who connects. A request is one
    // line of at most kMaxRequest bytes, sent within kIdleMs of connecting;
    // anything else is dropped with its connection. Of the connections that
    // have not yet sent their request, at most kMaxWaiting are kept: a new one
    // pushes the oldest out, so idle connections never stop a request.
    static constexpr qint64 kMaxRequest = 8192;
    static constexpr int kIdleMs = 1500;
    static constexpr std::size_t kMaxWaiting = 4;

Q_SIGNALS:
    void showRequested();

private:
    void serve(class QLocalSocket* client);

    QString key_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    std::function<void(Answer)> applyHandler_;
    WriteHandler writeHandler_;
    std::deque<QPointer<class QLocalSocket>> waiting_;  // connected, no request yet
};

}  // namespace kx700::app
