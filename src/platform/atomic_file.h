#pragma once

// Safe reading and writing of the program's files: size-checked reads that
// never block on special files, and writes that replace a file in one step.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace kx700::fileio {

inline constexpr std::size_t kNoSizeLimit = static_cast<std::size_t>(-1);

// Reads a whole file. nullopt when it does not exist; an error message in
// `error` (and nullopt) when it exists but cannot be read, is not a regular
// file (a FIFO, a device or a folder is refused at once, never waited on) or
// holds more than `maxBytes`.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* error = nullptr,
                                         std::size_t maxBytes = kNoSizeLimit);
// The same into `bytes`, whose room is kept from call to call; false when
// ReadWholeFile gives nullopt.
bool ReadRegularFile(const std::filesystem::path& file, std::string& bytes, std::string* error = nullptr,
                     std::size_t maxBytes = kNoSizeLimit);
// The error of a file refused for holding more than `maxBytes`; names the file.
std::string TooLargeMessage(const std::filesystem::path& file, std::size_t maxBytes);

// Replaces the file's content in one step: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over
// the target. On any failure the previous file is left exactly as it was and
// the Status says why. A symbolic link is followed (see WriteTarget); the
// target keeps its permission bits. A file without any write permission bit is
// refused.
Status ReplaceFile(const std::filesystem::path& file, std::string_view bytes);

// Makes `file` an empty regular file: created, or emptied when it is one.
// A link in its place is not followed and a FIFO, device or folder is not
// opened for writing (which could wait forever); both are errors.
Status CreateEmptyFile(const std::filesystem::path& file);

// Where a write to `file` lands once the links on its way are followed. A link
// that another user owns in a sticky folder every user may write to (/tmp) is
// not followed, as the kernel's fs.protected_symlinks rule would refuse it: on
// machines where that rule is off, anyone could otherwise plant a link there
// that turns a write into one of the user's own files. Such a link makes an
// Error naming it; `target` is `file` itself when no link was followed.
Status WriteTarget(const std::filesystem::path& file, std::filesystem::path& target);

}  // namespace kx700::fileio
