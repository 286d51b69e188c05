// kx700ctl as a script uses it: get and set by name, profile and macro
// commands against the window's own functions, and the --json documents read
// back by a JSON parser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "../support/second_user.h"
#include "../support/temp_dir.h"
#include "ctl_run.h"
#include "macro/event_text.h"
#include "macro/files.h"
#include "macro/groups.h"
#include "platform/profile.h"
#include "programming/session.h"
#include "programming/settings_actions.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;

using testing::CtlRun;

// Parses kx700ctl's output and reports a parse error together with the text. EXPECT is used
// instead of ASSERT because gtest's fatal assertions work only in functions returning void. A
// failed parse therefore still returns a document, and the caller's checks then fail on its
// missing fields.
QJsonDocument Json(const std::string& text) {
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    return doc;
}

class CtlScript : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, so commands that write config.ini or the macro
    // folder never touch another test's files.
    testing::TempDir dir;
    // The folder of the built programs, from which ctl runs kx700ctl.
    fs::path stage = testing::StageFolder();

    void SetUp() override {
        // Two identical copies of the factory data. "data" is for kx700ctl and "twin" is for the
        // in-process session of Window, so the two config.ini files can be compared byte for byte
        // after the same action.
        for (const char* data : {"data", "twin"}) testing::CopyFactoryData(dir / data);
    }
    // Arguments are passed to the shell as they stand: quote what has blanks.
    CtlRun ctl(const std::string& args) {
        // The whole line goes through a shell, which is why tests wrap values holding blanks in
        // single quotes. --data-dir points kx700ctl at this test's "data" copy.
        return testing::RunCtlCommand(
            (stage / "kx700ctl").string() + " --data-dir " + (dir / "data").string() + " " + args, dir.path());
    }
    // The config.ini under either copy; the default is the one kx700ctl uses.
    fs::path config(const char* data = "data") { return dir / data / "skins" / "config" / "config.ini"; }
    fs::path macros() { return Folders::Portable(dir / "data").macroFolder(true); }
    // The window's session over the twin folder, started as the window starts.
    void Window(Session& s, MessageSink& messages) {
        // Pointing the session at "twin" keeps the window's writes apart from kx700ctl's, so the
        // two results can be compared.
        s.folders = Folders::Portable(dir / "twin");
        s.messages = &messages;
        // Loads the settings and macro groups before any of the window's functions run on the
        // session.
        LoadSessionData(s);
    }
    int Backups(const char* data) {
        int n = 0;
        // The comparison yields a bool, so each .bak file in the config folder adds one to the
        // count.
        for (const auto& e : fs::directory_iterator(config(data).parent_path())) n += e.path().extension() == ".bak";
        return n;
    }
};

