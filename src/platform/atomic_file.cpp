/*
 * Reads whole files only after checking that they are regular files within a size cap, and writes
 * a file by putting its bytes in a hidden temporary file beside the target and then renaming that
 * file over it. On POSIX, ReplaceFile first asks WriteTarget to resolve each path component by
 * hand, refusing links that another user owns in a sticky, world-writable folder, so the temporary
 * file lands beside the real file and the rename replaces that file rather than the link.
 * CreateEmptyFile opens with O_NOFOLLOW and O_NONBLOCK, so links and FIFOs are refused rather than
 * followed or waited on. The Windows branches use standard streams and std::filesystem with fewer
 * checks.
 */
#include "platform/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kx700::fileio {
namespace fs = std::filesystem;

namespace {

// Builds text such as "cannot open /a/b.ini: No such file or directory" from the generic errno
// text.
std::string Describe(const fs::path& file, const std::string& what, int err) {
    return what + " " + file.string() + ": " + std::generic_category().message(err);
}

// The name stays in the target's own folder, so the final rename stays within one file system. For
// example, /a/b.ini in process 123 gives /a/.b.ini.tmp-123-0, then -1, and so on. The counter
// keeps threads apart, and the pid lets RemoveStaleTemporaries tell whether the writer has ended.
fs::path TempNameBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
#ifndef _WIN32
    const auto pid = static_cast<unsigned long>(::getpid());
#else
    // Here only the counter keeps names apart; RemoveStaleTemporaries does nothing on this system
    // anyway.
    const unsigned long pid = 0;
#endif
    return target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(pid) + "-" +
                                   std::to_string(counter.fetch_add(1)));
}

}  // namespace

#ifndef _WIN32

bool ReadRegularFile(const fs::path& file, std::string& bytes, std::string* error, std::size_t maxBytes) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (error) error->clear();
    // Opened without waiting: a FIFO in the file's place would otherwise hold
    // the program in open() until someone writes to it. What is checked is
    // the open descriptor, so nothing can be swapped in between.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A missing file, or a non-folder on its path, counts as absent: false with `error` left
        // empty, which is how callers tell absent from unreadable.
        if (errno == ENOENT || errno == ENOTDIR) return false;
        return fail(Describe(file, "cannot open", errno));
    }
    // Closes the descriptor on every return, including each return through `fail`.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(Describe(file, "cannot read", errno));
    // A FIFO or device opened without waiting is refused here, before any read.
    if (!S_ISREG(st.st_mode)) return fail("not a regular file: " + file.string());
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > maxBytes) return fail(TooLargeMessage(file, maxBytes));
    // Files that report no size (procfs and the like) are read to their end too.
    bytes.resize(size > 0 ? static_cast<std::size_t>(size) : std::min<std::size_t>(4096, maxBytes));
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            // Full: one byte more says whether the file ends here, without
            // growing (and zero-filling) the buffer for a read that is
            // nearly always empty.
            char probe = 0;
            const ssize_t more = ::read(fd, &probe, 1);
            if (more == 0) break;
            if (more < 0) {
                if (errno == EINTR) continue;
                return fail(Describe(file, "cannot read", errno));
            }
            // Only a buffer already holding maxBytes proves the file too large. A file of exactly
            // maxBytes reads fully, its probe returns 0, and it succeeds.
            if (have >= maxBytes) return fail(TooLargeMessage(file, maxBytes));
            // Doubles the buffer, to at least 4096 and at most maxBytes: have 4096 grows to 8192,
            // or to 5000 when maxBytes is 5000. The probed byte then takes index `have`.
            bytes.resize(std::min<std::size_t>(std::max<std::size_t>(have * 2, 4096), maxBytes));
            bytes[have++] = probe;
            continue;
        }
        // Short reads just loop again; only a read of 0 ends the file.
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(Describe(file, "cannot read", errno));
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    // Shrinks to what was really read, so a file that shrank after fstat gives just its current
    // content.
    bytes.resize(have);
    return true;
}

#else

bool ReadRegularFile(const fs::path& file, std::string& bytes, std::string* error, std::size_t maxBytes) {
    if (error) error->clear();
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    // A status that cannot be read has type none, which counts as not existing, so it returns
    // false with no message.
    if (!fs::exists(st)) return false;
    if (!fs::is_regular_file(st)) {
        if (error) *error = "not a regular file: " + file.string();
        return false;
    }
    // On error, file_size gives uintmax_t(-1), which counts as too large whenever a limit is set.
    if (fs::file_size(file, ec) > maxBytes) {
        if (error) *error = TooLargeMessage(file, maxBytes);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = Describe(file, "cannot open", errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error) *error = Describe(file, "cannot read", errno);
        return false;
    }
    return true;
}

#endif

// Whole MiB only: 8388608 gives "8 MiB", and a limit under 1 MiB reads "0 MiB".
std::string TooLargeMessage(const fs::path& file, std::size_t maxBytes) {
    return file.string() + " is larger than " + std::to_string(maxBytes >> 20) +
           " MiB, far more than any file of kx700 holds; it was not read";
}

std::optional<std::string> ReadWholeFile(const fs::path& file, std::string* error, std::size_t maxBytes) {
    std::string bytes;
    if (!ReadRegularFile(file, bytes, error, maxBytes)) return std::nullopt;
    return bytes;
}

#ifndef _WIN32

