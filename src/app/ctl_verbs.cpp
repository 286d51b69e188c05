/*
 * Holds the table of verbs from which kx700ctl's help text, its pre-run checks and its dispatch
 * are all read. MakeUsage builds kUsage once, at static initialisation, by walking the table
 * twice. The first pass gives the verbs that work on any mouse in table order, and the second
 * gives the simulated-only ones under their own heading. A fixed head and tail enclose them. Verbs
 * hands out the whole table and FindVerb looks a name up in it. Both point into the constexpr
 * array, so what they return stays valid for the program's whole run.
 */
#include "app/ctl_verbs.h"

#include <array>
#include <string>

#include "app/ctl_autostart.h"
#include "app/ctl_device.h"
#include "app/ctl_doctor.h"
#include "app/ctl_get_set.h"
#include "app/ctl_macro.h"
#include "app/ctl_profile.h"
#include "app/ctl_program.h"
#include "app/ctl_settings.h"

namespace kx700::ctl {
namespace {

// Used by apply, monitor, settings, get and set: the settings must load and the macro folder must
// read.
constexpr unsigned kReadsSettings = kNeedsSettings | kNeedsMacroFolder;
// For verbs that mean something only for the simulated mouse; kSimulatedOnly also moves their help
// lines to the separate section.
constexpr unsigned kSimulatedMouse = kNeedsMouse | kSimulatedOnly;

// A new verb is one row here: the help text, the checks and the dispatch
// all follow from it.
constexpr std::array kVerbs = {
    Verb{"list",
         "  list [--json]    the mouse's HID interfaces: path, identifiers, usage page/usage, access\n",
         kNeedsMouse,
         {},
         RunDeviceCommand},
    Verb{"status",
         "  status [--json]  the mouse's current profile, memory bank bit and device nibble\n",
         kNeedsMouse,
         {},
         RunDeviceCommand},
    Verb{"apply",
         "  apply        program the mouse from config.ini and the macros, as the window's Apply does\n",
         kReadsSettings | kNeedsMouse,
         {},
         RunProgramCommand},
    Verb{"monitor",
         "  monitor [--apply-first] [--script \"press 5; release 5; dpi 6 2; profile 2; correction up; wait 20\"]\n"
         "               answer the mouse's events and print them; --script plays the simulated mouse\n",
         kReadsSettings | kNeedsMouse,
         {},
         RunProgramCommand},
    Verb{"settings",
         "  settings [--json]\n"
         "               describe the settings stored in config.ini\n",
         kReadsSettings,
         {},
         RunSettingsCommand},
    Verb{"get",
         "  get [--json] [NAME...]\n"
         "               every setting (or the named ones) as name=value, in the window's words\n",
         kReadsSettings,
         {},
         RunGetCommand},
    Verb{"set",
         "  set [--apply] NAME=VALUE...\n"
         "               change settings by name, as the window's pages do, in one replacement of\n"
         "               config.ini; a value that is not allowed changes nothing (exit 2) and the\n"
         "               allowed ones are printed; --apply then programs the mouse. The names:\n"
         "                 profile (1-3), language (en/cn), profile.N.name, profile.N.button.B,\n"
         "                 profile.N.reaction.B (on/off), profile.N.scroll (0/1), cpi.K (200-4800),\n"
         "                 cpi.K.enabled, cpi.level, cpi.K.colour (#rrggbb), report-rate\n"
         "                 (125/250/500/1000), pointer-speed (1-10), scroll-speed (1-10),\n"
         "                 rapid-fire (0-300 ms), lighting.mode, lighting.brightness (1-7),\n"
         "                 lighting.speed (1-6), lighting.direction (right/left/outward/rotate),\n"
         "                 lighting.symmetry, lighting.colours (e.g. 1,3), lighting.custom,\n"
         "                 lighting.custom.K (#rrggbb)\n"
         "               N = profile 1-3; B = button 1-7 (1 left, 2 right, 3 middle, 4 forward,\n"
         "               5 back, 6 and 7 the top buttons); K = 1-4. A button takes a function's\n"
         "               name in English or Chinese (\"Volume up\"), its number, or\n"
         "               macro:GROUP/NAME\n",
         kReadsSettings,
         {},
         RunSetCommand},
    Verb{"profile",
         "  profile export FILE | import FILE | reset\n"
         "               config.ini copied out, replaced by FILE, or reset to the factory\n"
         "               settings, as the window's Export, Import and Reset (with a backup)\n",
         kNeedsSettingsFile,
         {},
         RunProfileCommand},
    Verb{"macro",
         "  macro groups | list GROUP | show GROUP NAME | export GROUP FILE | import FILE | reset\n"
         "               the macro groups of the interface language, as the Macro page shows\n"
         "               and changes them\n",
         kNeedsSettingsFile | kNeedsMacroFolder, "reset", RunMacroCommand},
    // The doctor is the verb that looks into a broken folder: nothing is
    // checked for it.
    Verb{"doctor",
         "  doctor [--json]\n"
         "               check, in order, what a working mouse needs (the mouse and its collections,\n"
         "               access to its hidraw nodes, the udev rule, other programs holding it, the\n"
         "               session, the tray, the settings and user folders, the factory data); one\n"
         "               line per check with the command that fixes it; exit 0 when the mouse is usable\n",
         kNeedsNothing,
         {},
         RunDoctorCommand},
    Verb{"autostart",
         "  autostart on|off|status\n"
         "               start kx700 minimised at every login (an XDG autostart entry), stop\n"
         "               doing so, or say which it is\n",
         kNeedsNothing,
         {},
         RunAutostartCommand},
    Verb{"memory",
         "  memory [--raw]   hex dump of its 16 KiB memory (--raw: the bytes themselves)\n",
         kSimulatedMouse,
         {},
         RunDeviceCommand},
    Verb{"log",
         "  log              every report it received or sent: microseconds, direction, bytes\n",
         kSimulatedMouse,
         {},
         RunDeviceCommand},
    Verb{"describe",
         "  describe [--json]  its memory in words, with the protocol faults it counted\n",
         kSimulatedMouse,
         {},
         RunDeviceCommand},
    Verb{"sim-status",
         "  sim-status [--bank 0|1] [--profile 0-3] [--nibble 0-15]\n"
         "             [--disconnect-after N|off] [--fail-reads on|off] [--deny-access on|off]\n"
         "                   set what its status reply says and its fault knobs, then print them:\n"
         "                   unplugged after N more feature reports, every input read failing,\n"
         "                   its collections refusing to open; kept in the --sim-state file, so\n"
         "                   the next kx700ctl or kx700 --sim-state FILE meets the fault\n",
         kSimulatedMouse,
         {},
         RunDeviceCommand},
};

// Begins the help. Each verb's usage text follows it directly, since each already ends in a
// newline.
constexpr std::string_view kUsageHead =
    "usage: kx700ctl [--simulate | --sim-state FILE] [--data-dir DIR] COMMAND [ARGS]\n"
    "\n"
    "commands:\n";

// Ends the help after the last simulated-only verb. The options it lists come before COMMAND in
// the usage line, so every verb shares them.
constexpr std::string_view kUsageTail =
    "\n"
    "options:\n"
    "  --simulate        talk to the built-in simulated mouse instead of the real one\n"
    "  --sim-state FILE  keep the simulated mouse's state in FILE (a missing file is a\n"
    "                    fresh mouse); implies --simulate\n"
    "  --data-dir DIR    keep all files in DIR, as one portable folder (also KX700_HOME);\n"
    "                    installed, data comes from <prefix>/share/kx700 and settings and\n"
    "                    macros are kept in ${XDG_DATA_HOME:-~/.local/share}/kx700\n"
    "  -h, --help        show this help\n"
    "\n"
    "exit status: 0 success, 1 failure (message on stderr), 2 usage error\n";

// The two passes keep each group in table order, so a new row's help lands in its section by its
// kSimulatedOnly bit alone. For example, a row appended after sim-status with kSimulatedMouse is
// printed last, just before the tail.
std::string MakeUsage() {
    std::string text(kUsageHead);
    for (const Verb& v : kVerbs) {
        if ((v.needs & kSimulatedOnly) == 0) text += v.usage;
    }
    // The heading has no blank line before it; it follows the last general verb's text directly.
    text += "simulated mouse only:\n";
    for (const Verb& v : kVerbs) {
        if ((v.needs & kSimulatedOnly) != 0) text += v.usage;
    }
    // `+=` appends the tail, and the whole text is returned.
    return text += kUsageTail;
}

}  // namespace

// Built at static initialisation from the constexpr table; RunSettingsCommand, for one, prints it
// after a usage error.
const std::string kUsage = MakeUsage();

std::span<const Verb> Verbs() { return kVerbs; }

// A linear search with exact, case-sensitive comparison. The first row with that name would win,
// and the table has no two rows with the same name.
const Verb* FindVerb(std::string_view name) {
    for (const Verb& v : kVerbs) {
        if (v.name == name) return &v;
    }
    return nullptr;
}

}  // namespace kx700::ctl
