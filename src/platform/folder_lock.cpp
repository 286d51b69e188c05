#include "platform/folder_lock.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kx700 {
namespace fs = std::filesystem;

namespace {

struct Held {
    int fd = -1;
    int count = 0;
};

// The folders this process holds. flock() belongs to an open file, so a
// second open of the same folder in this process would wait for ourselves.
std::mutex gMutex;
std::map<std::string, Held>& Table() {
    static std::map<std::string, Held> table;
    return table;
}

}  // namespace

FolderLock::FolderLock(const fs::path& folder, std::chrono::milliseconds wait) {
#ifndef _WIN32
    std::error_code ec;
    fs::path key = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) key = folder;
    key_ = key;
    std::unique_lock lock(gMutex);
    Held& h = Table()[key_.string()];
    if (h.count > 0) {
        ++h.count;
        held_ = true;
        return;
    }
    const int fd = ::open(key_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        Table().erase(key_.string());
        return;  // nothing to write into either; the write says why
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        const int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            Table().erase(key_.string());
            if (err == EWOULDBLOCK) {
                status_ = Status::Error("another program kept writing into " + key_.string() + " for " +
                                        std::to_string(wait.count() / 1000) + " s");
            }
            // A folder that cannot be locked at all (some network file
            // systems) is written as before.
            return;
        }
        // Another process writes; it is done within moments. Our own threads
        // may take the table meanwhile.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lock.lock();
        Held& again = Table()[key_.string()];
        if (again.count > 0) {  // another thread of ours got there first
            ::close(fd);
            ++again.count;
            held_ = true;
            return;
        }
    }
    Held& got = Table()[key_.string()];
    got.fd = fd;
    got.count = 1;
    held_ = true;
#else
    (void)folder, (void)wait;
#endif
}

FolderLock::~FolderLock() {
#ifndef _WIN32
    if (!held_) return;
    std::lock_guard lock(gMutex);
    auto it = Table().find(key_.string());
    if (it == Table().end()) return;
    if (--it->second.count > 0) return;
    ::close(it->second.fd);  // closing the last descriptor lets go of the lock
    Table().erase(it);
#endif
}

}  // namespace kx700