TEST_F(CtlScript, SetChangesByNameAndRefusalsChangeNothing) {
    // Four names in one set. The one with a blank is quoted for the shell. On success, set prints
    // nothing.
    CtlRun r = ctl("set cpi.2=1600 'profile.1.button.4=Volume up' lighting.mode=Constantly lighting.brightness=7");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = ctl("get cpi.2 profile.1.button.4 lighting.mode lighting.brightness");
    EXPECT_EQ(r.out, "cpi.2=1600\nprofile.1.button.4=Volume up\nlighting.mode=Constantly\nlighting.brightness=7\n");
    // Reads the file itself rather than going through get: profile.1.button.4 is kept in section
    // Config0 under K3, as the value 25.
    EXPECT_EQ(profile::ReadString(config(), "Config0", "K3", "", 10), "25");
    EXPECT_EQ(profile::ReadString(config(), "ShareData", "LED_BRIGHT", "", 10), "0");

    // A snapshot taken before the refusals. Each refusal must leave config.ini exactly as it is,
    // even when a valid name comes first: in the first case, pointer-speed=3 precedes the refused
    // cpi.1=1500. So a set changes all its names or none.
    const std::string before = ReadBytes(config());
    struct Refused {
        const char* args;
        const char* says;
    };
    for (const Refused& c : {
             Refused{"set pointer-speed=3 cpi.1=1500",
                     "cpi.1=1500: not a CPI value of the mouse; nothing was changed\n"
                     "  cpi.1 takes: 200, 400, 600, 800"},
             Refused{"set 'profile.1.name=Much too long'", "More than limit!"},
             Refused{"set report-rate=300", "report-rate takes: 125, 250, 500, 1000"},
             Refused{"set profile.1.button.4=zzz",
                     "profile.1.button.4=zzz: no such function; nothing was changed\n"
                     "  profile.1.button.4 takes: Left click (1), Right click (2), Middle click (3), Forward (4)"},
             Refused{"set dpi=800", "unknown setting 'dpi'; the settings are\nprofile (1-3)"},
             Refused{"get cpi.1 dpi", "unknown setting 'dpi'"},
             Refused{"set cpi.1", "'cpi.1' is not NAME=VALUE"},
             Refused{"set", "set needs NAME=VALUE"},
         }) {
        r = ctl(c.args);
        // Refused values and malformed commands are usage errors and exit with 2. A missing
        // settings file exits with 1 instead.
        EXPECT_EQ(r.code, 2) << c.args;
        // A substring check, so the message may go on past the part quoted here, such as the rest
        // of a list of allowed values.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(ReadBytes(config()), before) << c.args;
    }

    // The window's rule, said on stderr: profile 1 keeps a left click.
    r = ctl("set 'profile.1.button.1=Right click'");
    // The set still succeeds: kx700ctl does not refuse but moves the left click to another button
    // and says so on stderr.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "kx700ctl: profile 1 keeps a left button: profile.1.button.2 is now Left click\n");
    EXPECT_EQ(ctl("get profile.1.button.2").out, "profile.1.button.2=Left click\n");

    // Each profile's section keeps its own wheel status, but the mouse has one.
    r = ctl("set profile.1.scroll=1");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err,
              "kx700ctl: the mouse keeps one wheel status: an apply sends profile 3's (0) and saves it into every "
              "profile\n");
    // The file keeps profile 1's own value of 1, even though the note says an apply sends profile
    // 3's 0.
    EXPECT_EQ(ctl("get profile.1.scroll profile.3.scroll").out, "profile.1.scroll=1\nprofile.3.scroll=0\n");
    // Once profile 3 holds 1 as well, an apply sends the value just set, and no note is printed.
    EXPECT_EQ(ctl("set profile.3.scroll=1").err, "");

    // A colour between the mouse's steps is stored at the nearest, and said;
    // one the mouse holds exactly is taken without a word.
    r = ctl("set lighting.custom.2=#ff8000");
    EXPECT_EQ(r.code, 0);
    // Four bits a channel gives steps of 0x11. 0x80 (128) lies between 0x77 (119) and 0x88 (136),
    // nine and eight away, so it is stored as 0x88. 0xff and 0x00 are already steps and stay as
    // they are.
    EXPECT_EQ(r.err, "kx700ctl: lighting.custom.2=#ff8000 is kept as #ff8800: the mouse keeps four bits a channel\n");
    EXPECT_EQ(ctl("get lighting.custom.2").out, "lighting.custom.2=#ff8800\n");
    // Uppercase hex is accepted, and since #FF8800 is exactly a step, stderr stays empty.
    EXPECT_EQ(ctl("set lighting.custom.2=#FF8800").err, "");
}

TEST_F(CtlScript, WithoutASettingsFileNothingIsWritten) {
    // Without config.ini, the set fails with exit 1 and names the path. The file is still absent
    // afterwards, so kx700ctl does not create one from nothing.
    fs::remove(config());
    const CtlRun r = ctl("set pointer-speed=3");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the settings file " + config().string() + " is missing"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(config()));
    // A get of everything fails the same way when there is no file to read.
    EXPECT_EQ(ctl("get").code, 1);
}

