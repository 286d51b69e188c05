#pragma once

#include <ostream>

#include "app/ctl_options.h"

namespace kx700::ctl {

// Runs apply or monitor, whichever `options.command` names.
int RunProgramCommand(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace kx700::ctl
