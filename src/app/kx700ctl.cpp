// kx700ctl: the configurator's core without a window.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/ctl_device.h"
#include "app/ctl_doctor.h"
#include "app/ctl_get_set.h"
#include "app/ctl_macro.h"
#include "app/ctl_options.h"
#include "app/ctl_profile.h"
#include "app/ctl_program.h"
#include "app/ctl_settings.h"
#include "macro/files.h"
#include "macro/groups.h"
#include "platform/atomic_file.h"
#include "platform/autostart.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "programming/macro_memory.h"
#include "settings/settings_file.h"

namespace {

using namespace kx700::ctl;

int Usage(const std::string& problem) {
    std::cerr << "kx700ctl: " << problem << "\n" << kUsage;
    return kExitUsage;
}

int CmdSettings(const std::optional<std::filesystem::path>& dataDir, bool json) {
    kx700::Folders folders;
    if (!LocateFolders(dataDir, folders, &std::cerr)) return kExitFailure;
    kx700::StderrMessageSink messages;
    kx700::Session session;
    session.folders = folders;
    kx700::LoadSettingsData(session, messages);
    if (!session.settingsLoaded) return kExitFailure;
    // Without the mouse the lower limit holds, as in the window before its
    // first status read.
    kx700::LoadMacroData(session, messages, kx700::macro::ListRepair::Leave);
    const kx700::programming::MacroMemoryUse memory = kx700::programming::MeasureMacroMemory(session);
    if (json) {
        DescribeSettingsJson(std::cout, session.settings, session.currentProfile, memory);
        return kExitOk;
    }
    DescribeSettings(std::cout, session.settings, session.currentProfile);
    std::cout << kx700::programming::DescribeMacroMemory(memory, true, session.profileNames) << "\n";
    return kExitOk;
}

// A mistyped --data-dir is the usual way here. Without this check each reader
// of the folder would say on its own, in the window's words, that its file is
// missing; one line says it once, in the words of this program.
bool UsesSettings(const std::string& command) {
    for (const char* c : {"settings", "get", "set", "apply", "monitor", "profile", "macro"}) {
        if (command == c) return true;
    }
    return false;
}

bool NamedFolder(const Options& o) {
    const char* home = std::getenv("KX700_HOME");
    return (o.dataDir && !o.dataDir->empty()) || (home != nullptr && *home != '\0');
}

// Commands that only talk to the mouse need no settings, but a folder the user
// named for this run and that holds none is a mistake worth stopping at. The
// doctor is the command that looks into such a folder.
int CheckSettingsFile(const Options& o) {
    const bool device = o.command == "list" || o.command == "status" || o.command == "describe" || o.command == "log" ||
                        o.command == "memory" || o.command == "sim-status";
    if (!UsesSettings(o.command) && !(device && NamedFolder(o))) return -1;
    kx700::Folders folders;
    if (!LocateFolders(o.dataDir, folders, &std::cerr)) return kExitFailure;
    const std::filesystem::path file = folders.settingsFile();
    const std::string self = o.dataDir ? "kx700ctl --data-dir " + o.dataDir->string() : std::string("kx700ctl");
    const kx700::SettingsFileKind kind = kx700::InspectSettingsFile(file);
    if (kind == kx700::SettingsFileKind::NoSettings) {
        // profile import and reset are the ways out; macro commands need
        // only the language.
        if (o.command == "profile" || o.command == "macro" || !UsesSettings(o.command)) return -1;
        std::cerr << "kx700ctl: the settings file " << file.string()
                  << " holds no settings (it is empty or not a settings file), so nothing was done; run '" << self
                  << " profile reset' to restore the factory settings (the file is kept as a backup beside it), or '"
                  << self << " profile import FILE' to take a saved one\n";
        return kExitFailure;
    }
    std::error_code ec;
    if (kind == kx700::SettingsFileKind::Settings || std::filesystem::is_regular_file(file, ec)) return -1;
    const std::string doctor = self + " doctor";
    std::cerr << "kx700ctl: the settings file " << file.string() << " is missing"
              << (NamedFolder(o) ? " (is that the right folder?)" : "") << "; run '" << doctor
              << "' to see what is missing and how to fix it\n";
    return kExitFailure;
}

// The macro groups of the interface language, for the commands that read
// them. Without the group list every macro assignment would be programmed as
// "nothing" (and an import would write a list that forgets the other groups);
// a group file that is not one would read as a group of no macros. Either
// way the command could not do what it says, so it does not start.
int CheckMacroFolder(const Options& o) {
    const bool macroReset = o.command == "macro" && o.args.size() == 1 && o.args[0] == "reset";
    const bool reads = o.command == "settings" || o.command == "get" || o.command == "set" || o.command == "apply" ||
                       o.command == "monitor" || (o.command == "macro" && !macroReset);
    if (!reads) return -1;
    kx700::Folders folders;
    if (!LocateFolders(o.dataDir, folders, nullptr)) return -1;  // said by CheckSettingsFile
    const std::string self = o.dataDir ? "kx700ctl --data-dir " + o.dataDir->string() : std::string("kx700ctl");
    kx700::macro::MacroState m;
    m.folders = kx700::macro::MacroFolders::For(folders, kx700::ReadEnglishInterface(folders.settingsFile()));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m.folders.groupListFile(), ec)) {
        std::cerr << "kx700ctl: the macro group list " << m.folders.groupListFile().string()
                  << " is missing, so nothing was done; run '" << self
                  << " macro reset' to restore the factory macro groups\n";
        return kExitFailure;
    }
    kx700::RecordingMessageSink quiet;
    kx700::macro::LoadGroupList(m, quiet, kx700::macro::ListRepair::Leave);
    for (int g = 0; g < m.groups.groupCount; ++g) {
        const std::filesystem::path file = kx700::macro::GroupFile(m, g);
        std::string why;
        const std::optional<std::string> bytes = kx700::fileio::ReadWholeFile(file, &why);
        if (bytes && kx700::macro::IsMacroGroupFile(*bytes)) continue;
        std::cerr << "kx700ctl: the file " << file.string() << " of macro group '"
                  << m.groups.groupNames[static_cast<std::size_t>(g)] << "' "
                  << (bytes ? std::string("is not a macro group file") : "cannot be read: " + why)
                  << ", so nothing was done; replace it with an exported group, or run '" << self
                  << " macro reset' to restore the factory macro groups\n";
        return kExitFailure;
    }
    return -1;
}

