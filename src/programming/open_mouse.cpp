/*
 * Opens and claims the mouse for one process: ClaimMouse takes the lock by key, OpenMouse claims a
 * simulated mouse's state file before the backend is made, ClaimFound wraps the device-path claim
 * for discovery, and SaveMouse writes a simulated mouse back to its file.
 */
#include "programming/open_mouse.h"

#include <utility>

#include "device/sim_state_file.h"

namespace kx700 {

ClaimEnd ClaimMouse(OpenedMouse& mouse, const std::string& key, const Claimant& who) {
    // Cleared first so a holder from an earlier claim never outlives this one.
    mouse.heldBy.reset();
    MouseLock::Result r = mouse.lock.acquire(key, who.program, who.wait);
    // The extra wait is tried only after the first wait ended Held and the holder is not the
    // window.
    if (r == MouseLock::Result::Held && who.waitUnlessWindow.count() > 0 &&
        mouse.lock.holder().program != kWindowProgram) {
        r = mouse.lock.acquire(key, who.program, who.waitUnlessWindow);
    }
    if (r == MouseLock::Result::Unsafe) return ClaimEnd::Unsafe;
    // Every result other than Held and Unsafe ends as Owned.
    if (r != MouseLock::Result::Held) return ClaimEnd::Owned;
    mouse.heldBy = mouse.lock.holder();
    return ClaimEnd::Held;
}

OpenEnd OpenMouse(OpenedMouse& mouse, const device::BackendChoice& choice, const Claimant* who) {
    OpenEnd end;
    if (choice.simState && who != nullptr) {
        end.claim = ClaimMouse(mouse, MouseKeyForFile(*choice.simState), *who);
        if (end.claim != ClaimEnd::Owned) return end;
    }
    device::Backend made;
    end.made = device::MakeBackend(choice, made);
    if (!end.made.ok()) return end;
    mouse.sim = std::move(made.sim);
    mouse.backend = std::move(made.backend);
    // The state file is kept only when the backend made a simulated mouse.
    mouse.stateFile = mouse.sim ? choice.simState : std::nullopt;
    return end;
}

MouseClaim ClaimFound(OpenedMouse& mouse, Claimant who, std::function<void(ClaimEnd)> refused) {
    return [&mouse, who = std::move(who), refused = std::move(refused)](const std::string& devicePath) {
        // A simulated mouse was already claimed through its state file, so no device-path claim is
        // made.
        if (mouse.sim) return true;
        const ClaimEnd end = ClaimMouse(mouse, devicePath, who);
        if (end == ClaimEnd::Owned) return true;
        if (refused) refused(end);
        return false;
    };
}

Status SaveMouse(const OpenedMouse& mouse) {
    if (!mouse.sim || !mouse.stateFile) return Status::Ok();
    return device::SaveSimState(*mouse.stateFile, mouse.sim->snapshot());
}

}  // namespace kx700
