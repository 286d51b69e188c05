#pragma once

// kx700ctl get and set: every setting of the window read or changed by name,
// handed to the running window when it holds the mouse.

#include <ostream>

#include "app/ctl_options.h"

namespace kx700::ctl {

// kx700ctl get [--json] [NAME...]: settings by name, as the window shows them.
int RunGetCommand(const Options& options, std::ostream& out, std::ostream& err);

// kx700ctl set [--apply] NAME=VALUE...: settings changed by name, as the
// window's pages change them.
int RunSetCommand(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace kx700::ctl
