#pragma once

// A folder replaced whole: the new content is written into a folder beside
// the old one and swapped in with one rename, so a kill at any moment leaves
// the old folder or the new one, never a mix or nothing.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/status.h"

namespace kx700::fileio {

// Makes `folder` hold exactly `files` (file name and bytes). On any failure
// (a full or read-only disk, a folder without write permission) the old
// folder stays as it was and the Status names the path and the reason.
Status ReplaceFolder(const std::filesystem::path& folder,
                     const std::vector<std::pair<std::string, std::string>>& files);

// What a write killed part-way leaves in `folder`: ReplaceFile's temporary
// files and ReplaceFolder's staged folders, of processes that have ended, are
// removed; a folder that was moved aside and not yet replaced is put back.
void RemoveStaleTemporaries(const std::filesystem::path& folder);

// The same for every folder the programs write in a user folder.
void RemoveStaleWrites(const Folders& folders);

}  // namespace kx700::fileio
