/*
 * Reads and writes macro groups kept as INI-style files. Each group file has a Macros section with
 * the count under macroNum and macro i under key i, and macroGrp.ini lists the group names.
 * Readers take a profile::Snapshot, clamp the count to the group limit and pass each value to
 * ParseMacroValue. Writers format records with FormatMacroValue and commit them through a
 * profile::Batch. Group names become file names only when IsSafeGroupName accepts them, and
 * IsMacroGroupFile checks whether text has the shape the loader reads.
 */
#include "macro/files.h"

#include <algorithm>
#include <optional>
#include <string>

#include "macro/value_format.h"
#include "platform/atomic_file.h"
#include "platform/index.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace kx700::macro {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSection = "Macros";
constexpr std::string_view kCountKey = "macroNum";
constexpr std::string_view kMissingFile = "找不到配置文件";

std::string Key(int i) { return std::to_string(i); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The same file, or for a file not there yet the same place.
bool SamePlace(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) return true;
    std::error_code ea, eb;
    // weakly_canonical resolves the part of each path that exists, so two spellings of a file not
    // yet created compare equal. An error or an empty result counts as a different place.
    const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
    return !ea && !eb && !ca.empty() && ca == cb;
}

// Negative counts become 0, and counts over limit become limit.
int ClampCount(std::int32_t n, int limit) { return std::clamp<std::int32_t>(n, 0, limit); }

int CountIn(const profile::Snapshot& f) {
    // The count is read with a buffer of kCountReadSize characters before it is clamped.
    return ClampCount(f.readInt(kSection, kCountKey, kCountReadSize), kMaxMacrosPerGroup);
}

// Fills group g's macro count and names from its file.
void ReadNamesOf(const profile::Snapshot& f, GroupDirectory& groups, int g) {
    const int n = CountIn(f);
    groups.groupMacroCount[U(g)] = n;
    for (int i = 0; i < n; ++i)
        // Only the 60 characters of the name fields matter; reading no
        // more gives the same name without copying 5445 characters.
        groups.macroNames[U(g)][U(i)] = ParseMacroName(f.readView(kSection, Key(i), "", 3 * kNameBytes + 1));
}

void LoadValues(const profile::Snapshot& f, std::array<MacroRecord, kTableSlots>& slots, std::uint16_t& count,
                std::size_t readSize, MessageSink& sink) {
    // A missing file is reported, but the count and values are still read from the snapshot. Only
    // the first n slots are written.
    if (!f.exists()) sink.show(f.problem().empty() ? kMissingFile : std::string_view(f.problem()));
    const int n = CountIn(f);
    count = static_cast<std::uint16_t>(n);
    for (int i = 0; i < n; ++i) ParseMacroValue(f.readView(kSection, Key(i), "", readSize), slots[U(i)]);
}

}  // namespace

MacroFolders MacroFolders::For(const Folders& folders, bool englishInterface) {
    return {folders.macroFolder(englishInterface), folders.macroResetFolder(englishInterface),
            folders.constantMacroFile()};
}

bool IsSafeGroupName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) return false;
    }
    return true;
}

fs::path GroupFile(const fs::path& macroFolder, std::string_view name) {
    if (!IsSafeGroupName(name)) return {};
    const std::string file = std::string(name) + ".dat";
    // The path is built through u8string, so the name's bytes are read as UTF-8 rather than in the
    // narrow system encoding. A rejected name gives an empty path.
    return macroFolder / fs::path(std::u8string(file.begin(), file.end()));
}

namespace {
// Nothing but blanks and line ends (after a UTF-8 byte-order mark): every key
// reads as empty, so the loader sees a group of 0 macros, the file a new
// group starts with.
bool IsBlankText(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos;
}
}  // namespace