TEST_F(CtlScript, SetApplyProgramsTheSimulatedMouse) {
    // The state file keeps the simulated mouse between runs, so a later kx700ctl can describe what
    // an earlier one programmed.
    const std::string state = (dir / "mouse.state").string();
    CtlRun r = ctl("--sim-state " + state +
                   " set --apply cpi.1=1600 'profile.1.button.4=Volume up' lighting.mode=Constantly rapid-fire=120");
    ASSERT_EQ(r.code, 0) << r.err;
    // rfind at position 0 matches only at the start, so this checks that the output begins with
    // "applied: ".
    EXPECT_EQ(r.out.rfind("applied: ", 0), 0u) << r.out;
    r = ctl("--sim-state " + state + " describe --json");
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonObject d = Json(r.out).object();
    EXPECT_FALSE(d["blank"].toBool());
    EXPECT_EQ(d["cpiLevels"].toArray()[0].toObject()["cpi"].toInt(), 1600);
    // Arrays count from zero while names count from one: slot 0, entry 3 is profile.1.button.4,
    // set to Volume up above.
    const QJsonObject forward = d["profileSlots"].toArray()[0].toArray()[3].toObject();
    EXPECT_EQ(forward["function"].toString(), "multimedia key");
    EXPECT_EQ(forward["consumerUsage"].toInt(), 0xE9);
    EXPECT_EQ(d["lighting"].toObject()["mode"].toInt(), 2);
    EXPECT_EQ(d["rapidFireMs"].toInt(), 120);
    // One apply so far, so one finish.
    EXPECT_EQ(d["finishes"].toInt(), 1);
    EXPECT_EQ(d["protocolFaults"].toObject()["total"].toInt(), 0);

    EXPECT_EQ(ctl("--sim-state " + state + " status").out.rfind("profile 0\n", 0), 0u);

    // The mouse uses the profile the apply tells it (after the finish).
    r = ctl("--sim-state " + state + " set profile=2 --apply");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ctl("--sim-state " + state + " status").out.rfind("profile 2\n", 0), 0u);
    ASSERT_EQ(ctl("--sim-state " + state + " set profile=1 --apply").code, 0);
    // Setting profile 1 again brings status back to the "profile 0" it showed after the first
    // apply, so the reported profile follows each apply.
    EXPECT_EQ(ctl("--sim-state " + state + " status").out.rfind("profile 0\n", 0), 0u);

    // A refused value programs nothing.
    r = ctl("--sim-state " + state + " set --apply cpi.1=1601");
    EXPECT_EQ(r.code, 2);
    // Three finishes: the first apply and the two profile applies. The refused cpi.1=1601 would
    // have made four had it reached the mouse.
    EXPECT_EQ(Json(ctl("--sim-state " + state + " describe --json").out).object()["finishes"].toInt(), 3);
}

