/*
 * Replaces a whole folder: every file is written into a hidden staged folder beside it, named with
 * the pid, and then swapped in with renameat2 RENAME_EXCHANGE, or with two plain renames where the
 * file system cannot exchange. RemoveStaleTemporaries later scans a folder for the hidden
 * leftovers of ReplaceFile and ReplaceFolder whose process is no longer running; it deletes them,
 * or puts a folder moved aside back in place. RemoveStaleWrites runs that scan over the settings
 * folder, both macro folders and their parents. On Windows, ReplaceFolder always fails and the
 * cleanup does nothing.
 */
#include "platform/folder_swap.h"

#include <cstring>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kx700::fileio {
namespace fs = std::filesystem;

#ifndef _WIN32

namespace {

std::string Reason(int err) { return std::generic_category().message(err); }

// Makes entries and renames in the folder durable; a failure is ignored, since the content is
// already in place.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// errno of writing `bytes` into the new file `file` and flushing it; 0 when done.
int WriteNewFile(const fs::path& file, const std::string& bytes) {
    // The staged folder is new, so O_EXCL makes a duplicate name in `files` fail with EEXIST
    // instead of overwriting the first file.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return errno;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return err;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Flushed before close, so the swap never exposes content that is not on disk.
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    return ::close(fd) == 0 ? 0 : errno;
}

std::string Pid() { return std::to_string(static_cast<long>(::getpid())); }

// Only 1 to 9 digits are accepted, so stol cannot overflow. kill(pid, 0) sends nothing, and only
// ESRCH means ended; EPERM (a live process of another user) counts as running.
bool ProcessEnded(const std::string& digits) {
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long pid = std::stol(digits);
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

Status ReplaceFolder(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& files) {
    std::error_code ec;
    // A bare name such as "macros" stages in ".".
    const fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
    const std::string name = folder.filename().string();
    struct stat old {};
    const bool exists = ::stat(folder.c_str(), &old) == 0;
    if (exists && !S_ISDIR(old.st_mode)) return Status::Error("not a folder: " + folder.string());
    // The swap would get round the folder's own permission: it is the user's word.
    if (exists && ::access(folder.c_str(), W_OK) != 0) {
        return Status::Error("cannot write into " + folder.string() + ": " + Reason(errno));
    }
    // For example, "macros" in process 4321 stages in .macros.new-4321; a leftover of that name is
    // removed first.
    const fs::path staged = parent / ("." + name + ".new-" + Pid());
    fs::remove_all(staged, ec);
    if (::mkdir(staged.c_str(), 0777) != 0)
        return Status::Error("cannot write into " + folder.string() + ": " + Reason(errno));
    auto fail = [&](const std::string& message) {
        std::error_code ignored;
        fs::remove_all(staged, ignored);
        return Status::Error(message);
    };
    // The staged folder takes the old folder's mode, so the swap keeps its permissions; a new
    // folder gets 0777 minus the umask.
    if (exists) ::chmod(staged.c_str(), old.st_mode & 07777);
    for (const auto& [file, bytes] : files) {
        // Empty names, names with '/', and "." or ".." are refused, so every file lands directly
        // in the staged folder.
        if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
            return fail("not a file name: " + file);
        if (const int err = WriteNewFile(staged / file, bytes); err != 0)
            return fail("cannot write " + (folder / file).string() + ": " + Reason(err));
    }
    SyncFolder(staged);
    if (!exists) {
        if (::rename(staged.c_str(), folder.c_str()) != 0)
            return fail("cannot create " + folder.string() + ": " + Reason(errno));
        SyncFolder(parent);
        return Status::Ok();
    }
    // RENAME_EXCHANGE swaps both names in one step; afterwards `staged` holds the old content.
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
        const int err = errno;
        // Only "not supported" errors fall back to two renames; any other error leaves the old
        // folder untouched.
        if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
            return fail("cannot replace " + folder.string() + ": " + Reason(err));
        // No exchange on this file system: the old folder steps aside first.
        // A kill between the two renames leaves it aside, and the next start
        // puts it back (RemoveStaleTemporaries).
        const fs::path aside = parent / ("." + name + ".old-" + Pid());
        fs::remove_all(aside, ec);
        if (::rename(folder.c_str(), aside.c_str()) != 0)
            return fail("cannot replace " + folder.string() + ": " + Reason(errno));
        // If the new folder cannot take the name, the old one is renamed back before failing.
        if (::rename(staged.c_str(), folder.c_str()) != 0) {
            const int err2 = errno;
            ::rename(aside.c_str(), folder.c_str());
            return fail("cannot replace " + folder.string() + ": " + Reason(err2));
        }
        SyncFolder(parent);
        fs::remove_all(aside, ec);
        return Status::Ok();
    }
    SyncFolder(parent);
    fs::remove_all(staged, ec);  // now the old content
    return Status::Ok();
}

void RemoveStaleTemporaries(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> entries;
    // Collects the entries first, because the loop below renames and removes entries in this same
    // folder.
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) entries.push_back(e.path());
    for (const fs::path& path : entries) {
        const std::string n = path.filename().string();
        if (n.size() < 2 || n[0] != '.') continue;
        // .NAME.tmp-PID-COUNTER: a file ReplaceFile did not finish.
        if (const std::size_t tmp = n.rfind(".tmp-"); tmp != std::string::npos && tmp > 1) {
            const std::string rest = n.substr(tmp + 5);
            const std::size_t dash = rest.find('-');
            if (dash != std::string::npos && ProcessEnded(rest.substr(0, dash)) &&
                fs::is_regular_file(fs::symlink_status(path, ec)))
                fs::remove(path, ec);
            continue;
        }
        // .NAME.new-PID: a folder staged and never swapped in; .NAME.old-PID:
        // a folder moved aside for a swap.
        for (const char* kind : {".new-", ".old-"}) {
            const std::size_t at = n.rfind(kind);
            // Both markers are five characters, so at + 5 starts the pid; at < 2 would leave no
            // name.
            if (at == std::string::npos || at < 2 || !ProcessEnded(n.substr(at + 5))) continue;
            if (!fs::is_directory(fs::symlink_status(path, ec))) continue;
            // The name between the leading dot and the marker: ".macros.old-12" gives "macros".
            const fs::path original = folder / n.substr(1, at - 1);
            // A folder moved aside goes back only when nothing has taken its name; otherwise it,
            // like any staged folder, is deleted.
            if (std::strcmp(kind, ".old-") == 0 && !fs::exists(fs::symlink_status(original, ec))) {
                fs::rename(path, original, ec);
            } else {
                fs::remove_all(path, ec);
            }
        }
    }
}

#else

Status ReplaceFolder(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>&) {
    return Status::Error("cannot replace " + folder.string() + " on this system");
}
void RemoveStaleTemporaries(const fs::path&) {}

#endif

// The macro folders' parents are scanned too, since ReplaceFolder stages beside each macro folder,
// in its parent.
void RemoveStaleWrites(const Folders& folders) {
    RemoveStaleTemporaries(folders.settingsFolder());
    for (const bool english : {true, false}) {
        RemoveStaleTemporaries(folders.macroFolder(english).parent_path());
        RemoveStaleTemporaries(folders.macroFolder(english));
    }
}

}  // namespace kx700::fileio
