#include "programming/settings_actions.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "settings/backups.h"
#include "settings/settings_file.h"

namespace kx700::programming {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNameLength = 10;

}  // namespace

void ReloadProfileNames(Session& s) { s.profileNames = ReadProfileNames(s.folders.settingsFile(), s.englishInterface); }

std::string EditProfileName(Session& s, int i, const std::string& text, MessageSink& messages) {
    std::string& stored = s.profileNames[static_cast<std::size_t>(i)];
    const std::size_t length = text::Utf16Length(text);
    std::string shown = text;
    if (length == 0 || length > kMaxNameLength) {
        messages.show("More than limit!");
        stored = ReadProfileNames(s.folders.settingsFile(), s.englishInterface)[static_cast<std::size_t>(i)];
        shown = stored;
    } else if (text != stored && !s.settingsLoaded) {
        // No settings file to keep it in: writing one would create a file
        // whose profiles are all zero. The name lives until the program ends.
        stored = text;
    } else if (text != stored) {
        const Status st =
            profile::WriteString(s.folders.settingsFile(), "Init", ProfileNameKey(i, s.englishInterface), text);
        if (st.ok()) {
            stored = text;
        } else {
            // Not on disk, so not the name: the box goes back to the stored one.
            messages.show(st.message());
            shown = stored;
        }
    }
    return shown;
}

std::string NoSettingsInFile(const fs::path& file, bool english) {
    return english ? file.string() + " holds no settings: choose a settings file that Export saved."
                   : file.string() + " 不含任何设置：请选择由“导出”保存的设置文件。";
}

bool ImportSettings(Session& s, const fs::path& chosen, MessageSink& messages) {
    const fs::path settingsFile = s.folders.settingsFile();
    std::error_code ec;
    if (!fs::is_regular_file(chosen, ec)) {
        messages.show("Error!");
        return false;
    }
    std::string error;
    const std::optional<std::string> bytes = fileio::ReadWholeFile(chosen, &error, profile::kMaxFileBytes);
    if (!bytes) {
        const bool tooLarge = error == fileio::TooLargeMessage(chosen, profile::kMaxFileBytes);
        messages.show(tooLarge ? error : std::string("Error!"));
        return false;
    }
    // The file is judged before it replaces anything: a file that is not a
    // settings file would otherwise leave every button blank. What is judged
    // is the bytes that would be copied.
    const std::optional<profile::Snapshot> file = profile::Snapshot::OfText(*bytes);
    if (!file || !HoldsSettings(*file)) {
        messages.show("File version error!\n" + NoSettingsInFile(chosen, s.englishInterface));
        return false;
    }
    const std::array<std::string, 3> imported = ProfileNamesIn(*file, s.englishInterface);
    const bool named = std::ranges::all_of(imported, [](const std::string& n) { return !n.empty(); });
    if (!fs::equivalent(chosen, settingsFile, ec)) {
        BackUpSettingsFile(settingsFile);
        if (const Status st = fileio::ReplaceFile(settingsFile, *bytes); !st.ok()) {
            messages.show("Error!\n" + st.message());
            return false;
        }
    }
    if (named) {
        s.profileNames = imported;
    } else {
        // The profiles are taken, the names stay; they are written into the
        // new file too, or the next start would find the profiles unnamed.
        profile::Batch names(settingsFile);
        for (int i = 0; i < 3; ++i)
            names.set("Init", ProfileNameKey(i, s.englishInterface), s.profileNames[static_cast<std::size_t>(i)]);
        if (const Status st = names.commit(); !st.ok()) messages.show(st.message());
        messages.show("File version error!");
    }
    s.settingsFileKind = SettingsFileKind::Settings;
    s.settingsLoaded = LoadAllProfiles(s.settings, s.folders.settingsFolder(), messages);
    return true;
}

bool ExportSettings(const Session& s, const fs::path& chosen, MessageSink& messages) {
    std::error_code ec;
    if (fs::equivalent(chosen, s.folders.settingsFile(), ec)) return true;  // already there
    ec.clear();
    // The copy replaces the chosen file in one step, so a link planted there
    // after the look below is replaced, never written through.
    fs::path target;
    if (const Status st = fileio::WriteTarget(chosen, target); !st.ok()) {
        messages.show(st.message());
        return false;
    }
    // A failed copy is an error even when an older file of that name is left.
    const std::optional<std::string> bytes = fileio::ReadWholeFile(s.folders.settingsFile());
    const bool copied = bytes && fileio::ReplaceFile(chosen, *bytes).ok();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!copied || !fs::exists(chosen, ec)) {
        messages.show("Error!");
        return false;
    }
    return true;
}

