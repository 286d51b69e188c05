// kx700ctl set against the window: every setting changed by name leaves
// config.ini byte for byte as the same change made with the window's own page
// actions and saved by its apply.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "../support/temp_dir.h"
#include "app/ctl_names.h"
#include "platform/profile.h"
#include "programming/apply.h"
#include "programming/functions.h"
#include "programming/settings_actions.h"
#include "settings/settings_file.h"
#include "ui/areas.h"
#include "ui/page_actions.h"
#include "ui_fixture.h"

namespace kx700 {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

// The window's side of one change: what its presses and choices do to the
// session it started with. `skin` holds the areas the presses land on.
using WindowChange = std::function<void(Session&, const SkinTables& skin, MessageSink&)>;

// A press of an area at the offset where its bar gives `step` of `steps`.
int PressPoint(const AreaRect& a, std::uint32_t step, std::uint32_t steps) {
    // Rounds up, so the offset is the first pixel that reaches `step` on an even scale: width 100,
    // 10 steps, step 6 gives (600 + 9) / 10 = 60; the EXPECT checks that the bar's own BarStep
    // agrees before the offset is used.
    const auto w = static_cast<std::uint32_t>(a.width);
    const int offset = static_cast<int>((step * w + steps - 1) / steps);
    EXPECT_EQ(ui::BarStep(offset, a.width, steps), step) << "the bar cannot give that step";
    return a.x + offset;
}

// A press of Advanced-page area `area` at `px`, or at its left edge `a.x` when no point is given;
// the ASSERT only ends this helper, so the failure is reported with the area's number and the case
// goes on.
void Advanced(Session& s, const SkinTables& t, int area, int px = -1) {
    const AreaRect& a = t.advancedAreas[static_cast<std::size_t>(area)];
    ASSERT_TRUE(ui::PressAdvancedArea(s.settings, area, a, px < 0 ? a.x : px)) << area;
}

// The Lighting-page counterpart of Advanced; the press takes `s.currentProfile`, so a caller
// changes the slot first when the press belongs to another profile.
void Led(Session& s, const SkinTables& t, int area, int px = -1) {
    const AreaRect& a = t.ledAreas[static_cast<std::size_t>(area)];
    ASSERT_TRUE(ui::PressLedArea(s.settings, s.currentProfile, area, a, px < 0 ? a.x : px)) << area;
}

// The button popup's choice of `value` for button b of profile slot `slot`,
// which is selected for it and then left again.
void Choose(Session& s, int slot, int b, std::int32_t value) {
    // The slot is switched only for the assignment and KeepLeftButton, which both read
    // `currentProfile`, and is then restored so the change of slot itself is not saved; `b` counts
    // from 0, so button 4 of the ctl name is `b` 3.
    const int before = s.currentProfile;
    s.currentProfile = slot;
    s.settings.buttonAssign[static_cast<std::size_t>(s.currentProfile)][static_cast<std::size_t>(b)] = value;
    programming::KeepLeftButton(s.settings, s.currentProfile, b);
    s.currentProfile = before;
}

// The first line where two files differ, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b) {
    // `line` counts '\n' seen so far and `start` marks where the current line begins, so a
    // mismatch can be reported with its whole line.
    std::size_t line = 1, start = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            const auto end = [&](const std::string& s) { return s.substr(start, s.find('\r', start) - start); };
            return "line " + std::to_string(line) + ": '" + end(a) + "' vs '" + end(b) + "'";
        }
        if (a[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    // An empty string means the files are the same byte for byte; when one is a prefix of the
    // other, only their sizes can be told apart.
    return a.size() == b.size() ? "" : "sizes " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
}

// Each test runs on its own temporary copy of the stage, so writes to config.ini never reach
// another test.
struct CtlSet : ::testing::Test {
    testing::TempDir dir;
    fs::path config() const { return dir / "skins" / "config" / "config.ini"; }
    std::string original;

    void SetUp() override {
        testing::CopyStage(dir.path());
        // The file as staged; every path below writes it back first, so each case starts from the
        // same bytes.
        original = ReadBytes(config());
    }

    // The skin supplies the area rectangles that the presses land on; its messages go to a sink
    // that nobody reads, and only endProgram is checked.
    SkinTables Skin(bool english) {
        SkinTables t;
        SkinReadState state;
        RecordingMessageSink quiet;
        LoadAllSkins(t, SkinFilesFor(dir / "skins", english), quiet, state);
        EXPECT_FALSE(state.endProgram);
        return t;
    }

    // The window: its start-up on a simulated mouse, the change, its apply.
    std::string ThroughWindow(const WindowChange& change) {
        // Resets the file, so the window sees the staged settings rather than the previous case's
        // apply.
        WriteBytes(config(), original);
        auto mouse = std::make_shared<device::SimulatedMouse>(device::SimulatedMouseState{});
        device::SimulatedBackend backend{mouse};
        Session s;
        s.folders = Folders::Portable(dir.path());
        RecordingMessageSink messages;
        s.messages = &messages;
        // Start-up has to find the simulated mouse Ready, or the apply below would not be the
        // window's normal save.
        EXPECT_EQ(StartSession(s, backend).found.result, device::DiscoveryResult::Ready);
        // The skin is loaded in the session's own language, as the window would show it.
        change(s, Skin(s.englishInterface), messages);
        EXPECT_EQ(programming::ApplySettings(s).end, programming::ApplyEnd::Completed);
        return ReadBytes(config());
    }

    // kx700ctl set, in order; the refusal of the first value refused.
    std::string ThroughSet(const std::vector<std::pair<std::string, std::string>>& values, std::string* refused,
                           std::string* allowed = nullptr) {
        // Loading goes through ctl's own reader, with no mouse and no window, so the two paths
        // share only the file.
        WriteBytes(config(), original);
        Session s;
        s.folders = Folders::Portable(dir.path());
        RecordingMessageSink messages;
        ctl::NamedSettings n;
        EXPECT_TRUE(ctl::LoadNamedSettings(s, n, messages));
        for (const auto& [name, value] : values) {
            const ctl::SetOutcome r = ctl::SetSetting(s, n, name, value);
            // On the first refusal the file is returned without saving, so values accepted earlier
            // in the list never reach it; this is why a refused list must leave `original`
            // untouched.
            if (!r.ok()) {
                *refused = r.unknownName ? "unknown" : r.problem;
                if (allowed) *allowed = r.allowed;
                return ReadBytes(config());
            }
        }
        // Saved once, after every value is taken, so a list is written all at once or not at all.
        EXPECT_TRUE(ctl::SaveNamedSettings(s, n).ok());
        return ReadBytes(config());
    }

    // What `get` says after the file was saved.
    std::string Get(const std::string& name) {
        // A fresh session reads the file that the last ThroughSet saved, so `get` shows what was
        // stored, not what is still held in memory.
        Session s;
        s.folders = Folders::Portable(dir.path());
        RecordingMessageSink messages;
        ctl::NamedSettings n;
        EXPECT_TRUE(ctl::LoadNamedSettings(s, n, messages));
        const auto v = ctl::GetSetting(s, n, name);
        return v ? v->text : "(unknown)";
    }
};

// One row: the values given to `set`, in order, and the window's way to the same result.
struct Case {
    std::vector<std::pair<std::string, std::string>> set;
    WindowChange window;
    std::string got = {};  // what `get` says of the last name, when not the value given
};

TEST_F(CtlSet, EveryNameGivesTheWindowsBytesAndReadsBack) {
    using namespace ui::area;
    // The index of the step mark for a CPI level and step, both counted from 0, in a block of
    // kStepMarksPerLevel marks per level.
    const auto mark = [](int level, int step) {
        return advanced::kStepMarkFirst + level * advanced::kStepMarksPerLevel + step;
    };
    const SkinTables en = Skin(true);
    const AreaRect& fireBar = en.advancedAreas[advanced::kFireBar];
    // The rapid-fire value that a press at two fifths of the bar gives on a 300-step scale; the
    // window case below presses that same point, so both sides hold the same number whatever the
    // bar's width.
    const int fire = static_cast<int>(ui::BarStep(fireBar.width * 2 / 5, fireBar.width, 300));
    const std::vector<Case> cases = {
        {{{"profile", "2"}}, [](Session& s, auto&, auto&) { s.currentProfile = 2; }},
        {{{"profile", "3"}}, [](Session& s, auto&, auto&) { s.currentProfile = 3; }},
        {{{"language", "cn"}},
         [this](Session& s, auto&, auto&) {
             // The window's language change is both the session flag and Init VER_SEL written to
             // the file directly, which together give the bytes that `language=cn` gives.
             s.englishInterface = false;
             ASSERT_TRUE(profile::WriteString(config(), "Init", "VER_SEL", "0").ok());
         }},
        {{{"profile.2.name", "Sniper"}},
         [](Session& s, auto&, MessageSink& m) {
             // The window counts profile slots from 0, so profile.2 is slot 1.
             EXPECT_EQ(programming::EditProfileName(s, 1, "Sniper", m), "Sniper");
         }},
        {{{"language", "cn"}, {"profile.3.name", "影音二"}},
         [this](Session& s, auto&, MessageSink& m) {
             // The language is switched and the names reloaded before the edit, as with
             // `language=cn` given first in the same list.
             s.englishInterface = false;
             ASSERT_TRUE(profile::WriteString(config(), "Init", "VER_SEL", "0").ok());
             programming::ReloadProfileNames(s);
             programming::EditProfileName(s, 2, "影音二", m);
         }},
        // By name in either language, and by number; the left-button rule of profile 1.
        {{{"profile.2.button.4", "Volume up"}},
         [](Session& s, auto&, auto&) { Choose(s, 2, 3, programming::MenuChoiceValue(8, 4)); }},
        {{{"profile.3.button.7", "计算器"}}, [](Session& s, auto&, auto&) { Choose(s, 3, 6, 31); }, "Calculator"},
        {{{"profile.1.button.1", "2"}},
         [](Session& s, auto&, auto&) {
             Choose(s, 0, 0, 2);  // button 2 gets the left click
         },
         "Right click"},
        {{{"profile.1.button.3", "Double click"}},
         [](Session& s, auto&, auto&) { Choose(s, 0, 2, programming::MenuChoiceValue(7, 1)); }},
        {{{"profile.2.button.5", "Shooter"}},
         [](Session& s, auto&, auto&) {
             Choose(s, 2, 4, programming::MenuChoiceValue(11, 2));  // the profile key called by the name
         }},
        {{{"profile.3.button.2", "Copy"}},
         [](Session& s, auto&, auto&) { Choose(s, 3, 1, programming::MenuChoiceValue(10, 1)); }},
        {{{"profile.1.button.6", "macro:Office/Copy"}},
         [](Session& s, auto&, auto&) { Choose(s, 0, 5, programming::MacroChoiceValue(0, 0)); }},
        {{{"profile.3.reaction.7", "on"}},
         [](Session& s, const SkinTables& t, auto&) {
             // Slot 3 is selected only so that the reaction switch press lands on profile.3, then
             // set back to slot 0.
             s.currentProfile = 3;
             Led(s, t, led::kReactionSwitchLast);
             s.currentProfile = 0;
         }},
        {{{"profile.1.reaction.2", "on"}},
         [](Session& s, const SkinTables& t, auto&) { Led(s, t, led::kReactionSwitchFirst + 1); }},
        {{{"profile.2.scroll", "1"}},
         [](Session&, auto&, auto&) {}},  // no element changes it: below, the file's own section
        {{{"cpi.2", "1600"}}, [&](Session& s, const SkinTables& t, auto&) { Advanced(s, t, mark(1, 6)); }},
        {{{"cpi.4", "4800"}}, [&](Session& s, const SkinTables& t, auto&) { Advanced(s, t, mark(3, 11)); }},
        {{{"cpi.3.enabled", "off"}},
         [](Session& s, const SkinTables& t, auto&) { Advanced(s, t, advanced::kLevelSwitchFirst + 2); }},
        // Switching off the current level moves it on, as the window's switch does.
        {{{"cpi.2.enabled", "off"}},
         [](Session& s, const SkinTables& t, auto&) { Advanced(s, t, advanced::kLevelSwitchFirst + 1); }},
        {{{"cpi.level", "4"}},
         [](Session& s, const SkinTables& t, auto&) { Advanced(s, t, advanced::kLevelSelectFirst + 3); }},
        {{{"cpi.1.colour", "#00ff00"}},
         [](Session& s, auto&, auto&) {
             // The levels that this case pairs with "#00ff00", set in the record directly.
             s.settings.dpiColour[0] = {0, 15, 0};
         }},
        {{{"report-rate", "500"}},
         [](Session& s, const SkinTables& t, auto&) { Advanced(s, t, advanced::kReportRateChoiceFirst + 2); }},
        {{{"report-rate", "125"}},
         [](Session& s, const SkinTables& t, auto&) { Advanced(s, t, advanced::kReportRateMarkFirst); }},
        {{{"pointer-speed", "7"}},
         [](Session& s, const SkinTables& t, auto&) {
             // Step 6 of the bar's 10 is paired with pointer speed 7, so the bar counts from 0 and
             // the setting from 1.
             Advanced(s, t, advanced::kPointerBar, PressPoint(t.advancedAreas[advanced::kPointerBar], 6, 10));
         }},
        {{{"scroll-speed", "1"}}, [](Session& s, const SkinTables& t, auto&) { Advanced(s, t, advanced::kWheelBar); }},
        {{{"rapid-fire", std::to_string(fire)}},
         [](Session& s, const SkinTables& t, auto&) {
             // The same two fifths of the width that `fire` was computed from.
             const AreaRect& a = t.advancedAreas[advanced::kFireBar];
             Advanced(s, t, advanced::kFireBar, a.x + a.width * 2 / 5);
         }},
        {{{"lighting.mode", "Constantly"}}, [](Session& s, auto&, auto&) { s.settings.ledMode = kLedConstant; }},
        {{{"lighting.mode", "按键响应"}},
         [](Session& s, auto&, auto&) { s.settings.ledMode = kLedButtonResponse; },
         "Button response"},
        {{{"lighting.mode", "Button response"}, {"lighting.brightness", "5"}},
         [](Session& s, const SkinTables& t, auto&) {
             s.settings.ledMode = kLedButtonResponse;
             Led(s, t, led::kBrightnessBar, PressPoint(t.ledAreas[led::kBrightnessBar], 4, 7));  // 6 - 4 = 7 - 5
         }},
        {{{"lighting.speed", "6"}},
         [](Session& s, const SkinTables& t, auto&) {
             // Step 5 of the bar's 6 is paired with speed 6.
             Led(s, t, led::kSpeedBar, PressPoint(t.ledAreas[led::kSpeedBar], 5, 6));
         }},
        {{{"lighting.direction", "outward"}},
         [](Session& s, const SkinTables& t, auto&) { Led(s, t, led::kDirectionFirst + 2); }},
        {{{"lighting.symmetry", "on"}}, [](Session& s, const SkinTables& t, auto&) { Led(s, t, led::kSymmetry); }},
        {{{"lighting.colours", "1,3"}},
         [](Session& s, const SkinTables& t, auto&) {
             // Two presses, one for each colour in the list "1,3": switches +1 and +3 from the
             // first.
             Led(s, t, led::kColourSwitchFirst + 1);
             Led(s, t, led::kColourSwitchFirst + 3);
         }},
        {{{"lighting.custom", "on"}}, [](Session& s, const SkinTables& t, auto&) { Led(s, t, led::kCustomColours); }},
        {{{"lighting.custom.2", "#ff8800"}},
         [](Session& s, auto&, auto&) {
             // The reference value is rebuilt from the same levels, so the record's two forms of
             // colour 2 agree, as `set` leaves them.
             s.settings.userColour[1] = {15, 8, 0};
             s.settings.userColourRef[1] = UserColourRef({15, 8, 0});
         }},
    };
    // Every name given in any case, used after the loop to make sure the table reaches every kind
    // of name.
    std::set<std::string> covered;
    for (const Case& c : cases) {
        std::string label;
        for (const auto& [name, value] : c.set) {
            label += name + "=" + value + " ";
            covered.insert(name);
        }
        std::string window = ThroughWindow(c.window);
        // With no element for the scroll setting, the window's expected file is its apply with
        // Config2 WHEEL_STATUS then written as 1, read back again.
        if (c.set.front().first == "profile.2.scroll") {
            ASSERT_TRUE(profile::WriteString(config(), "Config2", "WHEEL_STATUS", "1").ok());
            window = ReadBytes(config());
        }
        std::string refused;
        const std::string set = ThroughSet(c.set, &refused);
        EXPECT_EQ(refused, "") << label;
        // A value that changed nothing would match the window trivially, so each case must alter
        // the file.
        EXPECT_NE(set, original) << label << "changed nothing";
        EXPECT_EQ(FirstDifference(set, window), "") << label;
        // `get` of the last name must read back the value given, or `got` where the file keeps a
        // different spelling, such as "计算器" read back as "Calculator".
        EXPECT_EQ(Get(c.set.back().first), c.got.empty() ? c.set.back().second : c.got) << label;
    }
    // Every kind of name is in the table (the numbered ones at least once).
    for (const std::string& name : ctl::SettingNames()) {
        // A name's kind has each digit 1 to 9 replaced by N, so profile.2.button.4 and
        // profile.3.button.7 are both profile.N.button.N; a 0 is kept as it stands.
        std::string kind = name;
        for (char& ch : kind) {
            if (ch >= '1' && ch <= '9') ch = 'N';
        }
        bool found = false;
        for (const std::string& c : covered) {
            std::string k = c;
            for (char& ch : k) {
                if (ch >= '1' && ch <= '9') ch = 'N';
            }
            // Any one case of the same kind is enough.
            found = found || k == kind;
        }
        EXPECT_TRUE(found) << name << " has no case";
    }
}

// A refused list must leave the file as staged and give exactly the expected reason; a refusal
// later in a list, as in the four cpi.N.enabled values, undoes nothing already saved, since
// nothing was.
TEST_F(CtlSet, RefusedValuesChangeNothingAndSayWhy) {
    struct Refusal {
        std::vector<std::pair<std::string, std::string>> set;
        std::string problem;
    };
    // "unknown" stands for a name that `set` does not know at all, whatever its value.
    for (const Refusal& r : std::vector<Refusal>{
             {{{"profile", "4"}}, "no such profile"},
             {{{"profile", "1x"}}, "no such profile"},
             {{{"language", "de"}}, "no such language"},
             {{{"profile.1.name", ""}}, "More than limit!"},
             {{{"profile.1.name", "ElevenChars"}}, "More than limit!"},
             {{{"profile.1.name", "a\nb"}}, "a name holds no control characters"},
             {{{"profile.1.name", " pad"}}, "a name neither starts nor ends with a blank"},
             {{{"profile.1.name", "\"q\""}}, "a name is not wrapped in quotes"},
             {{{"profile.1.button.2", "More keys ▸"}}, "no such function"},
             {{{"profile.1.button.2", "7"}}, "no such function"},
             {{{"profile.1.button.2", "0"}}, "no such function"},
             {{{"profile.1.button.2", "macro:Office/Nope"}}, "no such function"},
             {{{"profile.1.button.2", "macro:Nope/Copy"}}, "no such function"},
             {{{"profile.1.reaction.1", "yes"}}, "not on or off"},
             {{{"profile.1.scroll", "2"}}, "not 0 or 1"},
             {{{"cpi.1", "1500"}}, "not a CPI value of the mouse"},
             {{{"cpi.1.enabled", "maybe"}}, "not on or off"},
             {{{"cpi.2.enabled", "off"}, {"cpi.3.enabled", "off"}, {"cpi.4.enabled", "off"}, {"cpi.1.enabled", "off"}},
              "one CPI level is always on: switch another level on first"},
             {{{"cpi.3.enabled", "off"}, {"cpi.level", "3"}}, "level 3 is off: set cpi.3.enabled=on first"},
             {{{"cpi.level", "5"}}, "no such level"},
             {{{"cpi.level", "4"}, {"cpi.4.enabled", "off"}}, "cpi.level=4 asks for the level this switches off"},
             {{{"pointer-speed", "fast"}}, "not a number"},
             {{{"cpi.1.colour", "red"}}, "not a colour"},
             {{{"cpi.1.colour", "#12345g"}}, "not a colour"},
             {{{"report-rate", "300"}}, "not a report rate of the mouse"},
             {{{"pointer-speed", "0"}}, "out of range"},
             {{{"scroll-speed", "11"}}, "out of range"},
             {{{"rapid-fire", "301"}}, "out of range"},
             {{{"rapid-fire", "-1"}}, "out of range"},
             {{{"rapid-fire", "abc"}}, "not a number"},
             {{{"lighting.mode", "Disco"}}, "no such lighting mode"},
             {{{"lighting.mode", "3"}}, "no such lighting mode"},
             {{{"lighting.brightness", "5"}}, "lighting mode Cycle breath has no brightness"},
             {{{"lighting.mode", "Constantly"}, {"lighting.brightness", "8"}}, "out of range"},
             {{{"lighting.mode", "Mute"}, {"lighting.speed", "2"}}, "lighting mode Mute has no speed"},
             {{{"lighting.direction", "rotate"}}, "rotate is a direction of lighting mode 3 only"},
             {{{"lighting.direction", "up"}}, "no such direction"},
             {{{"lighting.symmetry", "2"}}, "not on or off"},
             {{{"lighting.colours", ""}}, "not a list of colours"},
             {{{"lighting.colours", "1,5"}}, "not a list of colours"},
             {{{"lighting.colours", "1,"}}, "not a list of colours"},
             {{{"lighting.custom.1", "#fff"}}, "not a colour"},
             {{{"cpi.5", "800"}}, "unknown"},
             {{{"profile.4.name", "x"}}, "unknown"},
             {{{"profile.1.button.8", "1"}}, "unknown"},
             {{{"lighting", "on"}}, "unknown"},
             {{{"dpi", "800"}}, "unknown"},
         }) {
        std::string refused;
        // Labelled with the last name, the one refused in each row.
        EXPECT_EQ(ThroughSet(r.set, &refused), original) << r.set.back().first;
        EXPECT_EQ(refused, r.problem) << r.set.back().first << "=" << r.set.back().second;
    }
}

// A profile called like a function keeps both reachable: the name that means
// two things is refused, `get` shows the number, and the number is taken.
TEST_F(CtlSet, AProfileNamedLikeAFunctionIsAskedForByNumber) {
    std::string refused;
    // Gives profile 2 a name that a function also has, and assigns button 4 of profile 1 by the
    // number 20.
    ThroughSet({{"profile.2.name", "Mute"}, {"profile.1.button.4", "20"}}, &refused);
    ASSERT_EQ(refused, "");
    // The baseline becomes this saved file, so the refused set below is judged against it.
    original = ReadBytes(config());
    // `get` prints the number, not the name, because the name would be ambiguous when fed back to
    // `set`.
    EXPECT_EQ(Get("profile.1.button.4"), "20");
    std::string allowed;
    ThroughSet({{"profile.1.button.5", "Mute"}}, &refused, &allowed);
    // Both numbers that the name could mean are offered, and `allowed` receives the list of
    // accepted values.
    EXPECT_EQ(refused, "the name is ambiguous: give its number (20 or 29)");
    // The list of what a button takes gives both by number, the rest by name.
    for (const char* each : {"Left click (1), ", ", 20 (20), ", ", 29 (29), ", ", Volume up (25), "})
        EXPECT_NE(allowed.find(each), std::string::npos) << each << " in " << allowed;
}

// What `get` prints, `set` takes back without a change: a script can save and
// restore every setting.
TEST_F(CtlSet, GetThenSetOfEverythingChangesNothing) {
    std::vector<std::pair<std::string, std::string>> all;
    // Reads every setting by name from the staged file, in the order that SettingNames gives.
    for (const std::string& name : ctl::SettingNames()) all.emplace_back(name, Get(name));
    std::string refused;
    // All the values are written back in one list, so any one refusal would fail this test and
    // leave the file unsaved.
    const std::string set = ThroughSet(all, &refused);
    EXPECT_EQ(refused, "");
    // The same as an apply of the record as it was (which clears profile slot 1).
    EXPECT_EQ(FirstDifference(set, ThroughWindow([](Session&, auto&, auto&) {})), "");
}

}  // namespace
}  // namespace kx700
