#pragma once

// What kx700ctl's writing commands (set, profile import and reset, macro
// import and reset, apply) share: one writer at a time in the user folder,
// and a running window that would put its own copy back does the change
// itself.

#include <memory>
#include <ostream>

#include "app/ctl_options.h"
#include "platform/folder_lock.h"
#include "platform/instance_channel.h"
#include "platform/paths.h"

namespace kx700::ctl {

// Holds the user folder's write lock until it is destroyed; null (said on
// `err`) when another program kept it too long.
std::unique_ptr<FolderLock> LockUserFolder(const Folders& folders, std::ostream& err);

// A running window keeps the settings and macros in memory and saves them
// with its next apply: a change written beside it would be undone. So the
// change goes to the window (`request`'s verb and arguments; the folder is
// filled in here), which makes it in its record and its files. Returns the
// exit code when the window answered, or refused the change when it holds
// the mouse and cannot be asked; -1 when no window of this user folder runs,
// and this program writes itself.
int HandToWindow(const Options& o, const Folders& folders, InstanceRequest request, std::ostream& out,
                 std::ostream& err);

}  // namespace kx700::ctl
