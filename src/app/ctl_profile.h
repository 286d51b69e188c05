#pragma once

// kx700ctl's profile commands: the settings file's export, import and factory
// reset for scripts, with the same backups and checks as the window.

#include <ostream>

#include "app/ctl_options.h"

namespace kx700::ctl {

// kx700ctl profile export FILE | import FILE | reset: the Main page's Export,
// Import and Reset.
int RunProfileCommand(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace kx700::ctl