// Blank text passes as an empty group. Otherwise macroNum must be plain digits, short enough for
// the loader's buffer and at most kMaxMacrosPerGroup. Each of keys 0..n-1 must be a non-empty
// digit string of at most kValueChars, whose three-digit groups are each at most 255: "255012"
// passes, "256" fails.
bool IsMacroGroupFile(std::string_view bytes) {
    if (IsBlankText(bytes)) return true;
    const std::optional<profile::Snapshot> f = profile::Snapshot::OfText(bytes);
    if (!f) return false;
    // Read with room to spare, so that "100" is not taken for the "10" that
    // the loader's short buffer would see.
    const std::string count = f->readString(kSection, kCountKey, "", 16);
    if (count.empty() || count.size() > kCountReadSize - 1 || !std::ranges::all_of(count, IsDigit)) return false;
    const int n = text::ParseDecimal(count);
    if (n > kMaxMacrosPerGroup) return false;
    for (int i = 0; i < n; ++i) {
        // A short value is a macro whose missing fields read as zeros; a
        // longer one holds what the format has no place for.
        const std::string value = f->readString(kSection, Key(i), "", kValueReadSize);
        if (value.empty() || value.size() > static_cast<std::size_t>(kValueChars)) return false;
        if (!std::ranges::all_of(value, IsDigit)) return false;
        // Only whole three-digit groups are range checked.
        for (std::size_t k = 0; k + 3 <= value.size(); k += 3) {
            if ((value[k] - '0') * 100 + (value[k + 1] - '0') * 10 + (value[k + 2] - '0') > 255) return false;
        }
    }
    return true;
}

int ReadMacroCount(const fs::path& file) { return CountIn(profile::Snapshot(file)); }

void LoadGroup(const profile::Snapshot& file, MacroTable& table, MessageSink& sink) {
    // Group and constant tables share this path and differ only in how many characters of each
    // value are read.
    LoadValues(file, table.slots, table.macroCount, kValueReadSize, sink);
}

void LoadConstants(const profile::Snapshot& file, ConstantMacroTable& table, MessageSink& sink) {
    LoadValues(file, table.records, table.count, kConstantValueReadSize, sink);
}

void LoadGroupFile(const fs::path& file, MacroTable& table, MessageSink& sink) {
    profile::Snapshot::ReadOnce(file, [&](const profile::Snapshot& f) { LoadGroup(f, table, sink); });
}

void LoadConstantMacros(const fs::path& file, ConstantMacroTable& table, MessageSink& sink) {
    LoadConstants(profile::Snapshot(file), table, sink);
}

namespace {
GroupFileSource InFolder(const fs::path& macroFolder) {
    // The returned source holds a reference to macroFolder, so it must not be called after that
    // path is gone. ReadMacro uses it only within its own call.
    return [&macroFolder](const std::string& name) { return profile::Snapshot(GroupFile(macroFolder, name)); };
}
}  // namespace

// Reads one macro without touching any table. The group count and name come from the list
// snapshot, and the group file comes from groupFile. An out-of-range group or index, or a rejected
// name, gives a default MacroRecord.
MacroRecord ReadMacro(const profile::Snapshot& list, const GroupFileSource& groupFile, int group, int index) {
    if (group < 0 || index < 0) return {};
    const int groups = ClampCount(list.readInt("MACRO_GROUP_NUM", "macGrpNum", kCountReadSize), kMaxGroups);
    if (group >= groups) return {};
    const std::string name = list.readString("MACRO_GROUP_NAME", Key(group), "", kGroupNameReadSize);
    if (!IsSafeGroupName(name)) return {};
    const profile::Snapshot f = groupFile(name);
    if (index >= CountIn(f)) return {};
    return ParseMacroValue(f.readView(kSection, Key(index), "", kValueReadSize));
}

MacroRecord ReadMacro(const fs::path& macroFolder, int group, int index) {
    if (group < 0 || index < 0) return {};
    return ReadMacro(profile::Snapshot(macroFolder / "macroGrp.ini"), InFolder(macroFolder), group, index);
}

