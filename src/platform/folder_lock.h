#pragma once

// One writer at a time in a user folder. Every program that reads, changes and
// writes back the settings or macro files of a user folder holds this lock for
// the whole of it, so two writers never interleave and lose each other's
// change. The lock is an advisory lock on the folder itself: it needs no file
// of its own (a read-only folder can still be locked), it is the same lock for
// every spelling of the folder, and the system drops it when the process ends.
//
// Within one process the lock may be taken again (by nested code or another
// thread): only the first taking waits for other processes, and the lock is
// let go when the last holder has ended.

#include <chrono>
#include <filesystem>

#include "platform/status.h"

namespace kx700 {

class FolderLock {
public:
    // Waits at most `wait` for another process to let go of `folder`.
    explicit FolderLock(const std::filesystem::path& folder,
                        std::chrono::milliseconds wait = std::chrono::milliseconds(30000));
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Ok when held. A folder that cannot be opened is no error here: whatever
    // would be written into it fails on its own with its own reason.
    const Status& status() const { return status_; }
    bool held() const { return held_; }

private:
    std::filesystem::path key_;
    bool held_ = false;
    Status status_ = Status::Ok();
};

}  // namespace kx700
