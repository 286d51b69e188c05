// Import, export, reset, profile names and the language switch, through the
// window's areas with a chooser that answers instead of a dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include "platform/profile.h"
#include "settings/settings_file.h"
#include "ui/file_chooser.h"
#include "ui_clicks.h"
#include "ui_fixture.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;
using testing::ClickArea;
using testing::WindowFixture;
using ui::Page;

// Collects the files ending in .bak that sit directly in the folder, without going into
// subfolders. Callers only count the result or read a single entry, because directory_iterator
// gives no fixed order.
std::vector<fs::path> Backups(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() == ".bak") out.push_back(e.path());
    }
    return out;
}

// Checks the start with EXPECT, not ASSERT, because a constructor cannot return from the test. A
// failed start is recorded, and the test body still runs.
struct Started : WindowFixture {
    Started() { EXPECT_TRUE(start()); }
    // Object names number the boxes from one, so i = 0 looks up "profileName1". findChild returns
    // null when no child has that name.
    QLineEdit* nameBox(int i) { return window->findChild<QLineEdit*>(QStringLiteral("profileName%1").arg(i + 1)); }
};

// The four steps share one window. Each one starts from the config.ini that the step before it
// left: the good file, then the one missing a name, then the missing path, then the cancelled
// chooser.
TEST(SettingsActions, ImportGoodFileWithoutNamesAndMissingFile) {
    Started f;
    const fs::path original = f.config();
    // The factory bytes are kept here so the backup made by the import can be compared with what
    // it replaced.
    const std::string before = testing::ReadBytes(original);
    // A good file: other names and another pointer speed in slot 2.
    const fs::path good = f.dir / "good.ini";
    // The copy differs from config.ini only in slot 2's name and the pointer speed, so a taken
    // import shows up in both places.
    fs::copy_file(original, good);
    ASSERT_TRUE(profile::WriteString(good, "Init", "ConfigName2_EN", "Sniper").ok());
    ASSERT_TRUE(profile::WriteString(good, "ShareData", "POINTER_SPEED", "7").ok());
    // The chooser returns this path in place of a dialog. Area 14 is the import, as the note test
    // further down shows.
    f.chooser.answer = good;
    ClickArea(*f.window, Page::Main, 14);
    // A whole import replaces config.ini byte for byte, not key by key.
    EXPECT_EQ(testing::ReadBytes(original), testing::ReadBytes(good));
    EXPECT_EQ(f.session.profileNames[1], "Sniper");
    // Index 20 of the skin's names follows profile slot 1's name. The tests below pair index 19
    // with slot 0.
    EXPECT_EQ(f.window->skin().functionNames[20], "Sniper");
    EXPECT_EQ(f.nameBox(1)->text(), QStringLiteral("Sniper"));
    // One import leaves exactly one backup.
    const auto backups = Backups(original.parent_path());
    ASSERT_EQ(backups.size(), 1u) << "the replaced config.ini is kept";
    EXPECT_EQ(testing::ReadBytes(backups[0]), before);
    EXPECT_TRUE(f.messages.messages().empty());

    // Without one of the names: the profiles come in, the names stay (and
    // are kept in the new config.ini).
    const fs::path nameless = f.dir / "nameless.ini";
    std::string text = testing::ReadBytes(good);
    // 15 is the length of "ConfigName3_EN=", so only the key is renamed and its value stays. The
    // check on 351 then finds that value under the new key, which proves the file itself was
    // copied in.
    text.replace(text.find("ConfigName3_EN="), 15, "Unrelated_KEY=");
    testing::WriteBytes(nameless, text);
    f.chooser.answer = nameless;
    ClickArea(*f.window, Page::Main, 14);
    // The missing name is reported as a version error, yet the profiles are taken and the user's
    // names are kept.
    EXPECT_EQ(f.messages.messages(), std::vector<std::string>{"File version error!"});
    EXPECT_EQ(profile::ReadString(original, "Init", "Unrelated_KEY", "", 15), "Media") << "the file was taken";
    EXPECT_EQ(profile::ReadString(original, "Init", "ConfigName2_EN", "", 15), "Sniper");
    EXPECT_EQ(f.session.profileNames[1], "Sniper");
    // Puts the good bytes back so that the missing-file step can compare against content that is
    // known.
    testing::WriteBytes(original, testing::ReadBytes(good));

    f.messages.clear();
    // When the chosen path does not exist, the import reports "Error!" and config.ini stays as it
    // was.
    f.chooser.answer = f.dir / "missing.ini";
    ClickArea(*f.window, Page::Main, 14);
    EXPECT_EQ(f.messages.messages(), std::vector<std::string>{"Error!"});
    EXPECT_EQ(testing::ReadBytes(original), testing::ReadBytes(good));

    f.messages.clear();
    // An empty answer makes the chooser report a cancel, and the import then does nothing at all.
    f.chooser.answer.reset();  // a cancelled dialog does nothing
    ClickArea(*f.window, Page::Main, 14);
    EXPECT_TRUE(f.messages.messages().empty());
}

