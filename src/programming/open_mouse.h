#pragma once

// The mouse a program talks to, opened, claimed and saved the same way by the
// window and kx700ctl: the system's HID devices or the simulated mouse, the
// lock that makes this process its one owner, and the state file a simulated
// mouse is kept in.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device/hid_backend.h"
#include "device/make_backend.h"
#include "device/simulated_mouse.h"
#include "platform/mouse_lock.h"
#include "platform/status.h"
#include "programming/session.h"

namespace kx700 {

// Who asks for the mouse, and how long it waits for another owner.
struct Claimant {
    std::string program;  // what the lock file says about us
    std::chrono::milliseconds wait{0};
    // Waited on top when the owner is not the window: another kx700ctl is
    // usually done within moments, the window is not.
    std::chrono::milliseconds waitUnlessWindow{0};
};

enum class ClaimEnd {
    Owned,   // ours, or no way to keep a lock at all
    Held,    // another process owns it; `heldBy` names it
    Unsafe,  // the lock folder is not ours alone; `lock.problem()` says so
};

struct OpenedMouse {
    std::shared_ptr<device::SimulatedMouse> sim;  // set for the simulated mouse
    std::unique_ptr<device::HidBackend> backend;
    MouseLock lock;                                  // this process owns the mouse while it is held
    std::optional<LockHolder> heldBy;                // set when another process owns it
    std::optional<std::filesystem::path> stateFile;  // where `sim` is kept, when it is

    bool heldByWindow() const { return heldBy && heldBy->program == kWindowProgram; }
};

// Takes the mouse named by `key` (a device path, or MouseKeyForFile) for this
// process.
ClaimEnd ClaimMouse(OpenedMouse& mouse, const std::string& key, const Claimant& who);

struct OpenEnd {
    ClaimEnd claim = ClaimEnd::Owned;  // of the state file; the backend is not made unless Owned
    Status made;                       // MakeBackend's
    bool ok() const { return claim == ClaimEnd::Owned && made.ok(); }
};

// Makes the backend. A simulated mouse kept in a state file is claimed by
// `who` before the file is read, so that no other owner writes its own state
// over ours; without `who` the file is only read.
OpenEnd OpenMouse(OpenedMouse& mouse, const device::BackendChoice& choice, const Claimant* who);

// The claim discovery makes once it has found a mouse: a simulated mouse was
// claimed with its state file (or is this process's own), the system's is
// claimed by its path. `refused` says why before discovery stops.
MouseClaim ClaimFound(OpenedMouse& mouse, Claimant who, std::function<void(ClaimEnd)> refused);

// Writes the simulated mouse back into its state file, when it has one.
Status SaveMouse(const OpenedMouse& mouse);

}  // namespace kx700
