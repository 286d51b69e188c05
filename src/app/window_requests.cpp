/*
 * Runs kx700ctl's writing commands inside the running window, against the same files and record
 * the window uses. AnswerWriteRequest first checks that the request names the window's own user
 * folder, that no apply is running and that the user folder's lock can be taken, then sends the
 * request on by its verb. "set" goes through Set, which writes the file from a fresh load and then
 * copies the same values into the window's record; imports and resets go through the window's main
 * and macro pages. Each path hands one answer string, built from FormatAnswerMessages and
 * FormatAnswerResult, to `answer`.
 */
#include "app/window_requests.h"

#include <chrono>

#include "app/ctl_names.h"
#include "platform/folder_lock.h"
#include "platform/instance_messages.h"
#include "ui/macro_page.h"
#include "ui/main_page.h"
#include "ui/main_window.h"

namespace kx700::app {
namespace fs = std::filesystem;

namespace {

// The settings as kx700ctl would set them in the file, then the same values
// in the window's record. The file takes them from what it holds, not from
// the record: edits not yet applied in the window stay the window's.
std::string Set(ui::CORV_ZOvizaDlg& window, Session& session, const std::vector<std::string>& args) {
    // The language is refused before anything is read, so a list such as "dpi=800 language=en"
    // changes nothing at all.
    for (const std::string& a : args) {
        if (a.rfind("language=", 0) == 0)
            return FormatAnswerResult(kAnswerFailed,
                                      "the running kx700 changes its language in its own menu; nothing was changed");
    }
    RecordingMessageSink said;
    // A second Session that shares only the folders and reports into `said`, so loading and saving
    // the file leave the window's session untouched and any messages come back in the answer.
    Session file;
    file.folders = session.folders;
    file.messages = &said;
    ctl::NamedSettings named;
    // When loading fails, the messages gathered while reading go out in front of the failure line.
    if (!ctl::LoadNamedSettings(file, named, said))
        return FormatAnswerMessages(said.messages()) +
               FormatAnswerResult(kAnswerFailed, "the settings file could not be read; nothing was changed");
    // Copied before any argument is applied to `named`, so the second pass below starts from the
    // settings as they were read, not from the changed ones.
    const ctl::NamedSettings forWindow = named;
    std::vector<std::string> notes;
    // The first pass checks and applies every pair and stops at the first bad one, before
    // SaveNamedSettings. For example, "dpi=800 foo=1" stops at the unknown "foo", and the file
    // keeps its old dpi, so either every pair reaches the file or none does.
    for (const std::string& a : args) {
        const std::size_t eq = a.find('=');
        if (eq == std::string::npos) return FormatAnswerResult(kAnswerRefused, "'" + a + "' is not NAME=VALUE");
        const std::string name = a.substr(0, eq), value = a.substr(eq + 1);
        const ctl::SetOutcome r = ctl::SetSetting(file, named, name, value);
        if (r.unknownName)
            return FormatAnswerResult(kAnswerRefused, "unknown setting '" + name + "'; kx700ctl get lists them");
        if (!r.ok()) {
            std::string refused;
            refused.append(name).append("=").append(value).append(": ").append(r.problem);
            // The refusal names the values the setting accepts as a message line, ahead of the
            // result line.
            return FormatAnswerMessages({name + " takes: " + r.allowed}) +
                   FormatAnswerResult(kAnswerRefused, refused.append("; nothing was changed"));
        }
        notes.insert(notes.end(), r.notes.begin(), r.notes.end());
    }
    // The file is saved only after every pair was accepted; a failed save is reported together
    // with anything the load said.
    if (const Status st = ctl::SaveNamedSettings(file, named); !st.ok())
        return FormatAnswerMessages(said.messages()) + FormatAnswerResult(kAnswerFailed, st.message());
    ctl::NamedSettings record = forWindow;
    // The second pass repeats the pairs on the window's session. Its outcomes are ignored because
    // each pair already passed on the file, and the first pass has already refused any pair
    // without '=', so `eq` is never npos here.
    for (const std::string& a : args) {
        const std::size_t eq = a.find('=');
        (void)ctl::SetSetting(session, record, a.substr(0, eq), a.substr(eq + 1));
    }
    // The main page is told its record changed, and the window is repainted so the new values show
    // without an apply.
    window.mainPage().RecordChanged();
    window.update();
    return FormatAnswerMessages(notes) +
           FormatAnswerResult(kAnswerOk, "set in the running kx700, whose next apply keeps it");
}

}  // namespace

void AnswerWriteRequest(ui::CORV_ZOvizaDlg& window, Session& session, const InstanceRequest& request,
                        const std::function<void(const std::string&)>& answer) {
    using namespace std::chrono_literals;
    std::error_code ec;
    // Requests for another data folder get kElsewhereAnswer. When the comparison itself fails,
    // `ec` holds the error and the folders count as different.
    if (!fs::equivalent(request.folder, session.folders.userFolder, ec)) return answer(std::string(kElsewhereAnswer));
    // The apply reads the record on its worker: it must not change meanwhile.
    if (window.applying())
        return answer(FormatAnswerResult(
            kAnswerFailed, "the running kx700 is applying; ask again when it has ended; nothing was changed"));
    // The folder lock is held until this call returns, so the set, import and reset writes below
    // all run under it. If the lock cannot be had, the request ends with its status message.
    const FolderLock writing(session.folders.userFolder, 2s);
    if (!writing.status().ok())
        return answer(FormatAnswerResult(kAnswerFailed, writing.status().message() + "; nothing was changed"));

    if (request.verb == "set") return answer(Set(window, session, request.args));
    RecordingMessageSink said;
    const std::string settingsFile = session.folders.settingsFile().string();
    if (request.verb == "profile-import") {
        if (!window.mainPage().ImportSettingsFile(request.args[0], said))
            return answer(FormatAnswerMessages(said.messages()) +
                          FormatAnswerResult(kAnswerFailed, "nothing was imported"));
        return answer(
            FormatAnswerMessages(said.messages()) +
            FormatAnswerResult(kAnswerOk,
                               "imported " + request.args[0] + " into " + settingsFile +
                                   " in the running kx700 (the file it replaced is kept as a backup beside it); its "
                                   "next apply programs the mouse"));
    }
    if (request.verb == "profile-reset") {
        if (!window.mainPage().ResetSettingsWith(said))
            return answer(FormatAnswerMessages(said.messages()) +
                          FormatAnswerResult(kAnswerFailed, "the factory settings could not be restored"));
        return answer(
            FormatAnswerMessages(said.messages()) +
            FormatAnswerResult(kAnswerOk,
                               "every profile reset to the factory settings in the running kx700 (the file it "
                               "replaced is kept as a backup beside it); its next apply programs the mouse"));
    }
    if (request.verb == "macro-import") {
        if (!window.macroPage().ImportGroupFile(request.args[0], said))
            return answer(FormatAnswerMessages(said.messages()) +
                          FormatAnswerResult(kAnswerFailed, "nothing was imported"));
        // The answer names the group that is current after the import and the number of macros the
        // table now holds.
        const macro::GroupDirectory& g = session.macros.groups;
        return answer(FormatAnswerMessages(said.messages()) +
                      FormatAnswerResult(kAnswerOk, "imported group '" +
                                                        g.groupNames[static_cast<std::size_t>(g.currentGroup)] +
                                                        "' with " + std::to_string(session.macros.table.macroCount) +
                                                        " macros in the running kx700"));
    }
    if (request.verb == "macro-reset") {
        if (!window.macroPage().ResetMacrosWith(said))
            return answer(FormatAnswerMessages(said.messages()) +
                          FormatAnswerResult(kAnswerFailed, "the macro groups were not reset"));
        return answer(
            FormatAnswerMessages(said.messages()) +
            FormatAnswerResult(kAnswerOk, "the macro groups are the factory ones again in the running kx700: " +
                                              std::to_string(session.macros.groups.groupCount) + " groups"));
    }
    // Verbs not handled above still get an answer line, so the asker is not left waiting.
    answer(FormatAnswerResult(kAnswerFailed,
                              "the running kx700 does not know '" + request.verb + "'; nothing was changed"));
}

}  // namespace kx700::app
