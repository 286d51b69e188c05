#pragma once

// `kx700ctl autostart on|off|status`: the window started minimised at every
// login, or not.

#include <ostream>

#include "app/ctl_options.h"

namespace kx700::ctl {

int RunAutostartCommand(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace kx700::ctl
