#include "app/ctl_writers.h"

namespace kx700::ctl {

std::unique_ptr<FolderLock> LockUserFolder(const Folders& folders, std::ostream& err) {
    auto lock = std::make_unique<FolderLock>(folders.userFolder);
    if (!lock->status().ok()) {
        err << "kx700ctl: " << lock->status().message() << "\n";
        return nullptr;
    }
    return lock;
}

}  // namespace kx700::ctl
