// kx700ctl doctor: prepared situations (a simulated mouse with its fault
// knobs, rule folders, /dev and /proc trees, user folders in a temporary
// folder) against the line each check prints and whether the mouse counts as
// usable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include "../device/file_text.h"
#include "../support/temp_dir.h"
#include "app/ctl_doctor.h"
#include "device/report_layout.h"
#include "device/simulated_backend.h"
#include "platform/mouse_lock.h"
#include "skin/layout.h"

namespace kx700::ctl {
namespace {

namespace fs = std::filesystem;
using device::HidEnumeration;
using device::HidInterfaceInfo;
using device::HidOpenResult;
using device::SimulatedBackend;
using device::SimulatedMouse;

// The simulated mouse as the system's backend shows a real one: every
// collection on one hidraw node. `dropPage` leaves a collection out of the
// listing, as a hub that hides it would.
class NodeBackend final : public device::HidBackend {
public:
    // mouse is copied into mouse_ before it is moved into inner_, because mouse_ is declared
    // first; swapping the two declarations would leave mouse_ empty.
    NodeBackend(std::shared_ptr<SimulatedMouse> mouse, std::string node, std::uint16_t dropPage)
        : mouse_(mouse), inner_(std::move(mouse)), node_(std::move(node)), dropPage_(dropPage) {}
    // Lists what the simulated backend lists, minus null slots and the collections on dropPage_,
    // and gives every remaining one the same node path, so all collections look like one hidraw
    // node.
    HidEnumeration enumerate(std::string* error) override {
        HidEnumeration out;
        for (auto& slot : inner_.enumerate(error)) {
            if (!slot || slot->usagePage == dropPage_) continue;
            slot->path = node_;
            out.push_back(slot);
        }
        return out;
    }
    // The doctor opens the path it was given, which is node_, and the simulated backend does not
    // know that path, so it is swapped for the mouse's own path before the call is passed on.
    HidOpenResult open(const HidInterfaceInfo& info) override {
        HidInterfaceInfo inner = info;
        inner.path = mouse_->writePath();
        return inner_.open(inner);
    }

private:
    std::shared_ptr<SimulatedMouse> mouse_;
    SimulatedBackend inner_;
    std::string node_;
    // 0 hides nothing, since none of the pages the mouse lists (0001, FF00, FF01) is 0.
    std::uint16_t dropPage_;
};

// A situation: one sane setup, then the row's change.
struct Situation {
    kx700::testing::TempDir dir;
    std::shared_ptr<SimulatedMouse> mouse = std::make_shared<SimulatedMouse>();
    std::unique_ptr<device::HidBackend> backend = std::make_unique<SimulatedBackend>(mouse);
    DoctorInputs in;

    // The sane starting point: a simulated mouse, an empty process tree, an X11 session, a tray,
    // the shipped udev rule, and every settings, macro and skin file holding one section, so no
    // check finds a problem until a row changes something.
    Situation() {
        // A raw pointer into backend: whoever replaces backend must set it again, as onNode()
        // does.
        in.backend = backend.get();
        in.simulated = true;
        in.devRoot = dir / "dev";
        in.procRoot = dir / "proc";
        // The first folder plays /etc and the second /lib; a file of the same name in the first
        // hides the one in the second.
        in.udevRuleFolders = {dir / "etc-rules", dir / "lib-rules"};
        // Created but left empty, so the owner check sees no processes until a row adds some.
        fs::create_directories(in.procRoot);
        in.environment = {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}};
        in.tray = [] { return std::optional<bool>(true); };
        in.folders = Folders::Portable(dir / "home");
        // The rule file shipped in the source tree goes into the second folder, where it is found
        // and covers both pairs.
        kx700::testing::WriteBytes(in.udevRuleFolders[1] / "70-kx700.rules",
                                   device::testing::ReadText(KX700_SOURCE_DIR "/data/udev/70-kx700.rules"));
        const Folders& f = in.folders;
        for (const fs::path& file :
             {f.settingsFile(), f.resetFile(), f.constantMacroFile(), f.macroFolder(true) / "macroGrp.ini",
              f.macroFolder(false) / "macroGrp.ini", f.macroResetFolder(true) / "macroGrp.ini",
              f.macroResetFolder(false) / "macroGrp.ini"})
            kx700::testing::WriteBytes(file, "[x]\r\n");
        // Writes the skin files for both values of `english`, so neither language's files count as
        // missing.
        for (bool english : {true, false}) {
            const SkinFiles skin = SkinFilesFor(f.skinsFolder(), english);
            for (const fs::path& file : {skin.main, skin.colour, skin.advanced, skin.macro, skin.warning})
                kx700::testing::WriteBytes(file, "[x]\r\n");
        }
    }