namespace {

// The kernel's protected_symlinks rule: in a sticky, world-writable folder a
// link is followed only when the follower or the folder's owner owns it.
bool MayFollow(const struct stat& link, const struct stat& folder) {
    // Shared means both the sticky bit and the write bit for others are set, as on /tmp.
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

}  // namespace

Status WriteTarget(const fs::path& file, fs::path& target) {
    target = file;
    std::error_code ec;
    fs::path rest = fs::absolute(file, ec);
    // `target` stays `file` when no absolute path can be formed.
    if (ec) return Status::Ok();  // no working folder: the write itself will say so
    // Every component is looked at, since a planted folder link misleads as
    // much as a planted file link.
    fs::path done = "/";
    bool followed = false;
    int hops = 0;
    std::vector<fs::path> todo(std::next(rest.begin()), rest.end());
    std::reverse(todo.begin(), todo.end());
    while (!todo.empty()) {
        const fs::path part = todo.back();
        todo.pop_back();
        if (part.empty() || part == ".") continue;
        // `done` holds no links, so dropping its last part gives the real parent.
        if (part == "..") {
            done = done.parent_path();
            continue;
        }
        const fs::path next = done / part;
        struct stat st {};
        // A missing component, or one that is not a link, is kept as it stands, so a file not yet
        // created still gets a target.
        if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        struct stat folder {};
        // When the folder cannot be stat'ed, the link is followed without the ownership check.
        if (::stat(done.c_str(), &folder) == 0 && !MayFollow(st, folder)) {
            return Status::Error("refused to write through the link " + next.string() +
                                 ": it belongs to another user and lies in a folder every user may write to");
        }
        // More than 40 links on one path is treated as a loop (ELOOP).
        if (++hops > 40) return Status::Error(Describe(file, "cannot resolve", ELOOP));
        const fs::path link = fs::read_symlink(next, ec);
        if (ec) return Status::Error(Describe(next, "cannot read the link", ec.value()));
        followed = true;
        // Pushes the link's components in reverse, so its first one is taken next. A relative link
        // resolves against `done`: /tmp/a -> ../b pushes b and .., then .. gives / and b gives /b.
        for (auto it = link.end(); it != link.begin();) todo.push_back(*--it);
        if (link.is_absolute()) done = "/";
    }
    // `target` changes only when a link was followed, so a relative path without links stays as it
    // was given.
    if (followed) target = done;
    return Status::Ok();
}

Status CreateEmptyFile(const fs::path& file) {
    // O_NOFOLLOW makes a link in the last place fail with ELOOP. O_NONBLOCK keeps open() from
    // waiting on a FIFO, and 0666 is then cut by the umask.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        if (errno == ELOOP) return Status::Error("refused to write through the link " + file.string());
        return Status::Error(Describe(file, "cannot create", errno));
    }
    struct stat st {};
    Status result = Status::Ok();
    if (::fstat(fd, &st) != 0) {
        result = Status::Error(Describe(file, "cannot create", errno));
    } else if (!S_ISREG(st.st_mode)) {
        result = Status::Error("not a regular file: " + file.string());
    } else if (::ftruncate(fd, 0) != 0) {
        result = Status::Error(Describe(file, "cannot empty", errno));
    }
    ::close(fd);
    return result;
}

Status ReplaceFile(const fs::path& file, std::string_view bytes) {
    fs::path target;
    if (Status s = WriteTarget(file, target); !s.ok()) return s;
    // A bare name gets "./", so parent_path() yields "." for the folder fsync below.
    if (target.parent_path().empty()) target = fs::path(".") / target;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode)) return Status::Error("not a regular file: " + target.string());
        // A file with no write bit at all is refused even though a rename would need only folder
        // permission. access() checks the real user.
        if ((old.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
            return Status::Error("file is read-only: " + target.string());
        }
    }

    const fs::path temp = TempNameBeside(target);
    // O_EXCL turns a leftover of the same name into an error instead of reusing that file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return Status::Error(Describe(temp, "cannot create", errno));

    // Closes and removes the temporary file, so the target is never touched.
    auto fail = [&](const std::string& what, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Status::Error(Describe(target, what, err));
    };

    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write", errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Permissions are set before the rename, so the file never shows under its name with other
    // bits. A new file keeps 0666 minus the umask.
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) return fail("cannot set permissions of", errno);
    // Flushed before the rename, so a crash cannot leave the name pointing at content that was
    // never written.
    if (::fsync(fd) != 0) return fail("cannot flush", errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return Status::Error(Describe(target, "cannot close", err));
    }
    // rename() replaces the target in one step; on failure only the temporary file goes.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return Status::Error(Describe(target, "cannot replace", err));
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Status::Ok();
}

#else

Status CreateEmptyFile(const fs::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    return out ? Status::Ok() : Status::Error("cannot create " + file.string());
}

Status WriteTarget(const fs::path& file, fs::path& target) {
    target = file;
    return Status::Ok();
}

// No link resolution and no copy of permissions here; fs::rename replaces an existing file.
Status ReplaceFile(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    const fs::path temp = TempNameBeside(file);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return Status::Error("cannot create " + temp.string());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return Status::Error("cannot write " + file.string());
        }
    }
    fs::rename(temp, file, ec);  // MoveFileExW with MOVEFILE_REPLACE_EXISTING
    if (ec) {
        fs::remove(temp, ec);
        return Status::Error("cannot replace " + file.string());
    }
    return Status::Ok();
}

#endif

}  // namespace kx700::fileio