namespace {

// The factory file is shipped data; one that holds no settings would reset
// every button to "nothing".
bool FactoryFileHoldsSettings(const Session& s, MessageSink& messages) {
    const fs::path factory = s.folders.resetFile();
    switch (InspectSettingsFile(factory)) {
        case SettingsFileKind::Settings: return true;
        case SettingsFileKind::Missing: messages.show("Error：ConfigReset.ini文件不存在!"); return false;
        case SettingsFileKind::NoSettings: break;
    }
    messages.show(s.englishInterface
                      ? factory.string() +
                            " holds no settings: the factory settings that came with the program are "
                            "damaged; install the program again."
                      : factory.string() + " 不含任何设置：随程序安装的出厂设置已损坏，请重新安装程序。");
    return false;
}

}  // namespace

bool RestoreFactorySettingsFile(Session& s, MessageSink& messages) {
    const fs::path settingsFile = s.folders.settingsFile();
    if (!FactoryFileHoldsSettings(s, messages)) return false;
    const std::optional<std::string> bytes = fileio::ReadWholeFile(s.folders.resetFile());
    if (!bytes) {
        messages.show("Error：ConfigReset.ini文件不存在!");
        return false;
    }
    std::error_code ec;
    std::string error;
    if (fs::exists(settingsFile, ec) && !BackUpSettingsFile(settingsFile, kSettingsBackupsKept, &error)) {
        messages.show("Can't keep a backup of " + settingsFile.string() + " beside it (" + error +
                      "); nothing was reset");
        return false;
    }
    if (const Status st = fileio::ReplaceFile(settingsFile, *bytes); !st.ok()) {
        messages.show(st.message());
        return false;
    }
    // The interface stays in the language it is shown in.
    if (const Status st = profile::WriteString(settingsFile, "Init", "VER_SEL", s.englishInterface ? "1" : "0");
        !st.ok())
        messages.show(st.message());
    s.currentProfile = ReadCurrentProfile(settingsFile);
    s.settingsFileKind = InspectSettingsFile(settingsFile);
    s.settingsLoaded = LoadAllProfiles(s.settings, s.folders.settingsFolder(), messages);
    ReloadProfileNames(s);
    return s.settingsLoaded;
}

bool ResetSettings(Session& s, MessageSink& messages) {
    // Slot by slot into a file without settings would keep its junk and
    // leave the profiles without names: the factory file replaces it whole.
    if (InspectSettingsFile(s.folders.settingsFile()) != SettingsFileKind::Settings)
        return RestoreFactorySettingsFile(s, messages);
    if (!FactoryFileHoldsSettings(s, messages)) return false;
    // Every slot from the factory file first: a slot it could not give would
    // store unapplied edits as if they were the factory values, so then
    // nothing is written.
    MouseSettings factory = s.settings;
    for (int slot : {3, 2, 1, 0}) {
        if (!LoadProfile(factory, s.folders.resetFolder(), slot, true, messages)) return false;
    }
    const fs::path file = s.folders.settingsFile();
    std::error_code ec;
    // A reset that could not be undone from its backup is not made.
    std::string error;
    if (fs::exists(file, ec) && !BackUpSettingsFile(file, kSettingsBackupsKept, &error)) {
        messages.show("Can't keep a backup of " + file.string() + " beside it (" + error + "); nothing was reset");
        return false;
    }
    // All four slots in one replacement: a kill leaves the old file or the new.
    constexpr std::array<int, 4> kSlots = {3, 2, 1, 0};
    if (const Status st = SaveProfiles(factory, file, kSlots); !st.ok()) {
        messages.show(st.message());
        return false;
    }
    s.settings = factory;
    // The factory settings in config.ini make a record worth applying, even
    // when config.ini could not be read at start.
    s.settingsLoaded = true;
    return true;
}

}  // namespace kx700::programming