    // The simulated mouse on /dev/hidraw7, optionally without one collection.
    void onNode(std::uint16_t dropPage = 0) {
        // Replaces the backend, sets simulated to false so the checks treat it as a real node, and
        // creates the node file in the fake /dev.
        backend = std::make_unique<NodeBackend>(mouse, "/dev/hidraw7", dropPage);
        in.backend = backend.get();
        in.simulated = false;
        kx700::testing::WriteBytes(in.devRoot / "hidraw7", "");
    }
};

struct Row {
    const char* name;
    std::function<void(Situation&)> change;
    const char* check;    // the line of this check …
    const char* verdict;  // … starts with this verdict
    const char* text;     // … and holds this
    const char* fix;      // … and this fix ("" : no fix)
    // The answer MouseUsable must give for this row.
    bool usable;
};

// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Verdicts are padded to eight columns ("note" plus four blanks, "warning" plus one), so a check's
// name starts at column 8; returns an empty string when no line has that name.
std::string LineOf(const std::string& printed, const std::string& check) {
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 8 && line.compare(8, check.size() + 2, check + ": ") == 0) return line;
    }
    return {};
}

void SetRule(const fs::path& file, const std::string& text) { kx700::testing::WriteBytes(file, text); }

const Row kRows[] = {
    {"all well", [](Situation&) {}, "mouse", "ok",
     "18F8:13C0, collections 0001/0002 (pointer), FF00/0001 (events), FF01/0001 (settings)", "", true},
    {"unplugged", [](Situation& s) { s.mouse->disconnectAfter(0); }, "mouse", "PROBLEM",
     "no KX700 mouse among the 0 HID collections the system lists (looked for 18F8:13C0 and 30FA:1330)",
     "plug the simulated mouse in again", false},
    {"nothing to open when unplugged", [](Situation& s) { s.mouse->disconnectAfter(0); }, "access", "unknown",
     "no mouse to open", "", false},
    {"access denied", [](Situation& s) { s.mouse->denyAccess(true); }, "access", "PROBLEM",
     "may not open sim:kx700/pointer, sim:kx700/input, sim:kx700/feature: permission denied",
     "kx700ctl --simulate sim-status --deny-access off", false},
    {"access denied, kept in a state file",
     [](Situation& s) {
         s.mouse->denyAccess(true);
         // With a state file, the expected fix repeats its path, quoted, after --sim-state.
         s.in.simState = "/tmp/m.state";
     },
     "access", "PROBLEM", "permission denied", "kx700ctl --sim-state '/tmp/m.state' sim-status --deny-access off",
     false},
    {"settings collection hidden", [](Situation& s) { s.onNode(device::kWriteUsagePage); }, "mouse", "PROBLEM",
     "missing FF01/0001 (settings)", "directly into the computer", false},
    {"both vendor collections hidden",
     [](Situation& s) {
         s.onNode(device::kWriteUsagePage);
         // onNode() already made the mouse a node and created its file; this backend hides the
         // kReadUsagePage collection and is the one in.backend points to from now on.
         s.backend = std::make_unique<NodeBackend>(s.mouse, "/dev/hidraw7", device::kReadUsagePage);
         s.in.backend = s.backend.get();
     },
     "mouse", "PROBLEM", "missing FF00/0001 (events)", "", false},
    {"node open to us", [](Situation& s) { s.onNode(); }, "access", "ok", "may open /dev/hidraw7 (-rw", "", true},
    {"node denied, no rule",
     [](Situation& s) {
         s.onNode();
         s.mouse->denyAccess(true);
         // Removing the second rule folder leaves no rule anywhere.
         fs::remove_all(s.in.udevRuleFolders[1]);
     },
     "access", "PROBLEM", "may not open /dev/hidraw7",
     "sudo install -m 644 data/udev/70-kx700.rules /etc/udev/rules.d/ && sudo udevadm control --reload", false},
    {"node denied with the rule installed: udev has not applied it",
     [](Situation& s) {
         s.onNode();
         s.mouse->denyAccess(true);
     },
     "access", "PROBLEM", "permission denied",
     "sudo udevadm control --reload && sudo udevadm trigger, then plug the mouse in again", false},
    {"rule installed", [](Situation& s) { s.onNode(); }, "udev rule", "ok", "lib-rules/70-kx700.rules covers both", "",
     true},
    {"no rule, real mouse", [](Situation& s) { s.onNode(), fs::remove_all(s.in.udevRuleFolders[1]); }, "udev rule",
     "warning", "no rule gives you access", "sudo install -m 644 data/udev/70-kx700.rules /etc/udev/rules.d/", true},
    {"no rule, simulated mouse", [](Situation& s) { fs::remove_all(s.in.udevRuleFolders[1]); }, "udev rule", "note",
     "no rule gives you access", "sudo install", true},
    {"an empty file of the same name in /etc hides the rule",
     [](Situation& s) {
         s.onNode();
         // A comment-only file of the same name in the first folder hides the shipped rule.
         SetRule(s.in.udevRuleFolders[0] / "70-kx700.rules", "# disabled\n");
     },
     "udev rule", "warning", "no rule gives you access", "sudo install", true},
    {"a rule for one pair only",
     [](Situation& s) {
         s.onNode();
         // The second pair's line is commented out, so only 18F8:13C0 is covered.
         SetRule(s.in.udevRuleFolders[1] / "70-kx700.rules",
                 "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"18F8\", ATTRS{idProduct}==\"13C0\", TAG+=\"uaccess\"\n"
                 "# ATTRS{idVendor}==\"30fa\", ATTRS{idProduct}==\"1330\", TAG+=\"uaccess\"\n");
     },
     "udev rule", "warning", "70-kx700.rules leaves out 30FA:1330", "sudo install", true},
    {"a rule naming the mouse without granting anything",
     [](Situation& s) {
         s.onNode();
         // Names the mouse but only sets an ENV value, without the uaccess tag that grants access.
         SetRule(s.in.udevRuleFolders[1] / "70-kx700.rules",
                 "ATTRS{idVendor}==\"18f8\", ATTRS{idProduct}==\"13c0\", ENV{X}=\"1\"\n");
     },
     "udev rule", "warning", "no rule gives you access", "sudo install", true},
    {"the seat tag comes too late",
     [](Situation& s) {
         s.onNode();
         // Renaming the file changes its order among the rule files: the message says 99- comes
         // after 73-seat-late.rules.
         fs::rename(s.in.udevRuleFolders[1] / "70-kx700.rules", s.in.udevRuleFolders[1] / "99-kx700.rules");
     },
     "udev rule", "warning", "99-kx700.rules tags the mouse for seat access after 73-seat-late.rules",
     "70-kx700.rules' && sudo udevadm control --reload", true},
    {"another program has the node open",
     [](Situation& s) {
         s.onNode();
         fs::create_directories(s.in.procRoot / "4242" / "fd");
         fs::create_directories(s.in.procRoot / "4343" / "fd");
         fs::create_symlink("/dev/hidraw7", s.in.procRoot / "4242" / "fd" / "5");
         // /dev/hidraw70 starts with the node's name, so process 4343 is reported only if links
         // are matched by prefix rather than by the whole path.
         fs::create_symlink("/dev/hidraw70", s.in.procRoot / "4343" / "fd" / "5");
         kx700::testing::WriteBytes(s.in.procRoot / "4242" / "comm", "othertool\n");
     },
     "owner", "warning", "othertool (process 4242) has the mouse's node open", "quit othertool (kill 4242)", true},
    {"our own descriptor is not another program",
     [](Situation& s) {
         s.onNode();
         fs::create_directories(s.in.procRoot / "4242" / "fd");
         fs::create_symlink("/dev/hidraw7", s.in.procRoot / "4242" / "fd" / "5");
         // The same link belongs to this process now, so it is not counted as another program.
         s.in.ownPid = 4242;
     },
     "owner", "ok", "no other program holds the mouse", "", true},
    {"Wayland",
     [](Situation& s) {
         s.in.environment = {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "w-0"}};
     },
     "session", "note", "Wayland (w-0): recording a macro takes only the keys typed into the window", "", true},
    {"Wayland with XWayland",
     [](Situation& s) {
         // No XDG_SESSION_TYPE here; WAYLAND_DISPLAY alone must still be read as Wayland, and
         // DISPLAY as XWayland.
         s.in.environment = {{"WAYLAND_DISPLAY", "w-0"}, {"DISPLAY", ":1"}};
     },
     "session", "note", "Wayland (w-0)", "log in to an X11 session", true},
    {"X11", [](Situation&) {}, "session", "ok", "X11 (DISPLAY=:0): recording a macro grabs the keyboard", "", true},
    {"no graphical session", [](Situation& s) { s.in.environment.clear(); }, "session", "note",
     "no graphical session here", "start kx700 from a desktop session", true},
    {"no tray", [](Situation& s) { s.in.tray = [] { return std::optional<bool>(false); }; }, "tray", "note",
     "hiding to the tray minimises the window instead", "gnome-shell-extension-appindicator", true},
    {"tray cannot be asked", [](Situation& s) { s.in.tray = nullptr; }, "tray", "unknown",
     "could not ask the session bus", "", true},
    {"settings folder is a file",
     [](Situation& s) {
         fs::remove_all(s.in.folders.settingsFolder());
         // A plain file where the settings folder should be.
         kx700::testing::WriteBytes(s.in.folders.settingsFolder(), "x");
     },
     "folders", "PROBLEM", "skins/config not a folder", "config.old", false},
    {"a macro folder missing", [](Situation& s) { fs::remove_all(s.in.folders.macroFolder(false)); }, "folders",
     "PROBLEM", "INI_CN/macro missing", "mkdir -p", false},
    {"settings file missing", [](Situation& s) { fs::remove(s.in.folders.settingsFile()); }, "folders", "PROBLEM",
     "config.ini cannot be read", "configReset.ini", false},
    {"settings file is a FIFO",
     [](Situation& s) {
         fs::remove(s.in.folders.settingsFile());
         ASSERT_EQ(::mkfifo(s.in.folders.settingsFile().c_str(), 0600), 0);
         // Someone holds its other end: a program that opened it for reading
         // would get no error and wait for bytes instead.
         static int otherEnd = -1;
         if (otherEnd >= 0) ::close(otherEnd);
         otherEnd = ::open(s.in.folders.settingsFile().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
     },
     "folders", "PROBLEM", "config.ini cannot be read", "configReset.ini", false},
    {"factory settings missing", [](Situation& s) { fs::remove(s.in.folders.resetFile()); }, "factory data", "PROBLEM",
     "missing or empty: skins/config/configReset.ini", "rebuild", false},
    {"a layout file empty and the factory macros gone",
     [](Situation& s) {
         kx700::testing::WriteBytes(SkinFilesFor(s.in.folders.skinsFolder(), false).warning, "");
         // Two different faults at once: the message names the first and counts the other as "1
         // more".
         fs::remove_all(s.in.folders.macroResetFolder(true));
     },
     "factory data", "PROBLEM", "missing or empty: skins/INI_CN/LBWarning.ini and 1 more", "", false},
};

