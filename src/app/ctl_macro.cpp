// kx700ctl macro: the macro groups as the Macro page shows and changes them.
#include "app/ctl_macro.h"

#include "app/ctl_device.h"
#include "app/ctl_messages.h"
#include "app/ctl_writers.h"
#include "macro/event_text.h"
#include "macro/files.h"
#include "macro/groups.h"
#include "platform/index.h"
#include "programming/session.h"
#include "settings/settings_file.h"

namespace kx700::ctl {
namespace {

// Checks the verb and its exact word count: groups and reset take no more words, list and import
// one, show and export two. An empty list or an unknown verb is refused.
bool WellFormed(const std::vector<std::string>& a) {
    if (a.empty()) return false;
    const std::string& v = a[0];
    if (v == "groups" || v == "reset") return a.size() == 1;
    if (v == "list" || v == "import") return a.size() == 2;
    if (v == "show" || v == "export") return a.size() == 3;
    return false;
}

// The group of that exact name, or -1 (said on `err`). Only names from the
// group list become paths.
int FindGroup(const macro::MacroState& m, const std::string& name, std::ostream& err) {
    // The first group whose name matches exactly, with case counting, is chosen.
    for (int g = 0; g < m.groups.groupCount; ++g) {
        if (m.groups.groupNames[U(g)] == name) return g;
    }
    err << "kx700ctl: no macro group '" << name << "'";
    // The list of quoted group names is added only when there are groups to show.
    if (m.groups.groupCount > 0) {
        err << "; the groups are:";
        for (int g = 0; g < m.groups.groupCount; ++g) err << " '" << m.groups.groupNames[U(g)] << "'";
    }
    err << "\n";
    return -1;
}

}  // namespace

int RunMacroCommand(const Options& o, std::ostream& out, std::ostream& err) {
    const std::vector<std::string>& a = o.args;
    if (!WellFormed(a)) {
        err << "kx700ctl: macro takes groups, list GROUP, show GROUP NAME, export GROUP FILE, import FILE or reset\n";
        return kExitUsage;
    }
    Folders folders;
    // Every verb needs the folders, so a failure here ends the command before the verb is looked
    // at.
    if (!LocateFolders(o.dataDir, folders, &err)) return kExitFailure;
    const std::string& verb = a[0];
    // Only import and reset change the macro folder; the verbs that read
    // leave even a broken list for the window to repair.
    const bool changes = verb == "import" || verb == "reset";
    // The lock is taken only for the changing verbs and is held until the command returns.
    std::unique_ptr<FolderLock> writing;
    if (changes) {
        InstanceRequest request{"macro-" + verb, {}, {}};
        // The import file is made absolute so that its path does not depend on this process's
        // working directory.
        if (verb == "import") request.args.push_back(std::filesystem::absolute(a[1]).string());
        // A result of 0 or more means the running window took the request, and that result is the
        // command's outcome.
        if (const int window = HandToWindow(o, folders, request, out, err); window >= 0) return window;
        // The lock is taken only when no window took the request, and before the group list is
        // loaded.
        if (!(writing = LockUserFolder(folders, err))) return kExitFailure;
    }
    StreamMessages messages(err);
    macro::MacroState m;
    // The macro folder is the one for the interface language recorded in the settings file.
    m.folders = macro::MacroFolders::For(folders, ReadEnglishInterface(folders.settingsFile()));
    // Only changing verbs let a repaired group list be saved; the reading verbs leave the folder
    // as it is.
    LoadGroupDirectory(m, messages, changes ? macro::ListRepair::Save : macro::ListRepair::Leave);

    if (verb == "groups") {
        for (int g = 0; g < m.groups.groupCount; ++g) out << m.groups.groupNames[U(g)] << "\n";
        return kExitOk;
    }
    if (verb == "reset") {
        // ResetMacros reports failure only through messages, so a rise in the shown count is read
        // as failure.
        const int before = messages.shown();
        macro::ResetMacros(m, messages);
        if (messages.shown() > before) return kExitFailure;  // the factory folder gave no group list
        out << "the macro groups are the factory ones again: " << m.groups.groupCount << " groups\n";
        return kExitOk;
    }
    if (verb == "import") {
        // CanImportGroup is asked first; the || short-circuits, so ImportGroup runs only when the
        // import is allowed.
        if (!macro::CanImportGroup(m, messages) || !macro::ImportGroup(m, a[1], messages)) return kExitFailure;
        // After an import, currentGroup is the imported group and the table holds its macros,
        // which is what this line reports.
        out << "imported group '" << m.groups.groupNames[U(m.groups.currentGroup)] << "' with " << m.table.macroCount
            << " macros\n";
        return kExitOk;
    }
    const int g = FindGroup(m, a[1], err);
    if (g < 0) return kExitFailure;
    if (verb == "list") {
        // The listing stops at kMaxMacrosPerGroup even when the recorded count is larger.
        for (int i = 0; i < m.groups.groupMacroCount[U(g)] && i < macro::kMaxMacrosPerGroup; ++i)
            out << m.groups.macroNames[U(g)][U(i)] << "\n";
        return kExitOk;
    }
    // The group's file check, the export and the show below all work on the current group, so it
    // is set first.
    m.groups.currentGroup = g;
    if (!macro::GroupFileExists(m, g, true, messages)) {
        err << "kx700ctl: the file of group '" << a[1] << "' is gone\n";
        return kExitFailure;
    }
    if (verb == "export") {
        if (!macro::ExportGroup(m, a[2], messages).ok()) return kExitFailure;
        out << "exported group '" << a[1] << "' to " << a[2] << "\n";
        return kExitOk;
    }
    // show: the event list of the Macro page.
    for (int i = 0; i < m.table.macroCount && i < macro::kTableSlots; ++i) {
        const macro::MacroRecord& r = m.table.slots[U(i)];
        if (macro::MacroName(r) != a[2]) continue;
        for (const std::string& line : macro::MacroLines(r).lines) out << line << "\n";
        return kExitOk;
    }
    err << "kx700ctl: no macro '" << a[2] << "' in group '" << a[1] << "'\n";
    return kExitFailure;
}

}  // namespace kx700::ctl
