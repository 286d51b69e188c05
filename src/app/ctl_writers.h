#pragma once

// What kx700ctl's writing commands (set, profile import and reset, macro
// import and reset, apply) share: one writer at a time in the user folder.

#include <memory>
#include <ostream>

#include "platform/folder_lock.h"
#include "platform/paths.h"

namespace kx700::ctl {

// Holds the user folder's write lock until it is destroyed; null (said on
// `err`) when another program kept it too long.
std::unique_ptr<FolderLock> LockUserFolder(const Folders& folders, std::ostream& err);

}  // namespace kx700::ctl
