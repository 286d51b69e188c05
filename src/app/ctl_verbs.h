#pragma once

// kx700ctl's verbs, one row each: the name, its lines of the help text, what
// must be checked before it runs, and the function that runs it.

#include <ostream>
#include <span>
#include <string_view>

#include "app/ctl_options.h"

namespace kx700::ctl {

// What a verb needs checked before its handler runs. The checks run in the
// order of these bits; the first that fails ends the command.
enum Needs : unsigned {
    kNeedsNothing = 0,
    // config.ini must hold settings: the verb reads or changes them.
    kNeedsSettings = 1u << 0,
    // config.ini must be there but may hold none: profile import and reset
    // are the ways out of that, and the macro verbs read only the language.
    kNeedsSettingsFile = 1u << 1,
    // The verb talks to the mouse and needs no settings, but a folder the user
    // named for this run and that holds no config.ini is a mistake worth
    // stopping at. The handler opens the mouse itself.
    kNeedsMouse = 1u << 2,
    // The macro group list and every group file of the interface language
    // must read: without them macro assignments would be programmed as
    // "nothing" and an import would forget the other groups.
    kNeedsMacroFolder = 1u << 3,
    // The verb works on the simulated mouse only; the help lists it apart.
    kSimulatedOnly = 1u << 4,
};

using VerbHandler = int (*)(const Options& options, std::ostream& out, std::ostream& err);

struct Verb {
    std::string_view name;
    std::string_view usage;  // its lines of the help text, each ending in a newline
    unsigned needs = kNeedsNothing;
    // The only arguments with which the verb runs without the macro folder
    // check, because they are what repairs the folder ("reset"); empty: none.
    std::string_view repairsMacroFolder;
    VerbHandler run = nullptr;
};

// Every verb, in the order of the help text.
std::span<const Verb> Verbs();

// The verb of that name; nullptr when there is none.
const Verb* FindVerb(std::string_view name);

}  // namespace kx700::ctl
