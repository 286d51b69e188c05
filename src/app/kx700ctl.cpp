// kx700ctl: the configurator's core without a window.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/ctl_device.h"
#include "app/ctl_options.h"
#include "app/ctl_verbs.h"
#include "macro/files.h"
#include "macro/groups.h"
#include "platform/atomic_file.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "settings/settings_file.h"

namespace {

using namespace kx700::ctl;

// Prints the problem and then the usage text to stderr, and gives kExitUsage for main to return.
int Usage(const std::string& problem) {
    std::cerr << "kx700ctl: " << problem << "\n" << kUsage;
    return kExitUsage;
}

// True when the user named a folder, with a non-empty --data-dir or a non-empty KX700_HOME. It
// adds the "right folder?" hint and makes mouse verbs check the settings file.
bool NamedFolder(const Options& o) {
    const char* home = std::getenv("KX700_HOME");
    return (o.dataDir && !o.dataDir->empty()) || (home != nullptr && *home != '\0');
}

// A mistyped --data-dir is the usual way here. Without this check each reader
// of the folder would say on its own, in the window's words, that its file is
// missing; one line says it once, in the words of this program.
int CheckSettingsFile(const Options& o, unsigned needs) {
    // Returns -1 to let main go on; any value from 0 up is the exit code main returns at once.
    const bool readsFile = (needs & (kNeedsSettings | kNeedsSettingsFile)) != 0;
    // A verb that neither reads the settings nor needs the mouse in a named folder skips this
    // check.
    if (!readsFile && !((needs & kNeedsMouse) != 0 && NamedFolder(o))) return -1;
    kx700::Folders folders;
    if (!LocateFolders(o.dataDir, folders, &std::cerr)) return kExitFailure;
    const std::filesystem::path file = folders.settingsFile();
    // The suggested commands repeat the given folder, e.g. "kx700ctl --data-dir /tmp/k profile
    // reset".
    const std::string self = o.dataDir ? "kx700ctl --data-dir " + o.dataDir->string() : std::string("kx700ctl");
    const kx700::SettingsFileKind kind = kx700::InspectSettingsFile(file);
    if (kind == kx700::SettingsFileKind::NoSettings) {
        // A file that holds no settings stops only the verbs flagged kNeedsSettings; verbs that
        // only need the file to exist go on.
        if ((needs & kNeedsSettings) == 0) return -1;
        std::cerr << "kx700ctl: the settings file " << file.string()
                  << " holds no settings (it is empty or not a settings file), so nothing was done; run '" << self
                  << " profile reset' to restore the factory settings (the file is kept as a backup beside it), or '"
                  << self << " profile import FILE' to take a saved one\n";
        return kExitFailure;
    }
    std::error_code ec;
    // A recognised settings file, or any regular file, passes. Only a path that is missing or not
    // a regular file reaches the message; with `ec`, an error in the check counts as missing.
    if (kind == kx700::SettingsFileKind::Settings || std::filesystem::is_regular_file(file, ec)) return -1;
    const std::string doctor = self + " doctor";
    std::cerr << "kx700ctl: the settings file " << file.string() << " is missing"
              << (NamedFolder(o) ? " (is that the right folder?)" : "") << "; run '" << doctor
              << "' to see what is missing and how to fix it\n";
    return kExitFailure;
}

// The macro groups of the interface language, for the verbs that read them:
// a group file that is not one would read as a group of no macros.
int CheckMacroFolder(const Options& o, const Verb& verb) {
    if ((verb.needs & kNeedsMacroFolder) == 0) return -1;
    // The verb's own repair, run with exactly that one argument (for example "macro reset"), must
    // still run when the folder is broken.
    if (!verb.repairsMacroFolder.empty() && o.args.size() == 1 && o.args[0] == verb.repairsMacroFolder) return -1;
    kx700::Folders folders;
    if (!LocateFolders(o.dataDir, folders, nullptr)) return -1;  // said by CheckSettingsFile
    const std::string self = o.dataDir ? "kx700ctl --data-dir " + o.dataDir->string() : std::string("kx700ctl");
    kx700::macro::MacroState m;
    // Which macro folders are used depends on the interface language read from the settings file.
    m.folders = kx700::macro::MacroFolders::For(folders, kx700::ReadEnglishInterface(folders.settingsFile()));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m.folders.groupListFile(), ec)) {
        std::cerr << "kx700ctl: the macro group list " << m.folders.groupListFile().string()
                  << " is missing, so nothing was done; run '" << self
                  << " macro reset' to restore the factory macro groups\n";
        return kExitFailure;
    }
    kx700::RecordingMessageSink quiet;
    // The list is loaded into a recording sink with ListRepair::Leave, so this check neither
    // prints the loader's messages nor repairs the list.
    kx700::macro::LoadGroupList(m, quiet, kx700::macro::ListRepair::Leave);
    // Every group file must be readable and be a macro group file. The first one that fails ends
    // the check, with its group's name and the reason.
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

}  // namespace

int main(int argc, char** argv) {
    // argv[0] is left out; ParseOptions sees only the arguments.
    const Parsed parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.options.help) {
        std::cout << kUsage;
        return kExitOk;
    }
    if (!parsed.error.empty()) return Usage(parsed.error);
    const Options& o = parsed.options;
    if (o.command.empty()) return Usage("no command given");
    const Verb* verb = FindVerb(o.command);
    if (verb == nullptr) return Usage("unknown command '" + o.command + "'");
    // The settings check runs before the macro check, and each one returns -1 to let the verb run.
    if (const int rc = CheckSettingsFile(o, verb->needs); rc >= 0) return rc;
    if (const int rc = CheckMacroFolder(o, *verb); rc >= 0) return rc;
    return verb->run(o, std::cout, std::cerr);
}