TEST_F(CtlScript, EveryJsonDocumentParses) {
    CtlRun r = ctl("get --json");
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonObject all = Json(r.out).object();
    EXPECT_EQ(all["profile"].toInt(), 1);
    EXPECT_EQ(all["language"].toString(), "en");
    EXPECT_EQ(all["profile.2.name"].toString(), "Shooter");
    EXPECT_TRUE(all["cpi.1.enabled"].isBool());
    EXPECT_EQ(all["lighting.colours"].toArray().size(), 4);
    EXPECT_EQ(all["report-rate"].toInt(), 1000);
    const std::string lines = ctl("get").out;
    // Plain get prints one NAME=VALUE line per setting, so the JSON object must hold as many keys
    // as get prints lines. std::count's result is cast to Qt's qsizetype for the comparison.
    EXPECT_EQ(all.size(), static_cast<qsizetype>(std::count(lines.begin(), lines.end(), '\n')));

    // After the language changes, profile names come from the Chinese names, and the JSON must
    // carry them intact as UTF-8.
    ASSERT_EQ(ctl("set language=cn").code, 0);
    EXPECT_EQ(Json(ctl("get --json profile.1.name").out).object()["profile.1.name"].toString(),
              QString::fromUtf8("默认"));

    const QJsonObject settings = Json(ctl("settings --json").out).object();
    EXPECT_EQ(settings["profileSlots"].toArray().size(), 4);
    // In the factory settings, slot 3's fourth button holds the value 25.
    EXPECT_EQ(settings["profileSlots"].toArray()[3].toObject()["buttons"].toArray()[3].toObject()["value"].toInt(), 25);
    const QJsonObject memory = settings["macroMemory"].toObject();
    // The figure reported before any status read. The plain settings output must print the same
    // used and capacity figures.
    EXPECT_EQ(memory["capacityBytes"].toInt(), 1464) << "the lower limit before any status read";
    EXPECT_TRUE(memory["fits"].toBool());
    EXPECT_NE(ctl("settings").out.find("Macro memory: " + std::to_string(memory["usedBytes"].toInt()) + " / 1464"),
              std::string::npos)
        << "the same figure as the line";

    // With --simulate, list reports three entries; the third has usage page 0xFF01 and is opened.
    const QJsonArray list = Json(ctl("--simulate list --json").out).array();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[2].toObject()["usagePage"].toInt(), 0xFF01);
    EXPECT_EQ(list[2].toObject()["open"].toString(), "yes");

    const QJsonObject status = Json(ctl("--simulate status --json").out).object();
    EXPECT_EQ(status["profile"].toInt(), 0);
    EXPECT_TRUE(status.contains("deviceNibble"));
    EXPECT_TRUE(Json(ctl("--simulate describe --json").out).object()["blank"].toBool());

    // The doctor's verdicts as data: the same checks, in the same order, as its lines.
    r = ctl("--simulate doctor --json");
    const QJsonObject doctor = Json(r.out).object();
    const QJsonArray checks = doctor["checks"].toArray();
    // At least eight checks. The first is the mouse itself, and with --simulate it passes.
    ASSERT_GE(checks.size(), 8) << r.out;
    EXPECT_EQ(checks[0].toObject()["name"].toString(), "mouse");
    EXPECT_EQ(checks[0].toObject()["verdict"].toString(), "ok");
    // usable must agree with the exit status: it is true exactly when doctor exits with 0.
    EXPECT_EQ(doctor["usable"].toBool(), r.code == 0);
    const std::string doctorLines = ctl("--simulate doctor").out;
    // Each JSON check must appear in the plain output as "name: text", so both forms give the same
    // verdicts.
    for (const auto& check : checks) {
        const QJsonObject c = check.toObject();
        EXPECT_NE(doctorLines.find(c["name"].toString().toStdString() + ": " + c["text"].toString().toStdString()),
                  std::string::npos)
            << doctorLines;
    }
}

TEST_F(CtlScript, ProfileCommandsDoWhatTheWindowDoes) {
    // Export: the very bytes of config.ini.
    ASSERT_EQ(ctl("set pointer-speed=9").code, 0);
    // Export copies config.ini unchanged. Setting pointer-speed=9 first makes the file differ from
    // the factory one.
    CtlRun r = ctl("profile export " + (dir / "saved.ini").string());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "saved.ini"), ReadBytes(config()));

    // Import, by kx700ctl and by the window over a twin folder: the same file
    // and one backup each.
    ASSERT_TRUE(profile::WriteString(dir / "saved.ini", "ShareData", "FIRE_TIME", "77").ok());
    r = ctl("profile import " + (dir / "saved.ini").string());
    ASSERT_EQ(r.code, 0) << r.err;
    {
        // The braces end the window's session before the files are compared.
        Session s;
        RecordingMessageSink messages;
        Window(s, messages);
        ASSERT_TRUE(programming::ImportSettings(s, dir / "saved.ini", messages));
    }
    // Both imports leave the same config.ini, equal to the imported file, and each keeps one .bak
    // copy of what it replaced.
    EXPECT_EQ(ReadBytes(config()), ReadBytes(config("twin")));
    EXPECT_EQ(ReadBytes(config()), ReadBytes(dir / "saved.ini"));
    EXPECT_EQ(Backups("data"), 1);
    EXPECT_EQ(Backups("twin"), 1);
    EXPECT_EQ(ctl("get rapid-fire").out, "rapid-fire=77\n");

    // A file without the names of the interface language, or none at all:
    // the window's messages, and config.ini stays.
    const std::string before = ReadBytes(config());
    // CRLF INI text with no profile names gets the window's "File version error!" and changes
    // nothing.
    testing::WriteBytes(dir / "bad.ini", "[ShareData]\r\nFIRE_TIME=5\r\n");
    r = ctl("profile import " + (dir / "bad.ini").string());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(
        r.err,
        "kx700ctl: File version error!\n" + (dir / "bad.ini").string() +
            " holds no settings: choose a settings file that Export saved.\nkx700ctl: nothing was imported from " +
            (dir / "bad.ini").string() + "; " + config().string() + " is as it was\n");
    r = ctl("profile import " + (dir / "missing.ini").string());
    EXPECT_EQ(r.code, 1);
    // A file that cannot be read gets the window's plain "Error!" and again changes nothing.
    EXPECT_EQ(r.err, "kx700ctl: Error!\nkx700ctl: nothing was imported from " + (dir / "missing.ini").string() + "; " +
                         config().string() + " is as it was\n");
    EXPECT_EQ(ReadBytes(config()), before);

    // Reset: the factory settings, as the window's reset leaves them.
    r = ctl("profile reset");
    ASSERT_EQ(r.code, 0) << r.err;
    {
        Session s;
        RecordingMessageSink messages;
        Window(s, messages);
        programming::ResetSettings(s, messages);
        // The window's reset shows no messages, so a successful reset is silent there too.
        EXPECT_TRUE(messages.messages().empty());
    }
    EXPECT_EQ(ReadBytes(config()), ReadBytes(config("twin")));
    // The factory values, replacing the 77 and the 9 set above.
    EXPECT_EQ(ctl("get rapid-fire pointer-speed").out, "rapid-fire=50\npointer-speed=5\n");
    // profile without a subcommand is a usage error.
    EXPECT_EQ(ctl("profile").code, 2);
}

