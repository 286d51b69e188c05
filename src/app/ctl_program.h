#pragma once

// kx700ctl's commands that program or watch the mouse from the user's files:
// they load the settings and macros as the window does, then apply or monitor.

#include <ostream>

#include "app/ctl_options.h"

namespace kx700::ctl {

// Runs apply or monitor, whichever `options.command` names.
int RunProgramCommand(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace kx700::ctl
