// The start-up both executables run: settings, macro data, the mouse.
#include <gtest/gtest.h>

#include <functional>

#include "device/protocol.h"
#include "fixture.h"
#include "macro/groups.h"
#include "programming/settings_actions.h"
#include "settings/settings_file.h"
#include "skin/layout.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;

TEST(StartSession, ReadsTheDataFindsTheMouseAndAsksItsStatus) {
    testing::SessionFixture prepared;  // a data folder with the shipped files
    ASSERT_TRUE(WriteCurrentProfile(prepared.config(), 2).ok());

    auto mouse = std::make_shared<device::SimulatedMouse>(device::SimulatedMouseState{});
    mouse->setStatus(0, 0, 9);
    device::SimulatedBackend backend(mouse);
    Session s;
    RecordingMessageSink messages;
    s.folders = prepared.s().folders;
    s.messages = &messages;
    std::vector<std::string> claimed;
    const Connection c = StartSession(s, backend, [&](const std::string& path) {
        claimed.push_back(path);
        return true;
    });
    EXPECT_EQ(c.found.result, device::DiscoveryResult::Ready);
    EXPECT_TRUE(c.owned);
    EXPECT_EQ(claimed, std::vector<std::string>{s.link.devicePath}) << "claimed once, by the matched path";
    EXPECT_TRUE(s.settingsLoaded);
    EXPECT_EQ(s.currentProfile, 2);
    EXPECT_EQ(s.deviceNibble, 9) << "the status was read";
    EXPECT_FALSE(s.profileNames[0].empty());
    EXPECT_GT(s.macros.groups.groupCount, 0);
    EXPECT_EQ(s.hostView.currentProfile.load(), 2);
    EXPECT_TRUE(messages.messages().empty());
}

TEST(StartSession, AMouseOwnedElsewhereIsNotSpokenTo) {
    testing::SessionFixture prepared;
    auto mouse = std::make_shared<device::SimulatedMouse>(device::SimulatedMouseState{});
    device::SimulatedBackend backend(mouse);
    Session s;
    RecordingMessageSink messages;
    s.folders = prepared.s().folders;
    s.messages = &messages;
    const Connection c = StartSession(s, backend, [](const std::string&) { return false; });
    EXPECT_EQ(c.found.result, device::DiscoveryResult::Ready);
    EXPECT_FALSE(c.owned);
    EXPECT_TRUE(mouse->log().empty()) << "not even a status read";

    // No mouse at all: nothing to claim.
    mouse->disconnectAfter(0);
    Session none;
    none.folders = s.folders;
    none.messages = &messages;
    bool asked = false;
    const Connection gone = StartSession(none, backend, [&](const std::string&) { return asked = true; });
    EXPECT_EQ(gone.found.result, device::DiscoveryResult::NotFound);
    EXPECT_FALSE(asked);
}

