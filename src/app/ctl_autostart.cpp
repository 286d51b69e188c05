/*
 * Carries out the autostart subcommand: it takes exactly one verb, turns the login entry on or off
 * through SetAutostart, aiming it at the kx700 window beside this executable, and for every
 * accepted verb reports the state read back from the file.
 */
#include "app/ctl_autostart.h"

#include <filesystem>
#include <string>

#include "app/ctl_device.h"
#include "platform/autostart.h"
#include "platform/paths.h"

namespace kx700::ctl {

// The window beside this program is what the desktop starts.
int RunAutostartCommand(const Options& o, std::ostream& out, std::ostream& err) {
    // Zero or several arguments leave the verb empty, so the check below rejects them as a usage
    // error.
    const std::string verb = o.args.size() == 1 ? o.args[0] : std::string();
    if (verb != "on" && verb != "off" && verb != "status") {
        err << "kx700ctl: autostart takes on, off or status\n" << kUsage;
        return kExitUsage;
    }
    const std::filesystem::path file = AutostartFile();
    if (verb != "status") {
        if (const Status st = SetAutostart(file, verb == "on", ExecutableFolder() / "kx700"); !st.ok()) {
            err << "kx700ctl: " << st.message() << "\n";
            return kExitFailure;
        }
    }
    // The state is read from the file after any write, so the line shows what is on disk, not what
    // was asked for.
    out << "autostart " << (AutostartEnabled(file) ? "on" : "off") << " (" << file.string() << ")\n";
    return kExitOk;
}

}  // namespace kx700::ctl
