// The mouse comes and goes while the window runs; power events wait for the
// apply (or the mouse) they meet.
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "ui/apply_runner.h"
#include "ui/areas.h"
#include "ui/mouse_presence.h"
#include "ui_clicks.h"
#include "ui_fixture.h"

namespace kx700 {
namespace {

using namespace std::chrono_literals;
using testing::WindowFixture;
using ui::Page;

// The QApplication comes from the environment window_test.cpp registers.

// Runs the event loop until `done` or a generous bound; the bound only keeps
// a broken build from hanging the suite.
template <typename Done>
bool Spin(Done done) {
    for (int i = 0; i < 30000 && !done(); ++i) QTest::qWait(1);
    return done();
}

std::uint8_t SavedReportRate(const WindowFixture& f) {
    RecordingMessageSink quiet;
    MouseSettings saved;
    EXPECT_TRUE(LoadAllProfiles(saved, f.session.folders.settingsFolder(), quiet));
    return saved.reportRate;
}

// A started window whose presence looks for the mouse often, so a re-plug is
// seen soon; and a record changed but not applied.
struct Replug : WindowFixture {
    std::uint8_t savedRate = 0;
    std::uint8_t changedRate = 0;
    bool ready = false;
    Replug() {
        if (!start()) return;
        window->mousePresence()->setLookInterval(20ms);
        savedRate = session.settings.reportRate;
        changedRate = savedRate == 1 ? 2 : 1;
        SetReportRate(session.settings, changedRate);
        ready = true;
    }
    QRect applyArea() const { return window->areaRect(Page::Main, ui::area::header::kApply); }
    QRect banner() const {
        return ui::UnpluggedBannerRect(window->width(), window->fonts().label, session.englishInterface);
    }
    bool gone() {
        return Spin([&] { return !window->mousePresent(); });
    }
    bool back() {
        return Spin([&] { return window->mousePresent(); });
    }
    int finishes() const { return static_cast<int>(mouse->snapshot().firmware.finishes); }
    std::string askToApply() {
        std::string answer;
        window->ApplyForRequest([&answer](const std::string& a) { answer = a; });
        return answer;
    }
};

TEST(WindowReplug, AtRestTheWindowStaysKeepsTheChangeAndAppliesOnceTheMouseIsBack) {
    Replug f;
    ASSERT_TRUE(f.ready);
    QSignalSpy ended(f.window.get(), &ui::CORV_ZOvizaDlg::ended);
    const QImage before = f.window->renderFrame();

    f.mouse->disconnectAfter(0);
    ASSERT_TRUE(f.gone());
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_TRUE(f.window->trayIconPresent());
    EXPECT_TRUE(f.messages.messages().empty()) << "no box: the window itself says it";
    EXPECT_EQ(f.session.settings.reportRate, f.changedRate) << "the unapplied change is kept";
    const QImage away = f.window->renderFrame();
    EXPECT_NE(away.copy(f.banner()), before.copy(f.banner())) << "the ribbon under the header";
    EXPECT_NE(away.copy(f.applyArea()), before.copy(f.applyArea())) << "Apply drawn unavailable";

    // Neither Apply nor a request from kx700ctl reaches the record or the files.
    testing::ClickAt(f.window.get(), f.applyArea().center());
    testing::Hover(f.window.get(), QPoint(f.applyArea().left() - 300, f.applyArea().top() - 200));
    EXPECT_FALSE(f.window->StartApply());
    EXPECT_NE(f.askToApply().find("result 1 the mouse is unplugged"), std::string::npos);
    EXPECT_FALSE(f.window->applying());
    EXPECT_EQ(SavedReportRate(f), f.savedRate);

    // Back, with another status reply: it is read again.
    f.mouse->setStatus(1, 0, 9);
    f.mouse->reconnect();
    ASSERT_TRUE(f.back());
    EXPECT_EQ(f.session.deviceNibble, 9);
    EXPECT_EQ(f.session.memoryBankBit, 1);
    const QImage again = f.window->renderFrame();
    EXPECT_EQ(again.copy(f.banner()), before.copy(f.banner())) << "the ribbon has gone";
    EXPECT_EQ(again.copy(f.applyArea()), before.copy(f.applyArea())) << "Apply looks usable again";

    const auto r = f.applyAndWait();
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->succeeded()) << r->failure;
    EXPECT_EQ(f.finishes(), 1);
    EXPECT_EQ(SavedReportRate(f), f.changedRate);