// The window's own start-up runs inside the shared one: its faces between the
// settings and the macro data, and a missing layout file ends the start-up
// before the mouse hears anything.
TEST(StartSession, TheProgramsStepsRunBetweenTheDataAndTheMouseAndMayStopIt) {
    testing::SessionFixture prepared;
    const bool fileSaysEnglish = ReadEnglishInterface(prepared.config());
    const std::string config = testing::ReadBytes(prepared.config());
    fs::remove(macro::MacroFolders::For(prepared.s().folders, !fileSaysEnglish).groupListFile());

    auto mouse = std::make_shared<device::SimulatedMouse>(device::SimulatedMouseState{});
    device::SimulatedBackend backend(mouse);
    Session s;
    RecordingMessageSink sessionMessages, windowMessages;
    s.folders = prepared.s().folders;
    s.messages = &sessionMessages;
    std::vector<std::string> seen;
    StartSteps steps;
    steps.english = !fileSaysEnglish;
    steps.messages = &windowMessages;
    steps.afterSettings = [&] {
        seen.push_back("after settings");
        EXPECT_TRUE(s.settingsLoaded);
        EXPECT_EQ(s.englishInterface, !fileSaysEnglish) << "this run's language";
        EXPECT_TRUE(windowMessages.messages().empty()) << "the macro data is read after the program's steps";
    };
    steps.beforeMouse = [&] {
        seen.push_back("before mouse");
        EXPECT_EQ(windowMessages.messages(), std::vector<std::string>{"Can't find the file."});
        return false;
    };
    bool asked = false;
    const Connection c = StartSession(
        s, backend, [&](const std::string&) { return asked = true; }, steps);
    EXPECT_EQ(seen, (std::vector<std::string>{"after settings", "before mouse"}));
    EXPECT_TRUE(c.stopped);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(s.link.devicePresent) << "the mouse was not looked for";
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(sessionMessages.messages().empty()) << "every message went to the program's sink";
    EXPECT_EQ(testing::ReadBytes(prepared.config()), config) << "VER_SEL is left alone";

    // Steps that let it go on: the mouse is found and asked as without them.
    Session on;
    on.folders = s.folders;
    on.messages = &sessionMessages;
    steps.afterSettings = {};
    steps.beforeMouse = [] { return true; };
    const Connection found = StartSession(on, backend, {}, steps);
    EXPECT_FALSE(found.stopped);
    EXPECT_EQ(found.found.result, device::DiscoveryResult::Ready);
    EXPECT_FALSE(mouse->log().empty()) << "the status was read";
}

// Installed: the shipped data folder is only read; the user folder, filled
// at the first start, takes every write, and a reset reads the shipped factory
// settings.
// After an unplug the mouse is looked for afresh: the dead collections are
// let go, a mouse found only in part leaves the link closed for the next look,
// and the one that is back is opened whole and asked its status.
TEST(ReconnectMouse, OpensTheMouseThatIsBackWholeOrNotAtAll) {
    testing::SessionFixture prepared;
    auto mouse = std::make_shared<device::SimulatedMouse>(device::SimulatedMouseState{});
    device::SimulatedBackend backend(mouse);
    Session s;
    RecordingMessageSink messages;
    s.folders = prepared.s().folders;
    s.messages = &messages;
    ASSERT_EQ(StartSession(s, backend).found.result, device::DiscoveryResult::Ready);
    auto closed = [&] { return !s.link.readHandle && !s.link.writeHandle && !s.link.devicePresent; };

    mouse->disconnectAfter(0);
    EXPECT_EQ(ReconnectMouse(s, backend).found.result, device::DiscoveryResult::NotFound);
    EXPECT_TRUE(closed()) << "the collections of the mouse that went are let go";

    mouse->reconnect();
    mouse->denyAccess(true);  // back, but its node may not be opened yet
    EXPECT_EQ(ReconnectMouse(s, backend).found.result, device::DiscoveryResult::NoAccess);
    EXPECT_TRUE(closed());

    mouse->denyAccess(false);
    EXPECT_FALSE(ReconnectMouse(s, backend, [](const std::string&) { return false; }).owned);
    EXPECT_TRUE(closed()) << "a mouse another program took is not kept open";

    mouse->setStatus(1, 0, 11);
    const Connection back = ReconnectMouse(s, backend);
    EXPECT_EQ(back.found.result, device::DiscoveryResult::Ready);
    EXPECT_TRUE(back.owned);
    EXPECT_TRUE(s.link.readHandle && s.link.writeHandle && s.link.devicePresent);
    EXPECT_EQ(s.deviceNibble, 11);
    EXPECT_EQ(s.memoryBankBit, 1);
    EXPECT_TRUE(device::SendExitNotice(s.link).ok()) << "reports reach the mouse again";
    EXPECT_EQ(mouse->snapshot().firmware.exitNotices, 1u);
}

