/*
 * Maps the settings record onto the INI sections of config.ini. One ConfigN section per profile
 * slot holds the button codes, the reaction arrays and WHEEL_STATUS; ShareData holds the values
 * all slots share; Init holds the current slot, the language switch and the profile names. Reads
 * go through a profile::Snapshot, and every save collects its keys in a profile::Batch that one
 * commit writes. Each slot load and each slot write also carries all ShareData values, so loading
 * any one slot refreshes the shared fields and saving any one slot rewrites them. HoldsSettings
 * looks only at the slot sections, which is how a file without settings is told from a real one.
 */
#include "settings/settings_file.h"

#include <string>

#include "platform/profile.h"

namespace kx700 {
namespace {

constexpr std::string_view kShared = "ShareData";
constexpr std::string_view kInit = "Init";
// Per-profile keys have no buffer of their own in the file format; ten
// characters hold every int32.
constexpr std::size_t kProfileKeyBuffer = 10;

// Key with its index appended: Indexed("K", 3) is "K3".
std::string Indexed(std::string_view name, int i) { return std::string(name) + std::to_string(i); }
// Index between prefix and suffix: Channel("DPI", 2, "_R") is "DPI2_R".
std::string Channel(std::string_view prefix, int i, std::string_view suffix) {
    return std::string(prefix) + std::to_string(i) + std::string(suffix);
}
// Slot 2 lives in section "Config2".
std::string SectionOf(int slot) { return "Config" + std::to_string(slot); }

// Keeps the low byte for the uint8 fields: a stored 266 becomes 10, and -1 becomes 255.
std::uint8_t Low8(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

// Fills every shared field from ShareData; the last argument of each readInt is the read buffer
// size, as kProfileKeyBuffer is for the slot keys. The report rate and the cycle mask go through
// their setters so that their derived fields follow, and each user colour gets its screen colour
// computed here.
void ReadShared(MouseSettings& s, const profile::Snapshot& f) {
    s.dpiLevel = f.readInt(kShared, "DPI_LEVEL", 5);
    for (int i = 0; i < kCpiLevels; ++i) {
        const auto k = static_cast<std::size_t>(i);
        s.dpiStep[k] = Low8(f.readInt(kShared, Indexed("DPI_SET", i), 10));
        // Any non-zero stored value counts as enabled, so this field only ever holds 0 or 1.
        s.dpiLevelEnabled[k] = f.readInt(kShared, Indexed("DPI_SET_EN", i), 10) != 0 ? 1 : 0;
        s.dpiColour[k].r = f.readInt(kShared, Channel("DPI", i, "_R"), 10);
        s.dpiColour[k].g = f.readInt(kShared, Channel("DPI", i, "_G"), 10);
        s.dpiColour[k].b = f.readInt(kShared, Channel("DPI", i, "_B"), 10);
    }
    s.ledMode = Low8(f.readInt(kShared, "LED_TYPE", 5));
    for (int i = 0; i < 10; ++i)
        s.ledModeEnabled[static_cast<std::size_t>(i)] = f.readInt(kShared, Indexed("LED_TYPE_SW_EN", i), 5);
    s.ledCycleTime = Low8(f.readInt(kShared, "LED_CYCTIME", 5));
    s.userColourEnable = f.readInt(kShared, "LED_USER_COLER_EN", 5);
    (void)f.readInt(kShared, "LED_FEATURE_SCOLOR", 5);  // carried in the file, meaningless to the mouse
    s.ledDirection = f.readInt(kShared, "LED_FEATURE_DIREC", 5);
    s.ledSymmetry = f.readInt(kShared, "LED_FEATURE_SYMMETRY", 5);
    s.ledBrightness = f.readInt(kShared, "LED_BRIGHT", 5);
    for (int i = 0; i < 4; ++i) {
        Rgb4& c = s.userColour[static_cast<std::size_t>(i)];
        c.r = f.readInt(kShared, Channel("LED_USER", i, "_R"), 10);
        c.g = f.readInt(kShared, Channel("LED_USER", i, "_G"), 10);
        c.b = f.readInt(kShared, Channel("LED_USER", i, "_B"), 10);
        s.userColourRef[static_cast<std::size_t>(i)] = UserColourRef(c);
    }
    SetCycleColourMask(s, Low8(f.readInt(kShared, "CYC_7COL_EN", 5)));
    s.pointerSpeed = Low8(f.readInt(kShared, "DPI_SPEED", 5));
    s.wheelSpeed = Low8(f.readInt(kShared, "WHEEL_SPEED", 5));
    SetReportRate(s, Low8(f.readInt(kShared, "USB_SPEED", 5)));
    s.fireInterval = f.readInt(kShared, "FIRE_TIME", 5);
}

// Queues one slot's section and then every shared value; calling it for several slots queues the
// shared keys again with the same values. A slot section gets nine reaction pairs but only seven K
// keys, because memory slots outnumber buttons.
void WriteSlot(profile::Batch& b, const MouseSettings& s, int slot) {
    const std::string section = SectionOf(slot);
    const auto p = static_cast<std::size_t>(slot);
    for (int i = 0; i < kMemorySlots; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (i < kButtons) b.set(section, Indexed("K", i), s.buttonAssign[p][k]);
        b.set(section, Indexed("LED_REACT_EN", i), s.reactEnable[p][k]);
        b.set(section, Indexed("LED_REACT_TYPE", i), s.reactType[p][k]);
    }
    // wheelStatus is one field of the record, so every slot section receives the same value.
    b.set(section, "WHEEL_STATUS", s.wheelStatus);

    b.set(kShared, "DPI_LEVEL", s.dpiLevel);
    b.set(kShared, "LED_USER_COLER_EN", s.userColourEnable);
    // The stored mask is written as it is, not the value ComposeCycleColourMask would give.
    b.set(kShared, "CYC_7COL_EN", s.cycleColourMask);
    for (int i = 0; i < kCpiLevels; ++i) {
        const auto k = static_cast<std::size_t>(i);
        b.set(kShared, Indexed("DPI_SET", i), s.dpiStep[k]);
        b.set(kShared, Indexed("DPI_SET_EN", i), s.dpiLevelEnabled[k] != 0 ? 1 : 0);
        b.set(kShared, Channel("DPI", i, "_R"), s.dpiColour[k].r);
        b.set(kShared, Channel("DPI", i, "_G"), s.dpiColour[k].g);
        b.set(kShared, Channel("DPI", i, "_B"), s.dpiColour[k].b);
    }
    for (int i = 0; i < 4; ++i) {
        const Rgb4& c = s.userColour[static_cast<std::size_t>(i)];
        b.set(kShared, Channel("LED_USER", i, "_R"), c.r);
        b.set(kShared, Channel("LED_USER", i, "_G"), c.g);
        b.set(kShared, Channel("LED_USER", i, "_B"), c.b);
    }
    b.set(kShared, "LED_TYPE", s.ledMode);
    for (int i = 0; i < 10; ++i)
        b.set(kShared, Indexed("LED_TYPE_SW_EN", i), s.ledModeEnabled[static_cast<std::size_t>(i)]);
    // ledCycleTime is written under both LED_CYC_TIME and LED_CYCTIME; ReadShared reads back only
    // LED_CYCTIME.
    b.set(kShared, "LED_CYC_TIME", s.ledCycleTime);
    // Always written as the text "0"; ReadShared reads this key and discards it.
    b.set(kShared, "LED_FEATURE_SCOLOR", "0");
    b.set(kShared, "LED_FEATURE_SYMMETRY", s.ledSymmetry);
    b.set(kShared, "LED_FEATURE_DIREC", s.ledDirection);
    b.set(kShared, "LED_BRIGHT", s.ledBrightness);
    b.set(kShared, "LED_CYCTIME", s.ledCycleTime);
    b.set(kShared, "DPI_SPEED", s.pointerSpeed);
    b.set(kShared, "WHEEL_SPEED", s.wheelSpeed);
    b.set(kShared, "USB_SPEED", s.reportRate);
    b.set(kShared, "FIRE_TIME", s.fireInterval);
}

bool ValidSlot(int slot) { return slot >= 0 && slot < kProfileSlots; }

// No value can hold a line end, so this default tells a missing key from any
// present one, an empty value included.
constexpr std::string_view kAbsent = "\n";

// Only equality with the default matters, so a buffer of two characters is enough: the default
// fits, and a present key, even an empty one, gives back something else.
bool HasKey(const profile::Snapshot& f, std::string_view section, const std::string& key) {
    return f.readView(section, key, kAbsent, kAbsent.size() + 1) != kAbsent;
}

}  // namespace

// True at the first key of any ConfigN section. Keys in ShareData or Init alone do not count, so a
// file holding only names or shared values reads as holding no settings, and a file that does not
// exist is false.
bool HoldsSettings(const profile::Snapshot& f) {
    if (!f.exists()) return false;
    for (int slot = 0; slot < kProfileSlots; ++slot) {
        const std::string section = SectionOf(slot);
        if (HasKey(f, section, "WHEEL_STATUS")) return true;
        for (int i = 0; i < kMemorySlots; ++i) {
            if (i < kButtons && HasKey(f, section, Indexed("K", i))) return true;
            if (HasKey(f, section, Indexed("LED_REACT_EN", i)) || HasKey(f, section, Indexed("LED_REACT_TYPE", i)))
                return true;
        }
    }
    return false;
}

SettingsFileKind InspectSettingsFile(const std::filesystem::path& file) {
    std::error_code ec;
    // A directory, or an error while checking, also counts as Missing.
    if (!std::filesystem::is_regular_file(file, ec)) return SettingsFileKind::Missing;
    const profile::Snapshot f(file);
    // A regular file for which the snapshot reports no file is treated as Missing as well.
    if (!f.exists()) return SettingsFileKind::Missing;
    return HoldsSettings(f) ? SettingsFileKind::Settings : SettingsFileKind::NoSettings;
}

bool LoadProfile(MouseSettings& s, const std::filesystem::path& folder, int slot, bool fromReset,
                 MessageSink& messages) {
    const profile::Snapshot f(folder / (fromReset ? kResetFileName : kSettingsFileName));
    if (!f.exists()) {
        // A problem the snapshot reports is shown in place of the fixed missing-file message,
        // which names config.ini or configReset.ini.
        if (!f.problem().empty()) {
            messages.show(f.problem());
        } else {
            messages.show(fromReset ? "Error：ConfigReset.ini文件不存在!" : "Error：Config.ini文件不存在!");
        }
        return false;
    }
    // The file check comes first, so an invalid slot with a missing file still shows the message;
    // with a present file it returns false before touching the record.
    if (!ValidSlot(slot)) return false;
    const std::string section = SectionOf(slot);
    const auto p = static_cast<std::size_t>(slot);
    for (int i = 0; i < kMemorySlots; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (i < kButtons) s.buttonAssign[p][k] = f.readInt(section, Indexed("K", i), kProfileKeyBuffer);
        s.reactEnable[p][k] = f.readInt(section, Indexed("LED_REACT_EN", i), kProfileKeyBuffer);
        s.reactType[p][k] = f.readInt(section, Indexed("LED_REACT_TYPE", i), kProfileKeyBuffer);
    }
    // WHEEL_STATUS is kept per section in the file but is one field in the record, so the slot
    // loaded last decides it.
    s.wheelStatus = f.readInt(section, "WHEEL_STATUS", kProfileKeyBuffer);
    // Shared values are read again on every slot load, overwriting what an earlier load set.
    ReadShared(s, f);
    return true;
}

bool LoadAllProfiles(MouseSettings& s, const std::filesystem::path& folder, MessageSink& messages) {
    bool loaded = true;
    // LoadProfile stands before && so that every slot is tried even after one fails; a missing
    // file therefore shows its message once per slot.
    for (int slot = 0; slot < kProfileSlots; ++slot) loaded = LoadProfile(s, folder, slot, false, messages) && loaded;
    return loaded;
}

Status SaveProfile(const MouseSettings& s, const std::filesystem::path& file, int slot) {
    // A one-element array serves as the span, so a single save is one batch and one commit, as in
    // SaveProfiles.
    const int slots[] = {slot};
    return SaveProfiles(s, file, slots);
}

Status SaveProfiles(const MouseSettings& s, const std::filesystem::path& file, std::span<const int> slots) {
    profile::Batch batch(file);
    for (int slot : slots) {
        // An invalid slot returns before commit, so this call commits none of the slots queued so
        // far; an empty span commits a batch with nothing queued.
        if (!ValidSlot(slot)) return Status::Error("no profile slot " + std::to_string(slot));
        WriteSlot(batch, s, slot);
    }
    return batch.commit();
}

Status SaveAllProfiles(const MouseSettings& s, const std::filesystem::path& file, int currentProfile) {
    profile::Batch batch(file);
    WriteAllProfiles(batch, s, currentProfile);
    return batch.commit();
}

void WriteAllProfiles(profile::Batch& batch, const MouseSettings& s, int currentProfile) {
    // CurConfig is queued before the four slots, and all of it lands in the caller's one commit.
    batch.set(kInit, "CurConfig", currentProfile);
    for (int slot = 0; slot < kProfileSlots; ++slot) WriteSlot(batch, s, slot);
}

Status SaveDpiLevel(const MouseSettings& s, const std::filesystem::path& file) {
    // A direct single-key write outside any batch.
    return profile::WriteString(file, kShared, "DPI_LEVEL", std::to_string(s.dpiLevel));
}

int ReadCurrentProfile(const std::filesystem::path& settingsFile) {
    const int slot = profile::ReadInt(settingsFile, kInit, "CurConfig", 5);
    // Out-of-range values fall back: a stored 7 or -1 gives slot 0.
    return ValidSlot(slot) ? slot : 0;
}

Status WriteCurrentProfile(const std::filesystem::path& settingsFile, int slot) {
    return profile::WriteString(settingsFile, kInit, "CurConfig", std::to_string(slot));
}

bool ReadEnglishInterface(const std::filesystem::path& settingsFile) {
    // Only the low byte counts: 256 reads as not English, 257 as English.
    return (profile::ReadInt(settingsFile, kInit, "VER_SEL", 5) & 0xFF) != 0;
}

std::string ProfileNameKey(int i, bool english) {
    // i is 0-based but the keys are 1-based: i = 0 in English gives "ConfigName1_EN".
    return "ConfigName" + std::to_string(i + 1) + (english ? "_EN" : "");
}

std::array<std::string, 3> ReadProfileNames(const std::filesystem::path& settingsFile, bool english) {
    return ProfileNamesIn(profile::Snapshot(settingsFile), english);
}

std::array<std::string, 3> ProfileNamesIn(const profile::Snapshot& f, bool english) {
    constexpr std::size_t kNameBuffer = 15;
    std::array<std::string, 3> names;
    for (int i = 0; i < 3; ++i)
        names[static_cast<std::size_t>(i)] = f.readString("Init", ProfileNameKey(i, english), "", kNameBuffer);
    return names;
}

}  // namespace kx700
