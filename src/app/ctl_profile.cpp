// kx700ctl profile: config.ini exported, imported and reset as the window does
// it, with the same messages and the same backups.
#include "app/ctl_profile.h"

#include "app/ctl_device.h"
#include "app/ctl_messages.h"
#include "app/ctl_writers.h"
#include "programming/settings_actions.h"
#include "settings/settings_file.h"

namespace kx700::ctl {

int RunProfileCommand(const Options& o, std::ostream& out, std::ostream& err) {
    const std::vector<std::string>& a = o.args;
    const std::string verb = a.empty() ? std::string() : a[0];
    const bool withFile = verb == "export" || verb == "import";
    if (!(withFile && a.size() == 2) && !(verb == "reset" && a.size() == 1)) {
        err << "kx700ctl: profile takes export FILE, import FILE or reset\n";
        return kExitUsage;
    }
    Session s;
    if (!LocateFolders(o.dataDir, s.folders, &err)) return kExitFailure;
    std::unique_ptr<FolderLock> writing;
    if (verb != "export") {
        InstanceRequest request{"profile-" + verb, {}, {}};
        if (verb == "import") request.args.push_back(std::filesystem::absolute(a[1]).string());
        if (const int window = HandToWindow(o, s.folders, request, out, err); window >= 0) return window;
        if (!(writing = LockUserFolder(s.folders, err))) return kExitFailure;
    }
    StreamMessages messages(err);
    s.messages = &messages;
    // The names an import checks are those of the interface language.
    s.englishInterface = ReadEnglishInterface(s.folders.settingsFile());
    const std::filesystem::path settingsFile = s.folders.settingsFile();
    if (verb == "export") {
        if (!programming::ExportSettings(s, a[1], messages)) {
            err << "kx700ctl: could not copy " << settingsFile.string() << " to " << a[1] << "\n";
            return kExitFailure;
        }
        out << "exported " << settingsFile.string() << " to " << a[1] << "\n";
        return kExitOk;
    }
    if (verb == "import") {
        // The names of the interface language must be in the file; the
        // reason the profiles still came in is said after the message.
        s.profileNames = ReadProfileNames(settingsFile, s.englishInterface);
        const int before = messages.shown();
        if (!programming::ImportSettings(s, a[1], messages)) {
            err << "kx700ctl: nothing was imported from " << a[1] << "; " << settingsFile.string() << " is as it was\n";
            return kExitFailure;
        }
        out << "imported " << a[1] << " into " << settingsFile.string()
            << " (the file it replaced is kept as a backup beside it)"
            << (messages.shown() > before
                    ? "; it names no profiles in the interface language, so the old names were kept"
                    : "")
            << "; kx700ctl apply programs the mouse\n";
        return kExitOk;
    }
    programming::ResetSettings(s, messages);
    if (messages.shown() > 0) return kExitFailure;
    out << "every profile reset to the factory settings (the file it replaced is kept as a backup beside it); "
           "kx700ctl apply programs the mouse\n";
    return kExitOk;
}

}  // namespace kx700::ctl
