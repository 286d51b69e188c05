// The single-instance channel as anyone who can connect to it meets it: only
// exact commands act, and long, idle or many connections never stop it from
// answering the next request.
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/instance_channel.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;

// Runs the event loop until `done`, for at most ten seconds: the bound only
// keeps a broken build from hanging the suite.
template <typename Done>
bool SpinUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QTest::qWait(2);
    }
    return true;
}

class Channel : public ::testing::Test {
protected:
    QString name = QStringLiteral("kx700-channel-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter_);
    app::SingleInstance instance{name};
    fs::path socket;
    int applies = 0;

    void SetUp() override {
        ASSERT_TRUE(instance.acquire());
        socket = InstanceSocketPath((name + '-' + QString::fromStdString(InstanceUserName())).toStdString());
        instance.setApplyHandler([this](const app::SingleInstance::Answer& answer) {
            ++applies;
            answer("result 0 applied\n");
        });
    }
    void TearDown() override {
        for (int fd : open_) ::close(fd);
    }
    // A connection of our own, not served by this thread's loop: -1 when refused.
    int connectRaw() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        open_.push_back(fd);
        return fd;
    }
    // Whether the window closed the connection (anything it said is read first).
    static bool closedByWindow(int fd) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) continue;
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        }
    }
    // An apply asked the way kx700ctl asks, while this thread serves it.
    std::optional<std::string> askToApply() {
        std::atomic<bool> done = false;
        std::optional<std::string> answer;
        std::thread asker([&] {
            answer = SendInstanceRequest(socket, "apply", std::chrono::seconds(10));
            done = true;
        });
        SpinUntil([&] { return done.load(); });
        asker.join();
        return answer;
    }

private:
    static inline int counter_ = 0;
    std::vector<int> open_;
};

TEST_F(Channel, OnlyExactCommandsAct) {
    QSignalSpy shown(&instance, &app::SingleInstance::showRequested);
    struct Case {
        std::string sent;
        bool shows;
    };
    for (const Case& c : {Case{"Show\n", false}, Case{"show \n", false}, Case{" show\n", false},
                          Case{"showapply\n", false}, Case{"\n", false}, Case{"apply now\n", false},
                          Case{"show\r\n", false}, Case{std::string("sh\0ow\n", 6), false},
                          Case{"profile-reset\trelative\n", false}, Case{"show", false}, Case{"show\n", true}}) {
        const int before = static_cast<int>(shown.count());
        const int fd = connectRaw();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, c.sent.data(), c.sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.sent.size()));
        EXPECT_TRUE(SpinUntil([&] { return closedByWindow(fd); })) << "still open after " << c.sent;
        EXPECT_EQ(shown.count() - before, c.shows ? 1 : 0) << c.sent;
    }
    EXPECT_EQ(applies, 0);
    ASSERT_EQ(askToApply(), "result 0 applied\n");
}

TEST_F(Channel, ALongRequestIsDroppedAndTheChannelGoesOn) {
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{9000}}) {
        const int fd = connectRaw();
        ASSERT_GE(fd, 0);
        std::string flood(size, 'a');
        if (size == 9000) flood.back() = '\n';  // a line, but far longer than any request
        std::size_t sent = 0;
        // The window drops the connection once it has seen too much: the rest
        // of the flood is refused.
        EXPECT_TRUE(SpinUntil([&] {
            const ssize_t n = ::send(fd, flood.data() + sent, flood.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += static_cast<std::size_t>(n);
            return closedByWindow(fd);
        })) << size;
        EXPECT_LT(sent, std::size_t{1} << 20) << "the whole flood was taken";
    }
    EXPECT_EQ(applies, 0);
    EXPECT_EQ(askToApply(), "result 0 applied\n");
}

TEST_F(Channel, AnIdleConnectionIsClosed) {
    const int fd = connectRaw();
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(SpinUntil([&] { return closedByWindow(fd); }));
}

// Far more idle connections than a handful: the oldest are dropped as new ones
// come, no descriptors pile up, and a request is still answered.
TEST_F(Channel, ManyIdleConnectionsNeverStopARequest) {
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        const int fd = connectRaw();
        ASSERT_GE(fd, 0) << i;
        idle.push_back(fd);
        QCoreApplication::processEvents();
    }
    auto stillOpen = [&] {
        return std::count_if(idle.begin(), idle.end(), [](int fd) { return !closedByWindow(fd); });
    };
    EXPECT_TRUE(SpinUntil([&] { return stillOpen() <= static_cast<long>(app::SingleInstance::kMaxWaiting); }))
        << stillOpen() << " idle connections kept";
    EXPECT_EQ(askToApply(), "result 0 applied\n");
    EXPECT_EQ(applies, 1);
}

}  // namespace
}  // namespace kx700