TEST_F(CtlScript, MacroCommandsDoWhatTheMacroPageDoes) {
    Session s;
    RecordingMessageSink messages;
    Window(s, messages);
    // The group directory the window loaded; kx700ctl's output is checked against it.
    const macro::GroupDirectory& g = s.macros.groups;
    ASSERT_GT(g.groupCount, 0);

    std::string names;
    // The names are indexed by size_t while groupCount is an int, hence the casts.
    for (int i = 0; i < g.groupCount; ++i) names += g.groupNames[static_cast<std::size_t>(i)] + "\n";
    EXPECT_EQ(ctl("macro groups").out, names);
    std::string list;
    for (int i = 0; i < g.groupMacroCount[0]; ++i) list += g.macroNames[0][static_cast<std::size_t>(i)] + "\n";
    // Only the first group's macros are listed and compared.
    EXPECT_EQ(ctl("macro list " + g.groupNames[0]).out, list);

    // The event text of the Macro page's list, line for line.
    const macro::MacroRecord first = s.macros.table.slots[0];
    std::string lines;
    for (const std::string& line : macro::MacroLines(first).lines) lines += line + "\n";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(ctl("macro show " + g.groupNames[0] + " " + macro::MacroName(first)).out, lines);
    // An unknown macro in a known group fails with 1.
    EXPECT_EQ(ctl("macro show " + g.groupNames[0] + " Nope").code, 1);
    // Groups are looked up by name in the group list, so a relative path such as ../INI_CN is
    // refused rather than opened.
    EXPECT_EQ(ctl("macro list ../INI_CN").code, 1) << "only names from the group list become paths";

    // Export writes what the window's export writes.
    ASSERT_EQ(ctl("macro export " + g.groupNames[0] + " " + (dir / "mine.dat").string()).code, 0);
    ASSERT_TRUE(macro::ExportGroup(s.macros, dir / "twin.dat", messages).ok());
    // kx700ctl's export and the window's export give the same bytes.
    EXPECT_EQ(ReadBytes(dir / "mine.dat"), ReadBytes(dir / "twin.dat"));
    // Not onto a group's own file.
    CtlRun r = ctl("macro export " + g.groupNames[0] + " " + (macros() / (g.groupNames[1] + ".dat")).string());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "kx700ctl: Error!\n");

    // Import adds the group once; the second time is the window's "Double name!".
    r = ctl("macro import " + (dir / "mine.dat").string());
    ASSERT_EQ(r.code, 0) << r.err;
    // Import copies the file into the macro folder unchanged. The new group takes the file's stem,
    // "mine", and is added at the end of the list.
    EXPECT_EQ(ReadBytes(macros() / "mine.dat"), ReadBytes(dir / "mine.dat"));
    EXPECT_EQ(ctl("macro groups").out, names + "mine\n");
    r = ctl("macro import " + (dir / "mine.dat").string());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "kx700ctl: Double name!\n");
    // Three bytes including a NUL. The length argument keeps the NUL, where a C string would stop.
    testing::WriteBytes(dir / "noise.dat", std::string("\0\1\2", 3));
    EXPECT_EQ(ctl("macro import " + (dir / "noise.dat").string()).err, "kx700ctl: Error!\n");

    // Up to twelve groups, then "More than limit!".
    for (int i = g.groupCount + 1; i < 12; ++i) {
        fs::copy_file(dir / "mine.dat", dir / ("g" + std::to_string(i) + ".dat"));
        ASSERT_EQ(ctl("macro import " + (dir / ("g" + std::to_string(i) + ".dat")).string()).code, 0) << i;
    }
    fs::copy_file(dir / "mine.dat", dir / "last.dat");
    r = ctl("macro import " + (dir / "last.dat").string());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "kx700ctl: More than limit!\n");

    // Reset: the factory folder again.
    ASSERT_EQ(ctl("macro reset").code, 0);
    // Reset brings back the factory list and removes the imported group's file.
    EXPECT_EQ(ctl("macro groups").out, names);
    EXPECT_FALSE(fs::exists(macros() / "mine.dat"));
    // show without a group and a macro is a usage error.
    EXPECT_EQ(ctl("macro show").code, 2);
}

