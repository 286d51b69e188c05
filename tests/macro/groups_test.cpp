// Macro groups: the group list file, dropping groups whose file is gone, and
// the new, delete, rename, switch, import and reset operations, checked on the
// files they leave in a temporary macro folder.
#include "macro/groups.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "macro/files.h"
#include "macro/value_format.h"
#include "platform/index.h"
#include "platform/profile.h"

namespace kx700::macro {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using Names = std::vector<std::string>;

// Builds a record whose events alternate key down and key up, with code 0x04 and delay 20 on each;
// the default of 2 gives one down then one up, so every helper-made macro is a complete press.
MacroRecord Named(std::string_view name, int events = 2) {
    MacroRecord r;
    SetMacroName(r, name);
    r.repeatCount = 1;
    r.eventCount = static_cast<std::uint16_t>(events);
    for (int i = 0; i < events; ++i) {
        r.eventType[U(i)] = i % 2 == 0 ? TY_DOWN : TY_UP;
        r.eventCode[U(i)] = 0x04;
        r.eventDelay[U(i)] = 20;
    }
    return r;
}

// A group file in the real format, holding macros of these names.
void WriteGroupFile(const fs::path& file, const Names& macros) {
    // The count is set from the name list and slots are filled from 0 in order, so macros[0] ends
    // up as slot 0; with an empty list the file holds a group of no macros.
    MacroTable t;
    t.macroCount = static_cast<std::uint16_t>(macros.size());
    for (std::size_t i = 0; i < macros.size(); ++i) t.slots[i] = Named(macros[i]);
    // Parent folders are made here because callers also write into folders that do not exist yet,
    // such as "downloads", "in" or the reset folder.
    fs::create_directories(file.parent_path());
    // A failed save stops only this helper, as gtest ASSERT does in a void function, and is
    // reported as a fatal failure of the calling test.
    ASSERT_TRUE(SaveAllMacros(file, t).ok());
}

// A list file as a person or the factory writes it: only the keys in use.
void WriteList(const fs::path& folder, const Names& names, const std::string& count = "") {
    // An empty count writes the real size; a given count lets a test claim more groups than names,
    // as the "99" over 14 names below. Example: {"A","B"} gives
    // "[MACRO_GROUP_NUM]\r\nmacGrpNum=2\r\n[MACRO_GROUP_NAME]\r\n0=A\r\n1=B\r\n", with no blank
    // keys after the last name.
    std::string text = "[MACRO_GROUP_NUM]\r\nmacGrpNum=" + (count.empty() ? std::to_string(names.size()) : count) +
                       "\r\n[MACRO_GROUP_NAME]\r\n";
    for (std::size_t k = 0; k < names.size(); ++k) text += std::to_string(k) + "=" + names[k] + "\r\n";
    WriteBytes(folder / "macroGrp.ini", text);
}

Names TableNames(const MacroTable& t) {
    Names out;
    // Only the first macroCount slots are read, so stale records past the count stay hidden here
    // and are checked directly against MacroRecord{} where it matters.
    for (int i = 0; i < t.macroCount; ++i) out.push_back(MacroName(t.slots[U(i)]));
    return out;
}

// Every entry under a folder with its bytes, to see that nothing moved.
std::map<std::string, std::string> FolderContent(const fs::path& folder) {
    std::map<std::string, std::string> out;
    // Keys are paths relative to the folder and folders map to "<folder>", so two snapshots are
    // equal only when the same files and folders exist with the same bytes.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out[fs::relative(e.path(), folder).string()] = e.is_directory() ? "<folder>" : ReadBytes(e.path());
    return out;
}

// Each test gets its own temporary folder holding a macro folder and a factory reset folder, plus
// one sink that gathers the messages the calls would show.
class MacroGroups : public ::testing::Test {
protected:
    TempDir dir;
    RecordingMessageSink sink;
    MacroState m;

    void SetUp() override {
        m.folders.macroFolder = dir / "macro";
        m.folders.macroResetFolder = dir / "macroReset";
        // Only the macro folder is made; the reset folder exists only in tests that create it.
        fs::create_directories(folder());
    }
    const fs::path& folder() const { return m.folders.macroFolder; }
    // Tests read the list back through this path while WriteList writes "macroGrp.ini" in the
    // folder, so both must name the same file for the loads below to see it.
    fs::path list() const { return m.folders.groupListFile(); }

