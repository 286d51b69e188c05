/*
 * Keeps one owner per mouse with flock on a per-key file in the runtime folder. CheckRuntimeFolder
 * picks and vets that folder, and FileFor hashes a key into a file name there. acquire takes an
 * exclusive lock and writes "pid program" into the file; Holder probes with a shared lock to
 * report who has it. The lock lasts as long as MouseLock's descriptor, so release, the destructor
 * or the process's end drop it. On Windows acquire reports Unavailable and Holder returns nullopt.
 */
#include "platform/mouse_lock.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kx700 {
namespace fs = std::filesystem;

namespace {

// FNV-1a over the key's bytes: each byte is xored in, then the hash is multiplied, so a key of any
// length maps to one 64-bit value.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

#ifndef _WIN32
// pread reads at most 255 bytes from offset 0 without moving the descriptor's position. A file
// that does not parse leaves pid 0 and an empty program, which describe() shows as "another
// program".
LockHolder ReadHolder(int fd) {
    LockHolder h;
    char buffer[256] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return h;
    std::istringstream in(std::string(buffer, static_cast<std::size_t>(n)));
    in >> h.pid;
    std::getline(in >> std::ws, h.program);
    return h;
}
#endif

}  // namespace

std::string LockHolder::describe() const {
    const std::string who = program.empty() ? std::string("another program") : program;
    return pid > 0 ? who + " (process " + std::to_string(pid) + ")" : who;
}

RuntimeFolderCheck CheckRuntimeFolder() {
    std::error_code ec;
    // XDG_RUNTIME_DIR counts only when it is absolute and names an existing folder.
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg == '/' && fs::is_directory(xdg, ec)) {
        return {fs::path(xdg), {}};
    }
#ifdef _WIN32
    return {fs::temp_directory_path(ec), {}};
#else
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return {};
    const fs::path own = base / ("kx700-" + std::to_string(::getuid()));
    // EEXIST is accepted, and an existing folder is vetted below like a new one. Other failures
    // return an empty folder with no problem, which acquire reports as Unavailable rather than
    // Unsafe.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    // lstat, not stat, so a link at this name is seen as a link and not followed.
    if (::lstat(own.c_str(), &st) != 0) return {};
    const std::string advice = "; kx700 does not run without its locks: remove it or set XDG_RUNTIME_DIR";
    if (S_ISLNK(st.st_mode)) return {{}, "the folder for kx700's locks, " + own.string() + ", is a link" + advice};
    if (!S_ISDIR(st.st_mode))
        return {{}, "the folder for kx700's locks, " + own.string() + ", is not a folder" + advice};
    if (st.st_uid != ::getuid()) {
        return {{}, "the folder for kx700's locks, " + own.string() + ", belongs to another user" + advice};
    }
    // Any group or other permission bit refuses the folder: 0700 passes, 0750 does not.
    if ((st.st_mode & 077) != 0) {
        return {{}, "the folder for kx700's locks, " + own.string() + ", is open to other users" + advice};
    }
    return {own, {}};
#endif
}

fs::path RuntimeFolder() {
    RuntimeFolderCheck check = CheckRuntimeFolder();
    // A problem also gives an empty path, so callers of RuntimeFolder alone treat an unsafe folder
    // like a missing one.
    return check.problem.empty() ? std::move(check.folder) : fs::path();
}

std::string MouseKeyForFile(const fs::path& stateFile) {
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists, links included; if that fails,
    // the lexically normalised absolute path is used.
    fs::path p = fs::weakly_canonical(fs::absolute(stateFile, ec), ec);
    if (ec) p = fs::absolute(stateFile, ec).lexically_normal();
    return "sim:" + p.string();
}

fs::path MouseLock::FileFor(std::string_view key) {
    const fs::path folder = RuntimeFolder();
    if (folder.empty()) return {};
    char name[64];
    // Sixteen hex digits of the hash, e.g. kx700-mouse-00000000000000ff.lock, so every key gives a
    // name of the same length.
    std::snprintf(name, sizeof name, "kx700-mouse-%016llx.lock", static_cast<unsigned long long>(Fnv1a(key)));
    return folder / name;
}

std::optional<LockHolder> MouseLock::Holder(std::string_view key) {
#ifdef _WIN32
    (void)key;
    return std::nullopt;
#else
    const fs::path file = FileFor(key);
    if (file.empty()) return std::nullopt;
    // O_NOFOLLOW refuses a link at the lock file's name.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;  // never locked since the runtime folder was made
    std::optional<LockHolder> holder;
    // A shared lock is refused exactly while an owner holds its exclusive one.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        // Other errors leave nullopt, and so does a file nobody has locked.
        if (errno == EWOULDBLOCK) holder = ReadHolder(fd);
    } else {
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return holder;
#endif
}

MouseLock::~MouseLock() { release(); }

void MouseLock::release() {
#ifndef _WIN32
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
#endif
    // Leaves fd_ at -1, so a second release, or the destructor after a release, closes nothing.
    fd_ = -1;
}

MouseLock::Result MouseLock::acquire(std::string_view key, std::string_view program, std::chrono::milliseconds wait) {
    // Drops any lock this object already holds, so calling acquire again switches keys instead of
    // holding two.
    release();
    holder_ = {};
#ifdef _WIN32
    (void)key, (void)program, (void)wait;
    return Result::Unavailable;
#else
    problem_.clear();
    if (RuntimeFolderCheck check = CheckRuntimeFolder(); !check.problem.empty()) {
        problem_ = std::move(check.problem);
        return Result::Unsafe;
    }
    const fs::path file = FileFor(key);
    if (file.empty()) return Result::Unavailable;
    // The file is created with mode 0600 if missing and is not removed on release, so later owners
    // reuse it.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::Unavailable;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Polls every 50 ms until `wait` is spent; a wait of zero makes one try and then reports Held.
    // EINTR retries like a busy lock.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return Result::Unavailable;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // The holder is read while the descriptor is still open.
            holder_ = ReadHolder(fd);
            ::close(fd);
            return Result::Held;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string text = std::to_string(::getpid()) + " " + std::string(program) + "\n";
    // Truncating first means a shorter line leaves no tail of the previous holder's line. A failed
    // write still keeps the lock.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, text.data(), text.size(), 0);
    fd_ = fd;
    holder_ = LockHolder{std::string(program), static_cast<long>(::getpid())};
    return Result::Acquired;
#endif
}

}  // namespace kx700