// The window beside this program is what the desktop starts.
int CmdAutostart(const std::vector<std::string>& args) {
    const std::string verb = args.size() == 1 ? args[0] : std::string();
    if (verb != "on" && verb != "off" && verb != "status") return Usage("autostart takes on, off or status");
    const std::filesystem::path file = kx700::AutostartFile();
    if (verb != "status") {
        if (const kx700::Status st = kx700::SetAutostart(file, verb == "on", kx700::ExecutableFolder() / "kx700");
            !st.ok()) {
            std::cerr << "kx700ctl: " << st.message() << "\n";
            return kExitFailure;
        }
    }
    std::cout << "autostart " << (kx700::AutostartEnabled(file) ? "on" : "off") << " (" << file.string() << ")\n";
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    const Parsed parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.options.help) {
        std::cout << kUsage;
        return kExitOk;
    }
    if (!parsed.error.empty()) return Usage(parsed.error);
    const Options& o = parsed.options;
    if (o.command.empty()) return Usage("no command given");
    if (const int rc = CheckSettingsFile(o); rc >= 0) return rc;
    if (const int rc = CheckMacroFolder(o); rc >= 0) return rc;

    if (o.command == "settings") {
        std::vector<std::string> args = o.args;
        const bool json = TakeFlag(args, "--json");
        if (!args.empty()) return Usage("settings takes no arguments but --json");
        return CmdSettings(o.dataDir, json);
    }
    if (o.command == "autostart") return CmdAutostart(o.args);
    if (o.command == "doctor") return RunDoctorCommand(o, std::cout, std::cerr);
    int rc = RunProgramCommand(o, std::cout, std::cerr);
    if (rc == kNotADeviceCommand) rc = RunDeviceCommand(o, std::cout, std::cerr);
    for (auto run : {RunGetSetCommand, RunProfileCommand, RunMacroCommand}) {
        if (rc == kNotADeviceCommand) rc = run(o, std::cout, std::cerr);
    }
    if (rc != kNotADeviceCommand) return rc;
    return Usage("unknown command '" + o.command + "'");
}