TEST(StartSession, AnInstallationWritesOnlyTheUserFolder) {
    testing::TempDir dir;
    const fs::path stage = std::getenv("KX700_TEST_STAGE");
    const Folders folders{dir / "share" / "kx700", dir / "home" / "kx700"};
    fs::create_directories(folders.dataFolder);
    fs::copy(stage / "skins", folders.dataFolder / "skins", fs::copy_options::recursive);
    fs::copy_file(stage / "constMacro.dat", folders.constantMacroFile());
    auto snapshot = [&] {
        std::string all;
        for (const auto& e : fs::recursive_directory_iterator(folders.dataFolder)) {
            if (e.is_regular_file()) all += e.path().string() + "\n" + testing::ReadBytes(e.path());
        }
        return all;
    };
    const std::string shipped = snapshot();
    ASSERT_TRUE(PrepareUserFolder(folders).ok());

    auto mouse = std::make_shared<device::SimulatedMouse>(device::SimulatedMouseState{});
    device::SimulatedBackend backend(mouse);
    Session s;
    RecordingMessageSink messages;
    testing::RecordingSystemMouse system;
    s.folders = folders;
    s.messages = &messages;
    s.systemMouse = &system;
    ASSERT_TRUE(StartSession(s, backend, [](const std::string&) { return true; }).owned);
    ASSERT_TRUE(s.settingsLoaded);
    EXPECT_GT(s.macros.groups.groupCount, 0) << "the macro groups were seeded";

    const std::string factory = profile::ReadString(folders.resetFile(), "Config0", "K3", "", 8);
    ASSERT_NE(factory, "25");
    s.settings.buttonAssign[0][3] = 25;  // volume up on the forward button
    ASSERT_TRUE(programming::ApplySettings(s).succeeded());
    EXPECT_EQ(profile::ReadString(folders.settingsFile(), "Config0", "K3", "", 8), "25");
    ASSERT_TRUE(macro::SaveCurrentMacro(s.macros).ok());

    programming::ResetSettings(s, messages);
    EXPECT_EQ(std::to_string(s.settings.buttonAssign[0][3]), factory) << "the factory settings of the data folder";
    EXPECT_EQ(profile::ReadString(folders.settingsFile(), "Config0", "K3", "", 8), factory);
    EXPECT_EQ(snapshot(), shipped) << "the data folder was written";
}

// A settings, group, group list or layout file grown past any real size (a
// runaway script, a file of another kind under that name) is refused unread
// with a message naming it, in place of minutes of parsing.
TEST(StartSession, EachFileBeyondTheSizeLimitIsRefusedWithItsName) {
    testing::SessionFixture prepared;
    Session& s = prepared.s();
    ASSERT_TRUE(prepared.messages.messages().empty());
    ASSERT_GT(s.macros.groups.groupCount, 0);
    const fs::path group = macro::GroupFile(s.macros.folders.macroFolder, s.macros.groups.groupNames[0]);
    const fs::path layout = SkinFilesFor(s.folders.skinsFolder(), true).main;

    struct Case {
        fs::path file;
        std::function<void(RecordingMessageSink&)> load;
    };
    const Case cases[] = {
        {prepared.config(),
         [&](RecordingMessageSink& m) {
             EXPECT_FALSE(LoadProfile(s.settings, s.folders.settingsFolder(), 0, false, m));
         }},
        {s.macros.folders.groupListFile(), [&](RecordingMessageSink& m) { macro::LoadGroupList(s.macros, m); }},
        {group, [&](RecordingMessageSink& m) { macro::LoadGroupFile(group, s.macros.table, m); }},
        {layout,
         [&](RecordingMessageSink& m) {
             SkinReadState state;
             ReadSkinEntry(layout, "BUTTONPOS", 0, m, state);
             EXPECT_TRUE(state.endProgram);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        // Still the file it was, with a comment that takes it one byte past the limit.
        const std::string before = testing::ReadBytes(c.file);
        ASSERT_LT(before.size() + 3, profile::kMaxFileBytes);
        testing::WriteBytes(c.file, before + "\r\n;" + std::string(profile::kMaxFileBytes - before.size() - 2, 'x'));
        ASSERT_EQ(fs::file_size(c.file), profile::kMaxFileBytes + 1);
        RecordingMessageSink messages;
        c.load(messages);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_NE(messages.messages()[0].find(c.file.string() + " is larger than 4 MiB"), std::string::npos)
            << messages.messages()[0];
        testing::WriteBytes(c.file, before);
    }
}

}  // namespace
}  // namespace kx700