// Another user plants links in a sticky shared folder (as /tmp is), pointing
// into this user's files: no command writes through them.
TEST_F(CtlScript, CommandsDoNotWriteThroughLinksAnotherUserPlanted) {
    std::string why;
    // Planting links needs a second account; without one the test is skipped, giving the reason.
    const auto neighbour = testing::SecondUser::Get(why);
    if (!neighbour) GTEST_SKIP() << why;
    ::chmod(dir.path().c_str(), 0755);
    // The shared folder gets the sticky bit and write access for all, as /tmp has, so the other
    // user may create links in it.
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    if (!neighbour->mayWrite(shared)) GTEST_SKIP() << "the test user cannot reach " << shared;
    const fs::path home = dir / "home";
    fs::create_directories(home);
    testing::WriteBytes(home / "kept", "mine");
    const std::string groups = ctl("macro groups").out;
    // The first group name that macro groups prints, used for the export case.
    const std::string group = groups.substr(0, groups.find('\n'));
    ASSERT_FALSE(group.empty());

    struct Case {
        std::string command;
        const char* link;
        const char* target;
    };
    // In each case the other user has put a link at the name kx700ctl writes to, pointing into
    // home. The target is either an existing file or a name not yet there, which writing through
    // the link would create.
    const Case cases[] = {
        {"--sim-state " + (shared / "state").string() + " apply", "state", "state-new"},
        {"profile export " + (shared / "saved.ini").string(), "saved.ini", "kept"},
        {"profile export " + (shared / "saved2.ini").string(), "saved2.ini", "saved-new"},
        {"macro export '" + group + "' " + (shared / "group.dat").string(), "group.dat", "group-new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The other user makes the link, so it is owned by someone else inside a sticky folder.
        ASSERT_EQ(neighbour->run("ln -s '" + (home / c.target).string() + "' '" + (shared / c.link).string() + "'"), 0);
        const CtlRun r = ctl(c.command);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("refused to write through the link " + (shared / c.link).string()), std::string::npos)
            << r.err;
        // The refused link stays in place; kx700ctl neither removes nor replaces it.
        EXPECT_TRUE(fs::is_symlink(shared / c.link));
    }
    // home still holds only "kept", unchanged: no target was overwritten or created.
    EXPECT_EQ(ReadBytes(home / "kept"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 1) << "nothing made at home";

    // The user's own link, as a dotfile manager leaves one, is followed.
    fs::create_symlink(home / "own.ini", shared / "own.ini");
    // A link this user made in the same folder is followed, and the export lands at its target.
    ASSERT_EQ(ctl("profile export " + (shared / "own.ini").string()).code, 0);
    EXPECT_EQ(ReadBytes(home / "own.ini"), ReadBytes(config()));
}

}  // namespace
}  // namespace kx700