    // The monitor listens to the mouse that came back.
    f.mouse->switchProfile(3);
    EXPECT_TRUE(Spin([&] { return f.session.currentProfile == 3; }));

    // And notices the next unplug as well.
    f.mouse->disconnectAfter(0);
    EXPECT_TRUE(f.gone());
    f.mouse->reconnect();
    EXPECT_TRUE(f.back());
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(f.mouse->snapshot().firmware.exitNotices, 0u) << "nothing to tell a mouse that went";
}

// The mouse goes while the apply writes: the apply fails and says so, the
// window stays with the change, and the next apply after the re-plug works.
TEST(WindowReplug, AnApplyThatLostTheMouseNeverEndsTheWindow) {
    Replug f;
    ASSERT_TRUE(f.ready);
    QSignalSpy ended(f.window.get(), &ui::CORV_ZOvizaDlg::ended);
    std::optional<programming::ApplyResult> result;
    ASSERT_TRUE(f.window->StartApply([&result](const programming::ApplyResult& r) { result = r; }));
    {
        // Holding the link's mutex parks the worker before its next
        // transaction; its end waits for the event loop besides.
        std::unique_lock parked(f.session.link.transactionMutex);
        ASSERT_LT(f.window->applyRunner().done(), f.window->applyRunner().total());
        f.mouse->disconnectAfter(0);
        ASSERT_TRUE(Spin([&] { return f.window->heldMonitorEvents() > 0; })) << "the removal waits for the apply";
        EXPECT_TRUE(f.window->mousePresent());
    }
    ASSERT_TRUE(Spin([&] { return result.has_value(); }));
    EXPECT_EQ(result->end, programming::ApplyEnd::DeviceFailed);
    EXPECT_EQ(f.messages.messages().size(), 1u) << "the failed apply says why, once";
    ASSERT_TRUE(f.gone());
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(f.session.settings.reportRate, f.changedRate);
    EXPECT_EQ(SavedReportRate(f), f.savedRate) << "config.ini as it was";

    f.mouse->reconnect();
    ASSERT_TRUE(f.back());
    const auto r = f.applyAndWait();
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->succeeded()) << r->failure;
    EXPECT_EQ(SavedReportRate(f), f.changedRate);
    EXPECT_EQ(ended.count(), 0);
}

// Out and in again before the apply has even noticed: the removal it held is
// handled after it, the window finds the mouse again and applies.
TEST(WindowReplug, UnpluggedAndBackDuringAnApply) {
    Replug f;
    ASSERT_TRUE(f.ready);
    bool ended = false;
    ASSERT_TRUE(f.window->StartApply([&ended](const programming::ApplyResult&) { ended = true; }));
    {
        std::unique_lock parked(f.session.link.transactionMutex);
        ASSERT_LT(f.window->applyRunner().done(), f.window->applyRunner().total());
        f.mouse->disconnectAfter(0);
        ASSERT_TRUE(Spin([&] { return f.window->heldMonitorEvents() > 0; }));
        f.mouse->reconnect();
    }
    ASSERT_TRUE(Spin([&] { return ended; }));
    ASSERT_TRUE(f.back());
    EXPECT_FALSE(f.window->applying());
    const auto r = f.applyAndWait();
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->succeeded()) << r->failure;
    EXPECT_EQ(SavedReportRate(f), f.changedRate);
}