class Doctor : public ::testing::TestWithParam<Row> {};

TEST_P(Doctor, PrintsTheCheckAndDecidesUsable) {
    const Row& row = GetParam();
    Situation s;
    // The row's change is applied before RunDoctor, so it sees only the changed setup.
    row.change(s);
    const auto results = RunDoctor(s.in);
    std::ostringstream printed;
    PrintDoctor(printed, results);
    const std::string line = LineOf(printed.str(), row.check);
    ASSERT_FALSE(line.empty()) << printed.str();
    EXPECT_EQ(line.substr(0, line.find(' ')), row.verdict) << line;
    // Only the part before the fix is searched for the row's text, so a match inside the fix does
    // not count.
    const std::string text = line.substr(0, line.find("; fix: "));
    EXPECT_NE(text.find(row.text), std::string::npos) << line;
    const auto fixAt = line.find("; fix: ");
    // An empty fix only insists on no fix for ok lines; other verdicts may print a fix or not.
    if (*row.fix == '\0') {
        if (std::string(row.verdict) == "ok") {
            EXPECT_EQ(fixAt, std::string::npos) << line;
        }
    } else {
        ASSERT_NE(fixAt, std::string::npos) << line;
        // The fix is searched from the start of "; fix: " onward.
        EXPECT_NE(line.find(row.fix, fixAt), std::string::npos) << line;
    }
    EXPECT_EQ(MouseUsable(results), row.usable) << printed.str();
    EXPECT_NE(printed.str().find(row.usable ? "the mouse is usable\n" : "the mouse cannot be used: "),
              std::string::npos);
}