    // Groups with their files (each holding macros "<group>0".."<group>n-1"),
    // loaded the way start-up loads them.
    void Start(const std::vector<std::pair<std::string, int>>& groups) {
        // Every group file is written before the list, so the load that follows finds each listed
        // file and keeps every group.
        Names names;
        for (const auto& [name, macros] : groups) {
            Names ms;
            for (int i = 0; i < macros; ++i) ms.push_back(name + std::to_string(i));
            WriteGroupFile(folder() / (name + ".dat"), ms);
            names.push_back(name);
        }
        WriteList(folder(), names);
        // The list is loaded before the current group's macros, as at start-up, so m.table holds
        // group 0's macros afterwards.
        LoadGroupList(m, sink);
        LoadCurrentGroup(m, sink);
        // A clean sink here means any message a test checks later came from the call under test.
        ASSERT_TRUE(sink.messages().empty());
    }
    Names GroupNames() const {
        // Only the first groupCount names count; entries past it are not part of the list.
        return Names(m.groups.groupNames.begin(), m.groups.groupNames.begin() + m.groups.groupCount);
    }
    // The list as the next start reads it.
    Names ListOnDisk() const {
        // Reading through the profile calls gives the count and names as the loader sees them; a
        // missing key reads as "", and the count is read with the loader's read size.
        const int n = profile::ReadInt(list(), "MACRO_GROUP_NUM", "macGrpNum", kCountReadSize);
        Names out;
        for (int k = 0; k < n; ++k)
            out.push_back(profile::ReadString(list(), "MACRO_GROUP_NAME", std::to_string(k), "", kGroupNameReadSize));
        return out;
    }
};

TEST_F(MacroGroups, LoadDropsGroupsWhoseFileIsGoneAndRewritesTheList) {
    // Files exist only for A, D and F; B, C and E are listed without files.
    for (const char* g : {"A", "D", "F"})
        WriteGroupFile(folder() / (std::string(g) + ".dat"), {std::string(g) + "0", std::string(g) + "1"});
    // This file sits one level above the macro folder, so "../x" would find it if a listed name
    // could leave the folder.
    WriteGroupFile(dir / "x.dat", {"outside"});
    // B and C are neighbours, E is alone, "../x" names a file outside the folder.
    WriteList(folder(), {"A", "B", "C", "D", "../x", "E", "F"});
    // Leftover state from before the load: a current group past the new count and a cached name
    // for an index that will no longer exist.
    m.groups.currentGroup = 5;
    m.groups.macroNames[6][0] = "stale";

    LoadGroupList(m, sink);
    EXPECT_TRUE(sink.messages().empty());
    // Groups whose file is gone are dropped wherever they sit in the list, even "../x" whose file
    // exists outside the folder.
    EXPECT_EQ(GroupNames(), (Names{"A", "D", "F"}));
    EXPECT_EQ(m.groups.groupNames[3], "");
    EXPECT_EQ(m.groups.currentGroup, 0);
    EXPECT_EQ(ListOnDisk(), (Names{"A", "D", "F"}));
    EXPECT_EQ(profile::ReadString(list(), "MACRO_GROUP_NAME", "3", "<none>", 20), "");
    EXPECT_EQ(m.groups.groupMacroCount[1], 2);
    // Per-group data follows the new positions: F was entry 6 in the list and is group 2 after B,
    // C, "../x" and E are dropped.
    EXPECT_EQ(m.groups.macroNames[2][1], "F1");
    EXPECT_EQ(m.groups.macroNames[6][0], "");

    // Nothing dropped: the list is left byte for byte.
    WriteList(folder(), {"A", "D"});
    // A byte comparison also catches a rewrite that only adds blank keys, which WriteGroupList
    // writes and WriteList does not.
    const std::string before = ReadBytes(list());
    LoadGroupList(m, sink);
    EXPECT_EQ(ReadBytes(list()), before);
}

TEST_F(MacroGroups, LoadLimitsCountAndNameLength) {
    // With no list file the load shows one message, keeps no groups and does not create the list.
    LoadGroupList(m, sink);
    EXPECT_EQ(sink.messages(), Names{"Can't find the file."});
    EXPECT_EQ(m.groups.groupCount, 0);
    EXPECT_FALSE(fs::exists(list()));

    Names many;
    for (int k = 0; k < 14; ++k) {
        many.push_back("G" + std::to_string(k));
        // Each of the 14 names gets an empty group file, so the 12-group cap alone decides which
        // stay.
        WriteGroupFile(folder() / (many.back() + ".dat"), {});
    }
    WriteList(folder(), many, "99");  // read with room for two digits: 99, held to 12
    sink.clear();
    LoadGroupList(m, sink);
    EXPECT_TRUE(sink.messages().empty());
    EXPECT_EQ(GroupNames(), Names(many.begin(), many.begin() + 12));

    // A 20-character name comes back with 19 and no longer finds its file.
    const std::string twenty = "Twenty_characters_xx";
    WriteGroupFile(folder() / (twenty + ".dat"), {});
    WriteList(folder(), {"G0", twenty});
    LoadGroupList(m, sink);
    EXPECT_EQ(GroupNames(), Names{"G0"});
}

TEST_F(MacroGroups, WriteListFillsTwentyKeysAndNamesComeBackAsTyped) {
    // Three names are in use; the fourth, "stale", lies past the count and is not written.
    m.groups.groupCount = 3;
    m.groups.groupNames = {"A", "Fire ", "'q'", "stale"};
    ASSERT_TRUE(WriteGroupList(m).ok());
    EXPECT_EQ(profile::ReadString(list(), "MACRO_GROUP_NUM", "macGrpNum", "", 3), "3");
    // Keys 3 to 19 are written empty, so the list always has 20 name keys after a write.
    for (int k = 3; k < 20; ++k)
        EXPECT_EQ(profile::ReadString(list(), "MACRO_GROUP_NAME", std::to_string(k), "<none>", 20), "") << k;
    // No key 20 is written, so the default comes back instead of an empty string.
    EXPECT_EQ(profile::ReadString(list(), "MACRO_GROUP_NAME", "20", "<none>", 20), "<none>");
    // A trailing space and surrounding quotes survive the write and the read unchanged.
    EXPECT_EQ(ListOnDisk(), (Names{"A", "Fire ", "'q'"}));
    EXPECT_NE(ReadBytes(list()).find("\r\n0=A\r\n"), std::string::npos);  // plain names stay unquoted
}

TEST_F(MacroGroups, RenameFollowsEveryKeystroke) {
    Start({{"New", 2}});
    // The file's bytes are kept to check that each rename moves the file without changing it.
    const std::string content = ReadBytes(folder() / "New.dat");
    std::string previous = "New";
    // Each step renames file and list at once; the last two names are 19 ASCII characters and a
    // name of two CJK characters.
    for (const std::string typed : {"F", "Fi", "Fir", "Fire", "Nineteen_characters", "连发"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(RenameGroup(m, typed, sink), RenameResult::Renamed);
        EXPECT_EQ(GroupNames(), Names{typed});
        EXPECT_EQ(ListOnDisk(), Names{typed});
        EXPECT_EQ(ReadBytes(folder() / (typed + ".dat")), content);
        EXPECT_FALSE(fs::exists(folder() / (previous + ".dat")));
        // The cached macro names of group 0 are not touched by a rename.
        EXPECT_EQ(m.groups.macroNames[0][1], "New1");
        previous = typed;
    }
    // Two entries mean no old file was left after six renames in a row.
    EXPECT_EQ(FolderContent(folder()).size(), 2u);  // the list and one group file, no leftovers
    // Typing the name the group already has gives Unchanged and touches nothing.
    EXPECT_EQ(RenameGroup(m, "连发", sink), RenameResult::Unchanged);
    EXPECT_TRUE(sink.messages().empty());
}

TEST_F(MacroGroups, RenameThatCannotHappenLeavesEverythingAsItWas) {
    Start({{"Fire", 2}, {"Ice", 1}});
    // A folder named "Blocked.dat" stands where the renamed file would go, so the rename to
    // "Blocked" cannot replace it.
    fs::create_directories(folder() / "Blocked.dat" / "inside");  // the copy cannot replace a folder
    // The hand-written list lacks the blank keys WriteGroupList adds, so any rewrite of the list
    // would show up in the folder snapshot.
    WriteList(folder(), {"Fire", "Ice"});                         // hand-written: fewer keys than WriteGroupList writes
    const auto before = FolderContent(folder());
    struct Row {
        std::string text;
        RenameResult result;
        std::string message;
    };
    // One message covers every refused name, whether for a bad character, its length or a target
    // that cannot be written.
    const std::string invalid = "Invalid: Delete Invalid character";
    const std::vector<Row> rows = {
        {"Ice", RenameResult::Duplicate, ""},   // another group's name: refused without a word, typing goes on
        {"Fire", RenameResult::Unchanged, ""},  // its own name: the box already shows it
        {"", RenameResult::RestoreBox, ""},
        {" ", RenameResult::RestoreBox, ""},
        {"Fi*", RenameResult::Invalid, invalid},
        {"a/b", RenameResult::Invalid, invalid},
        {"..", RenameResult::Invalid, invalid},
        {"x\r\n1=Evil", RenameResult::Invalid, invalid},
        {"Twenty_characters_xx", RenameResult::Invalid, invalid},
        {"连连连连连连连连连连连连连连连连连连连连", RenameResult::Invalid, invalid},  // 20 units, 60 bytes
        {"😀😀😀😀😀😀😀😀😀😀", RenameResult::Invalid, invalid},                                // 10 characters, 20 UTF-16 units
        {"Blocked", RenameResult::Invalid, invalid},
    };
    // Every row must leave names, files and list exactly as before, whatever it returns.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        sink.clear();
        EXPECT_EQ(RenameGroup(m, row.text, sink), row.result);
        EXPECT_EQ(sink.messages(), row.message.empty() ? Names{} : Names{row.message});
        EXPECT_EQ(GroupNames(), (Names{"Fire", "Ice"}));
        EXPECT_EQ(FolderContent(folder()), before);
    }
    // The loaded table is still Fire's after all refusals.
    EXPECT_EQ(TableNames(m.table), (Names{"Fire0", "Fire1"}));
}

TEST_F(MacroGroups, RenameWithTheFileGoneKeepsTheNewName) {
    Start({{"Fire", 1}});
    fs::remove(folder() / "Fire.dat");
    // The rename finds no file to move, reports it, and still keeps the new name in memory and in
    // the list.
    EXPECT_EQ(RenameGroup(m, "Flame", sink), RenameResult::FileMissing);
    EXPECT_EQ(sink.messages(), Names{"not find File!"});
    EXPECT_EQ(GroupNames(), Names{"Flame"});
    EXPECT_EQ(ListOnDisk(), Names{"Flame"});

    // A state with no groups, sharing the temporary folders, gets NoGroup.
    MacroState none;
    none.folders = m.folders;
    EXPECT_EQ(RenameGroup(none, "X", sink), RenameResult::NoGroup);
}

TEST_F(MacroGroups, NewGroupGuards) {
    struct Row {
        const char* what;
        int groups;
        bool hasNew;
        std::string message;
    };
    // The limit is checked first: with twelve groups the message is about the limit even when one
    // of them is already "New".
    const std::vector<Row> rows = {
        {"twelve groups", 12, false, "More than limit!"},
        {"twelve groups, one New", 12, true, "More than limit!"},
        {"New exists", 3, true, "'New' Double name!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row builds its own folder and state, so rows do not share groups; only the sink is
        // shared and is cleared before the call.
        TempDir d;
        MacroState s;
        s.folders.macroFolder = d / "macro";
        Names names;
        for (int k = 0; k < row.groups; ++k) {
            // With hasNew, group 1 is named "New" instead of "G1".
            names.push_back(row.hasNew && k == 1 ? "New" : "G" + std::to_string(k));
            WriteGroupFile(s.folders.macroFolder / (names.back() + ".dat"), {names.back() + "0"});
        }
        WriteList(s.folders.macroFolder, names);
        LoadGroupList(s, sink);
        LoadCurrentGroup(s, sink);
        // A selected macro is set so the check below shows that a refused NewGroup still resets
        // the selection to 0.
        s.table.currentMacro = 3;
        const auto before = FolderContent(s.folders.macroFolder);
        sink.clear();
        EXPECT_FALSE(NewGroup(s, sink));
        EXPECT_EQ(sink.messages(), Names{row.message});
        EXPECT_EQ(s.table.currentMacro, 0);
        EXPECT_EQ(s.groups.groupCount, row.groups);
        // Group 0's file holds one macro, and the table keeps it after the refusal.
        EXPECT_EQ(s.table.macroCount, 1);
        EXPECT_EQ(FolderContent(s.folders.macroFolder), before);
    }
}

TEST_F(MacroGroups, NewGroupIsAppendedWithAnEmptyFile) {
    Start({{"A", 2}});
    // An orphan file with the new group's name is overwritten, and ends up empty.
    WriteBytes(folder() / "New.dat", "[Macros]\r\nmacroNum=1\r\n");  // an orphan file of that name
    ASSERT_TRUE(NewGroup(m, sink));
    EXPECT_TRUE(sink.messages().empty());
    EXPECT_EQ(GroupNames(), (Names{"A", "New"}));
    EXPECT_EQ(m.groups.currentGroup, 1);
    EXPECT_EQ(ListOnDisk(), (Names{"A", "New"}));
    EXPECT_EQ(ReadBytes(folder() / "New.dat"), "");
    EXPECT_EQ(m.table.macroCount, 0);
    // The table is cleared slot by slot, not only by its count, so A's two macros do not remain in
    // slots 0 and 1.
    EXPECT_EQ(m.table.slots[0], MacroRecord{});
    EXPECT_EQ(m.table.slots[1], MacroRecord{});
    EXPECT_EQ(m.groups.groupMacroCount[1], 0);
}

TEST_F(MacroGroups, DeleteGroupDownToNone) {
    Start({{"A", 2}, {"B", 1}, {"C", 3}});
    m.groups.currentGroup = 1;
    // Group 1 is made current and its file checked to exist before the delete.
    ASSERT_TRUE(GroupFileExists(m, 1, true, sink));
    m.table.currentMacro = 0;

    // Deleting B, the current group, removes its file, selects group 0 and loads A's macros.
    ASSERT_TRUE(DeleteGroup(m, sink));
    EXPECT_EQ(GroupNames(), (Names{"A", "C"}));
    EXPECT_EQ(ListOnDisk(), (Names{"A", "C"}));
    EXPECT_FALSE(fs::exists(folder() / "B.dat"));
    EXPECT_EQ(m.groups.currentGroup, 0);
    EXPECT_EQ(TableNames(m.table), (Names{"A0", "A1"}));
    // Cached names move down with the groups: C was group 2 and its third macro now sits at index
    // 1.
    EXPECT_EQ(m.groups.macroNames[1][2], "C2");

    // The second delete removes A, now current, and loads C, which takes its place at 0.
    ASSERT_TRUE(DeleteGroup(m, sink));
    EXPECT_EQ(TableNames(m.table), (Names{"C0", "C1", "C2"}));
    ASSERT_TRUE(DeleteGroup(m, sink));
    EXPECT_EQ(m.groups.groupCount, 0);
    EXPECT_EQ(ListOnDisk(), Names{});
    EXPECT_EQ(m.table.macroCount, 0);
    // C had three macros, so slot 2 must be cleared when the last group goes.
    EXPECT_EQ(m.table.slots[2], MacroRecord{});  // C2 does not linger
    EXPECT_EQ(m.groups.groupMacroCount[0], 0);
    m.table.currentMacro = 2;
    // With no groups left the delete returns false without a message, yet still resets the
    // selected macro.
    EXPECT_FALSE(DeleteGroup(m, sink));
    EXPECT_EQ(m.table.currentMacro, 0);
    EXPECT_TRUE(sink.messages().empty());
}

TEST_F(MacroGroups, DeleteThatTheFileSystemRefusesRemovesNothing) {
    Start({{"A", 1}, {"B", 1}});
    m.groups.currentGroup = 1;
    fs::remove(folder() / "B.dat");
    // A non-empty folder under the file's name cannot be removed as a file.
    fs::create_directories(folder() / "B.dat" / "inside");  // cannot be removed as a file
    EXPECT_FALSE(DeleteGroup(m, sink));
    ASSERT_EQ(sink.messages().size(), 1u);
    // rfind with position 0 only matches at the start, so this checks the message begins with
    // "Can't delete ".
    EXPECT_EQ(sink.messages()[0].rfind("Can't delete ", 0), 0u) << sink.messages()[0];
    EXPECT_EQ(GroupNames(), (Names{"A", "B"}));
    EXPECT_EQ(ListOnDisk(), (Names{"A", "B"}));
}

TEST_F(MacroGroups, SwitchSavesTheEditedMacroIntoThePreviousGroup) {
    Start({{"A", 3}, {"B", 1}});
    SetMacroName(m.table.slots[2], "Edited");
    // currentGroup already names the group switched to, B; the call gets the previous group 0 and
    // the edited slot 2.
    m.groups.currentGroup = 1;
    m.table.currentMacro = 2;
    SwitchGroup(m, 0, 2, sink);
    // The edited slot is written into A's file and its cached name, then B's one macro is loaded.
    EXPECT_EQ(MacroName(ReadMacro(folder(), 0, 2)), "Edited");
    EXPECT_EQ(m.groups.macroNames[0][2], "Edited");
    EXPECT_EQ(TableNames(m.table), Names{"B0"});
    EXPECT_EQ(m.table.slots[2], MacroRecord{});  // A's macros do not linger past B's count
    EXPECT_EQ(m.table.currentMacro, 0);

    // No slot (the list had no selection): the previous group's file stays.
    const std::string b = ReadBytes(folder() / "B.dat");
    SetMacroName(m.table.slots[0], "Unsaved");
    m.groups.currentGroup = 0;
    SwitchGroup(m, 1, -1, sink);
    EXPECT_EQ(ReadBytes(folder() / "B.dat"), b);
    // Switching back reloads A from disk, so the earlier saved edit shows and the unsaved one is
    // gone.
    EXPECT_EQ(TableNames(m.table), (Names{"A0", "A1", "Edited"}));
    EXPECT_TRUE(sink.messages().empty());
}

TEST_F(MacroGroups, SaveCurrentMacroWritesOnlyTheEditedSlotOfTheCurrentGroup) {
    Start({{"A", 3}, {"B", 2}});
    m.groups.currentGroup = 1;
    // B is loaded so the table holds its two macros before slot 1 is edited.
    LoadCurrentGroup(m, sink);
    SetMacroName(m.table.slots[1], "Edited");
    m.table.currentMacro = 1;
    ASSERT_TRUE(SaveCurrentMacro(m).ok());
    EXPECT_EQ(MacroName(ReadMacro(folder(), 1, 1)), "Edited");
    // Only B's file changes; slot 1 of A keeps its macro.
    EXPECT_EQ(MacroName(ReadMacro(folder(), 0, 1)), "A1");

    // Nothing to save: no macro selected, a slot past the count, no current group.
    const auto before = FolderContent(folder());
    SetMacroName(m.table.slots[0], "Unsaved");
    // A slot of -1 and a slot equal to B's count of 2 both return ok without writing.
    for (int slot : {-1, 2}) {
        m.table.currentMacro = slot;
        EXPECT_TRUE(SaveCurrentMacro(m).ok()) << slot;
    }
    m.table.currentMacro = 0;
    // Group 2 is past the count of two groups, so saving to it writes nothing and still returns
    // ok.
    m.groups.currentGroup = 2;
    EXPECT_TRUE(SaveToCurrentGroup(m, 0).ok());
    EXPECT_EQ(FolderContent(folder()), before);
}

TEST_F(MacroGroups, ImportAppendsTheGroupAndMakesItCurrent) {
    Start({{"A", 1}});
    WriteGroupFile(dir / "downloads" / "Sniper.dat", {"Aim", "Burst"});
    // CanImportGroup is asked first, the way the limit check comes before a file is chosen.
    ASSERT_TRUE(CanImportGroup(m, sink));
    // The import copies the file under its own name, appends the group, makes it current and loads
    // its macros.
    ASSERT_TRUE(ImportGroup(m, dir / "downloads" / "Sniper.dat", sink));
    EXPECT_TRUE(sink.messages().empty());
    EXPECT_EQ(GroupNames(), (Names{"A", "Sniper"}));
    EXPECT_EQ(ListOnDisk(), (Names{"A", "Sniper"}));
    EXPECT_EQ(m.groups.currentGroup, 1);
    EXPECT_EQ(TableNames(m.table), (Names{"Aim", "Burst"}));
    EXPECT_EQ(ReadBytes(folder() / "Sniper.dat"), ReadBytes(dir / "downloads" / "Sniper.dat"));
    EXPECT_EQ(m.groups.macroNames[1][1], "Burst");

    // Named up to the first ".dat": the copy must be the file the group names.
    WriteGroupFile(dir / "downloads" / "Rapid.dat.bak", {"Fast"});
    ASSERT_TRUE(ImportGroup(m, dir / "downloads" / "Rapid.dat.bak", sink));
    EXPECT_EQ(GroupNames(), (Names{"A", "Sniper", "Rapid"}));
    EXPECT_EQ(TableNames(m.table), Names{"Fast"});
    // Reloading the list keeps Rapid, which shows its file exists in the macro folder under the
    // group's name.
    LoadGroupList(m, sink);
    EXPECT_EQ(GroupNames(), (Names{"A", "Sniper", "Rapid"}));
}

TEST_F(MacroGroups, ImportOfAFileAlreadyInTheMacroFolderKeepsIt) {
    Start({{"A", 1}});
    WriteGroupFile(folder() / "Spare.dat", {"S0", "S1", "S2"});
    const std::string content = ReadBytes(folder() / "Spare.dat");
    // A file already in the macro folder is kept as it is and only added to the list.
    ASSERT_TRUE(ImportGroup(m, folder() / "Spare.dat", sink));
    EXPECT_EQ(ReadBytes(folder() / "Spare.dat"), content);
    EXPECT_EQ(TableNames(m.table), (Names{"S0", "S1", "S2"}));
    EXPECT_EQ(GroupNames(), (Names{"A", "Spare"}));
}

TEST_F(MacroGroups, ImportRefusalsChangeNothing) {
    Start({{"Sniper", 2}});
    struct Row {
        std::string file;
        std::string message;
    };
    // Only a duplicate name gets "Double name!"; a wrong or upper-case extension, an empty name, a
    // 20-character name or a colon all get "Error!".
    const std::vector<Row> rows = {
        {"Sniper.dat", "Double name!"},         {"Sniper.txt", "Error!"}, {"Sniper.DAT", "Error!"}, {".dat", "Error!"},
        {"Twenty_characters_xx.dat", "Error!"}, {"a:b.dat", "Error!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // Each source sits outside the macro folder, so the snapshot shows nothing was copied in.
        WriteGroupFile(dir / "in" / row.file, {"Other"});
        const auto before = FolderContent(folder());
        sink.clear();
        EXPECT_FALSE(ImportGroup(m, dir / "in" / row.file, sink));
        EXPECT_EQ(sink.messages(), Names{row.message});
        EXPECT_EQ(GroupNames(), Names{"Sniper"});
        EXPECT_EQ(TableNames(m.table), (Names{"Sniper0", "Sniper1"}));
        EXPECT_EQ(FolderContent(folder()), before);
    }

    // A file that cannot be copied: a clear message, no group.
    sink.clear();
    // "Gone.dat" was never written, so the copy fails, its message begins with "Can't copy " and
    // no group or file is added.
    EXPECT_FALSE(ImportGroup(m, dir / "in" / "Gone.dat", sink));
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].rfind("Can't copy ", 0), 0u) << sink.messages()[0];
    EXPECT_EQ(GroupNames(), Names{"Sniper"});
    EXPECT_FALSE(fs::exists(folder() / "Gone.dat"));
}

// A group file spelled out by hand: the count line as given, then the values.
std::string GroupText(const std::string& countLine, const std::vector<std::string>& values,
                      const std::string& extra = "") {
    // The count line is added as given, so an empty one leaves out macroNum; values become keys 0,
    // 1, and so on. Example: GroupText("macroNum=1\r\n", {v}) gives
    // "[Macros]\r\nmacroNum=1\r\n0=v\r\n" plus extra.
    std::string text = "[Macros]\r\n" + countLine;
    for (std::size_t i = 0; i < values.size(); ++i) text += std::to_string(i) + "=" + values[i] + "\r\n";
    return text + extra;
}

TEST_F(MacroGroups, ImportTakesOnlyMacroGroupFiles) {
    Start({{"Sniper", 2}});
    const std::string aim = FormatMacroValue(Named("Aim"));
    const std::string burst = FormatMacroValue(Named("Burst"));
    std::string aimNonDigit = aim, aimOver255 = aim;
    // Offset 3 * 40 is field 40 of three-character fields; its last digit becomes a letter, and
    // the line below puts 256 in the same field.
    aimNonDigit[3 * 40 + 2] = 'x';
    aimOver255.replace(3 * 40, 3, "256");
    // A UTF-16LE byte order mark, then each byte with a zero after it, which is UTF-16LE for this
    // text since GroupText gives ASCII only.
    std::string utf16 = "\xFF\xFE";
    for (char c : GroupText("macroNum=1\r\n", {aim})) utf16 += std::string{c, '\0'};
    struct Row {
        const char* what;
        std::string bytes;
        Names loaded;  // empty with accepted false: refused
        bool accepted;
    };
    // Rows refused by the check are also refused by the import, with "Error!"; accepted rows load
    // the names listed.
    const std::vector<Row> rows = {
        {"junk text", "Not a macro file.\r\nmacroNum is mentioned, nothing more.\r\n", {}, false},
        {"binary",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0[Macros]\nmacroNum=1\n",
                     36),
         {},
         false},
        {"a malformed byte", GroupText("macroNum=1\r\n", {aim}, "; \xC3\x28\r\n"), {}, false},
        {"no macroNum", GroupText("", {aim, burst}), {}, false},
        {"an empty macroNum", GroupText("macroNum=\r\n", {aim}), {}, false},
        {"macroNum 21", GroupText("macroNum=21\r\n", {aim}), {}, false},
        {"macroNum 100, which a two-character read takes for 10", GroupText("macroNum=100\r\n", {aim}), {}, false},
        {"macroNum 99999", GroupText("macroNum=99999\r\n", {aim}), {}, false},
        {"a negative macroNum", GroupText("macroNum=-1\r\n", {aim}), {}, false},
        {"macroNum in words", GroupText("macroNum=two\r\n", {aim, burst}), {}, false},
        {"a macro missing", GroupText("macroNum=2\r\n", {aim}), {}, false},
        {"an empty value", GroupText("macroNum=1\r\n", {""}), {}, false},
        {"a value one field long", GroupText("macroNum=1\r\n", {aim + "000"}), {}, false},
        {"a field that is not digits", GroupText("macroNum=1\r\n", {aimNonDigit}), {}, false},
        {"a field above 255", GroupText("macroNum=1\r\n", {aimOver255}), {}, false},
        {"an empty group", GroupText("macroNum=0\r\n", {}), {}, true},
        {"an empty file, as a new group starts", "", {}, true},
        {"a blank file", "\xEF\xBB\xBF\r\n \r\n", {}, true},
        {"a value one field short", GroupText("macroNum=1\r\n", {aim.substr(0, aim.size() - 3)}), {"Aim"}, true},
        {"a value of the name alone, half a field more",
         GroupText("macroNum=1\r\n", {burst.substr(0, 62)}),
         {"Burst"},
         true},
        {"a short value with a field above 255",
         GroupText("macroNum=1\r\n", {aimOver255.substr(0, 3 * 41)}),
         {},
         false},
        {"two macros, a settings section and a spare key",
         GroupText("macroNum=2\r\n", {aim, burst, aim}, "[MacrosSet]\r\n0=1\r\n"),
         {"Aim", "Burst"},
         true},
        {"UTF-16LE", utf16, {"Aim"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The check alone and the import must agree on every row.
        EXPECT_EQ(IsMacroGroupFile(row.bytes), row.accepted);
        WriteBytes(dir / "in" / "Import.dat", row.bytes);
        const auto before = FolderContent(folder());
        sink.clear();
        EXPECT_EQ(ImportGroup(m, dir / "in" / "Import.dat", sink), row.accepted);
        if (row.accepted) {
            EXPECT_TRUE(sink.messages().empty());
            EXPECT_EQ(GroupNames(), (Names{"Sniper", "Import"}));
            EXPECT_EQ(TableNames(m.table), row.loaded);
            // An accepted file is copied byte for byte, even an empty or UTF-16LE one.
            EXPECT_EQ(ReadBytes(folder() / "Import.dat"), row.bytes);
            // Back to the one group for the next row.
            ASSERT_TRUE(DeleteGroup(m, sink));
            ASSERT_EQ(GroupNames(), Names{"Sniper"});
        } else {
            EXPECT_EQ(sink.messages(), Names{"Error!"});
            EXPECT_EQ(GroupNames(), Names{"Sniper"});
            EXPECT_EQ(TableNames(m.table), (Names{"Sniper0", "Sniper1"}));
            // A refused file must leave the macro folder and the loaded table exactly as before.
            EXPECT_EQ(FolderContent(folder()), before) << "nothing is copied into the macro folder";
        }
    }
}

TEST_F(MacroGroups, ImportBeyondTwelveGroups) {
    std::vector<std::pair<std::string, int>> twelve;
    // Twelve groups, each with an empty file, fill the limit.
    for (int k = 0; k < 12; ++k) twelve.push_back({"G" + std::to_string(k), 0});
    Start(twelve);
    WriteGroupFile(dir / "Sniper.dat", {"Aim"});
    EXPECT_FALSE(CanImportGroup(m, sink));
    EXPECT_FALSE(ImportGroup(m, dir / "Sniper.dat", sink));
    // The check and the import each show the limit message once, so two come back, and nothing is
    // copied.
    EXPECT_EQ(sink.messages(), (Names{"More than limit!", "More than limit!"}));
    EXPECT_EQ(m.groups.groupCount, 12);
    EXPECT_FALSE(fs::exists(folder() / "Sniper.dat"));
}

TEST_F(MacroGroups, ResetReplacesEverythingWithTheFactoryFolder) {
    Start({{"Mine", 2}, {"Yours", 4}});
    WriteGroupFile(m.folders.macroResetFolder / "Fire.dat", {"Rapid", "Burst"});
    WriteGroupFile(m.folders.macroResetFolder / "Ice.dat", {"Slow"});
    // The reset folder holds a list and two groups, different from the groups in use.
    WriteList(m.folders.macroResetFolder, {"Fire", "Ice"});
    m.groups.currentGroup = 1;
    m.table.currentMacro = 3;

    // The reset makes the macro folder an exact copy of the reset folder, so Mine and Yours are
    // gone, then loads Fire as the current group.
    ResetMacros(m, sink);
    EXPECT_TRUE(sink.messages().empty());
    EXPECT_EQ(FolderContent(folder()), FolderContent(m.folders.macroResetFolder));
    EXPECT_EQ(GroupNames(), (Names{"Fire", "Ice"}));
    EXPECT_EQ(m.groups.currentGroup, 0);
    EXPECT_EQ(m.table.currentMacro, 0);
    EXPECT_EQ(TableNames(m.table), (Names{"Rapid", "Burst"}));
    // Yours had four macros and Fire two, so slot 3 must be cleared.
    EXPECT_EQ(m.table.slots[3], MacroRecord{});
    EXPECT_EQ(m.groups.macroNames[1][0], "Slow");
}

TEST_F(MacroGroups, ResetFromAnEmptyFactoryFolderLeavesNoGroups) {
    Start({{"Mine", 2}});
    fs::create_directories(m.folders.macroResetFolder);
    // An empty reset folder has no list, so the reload reports a missing file.
    ResetMacros(m, sink);
    EXPECT_EQ(sink.messages(), Names{"Can't find the file."});
    EXPECT_EQ(m.groups.groupCount, 0);
    EXPECT_EQ(m.table.macroCount, 0);
    EXPECT_EQ(m.table.slots[0], MacroRecord{});
    // The macro folder ends empty, and no list is created for the next start.
    EXPECT_TRUE(fs::is_empty(folder()));
    EXPECT_EQ(m.groups.groupMacroCount[0], 0);
}

}  // namespace
}  // namespace kx700::macro