// The simulated mouse behind paths that change with every plug, as a real
// mouse may come back on another hidraw node.
class RenumberingBackend : public device::HidBackend {
public:
    explicit RenumberingBackend(device::HidBackend& inner) : inner_(inner) {}
    int node = 0;
    device::HidEnumeration enumerate(std::string* error) override {
        device::HidEnumeration out = inner_.enumerate(error);
        for (auto& slot : out)
            if (slot) slot->path += "#" + std::to_string(node);
        return out;
    }
    device::HidOpenResult open(const device::HidInterfaceInfo& info) override {
        device::HidInterfaceInfo own = info;
        own.path = own.path.substr(0, own.path.rfind('#'));
        return inner_.open(own);
    }

private:
    device::HidBackend& inner_;
};

// Back on a node another program has taken: that is said once, not at every
// look, and the mouse is taken up when it comes back on a node of its own.
TEST(WindowReplug, ANewNodeIsClaimedAndARefusalIsNotAskedAgain) {
    testing::TempDir dir;
    testing::CopyStage(dir.path());
    Session session;
    RecordingMessageSink messages;
    session.folders = Folders::Portable(dir.path());
    session.messages = &messages;
    auto mouse = std::make_shared<device::SimulatedMouse>(device::SimulatedMouseState{});
    device::SimulatedBackend sim{mouse};
    RenumberingBackend backend{sim};
    std::vector<std::string> asked;
    bool refuse = false;
    ui::StartOptions options;
    options.claim = [&](const std::string& path) {
        asked.push_back(path);
        return !refuse;
    };
    ui::CORV_ZOvizaDlg window(session, backend, messages, options);
    ASSERT_TRUE(window.OnInitDialog());
    ASSERT_EQ(asked.size(), 1u);

    mouse->disconnectAfter(0);
    ASSERT_TRUE(Spin([&] { return !window.mousePresent(); }));
    backend.node = 1;
    refuse = true;
    mouse->reconnect();
    for (int look = 0; look < 3; ++look) EXPECT_FALSE(window.mousePresence()->lookAgain());
    EXPECT_EQ(asked.size(), 2u) << "the refused node is asked for once";
    EXPECT_FALSE(session.link.readHandle || session.link.writeHandle);

    backend.node = 2;
    refuse = false;
    EXPECT_TRUE(window.mousePresence()->lookAgain());
    EXPECT_TRUE(window.mousePresent());
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked.back(), session.link.devicePath);
    EXPECT_NE(asked.back(), asked[1]);
    window.ExitProgram();
}

// The power events that find the mouse busy or away are not lost: however many
// came, one apply follows when it can run.
TEST(WindowPowerEvents, EventsDuringAnApplyOrWhileAwayGiveOneMoreApply) {
    Replug f;
    ASSERT_TRUE(f.ready);
    auto idleAfter = [&](int finishes) {
        return Spin([&] { return f.finishes() >= finishes && !f.window->applying(); });
    };

    f.window->OnPowerBroadcast();
    EXPECT_TRUE(f.window->applying()) << "at rest, at once";
    ASSERT_TRUE(idleAfter(1));
    EXPECT_EQ(f.finishes(), 1);

    // The apply's end is handled by the event loop, which does not run here.
    ASSERT_TRUE(f.window->StartApply());
    f.window->OnPowerBroadcast();
    f.window->OnPowerBroadcast();
    EXPECT_TRUE(f.window->applying());
    ASSERT_TRUE(idleAfter(3));
    EXPECT_EQ(f.finishes(), 3) << "the apply, then one more for both events";
    EXPECT_EQ(SavedReportRate(f), f.changedRate);

    f.mouse->disconnectAfter(0);
    ASSERT_TRUE(f.gone());
    f.window->OnPowerBroadcast();
    EXPECT_FALSE(f.window->applying());
    f.mouse->reconnect();
    ASSERT_TRUE(f.back());
    ASSERT_TRUE(idleAfter(4));
    EXPECT_EQ(f.finishes(), 4) << "the mouse that came back was programmed";
}

}  // namespace
}  // namespace kx700
