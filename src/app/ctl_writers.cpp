/*
 * Gives the writing commands two guards: a single writer in the user folder, and a running window
 * that makes the change itself. LockUserFolder takes the folder's write lock and clears leftovers
 * of killed writes. HandToWindow offers the change to a window, and -1 is the one result that
 * leaves the writing to the caller.
 */
#include "app/ctl_writers.h"

#include "app/ctl_device.h"
#include "platform/folder_swap.h"
#include "platform/instance_messages.h"

namespace kx700::ctl {
namespace fs = std::filesystem;

std::unique_ptr<FolderLock> LockUserFolder(const Folders& folders, std::ostream& err) {
    auto lock = std::make_unique<FolderLock>(folders.userFolder);
    if (!lock->status().ok()) {
        err << "kx700ctl: " << lock->status().message() << "; nothing was changed\n";
        return nullptr;
    }
    // Under the lock no write of ours is under way: what is left is a killed one's.
    fileio::RemoveStaleWrites(folders);
    return lock;
}

int HandToWindow(const Options& o, const Folders& folders, InstanceRequest request, std::ostream& out,
                 std::ostream& err) {
    using namespace std::chrono_literals;
    std::error_code ec;
    // The window is sent the folder as an absolute, canonical path. If that conversion fails, the
    // plain absolute path is sent instead.
    request.folder = fs::weakly_canonical(fs::absolute(folders.userFolder, ec), ec);
    if (ec) request.folder = fs::absolute(folders.userFolder);
    const std::optional<LockHolder> holder = WindowHoldingMouse(o);
    const std::string line = FormatInstanceRequest(request);
    const fs::path socket = WindowInstanceSocket();
    bool reached = false;
    const std::optional<std::string> answer =
        line.empty() ? std::nullopt : SendInstanceRequest(socket, line, 30s, &reached);
    if (!reached && !holder) return -1;  // no window: nobody writes over the change
    if (line.empty()) {
        err << "kx700ctl: kx700 is running, and a tab or line break cannot be passed to it; nothing was changed\n";
        return kExitFailure;
    }
    if (!reached) {
        err << "kx700ctl: " << holder->describe()
            << " holds the mouse but does not answer; its next apply would put back its own copy of the settings, "
               "so nothing was changed; make the change in its window, or quit it first\n";
        return kExitFailure;
    }
    if (!answer) {
        err << "kx700ctl: kx700 is running but did not answer in time; its window shows whether the change was made\n";
        return kExitFailure;
    }
    // The window answered but keeps another user folder, so this change is left to the caller.
    if (*answer == kElsewhereAnswer) return -1;  // it keeps another user folder
    const ApplyAnswer read = ParseApplyAnswer(*answer);
    for (const std::string& m : read.messages) err << "kx700ctl: " << m << "\n";
    if (!read.complete) {
        err << "kx700ctl: kx700 is running but gave no result; see its window for what was changed\n";
        return kExitFailure;
    }
    // kAnswerOk maps to success, kAnswerRefused to the usage code, and anything else to failure.
    // The summary goes to stdout on success and to stderr otherwise.
    const int code = read.code == kAnswerOk ? kExitOk : read.code == kAnswerRefused ? kExitUsage : kExitFailure;
    if (code == kExitOk && !read.summary.empty()) out << read.summary << "\n";
    if (code != kExitOk) err << "kx700ctl: " << read.summary << "\n";
    return code;
}

}  // namespace kx700::ctl