// gtest parameter names may hold only letters, digits and underscores, so "all well" becomes
// all_well; row names must stay distinct after this mapping.
INSTANTIATE_TEST_SUITE_P(Situations, Doctor, ::testing::ValuesIn(kRows), [](const auto& row) {
    std::string name;
    for (const char* c = row.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// Every check in its order, one line each, whatever the situation.
TEST(DoctorLines, OneLinePerCheckInOrder) {
    Situation s;
    // An unplugged mouse: even with nothing to check against, every check must still print its
    // line.
    s.mouse->disconnectAfter(0);
    std::ostringstream printed;
    PrintDoctor(printed, RunDoctor(s.in));
    std::istringstream lines(printed.str());
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        // Skips the closing "the mouse cannot be used: " line, which also holds ": ", and takes
        // the name from column 8 up to the colon.
        if (line.size() > 8 && line.find(": ") != std::string::npos && line.rfind("the mouse", 0) != 0)
            names.push_back(line.substr(8, line.find(": ") - 8));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"mouse", "access", "udev rule", "owner", "session", "tray", "folders",
                                               "factory data"}));
}

// Permission bits stop a normal user only: root writes through them, so this
// case runs only as a normal user. The "settings folder is a file" row covers
// an unusable folder for root as well.
TEST(DoctorFolders, ReadOnlyUserFolderNamesTheChmod) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    Situation s;
    const fs::path macros = s.in.folders.macroFolder(true);
    ASSERT_EQ(::chmod(macros.c_str(), 0555), 0);
    const auto results = RunDoctor(s.in);
    ::chmod(macros.c_str(), 0755);
    std::ostringstream printed;
    PrintDoctor(printed, results);
    const std::string line = LineOf(printed.str(), "folders");
    // rfind at 0: the line must begin with the verdict, the folder's path and the system's reason.
    EXPECT_EQ(line.rfind("PROBLEM folders: " + macros.string() + " cannot be written (Permission denied)", 0), 0u)
        << line;
    EXPECT_NE(line.find("; fix: chmod -R u+rwX '" + s.in.folders.userFolder.string() + "'"), std::string::npos) << line;
    EXPECT_FALSE(MouseUsable(results));
}

