#include "app/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include "platform/instance_channel.h"
#include "platform/instance_messages.h"
#include "platform/mouse_lock.h"

namespace kx700::app {

SingleInstance::SingleInstance(const QString& name)
    : key_(name + QLatin1Char('-') + QString::fromStdString(InstanceUserName())) {}

SingleInstance::~SingleInstance() { server_.close(); }

bool SingleInstance::acquire() {
    const std::filesystem::path folder = RuntimeFolder();
    if (folder.empty()) return true;  // nowhere to keep a lock: run as the first
    const QString socket = QString::fromStdString(InstanceSocketPath(key_.toStdString()).string());
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(folder.string()) + QLatin1Char('/') + key_ +
                                        QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);  // a crashed first instance leaves no lasting lock
    if (!lock_->tryLock(100)) {
        if (lock_->error() != QLockFile::LockFailedError) return true;  // no lock could be made at all
        QLocalSocket peer;
        peer.connectToServer(socket);
        if (peer.waitForConnected(1000)) {
            peer.write("show\n");
            peer.waitForBytesWritten(1000);
            peer.disconnectFromServer();
        }
        return false;
    }
    QLocalServer::removeServer(socket);  // a leftover socket of a crashed run
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socket);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* c = server_.nextPendingConnection()) serve(c);
    });
    return true;
}

namespace {

void Drop(QLocalSocket* client, const char* why) {
    qWarning("kx700: the instance channel dropped a connection: %s", why);
    client->abort();
}

}  // namespace

void SingleInstance::serve(QLocalSocket* client) {
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    std::erase_if(waiting_, [](const QPointer<QLocalSocket>& c) { return c.isNull(); });
    while (waiting_.size() >= kMaxWaiting) {
        const QPointer<QLocalSocket> oldest = waiting_.front();
        waiting_.pop_front();
        if (oldest) Drop(oldest, "too many connections without a request");
    }
    waiting_.push_back(client);
    // Qt stops reading once this much waits unread: a flood stays in the
    // kernel's buffer until the connection is dropped.
    client->setReadBufferSize(kMaxRequest + 1);
    auto* idle = new QTimer(client);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, client, [client] { Drop(client, "no request in time"); });
    idle->start(kIdleMs);

    auto handle = [this, client, idle] {
        if (!client->canReadLine()) {
            if (client->bytesAvailable() > kMaxRequest) Drop(client, "a request longer than a request can be");
            return;
        }
        const QByteArray line = client->readLine(kMaxRequest + 2);
        if (line.size() > kMaxRequest || !line.endsWith('\n'))
            return Drop(client, "a request longer than a request can be");
        // One request per connection: whatever follows it is not read.
        idle->stop();
        disconnect(client, &QLocalSocket::readyRead, client, nullptr);
        std::erase(waiting_, QPointer<QLocalSocket>(client));
        const std::optional<InstanceRequest> request =
            ParseInstanceRequest(std::string_view(line.constData(), static_cast<std::size_t>(line.size() - 1)));
        if (!request) {
            qWarning("kx700: the instance channel ignored a request that is none of its commands (%lld bytes)",
                     static_cast<long long>(line.size()));
            client->disconnectFromServer();
            return;
        }
        // The window answers when it has done what was asked; the asker may
        // have gone by then.
        const QPointer<QLocalSocket> alive(client);
        auto reply = [alive](const std::string& answer) {
            if (!alive) return;
            alive->write(answer.data(), static_cast<qint64>(answer.size()));
            alive->flush();
            alive->disconnectFromServer();
        };
        if (request->verb == "show") {
            Q_EMIT showRequested();
            client->disconnectFromServer();
        } else if (request->verb == "apply") {
            if (applyHandler_) {
                applyHandler_(reply);
            } else {
                reply(FormatAnswerResult(kAnswerFailed, "the window cannot apply"));
            }
        } else if (writeHandler_) {
            writeHandler_(*request, reply);
        } else {
            reply(FormatAnswerResult(kAnswerFailed, "the window cannot take this change yet; nothing was changed"));
        }
    };
    connect(client, &QLocalSocket::readyRead, client, handle);
    handle();  // the request may have come with the connection
}

}  // namespace kx700::app
