// kx700ctl get and set: every setting of the window by name.
#include "app/ctl_get_set.h"

#include "app/ctl_device.h"
#include "app/ctl_messages.h"
#include "app/ctl_names.h"
#include "app/ctl_program.h"
#include "app/ctl_writers.h"
#include "platform/json_writer.h"

namespace kx700::ctl {
namespace {

// Prints the problem after the program prefix and returns kExitUsage, so a caller can refuse and
// return in one statement.
int UsageError(std::ostream& err, const std::string& problem) {
    err << "kx700ctl: " << problem << "\n";
    return kExitUsage;
}

// Lists kSettingPatterns after the refused name, so the user sees every name form the commands
// accept.
int UnknownName(std::ostream& err, const std::string& name) {
    err << "kx700ctl: unknown setting '" << name << "'; the settings are\n" << kSettingPatterns << "\n";
    return kExitUsage;
}

// The session as the window starts it; -1 when ready, else the exit code.
int Load(const Options& o, Session& s, NamedSettings& n, MessageSink& messages, std::ostream& err) {
    // The folders come first because LoadNamedSettings reads the settings file through s.folders.
    // The sink is stored before loading so that the load's own messages reach it.
    if (!LocateFolders(o.dataDir, s.folders, &err)) return kExitFailure;
    s.messages = &messages;
    if (!LoadNamedSettings(s, n, messages)) return kExitFailure;
    return -1;
}

// Turns each kind into its JSON type: Number text back into an integer, Switch true only for "on",
// Text as a string, and a List such as "1,3" into the array [1,3]. The List case takes each
// non-comma character as one digit, which fits the one-digit colour numbers that the
// lighting.colours row produces.
void WriteJsonValue(JsonWriter& json, const NamedValue& v) {
    switch (v.kind) {
        case NamedValue::Kind::Number: json.value(static_cast<std::int64_t>(std::stoll(v.text))); break;
        case NamedValue::Kind::Switch: json.value(v.text == "on"); break;
        case NamedValue::Kind::List: {
            json.beginArray();
            for (char c : v.text) {
                if (c != ',') json.value(c - '0');
            }
            json.endArray();
            break;
        }
        case NamedValue::Kind::Text: json.value(v.text); break;
    }
}

}  // namespace

int RunGetCommand(const Options& o, std::ostream& out, std::ostream& err) {
    // Works on a copy so that TakeFlag can remove --json without touching the caller's Options.
    std::vector<std::string> names = o.args;
    const bool json = TakeFlag(names, "--json");
    for (const std::string& name : names) {
        // Any word still starting with "--" after the flag is taken is refused before anything is
        // loaded.
        if (name.rfind("--", 0) == 0) return UsageError(err, "get: unknown option '" + name + "'");
    }
    // With no names, every setting is printed, in the order SettingNames builds.
    if (names.empty()) names = SettingNames();
    StreamMessages messages(err);
    Session s;
    NamedSettings n;
    // Load returns -1 when the session is ready; any value of 0 or more is an exit code and is
    // passed straight on.
    if (int rc = Load(o, s, n, messages, err); rc >= 0) return rc;
    // Every value is looked up before anything is printed, so an unknown name fails with no
    // partial output.
    std::vector<std::pair<std::string, NamedValue>> values;
    for (const std::string& name : names) {
        const std::optional<NamedValue> v = GetSetting(s, n, name);
        if (!v) return UnknownName(err, name);
        values.emplace_back(name, *v);
    }
    if (json) {
        JsonWriter w(out);
        w.beginObject();
        for (const auto& [name, v] : values) {
            w.key(name);
            WriteJsonValue(w, v);
        }
        w.endObject();
    } else {
        // Plain form: one NAME=VALUE line per setting, with the value's text as it is.
        for (const auto& [name, v] : values) out << name << "=" << v.text << "\n";
    }
    return kExitOk;
}

int RunSetCommand(const Options& o, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = o.args;
    // TakeFlag removes --apply, so only NAME=VALUE words are left to check.
    const bool apply = TakeFlag(args, "--apply");
    if (args.empty()) return UsageError(err, "set needs NAME=VALUE");
    for (const std::string& a : args) {
        // Refuses a word without '=' or with an empty name. An empty value ("name=") passes here
        // and is left to the row to refuse.
        if (a.find('=') == std::string::npos || a.front() == '=')
            return UsageError(err, "set: '" + a + "' is not NAME=VALUE");
    }
    StreamMessages messages(err);
    Session s;
    NamedSettings n;
    // Only the folders are found at this point, because the hand-off to a running window needs
    // them and must happen before any local read.
    if (!LocateFolders(o.dataDir, s.folders, &err)) return kExitFailure;
    // The apply command is prepared once, with no arguments, for both the hand-off path and the
    // local path.
    Options applyOptions = o;
    applyOptions.command = "apply";
    applyOptions.args.clear();
    // A negative result means nothing was handed off and the command runs here. Any other value is
    // the outcome of the hand-off, and apply follows only when that outcome is kExitOk and --apply
    // was given.
    if (const int window = HandToWindow(o, s.folders, InstanceRequest{"set", {}, args}, out, err); window >= 0) {
        if (window != kExitOk || !apply) return window;
        return RunProgramCommand(applyOptions, out, err);  // the window applies too
    }
    // From the read to the write: a writer beside us would lose its change or ours.
    const std::unique_ptr<FolderLock> writing = LockUserFolder(s.folders, err);
    // The lock lives in the unique_ptr until the function returns, so it covers the load, every
    // set and the save.
    if (!writing) return kExitFailure;
    if (int rc = Load(o, s, n, messages, err); rc >= 0) return rc;
    std::vector<std::string> notes;
    // Each word is split at its first '=', so a value may itself hold '=' (profile.1.name=a=b
    // gives the name "a=b"). The words are taken in order, and the first refusal returns before
    // the save, so the file keeps its old contents.
    for (const std::string& a : args) {
        const std::size_t eq = a.find('=');
        const std::string name = a.substr(0, eq), value = a.substr(eq + 1);
        const SetOutcome r = SetSetting(s, n, name, value);
        if (r.unknownName) return UnknownName(err, name);
        if (!r.ok()) {
            err << "kx700ctl: " << name << "=" << value << ": " << r.problem << "; nothing was changed\n"
                << "  " << name << " takes: " << r.allowed << "\n";
            return kExitUsage;
        }
        // Notes are gathered and printed only after the save succeeds.
        notes.insert(notes.end(), r.notes.begin(), r.notes.end());
    }
    // A single save writes the result of every word at once.
    if (const Status st = SaveNamedSettings(s, n); !st.ok()) {
        err << "kx700ctl: " << st.message() << "\n";
        return kExitFailure;
    }
    for (const std::string& note : notes) err << "kx700ctl: " << note << "\n";
    // Apply runs only after the settings are saved, so it works from what was just written.
    if (!apply) return kExitOk;
    return RunProgramCommand(applyOptions, out, err);
}

}  // namespace kx700::ctl