// Entries of /proc that are no process are passed over, whatever links they hold.
TEST(DoctorOwner, OnlyProcessesAreLookedAt) {
    Situation s;
    s.onNode();
    // "self" is no number, and the 23-digit name is beyond any process id, so only 4242 may be
    // reported, whatever links the others hold.
    for (const char* entry : {"4242", "self", "99999999999999999999999"}) {
        fs::create_directories(s.in.procRoot / entry / "fd");
        fs::create_symlink("/dev/hidraw7", s.in.procRoot / entry / "fd" / "5");
    }
    kx700::testing::WriteBytes(s.in.procRoot / "4242" / "comm", "othertool\n");
    std::ostringstream printed;
    PrintDoctor(printed, RunDoctor(s.in));
    EXPECT_EQ(LineOf(printed.str(), "owner"),
              "warning owner: othertool (process 4242) has the mouse's node open; its reports may mix with ours; "
              "fix: quit othertool (kill 4242)");
}

// The window holding a simulated mouse's state file: said, but the mouse is usable.
TEST(DoctorOwner, WindowHoldingTheStateFileIsANote) {
    Situation s;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    // Pointed at the test's own folder while the lock is taken and the doctor runs, then set back
    // or removed as it was before.
    setenv("XDG_RUNTIME_DIR", s.dir.path().c_str(), 1);
    s.in.simState = s.dir / "m.state";
    MouseLock window;
    // Zero wait: the lock must be free at once; this process holds it as the window, so the
    // expected line names this process's own id.
    ASSERT_EQ(window.acquire(MouseKeyForFile(*s.in.simState), kWindowProgram, std::chrono::milliseconds(0)),
              MouseLock::Result::Acquired);
    const auto results = RunDoctor(s.in);
    // Released before the environment is restored, and after RunDoctor has seen the lock held.
    window.release();
    if (saved.empty()) {
        unsetenv("XDG_RUNTIME_DIR");
    } else {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }
    std::ostringstream printed;
    PrintDoctor(printed, results);
    EXPECT_EQ(LineOf(printed.str(), "owner"),
              "note    owner: kx700 (process " + std::to_string(::getpid()) +
                  ") has the mouse: 'kx700ctl apply' goes through it, other commands wait");
    EXPECT_TRUE(MouseUsable(results));
}

}  // namespace
}  // namespace kx700::ctl