// The first bytes of a PNG picture: NUL bytes among them.
constexpr char kPngStart[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10";

// Writes a FF FE byte-order mark and then each UTF-16 code unit of the QString, low byte first.
// For example, "A" (0x0041) becomes 41 00. Characters outside the basic plane come out as two code
// units, because QString iterates code units.
std::string Utf16LE(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (QChar c : QString::fromStdString(utf8)) {
        out.push_back(static_cast<char>(c.unicode() & 0xFF));
        out.push_back(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

// Every row gets a fresh window with an English interface, so only the _EN names count as the
// interface language's names.
TEST(SettingsActions, ImportTakesOnlySettingsFilesOfTheInterfaceLanguage) {
    std::string factory;
    {
        Started f;
        // The factory bytes are read from a throwaway window whose fixture ends with this block.
        factory = testing::ReadBytes(f.config());
    }
    std::string valid = factory;
    // 22 is the length of "ConfigName2_EN=Shooter" and 11 the length of "DPI_SPEED=5". The rows
    // that are taken expect pointerSpeed 7 after the import. If a key is missing, find gives npos
    // and replace throws std::out_of_range.
    valid.replace(valid.find("ConfigName2_EN=Shooter"), 22, "ConfigName2_EN=Sniper");
    valid.replace(valid.find("DPI_SPEED=5"), 11, "DPI_SPEED=7");
    std::string chineseOnly = valid;
    // Removes the three English name lines together with their CRLF. The other language's names
    // stay, so this file has profiles but none of the interface language's names.
    for (const char* key : {"ConfigName1_EN=Default\r\n", "ConfigName2_EN=Sniper\r\n", "ConfigName3_EN=Media\r\n"}) {
        chineseOnly.erase(chineseOnly.find(key), std::string_view(key).size());
    }
    std::string oneEmpty = valid;
    // 21 is the length of "ConfigName2_EN=Sniper". The key stays but its value becomes empty.
    oneEmpty.replace(oneEmpty.find("ConfigName2_EN=Sniper"), 21, "ConfigName2_EN=");
    // There are three outcomes. Refused loads nothing. ProfilesOnly takes the file but keeps the
    // user's names. Whole takes the file along with its names.
    enum Taken { Refused, ProfilesOnly, Whole };
    struct Row {
        const char* what;
        std::string bytes;
        Taken taken;
    };
    // Only rows that hold profiles are taken. Junk, binary data, a malformed UTF-8 byte and names
    // without a profile key are all refused. A UTF-16LE file counts the same as plain text.
    for (const Row& r : {
             Row{"empty", "", Refused},
             Row{"junk text", "This is not a settings file.\r\nJust words.\r\n", Refused},
             Row{"binary with NUL bytes", std::string(kPngStart, sizeof kPngStart - 1), Refused},
             Row{"settings text with a malformed byte", valid + "; \xC3\x28\r\n", Refused},
             Row{"names, no profile key", "[Init]\r\nConfigName1_EN=A\r\nConfigName2_EN=B\r\nConfigName3_EN=C\r\n",
                 Refused},
             Row{"names only in the other language", chineseOnly, ProfilesOnly},
             Row{"one name empty", oneEmpty, ProfilesOnly},
             Row{"valid, UTF-16LE", Utf16LE(valid), Whole},
             Row{"valid", valid, Whole},
         }) {
        SCOPED_TRACE(r.what);
        Started f;
        ASSERT_TRUE(f.session.englishInterface);
        // An unapplied change to 3 lets a refused row show that the record is untouched, and lets
        // a taken row show 7 replacing it.
        f.session.settings.pointerSpeed = 3;  // an unapplied change
        const MouseSettings before = f.session.settings;
        const fs::path chosen = f.dir / "chosen.ini";
        testing::WriteBytes(chosen, r.bytes);
        f.chooser.answer = chosen;
        ClickArea(*f.window, Page::Main, 14);
        if (r.taken == ProfilesOnly) {
            // The profiles are the file's, the names stay the user's.
            EXPECT_EQ(f.messages.messages(), std::vector<std::string>{"File version error!"});
            // Even without names, the file replaces config.ini, so the old one is kept as a single
            // backup.
            EXPECT_EQ(Backups(f.config().parent_path()).size(), 1u);
            EXPECT_EQ(f.session.settings.pointerSpeed, 7);
            EXPECT_EQ(f.session.profileNames[1], "Shooter");
            EXPECT_EQ(f.window->skin().functionNames[20], "Shooter");
            EXPECT_EQ(f.nameBox(1)->text(), QStringLiteral("Shooter"));
            // The user's name is written into the new config.ini, not just kept in memory.
            EXPECT_EQ(profile::ReadString(f.config(), "Init", "ConfigName2_EN", "", 15), "Shooter");
        } else if (r.taken == Whole) {
            EXPECT_TRUE(f.messages.messages().empty());
            // The chosen bytes are stored unchanged, including the UTF-16LE row, with no rewrite
            // to another encoding.
            EXPECT_EQ(testing::ReadBytes(f.config()), r.bytes);
            EXPECT_EQ(Backups(f.config().parent_path()).size(), 1u);
            EXPECT_EQ(f.session.settings.pointerSpeed, 7);
            EXPECT_EQ(f.session.profileNames[1], "Sniper");
            EXPECT_EQ(f.window->skin().functionNames[20], "Sniper");
            EXPECT_EQ(f.nameBox(1)->text(), QStringLiteral("Sniper"));
        } else {
            // A refused file gets a single message that names the chosen path and says what to
            // pick instead.
            EXPECT_EQ(f.messages.messages(),
                      std::vector<std::string>{"File version error!\n" + chosen.string() +
                                               " holds no settings: choose a settings file that Export saved."});
            EXPECT_EQ(testing::ReadBytes(f.config()), factory) << "config.ini is left alone";
            EXPECT_TRUE(Backups(f.config().parent_path()).empty()) << "and so are its backups";
            EXPECT_EQ(f.session.settings, before) << "nothing is loaded";
            EXPECT_EQ(f.session.profileNames[1], "Shooter");
            EXPECT_EQ(f.window->skin().functionNames[20], "Shooter");
            EXPECT_EQ(f.nameBox(1)->text(), QStringLiteral("Shooter"));
        }
    }
}

// Area 15 exports config.ini to the chosen path. The test then covers a target that cannot be
// written and a folder that does not exist.
TEST(SettingsActions, ExportCopiesAndReportsAFailedCopy) {
    Started f;
    f.chooser.answer = f.dir / "out.ini";
    ClickArea(*f.window, Page::Main, 15);
    EXPECT_EQ(testing::ReadBytes(f.dir / "out.ini"), testing::ReadBytes(f.config()));
    EXPECT_TRUE(f.messages.messages().empty());
    // An old file of the chosen name must not pass for a new copy.
    fs::create_directories(f.dir / "ro");
    testing::WriteBytes(f.dir / "ro" / "old.ini", "old");
    fs::permissions(f.dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    f.chooser.answer = f.dir / "ro" / "old.ini";
    fs::permissions(f.dir / "ro" / "old.ini", fs::perms::owner_read);
    ClickArea(*f.window, Page::Main, 15);
    // Write access comes back before the checks, so the temporary folder can still be removed if
    // an expectation fails.
    fs::permissions(f.dir / "ro", fs::perms::owner_all);
    // Root ignores permission bits and the copy may then succeed, so the message is checked only
    // for other users.
    if (::geteuid() != 0) {
        EXPECT_EQ(f.messages.messages(), std::vector<std::string>{"Error!"});
    }
    f.messages.clear();
    f.chooser.answer = f.dir / "no-such-folder" / "out.ini";
    ClickArea(*f.window, Page::Main, 15);
    EXPECT_EQ(f.messages.messages(), std::vector<std::string>{"Error!"});
}

// Import, export and reset that succeeded say so in the window, in the
// interface language and with the file; a failed one shows only its message.
TEST(SettingsActions, SucceededActionsLeaveANote) {
    // Each case gives an area (14 import, 15 export, 16 reset), the language and the expected
    // note. %1 is filled with the chosen file's path.
    struct Case {
        int area;
        bool english;
        QString expected;  // %1: the chosen file
    };
    const Case cases[] = {
        {14, true, QStringLiteral("Imported from %1")},
        {15, true, QStringLiteral("Saved to %1")},
        {16, true, QStringLiteral("Factory settings restored")},
        {14, false, QStringLiteral("已从 %1 导入")},
        {15, false, QStringLiteral("已保存到 %1")},
        {16, false, QStringLiteral("已恢复出厂设置")},
    };
    for (const Case& c : cases) {
        Started f;
        // SwitchLanguage(false) puts the window in Chinese before the click, so the note comes out
        // in Chinese.
        if (!c.english) f.window->SwitchLanguage(false);
        const fs::path file = f.dir / "chosen.ini";
        // One valid settings file serves all three areas: import reads it, export writes over it,
        // and reset does not use it.
        fs::copy_file(f.config(), file);
        f.chooser.answer = file;
        ClickArea(*f.window, Page::Main, c.area);
        ASSERT_TRUE(f.messages.messages().empty()) << c.area;
        // Only notes that contain %1 get the path. The reset note has no placeholder and is
        // compared as it is.
        const QString expected = c.expected.contains(QStringLiteral("%1"))
                                     ? c.expected.arg(QString::fromStdString(file.string()))
                                     : c.expected;
        EXPECT_EQ(f.window->doneNote(), expected) << c.area << c.english;
    }
    // A failed export takes the earlier success's note away.
    Started f;
    f.chooser.answer = f.dir / "out.ini";
    ClickArea(*f.window, Page::Main, 15);
    // First a successful export, so there is a note to lose.
    ASSERT_FALSE(f.window->doneNote().isEmpty());
    f.chooser.answer = f.dir / "no-such-folder" / "out.ini";
    ClickArea(*f.window, Page::Main, 15);
    EXPECT_EQ(f.messages.messages(), std::vector<std::string>{"Error!"});
    // After the failed export the note is empty and only the error message remains.
    EXPECT_TRUE(f.window->doneNote().isEmpty());
}

// The dialogs open where the last file was found, also after a restart, and
// in the home folder once that folder is gone; a cancelled dialog changes
// nothing.
TEST(SettingsActions, FileDialogsRememberTheLastFolder) {
    Started f;
    // With no answer the dialog counts as cancelled. lastStart shows it opened in the user folder
    // and remembered nothing.
    ClickArea(*f.window, Page::Main, 15);  // cancelled: nothing to remember
    EXPECT_EQ(f.chooser.lastStart, f.session.folders.userFolder);
    const fs::path away = f.dir / "away";
    fs::create_directories(away);
    f.chooser.answer = away / "out.ini";
    ClickArea(*f.window, Page::Main, 15);
    ASSERT_TRUE(fs::exists(away / "out.ini"));
    f.chooser.answer.reset();
    ClickArea(*f.window, Page::Main, 14);
    EXPECT_EQ(f.chooser.lastStart, away);
    // The folder is stored under FILE_FOLDER in window.ini, so it outlives the window.
    EXPECT_EQ(profile::ReadString(f.dir / "skins" / "config" / "window.ini", "Init", "FILE_FOLDER", "", 4096),
              away.string());

    // A later run starts there too.
    Session again;
    // A second session on the same folders, with its own sink and chooser, stands in for a later
    // run. It shares f.backend and so the same simulated mouse.
    again.folders = f.session.folders;
    RecordingMessageSink messages;
    again.messages = &messages;
    testing::AnswerChooser chooser;
    {
        ui::CORV_ZOvizaDlg window(again, f.backend, messages, {});
        window.setFileChooser(&chooser);
        ASSERT_TRUE(window.OnInitDialog());
        window.show();
        ClickArea(window, Page::Main, 14);
        EXPECT_EQ(chooser.lastStart, away);
        // With the remembered folder deleted, the next dialog falls back to the home folder.
        fs::remove_all(away);
        ClickArea(window, Page::Main, 15);
        EXPECT_EQ(chooser.lastStart, fs::path(QDir::homePath().toStdString()));
    }
}

// Each case traces RememberedStart(start, remembered, home). A folder start is replaced by the
// remembered folder. A suggested file name moves into that folder. A remembered folder that is
// gone sends the start to home and keeps any file name.
TEST(SettingsActions, RememberedStartKeepsASuggestedFileName) {
    testing::TempDir dir;
    const fs::path home = dir / "home";
    const fs::path kept = dir / "kept";
    fs::create_directories(kept);
    fs::create_directories(home);
    struct Case {
        fs::path start, remembered, expected;
    };
    const Case cases[] = {
        {dir / "docs", {}, dir / "docs"},                                // nothing remembered yet
        {home, kept, kept},                                              // a folder start
        {dir / "docs" / "Group.dat", kept, kept / "Group.dat"},          // a suggested file keeps its name
        {dir / "docs" / "Group.dat", dir / "gone", home / "Group.dat"},  // the folder is gone
        {home, dir / "gone", home},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::RememberedStart(c.start, c.remembered, home), c.expected) << c.start;
}

TEST(SettingsActions, ResetThenRestartShowsTheFactorySettingsAndKeepsNames) {
    MouseSettings factory;
    {
        Started f;
        // Gives slot 0 a name of its own, changes the record, and saves it to slots 0 to 3, so the
        // reset has something to undo.
        ASSERT_TRUE(profile::WriteString(f.config(), "Init", "ConfigName1_EN", "Mine").ok());
        f.session.settings.buttonAssign[2][3] = 30;
        f.session.settings.pointerSpeed = 2;
        ASSERT_TRUE(SaveProfiles(f.session.settings, f.config(), std::array{0, 1, 2, 3}).ok());
        // Area 16 is the reset.
        ClickArea(*f.window, Page::Main, 16);
        EXPECT_TRUE(f.messages.messages().empty());
        // The expected record is loaded slot by slot from the skins/config folder. The window's
        // record must equal it after the reset.
        for (int slot = 0; slot < kProfileSlots; ++slot) {
            ASSERT_TRUE(LoadProfile(factory, f.dir / "skins" / "config", slot, true, f.messages));
        }
        EXPECT_EQ(f.session.settings, factory);
        // The reset brings back the factory profiles but keeps the user's name.
        EXPECT_EQ(profile::ReadString(f.config(), "Init", "ConfigName1_EN", "", 15), "Mine");
        EXPECT_EQ(Backups(f.config().parent_path()).size(), 1u);
        // Restart on the same folder.
        Session again;
        again.folders = f.session.folders;
        RecordingMessageSink messages;
        // A new window on the same folders must read the factory settings and the kept name from
        // disk.
        ui::CORV_ZOvizaDlg window(again, f.backend, messages, {});
        ASSERT_TRUE(window.OnInitDialog());
        EXPECT_EQ(again.settings, factory);
        EXPECT_EQ(again.profileNames[0], "Mine");
    }
}

// Started without a settings file the window shows the file messages and runs,
// but nothing it does programs a blank record or creates a file of zeros;
// a reset brings the factory settings in and makes Apply work.
TEST(SettingsActions, WithoutASettingsFileNothingIsAppliedUntilAReset) {
    WindowFixture f;
    // Removing config.ini before start lets the window start without settings, and settingsLoaded
    // then stays false.
    fs::remove(f.config());
    ASSERT_TRUE(f.start());
    EXPECT_FALSE(f.session.settingsLoaded);
    f.messages.clear();
    // Reports exchanged so far come from the start-up. Any growth after this point would mean
    // Apply sent something.
    const std::size_t reportsAtStart = f.mouse->log().size();  // the start-up's status read
    ClickArea(*f.window, Page::Main, 3);                       // Apply
    const auto shown = f.messages.messages();
    ASSERT_EQ(shown.size(), 1u);
    // Either language's text is accepted, since the interface language comes from the stage.
    EXPECT_TRUE(shown[0].find("not programmed") != std::string::npos ||
                shown[0].find("未写入鼠标") != std::string::npos)
        << shown[0];
    EXPECT_EQ(f.mouse->log().size(), reportsAtStart) << "nothing was sent to the mouse";

    // A language switch and a name edit would each write config.ini. Neither may create it while
    // no settings are loaded.
    f.window->SwitchLanguage(!f.session.englishInterface);
    auto* box = f.window->findChild<QLineEdit*>(QStringLiteral("profileName1"));
    ASSERT_NE(box, nullptr);
    box->setText(QStringLiteral("Temp"));
    EXPECT_FALSE(fs::exists(f.config())) << "no settings file made of zeros";

    ClickArea(*f.window, Page::Main, 16);  // Reset
    EXPECT_TRUE(f.session.settingsLoaded) << ::testing::PrintToString(f.messages.messages());
    ASSERT_TRUE(fs::exists(f.config()));
    f.messages.clear();
    ClickArea(*f.window, Page::Main, 3);
    // The write runs on a worker; the window's loop runs until it has ended.
    for (int i = 0; i < 60000 && f.window->applying(); ++i) QTest::qWait(1);
    EXPECT_FALSE(f.window->applying());
    EXPECT_TRUE(f.messages.messages().empty()) << f.messages.messages().front();
    EXPECT_EQ(f.mouse->firmware().finishes, 1u);
    EXPECT_NE(f.mouse->memory()[0x08], 0) << "the left button is not blank";
}

// A config.ini that holds no settings is never read into the record: the
// window asks, in both languages since the file names none, whether the
// factory settings should replace it. No leaves the file and the mouse alone;
// yes keeps the file as a backup and makes Apply work.
TEST(SettingsActions, AConfigIniWithoutSettingsOffersTheFactorySettings) {
    // Fills 2048 bytes with a multiply-and-shift, so the "random" file is the same on every run.
    std::string noise;
    for (unsigned i = 0; i < 2048; ++i) noise.push_back(static_cast<char>((i * 2654435761u) >> 13));
    struct Row {
        const char* what;
        std::string bytes;
    };
    for (const Row& r :
         {Row{"empty", ""}, Row{"random bytes", noise},
          Row{"binary with NUL bytes", std::string(kPngStart, sizeof kPngStart - 1)},
          Row{"INI text without a profile key", "[Init]\r\nVER_SEL=1\r\n[ShareData]\r\nDPI_SPEED=3\r\n"}}) {
        // Each kind of file is tried with a No answer and with a Yes answer, each in a fresh
        // fixture.
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (yes ? ", yes" : ", no"));
            WindowFixture f;
            testing::WriteBytes(f.config(), r.bytes);
            // The sink's answer is set before start, because the question comes during start-up.
            f.messages.answer(yes);
            ASSERT_TRUE(f.start());
            const auto questions = f.messages.questions();
            // There is exactly one question, and it carries both the English and the Chinese texts
            // with the file's path.
            ASSERT_EQ(questions.size(), 1u);
            const std::string& q = questions[0].text;
            EXPECT_NE(q.find(f.config().string() + " holds no settings"), std::string::npos) << q;
            EXPECT_NE(q.find("Restore the factory settings?"), std::string::npos) << q;
            EXPECT_NE(q.find("设置文件 " + f.config().string() + " 不含任何设置"), std::string::npos) << q;
            EXPECT_NE(q.find("恢复出厂设置吗？"), std::string::npos) << q;
            const std::size_t reportsAtStart = f.mouse->log().size();
            // With No, nothing is loaded. Apply then names the file, sends nothing, and leaves the
            // file and its backups alone.
            if (!yes) {
                EXPECT_FALSE(f.session.settingsLoaded);
                EXPECT_TRUE(f.messages.messages().empty()) << f.messages.messages().front();
                ClickArea(*f.window, Page::Main, 3);  // Apply
                ASSERT_EQ(f.messages.messages().size(), 1u);
                const std::string said = f.messages.messages()[0];
                EXPECT_NE(said.find(f.config().string()), std::string::npos) << said;
                EXPECT_TRUE(said.find("not programmed") != std::string::npos ||
                            said.find("未写入鼠标") != std::string::npos)
                    << said;
                EXPECT_EQ(f.mouse->log().size(), reportsAtStart) << "nothing was sent to the mouse";
                EXPECT_EQ(testing::ReadBytes(f.config()), r.bytes) << "nothing was written";
                EXPECT_TRUE(Backups(f.config().parent_path()).empty());
                continue;
            }
            // With Yes, the factory settings are loaded and the replaced bytes survive as the only
            // backup.
            EXPECT_TRUE(f.session.settingsLoaded) << ::testing::PrintToString(f.messages.messages());
            const auto backups = Backups(f.config().parent_path());
            ASSERT_EQ(backups.size(), 1u);
            EXPECT_EQ(testing::ReadBytes(backups[0]), r.bytes);
            EXPECT_EQ(f.session.settings.buttonAssign[0][0], 1) << "the left click is back";
            EXPECT_FALSE(f.session.profileNames[0].empty());
            // The skin's name at index 19 tracks slot 0's name.
            EXPECT_EQ(f.window->skin().functionNames[19], f.session.profileNames[0]);
            const auto result = f.applyAndWait();
            ASSERT_TRUE(result.has_value());
            EXPECT_TRUE(result->succeeded()) << ::testing::PrintToString(f.messages.messages());
            EXPECT_NE(f.mouse->memory()[0x08], 0) << "the left button is not blank";
        }
    }
}

TEST(SettingsActions, NameEditsAtZeroTenAndElevenCharacters) {
    Started f;
    QLineEdit* box = f.nameBox(0);
    ASSERT_NE(box, nullptr);
    struct Row {
        QString typed;
        std::string stored;
        bool refused;
    };
    // The rows run in order on one box. Ten characters are taken. Empty and eleven characters are
    // refused and leave the previous "ABCDEFGHIJ". Ten Chinese characters (thirty UTF-8 bytes) are
    // taken, so the limit counts characters.
    for (const Row& r : {Row{QStringLiteral("ABCDEFGHIJ"), "ABCDEFGHIJ", false}, Row{QString(), "ABCDEFGHIJ", true},
                         Row{QStringLiteral("ABCDEFGHIJK"), "ABCDEFGHIJ", true},
                         Row{QString::fromUtf8("十个汉字十个汉字十个"), "十个汉字十个汉字十个", false}}) {
        f.messages.clear();
        box->selectAll();
        if (r.typed.isEmpty()) {
            // After selectAll, one Backspace empties the box.
            QTest::keyClick(box, Qt::Key_Backspace);
        } else {
            // One key event with the whole text, as an input method commits it.
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, r.typed, Qt::NoModifier);
        }
        // Each change is checked in the session, config.ini, the skin and the box. A refusal shows
        // one "More than limit!" message.
        EXPECT_EQ(f.messages.messages(),
                  r.refused ? std::vector<std::string>{"More than limit!"} : std::vector<std::string>{})
            << r.typed.toStdString();
        EXPECT_EQ(f.session.profileNames[0], r.stored);
        EXPECT_EQ(profile::ReadString(f.config(), "Init", "ConfigName1_EN", "", 15), r.stored);
        EXPECT_EQ(f.window->skin().functionNames[19], r.stored);
        EXPECT_EQ(box->text().toStdString(), r.stored);
    }
    // Only the English name key changed. The Chinese key without the _EN suffix still holds its
    // default.
    EXPECT_EQ(profile::ReadString(f.config(), "Init", "ConfigName1", "", 15), "默认") << "the other language's name";
}

TEST(SettingsActions, LanguageRoundTripLeavesTheOtherLanguageAlone) {
    Started f;
    ASSERT_TRUE(f.session.englishInterface);
    const fs::path cnMacros = f.dir / "skins" / "INI_CN" / "macro";
    // Maps each file name in the folder to its bytes, so the Chinese macro folder can be compared
    // whole before and after.
    auto folderBytes = [](const fs::path& folder) {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            out[e.path().filename().string()] = testing::ReadBytes(e.path());
        return out;
    };
    const auto cnBefore = folderBytes(cnMacros);
    const std::string firstEnGroup = f.session.macros.groups.groupNames[0];
    // The window is on the macro page when the language changes, so the group name box must follow
    // the new language as well.
    f.window->ChangePage(Page::Macro);

    ClickArea(*f.window, Page::Main, 4);  // Chinese
    EXPECT_FALSE(f.session.englishInterface);
    // VER_SEL is stored as "0" for the Chinese interface.
    EXPECT_EQ(profile::ReadString(f.config(), "Init", "VER_SEL", "", 5), "0");
    EXPECT_EQ(f.session.profileNames[0], "默认");
    EXPECT_EQ(f.window->skin().functionNames[19], "默认");
    EXPECT_EQ(f.window->skin().mainLabels[6], "按键设置");
    EXPECT_EQ(f.session.macros.folders.macroFolder, cnMacros);
    EXPECT_NE(f.session.macros.groups.groupNames[0], firstEnGroup);
    ASSERT_NE(f.window->findChild<QLineEdit*>(QStringLiteral("groupName")), nullptr);
    EXPECT_EQ(f.window->findChild<QLineEdit*>(QStringLiteral("groupName"))->text().toStdString(),
              f.session.macros.groups.groupNames[0]);

    f.window->ChangePage(Page::Main);
    // Before switching back, slot 1 shows its Chinese name, so the English name on 756 must come
    // from the file.
    ASSERT_TRUE(f.session.profileNames[1] == "射击");
    ClickArea(*f.window, Page::Main, 5);  // English again
    EXPECT_TRUE(f.session.englishInterface);
    EXPECT_EQ(f.session.profileNames[1], "Shooter");
    EXPECT_EQ(f.nameBox(1)->text(), QStringLiteral("Shooter"));
    EXPECT_EQ(f.session.macros.groups.groupNames[0], firstEnGroup);
    // The round trip leaves the Chinese macro files unchanged byte for byte.
    EXPECT_EQ(folderBytes(cnMacros), cnBefore);
    EXPECT_EQ(profile::ReadString(f.config(), "Init", "ConfigName2", "", 15), "射击");
    // Choosing the language already in use runs the same steps, with the same names and no
    // message.
    ClickArea(*f.window, Page::Main, 5);  // the language in use: the same steps, the same result
    EXPECT_TRUE(f.session.englishInterface);
    EXPECT_EQ(f.session.profileNames[1], "Shooter");
    EXPECT_TRUE(f.messages.messages().empty());
}

}  // namespace
}  // namespace kx700