namespace {

// Every listed group whose name may become a file name; the others count no macros.
template <typename ReadGroup>
void ForEachSafeGroup(GroupDirectory& groups, ReadGroup&& read) {
    const int count = std::clamp(groups.groupCount, 0, kMaxGroups);
    for (int g = 0; g < count; ++g) {
        const std::string& name = groups.groupNames[U(g)];
        if (IsSafeGroupName(name)) {
            read(g, name);
        } else {
            // A rejected group counts no macros, so its entry never describes a file that was not
            // read.
            groups.groupMacroCount[U(g)] = 0;
        }
    }
}

}  // namespace

void ReadAllMacroNames(const fs::path& macroFolder, GroupDirectory& groups) {
    // Only the names are wanted: each file is read once and not kept.
    ForEachSafeGroup(groups, [&](int g, const std::string& name) {
        profile::Snapshot::ReadOnce(GroupFile(macroFolder, name),
                                    [&](const profile::Snapshot& f) { ReadNamesOf(f, groups, g); });
    });
}

void ReadAllMacroNames(const GroupFileSource& groupFile, GroupDirectory& groups) {
    ForEachSafeGroup(groups, [&](int g, const std::string& name) { ReadNamesOf(groupFile(name), groups, g); });
}

// Writes only macroNum and the one slot. When the file already holds the same count and an equal
// record in that slot, nothing is written and Ok is returned.
Status SaveMacro(const fs::path& file, const MacroTable& table, int slot) {
    if (slot < 0 || slot >= kTableSlots) return Status::Error("no such macro slot");
    const profile::Snapshot f(file);
    if (f.exists() && f.readInt(kSection, kCountKey, kCountReadSize) == table.macroCount &&
        ParseMacroValue(f.readString(kSection, Key(slot), "", kValueReadSize)) == table.slots[U(slot)]) {
        return Status::Ok();
    }
    profile::Batch b(file);
    b.set(kSection, kCountKey, std::int64_t{table.macroCount});
    b.set(kSection, Key(slot), FormatMacroValue(table.slots[U(slot)]));
    return b.commit();
}

// Writes the count and the first n records in one batch. Keys at n and above are not set by this
// batch.
Status SaveAllMacros(const fs::path& file, const MacroTable& table) {
    profile::Batch b(file);
    b.set(kSection, kCountKey, std::int64_t{table.macroCount});
    const int n = std::min<int>(table.macroCount, kMaxMacrosPerGroup);
    for (int i = 0; i < n; ++i) b.set(kSection, Key(i), FormatMacroValue(table.slots[U(i)]));
    return b.commit();
}

Status WriteMacroValue(const fs::path& file, int index, const MacroRecord& record) {
    // Only the value is written; macroNum is left unchanged.
    if (index < 0 || index >= kMaxMacrosPerGroup) return Status::Error("no such macro index");
    return profile::WriteString(file, kSection, Key(index), FormatMacroValue(record));
}

bool CreateEmptyGroupFile(const fs::path& macroFolder, MessageSink& sink) {
    // IsMacroGroupFile accepts a blank file as a group of 0 macros.
    if (!fileio::CreateEmptyFile(macroFolder / "New.dat").ok()) {
        sink.show("Create new mac_file Fail!");
        return false;
    }
    return true;
}

// Saves the current table to a chosen file. It refuses when there are no groups, or when the
// chosen path is the file of any listed group, which SaveAllMacros would otherwise overwrite.
Status ExportGroup(const MacroState& m, const fs::path& chosen, MessageSink& sink) {
    const GroupDirectory& groups = m.groups;
    if (groups.groupCount <= 0) {
        sink.show("Error!");
        return Status::Error("no macro group to export");
    }
    for (int g = 0; g < std::min(groups.groupCount, kMaxGroups); ++g) {
        const std::string& name = groups.groupNames[U(g)];
        if (!IsSafeGroupName(name)) continue;
        if (SamePlace(chosen, GroupFile(m.folders.macroFolder, name))) {
            sink.show("Error!");
            return Status::Error("the export would replace a group's own file");
        }
    }
    Status s = SaveAllMacros(chosen, m.table);
    // A failed commit is shown as well as returned.
    if (!s) sink.show(s.message());
    return s;
}

}  // namespace kx700::macro
