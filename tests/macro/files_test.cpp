// Macro files: the value format, loading and saving groups, the constant
// macros, the group-list lookups and the folder utilities.
#include "macro/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>

#include "../support/temp_dir.h"
#include "macro/folder_ops.h"
#include "macro/key_codes.h"
#include "macro/value_format.h"
#include "platform/index.h"

namespace kx700::macro {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Fills a record the way a recorded key macro looks: repeat count 1, events alternating down and
// up, codes cycling through 26 values from 0x04, and delays rising by one. For events = 3 that
// gives types DOWN, UP, DOWN, codes 0x04, 0x05, 0x06 and delays 10, 11, 12.
MacroRecord KeyMacro(std::string_view name, int events) {
    MacroRecord r;
    SetMacroName(r, name);
    r.repeatCount = 1;
    r.eventCount = static_cast<std::uint16_t>(events);
    for (int i = 0; i < events; ++i) {
        r.eventType[U(i)] = i % 2 == 0 ? TY_DOWN : TY_UP;
        r.eventCode[U(i)] = static_cast<std::uint8_t>(0x04 + i % 26);
        r.eventDelay[U(i)] = static_cast<std::uint16_t>(10 + i);
    }
    return r;
}

// Builds a group file's text with CRLF line ends: a [Macros] section, macroNum, then keys 0, 1, …
// holding the formatted values. A nonempty count is written as given instead of the record count,
// so a test can make the file claim more, fewer or unreadable macros than it holds. For example,
// two records with count "99" still write only keys 0 and 1.
std::string MacroFile(const std::vector<MacroRecord>& records, std::string_view count = "") {
    std::string text =
        "[Macros]\r\nmacroNum=" + (count.empty() ? std::to_string(records.size()) : std::string(count)) + "\r\n";
    for (std::size_t i = 0; i < records.size(); ++i)
        text += std::to_string(i) + "=" + FormatMacroValue(records[i]) + "\r\n";
    return text;
}

// Pins down where fields sit: every field is three decimal digits, so the 5445 characters are 1815
// fields.
TEST(MacroValue, LayoutOfTheHeaderAndTheKeyCodes) {
    MacroRecord r;
    SetMacroName(r, "A");
    r.repeatCount = 0x0102;
    r.eventCount = 2;
    r.eventType = {TY_DOWN, TY_DOWN};
    r.eventCode[0] = 0x32;  // grave accent
    r.eventCode[1] = EV_MOUSE_RIGHT;
    r.ledTable[4].steps[15].interval = 9;
    const std::string v = FormatMacroValue(r);
    ASSERT_EQ(v.size(), 5445u);
    // Field 0 is the name's first byte, 'A' written as "065", and the rest of the name is zero.
    EXPECT_EQ(v.substr(0, 12), "065000000000");
    // Fields 21 and 22 hold repeatCount low byte first: 0x0102 is written as "002" then "001".
    EXPECT_EQ(v.substr(3 * 21, 6), "002001");
    // The codes of events 0 and 1 lie 8 fields apart, at fields 36 and 44. The value holds 192
    // where the record holds 0x32, so key codes are translated on writing and translated back on
    // reading.
    EXPECT_EQ(v.substr(3 * 36, 3), "192");
    EXPECT_EQ(v.substr(3 * 44, 3), "241");
    // The light step set at ledTable[4].steps[15] lands in the value's last field.
    EXPECT_EQ(v.substr(v.size() - 3), "009");

    const MacroRecord back = ParseMacroValue(v);
    EXPECT_EQ(back.eventCode[0], 0x32);
    EXPECT_EQ(back.eventCode[1], EV_MOUSE_RIGHT);
    EXPECT_EQ(back, r);
}

// Fifty records with every field random, seeded so a failure repeats. The only exception is event
// codes: they go through VkToUsage so they are codes the format can carry back. Both directions
// must be the identity: parse(format(r)) == r, and format(parse(v)) == v.
TEST(MacroValue, RandomRecordsRoundTrip) {
    std::mt19937 rng(4711);
    auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xFF); };
    auto word = [&] { return static_cast<std::uint16_t>(rng() & 0xFFFF); };
    for (int n = 0; n < 50; ++n) {
        MacroRecord r;
        for (auto& b : r.name) b = byte();
        r.runMode = byte();
        r.repeatCount = word();
        r.eventCount = word();
        r.moveCount = word();
        r.countF7 = word();
        r.cpiCount = word();
        r.countFA = word();
        r.ledCount = byte();
        r.countFB = byte();
        for (int i = 0; i < kMaxEvents; ++i) {
            r.eventType[U(i)] = byte();
            r.eventCode[U(i)] = VkToUsage(byte());  // codes as recording and the editor make them
            r.eventParam[U(i)] = {word(), word()};
            r.eventDelay[U(i)] = word();
        }
        for (auto& s : r.ledTable)
            for (int b = 0; b < kLedSequenceBytes; ++b) s.setByteAt(b, byte());
        const std::string v = FormatMacroValue(r);
        ASSERT_EQ(ParseMacroValue(v), r) << n;
        ASSERT_EQ(FormatMacroValue(ParseMacroValue(v)), v) << n;
    }
}

// The writer leaves every event and light sequence a macro does not use at
// zero. However a reading treats those runs, it must read what the general
// reading (the one damaged values take) reads.
TEST(MacroValue, SparseValuesReadAsTheGeneralReadingDoes) {
    // Each row fills only the listed events and light slots, so the zero runs between them fall at
    // the start, at the end, in the middle, or cover everything.
    std::mt19937 rng(815);
    auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xFF); };
    auto word = [&] { return static_cast<std::uint16_t>(rng() & 0xFFFF); };
    struct Row {
        std::vector<int> events, ledSlots;
        bool delayOnly = false;  // an event whose first fields are all zero
    };
    const std::vector<Row> rows = {{{}, {}},
                                   {{0}, {}},
                                   {{kMaxEvents - 1}, {}},
                                   {{3, 90, 91}, {0}},
                                   {{}, {kLedSlots - 1}},
                                   {{0, 57, kMaxEvents - 1}, {1, 3}, true}};
    for (std::size_t n = 0; n < rows.size(); ++n) {
        MacroRecord r;
        for (auto& b : r.name) b = byte();
        // Field 20 is runMode. Keeping it under 100 makes its first digit '0', so a blank put in
        // that place below reads the same number.
        r.runMode = static_cast<std::uint8_t>(byte() % 100);  // its field starts with a zero digit
        r.eventCount = static_cast<std::uint16_t>(rows[n].events.size());
        for (int i : rows[n].events) {
            // The low bit is set so no filled event is all zeros, which would make it look unused.
            r.eventDelay[U(i)] = static_cast<std::uint16_t>(word() | 1);
            if (rows[n].delayOnly) continue;
            r.eventType[U(i)] = byte();
            r.eventCode[U(i)] = VkToUsage(byte());
            r.eventParam[U(i)] = {word(), word()};
        }
        for (int slot : rows[n].ledSlots)
            for (int b = 0; b < kLedSequenceBytes; ++b) r.ledTable[U(slot)].setByteAt(b, byte());
        const std::string v = FormatMacroValue(r);
        EXPECT_EQ(ParseMacroValue(v), r) << n;
        std::string general = v;
        // Position 60 is the first character of field 20. A blank there leaves the record
        // unchanged but makes the value not all digits, so the same record must come back through
        // the general reading too.
        general[3 * 20] = ' ';  // " 0x" reads as "00x", but a blank is not a digit
        EXPECT_EQ(ParseMacroValue(general), r) << n;
    }
}

// Any whole value of digits, also fields above 255 that only a damaged or
// hand-made file holds, in every event and light byte: the reading of digits
// must give what the general reading gives, field for field.
TEST(MacroValue, WholeDigitValuesReadAsTheGeneralReadingDoes) {
    // Each random value is fully digits, with field 20 forced to start with '0' so the blanked
    // copy differs only in which reading it takes.
    std::mt19937 rng(1815);
    for (int n = 0; n < 8; ++n) {
        std::string v(static_cast<std::size_t>(kValueChars), '0');
        for (char& c : v) c = static_cast<char>('0' + rng() % 10);
        v[3 * 20] = '0';
        std::string general = v;
        general[3 * 20] = ' ';  // the same field, but not all digits
        const MacroRecord r = ParseMacroValue(v);
        EXPECT_EQ(r, ParseMacroValue(general)) << n;
    }
    // Read into a slot that held another macro, as a table reloads: nothing
    // of the old one is left.
    const std::string nines(static_cast<std::size_t>(kValueChars), '9');
    // Starts from a used slot with an aux step count the value format never sets. Parsing into it
    // must leave exactly what parsing into a fresh record gives.
    MacroRecord all9 = KeyMacro("Old", 5);
    all9.auxTable[0].stepCount = 7;
    ParseMacroValue(nines, all9);
    EXPECT_EQ(all9, ParseMacroValue(nines));
    EXPECT_EQ(all9.auxTable[0].stepCount, 0);
    // A byte field keeps the low 8 bits: 999 & 0xFF = 231.
    EXPECT_EQ(all9.name[0], 999 & 0xFF);
    // A two-field word is low + 256 * high, cut to 16 bits: 999 + 255744 = 256743, and & 0xFFFF
    // gives 60135.
    EXPECT_EQ(all9.eventDelay[kMaxEvents - 1], (999 + 256 * 999) & 0xFFFF);
    EXPECT_EQ(all9.ledTable[kLedSlots - 1].steps[kLedSteps - 1].interval, 999 & 0xFF);
}

// One character that is not a digit, anywhere in a whole value (the first
// field, a field split across what a fast reading takes at a time, the last
// field), is read as the general reading reads it, not as a digit.
TEST(MacroValue, ANonDigitAnywhereTakesTheGeneralReading) {
    // Every field "255": whatever character is replaced, its field changes.
    // Field 20 is "055", so that " 55" reads the same but is not all digits.
    std::string good;
    // 1815 fields of "255" with field 20 as "055" give a valid value that is all digits.
    for (int k = 0; k < kValueFields; ++k) good += k == 20 ? "055" : "255";
    const MacroRecord r = ParseMacroValue(good);
    // The positions cover the first field, characters inside fields 5 and 7, the boundary between
    // fields 15 and 16, one place deep inside, the 1807/1808 boundary, and the last two fields.
    for (std::size_t at : {std::size_t{0}, std::size_t{2}, std::size_t{15}, std::size_t{17}, std::size_t{23},
                           std::size_t{47}, std::size_t{48}, std::size_t{2000}, std::size_t{5423}, std::size_t{5424},
                           std::size_t{5440}, good.size() - 1}) {
        // '/' and ':' sit just below '0' and just above '9' in ASCII, so a range check that is off
        // by one would take them for digits.
        for (char junk : {'/', ':', ' ', 'x', '\x7F'}) {
            SCOPED_TRACE(::testing::Message() << at << " " << static_cast<int>(junk));
            std::string bad = good;
            bad[at] = junk;
            std::string blank = bad;
            blank[3 * 20] = ' ';
            const MacroRecord general = ParseMacroValue(blank);
            EXPECT_EQ(ParseMacroValue(bad), general);
            // Checks that the junk really changed the record, so the comparison above is not met
            // trivially.
            EXPECT_NE(general, r);
        }
    }
}

// A value that stops early reads as if the missing fields were there and
// blank, wherever it stops (the reader only looks at the fields it has).
TEST(MacroValue, AShortValueReadsAsItsMissingFieldsBlank) {
    // eventCount 180 and fully random events and lights, so every field of the value carries data
    // before it is cut.
    std::mt19937 rng(99);
    MacroRecord r;
    for (auto& b : r.name) b = static_cast<std::uint8_t>(rng());
    r.eventCount = 180;
    for (int i = 0; i < kMaxEvents; ++i) {
        r.eventType[U(i)] = static_cast<std::uint8_t>(rng());
        r.eventCode[U(i)] = VkToUsage(static_cast<std::uint8_t>(rng()));
        r.eventParam[U(i)] = {static_cast<std::uint16_t>(rng()), static_cast<std::uint16_t>(rng())};
        r.eventDelay[U(i)] = static_cast<std::uint16_t>(rng());
    }
    for (auto& seq : r.ledTable)
        for (int b = 0; b < kLedSequenceBytes; ++b) seq.setByteAt(b, static_cast<std::uint8_t>(rng()));
    const std::string full = FormatMacroValue(r);
    // Character offsets where the event fields and the light fields begin, each three characters
    // per field.
    const std::size_t events = 3 * kEventFieldsStart, leds = 3 * kLedFieldsStart;
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{59}, events - 1, events, events + 1,
          events + 3 * 8 - 1, events + 3 * 8 + 4, leds - 1, leds, leds + 2, leds + 3 * 68 + 1, full.size() - 1}) {
        SCOPED_TRACE(cut);
        const std::string shortValue = full.substr(0, cut);
        // The same prefix padded with blanks to full length is the reference reading for the cut
        // value.
        const std::string blanks = shortValue + std::string(full.size() - cut, ' ');
        EXPECT_EQ(ParseMacroValue(shortValue), ParseMacroValue(blanks));
        // The same through the UTF-16 reading that non-ASCII text takes.
        EXPECT_EQ(ParseMacroValue(shortValue + "\xC3\xA9"), ParseMacroValue(blanks + "\xC3\xA9"));
    }
    // The uncut value still reads back as the record, so the cuts above compare against real data.
    EXPECT_EQ(ParseMacroValue(full), r);
}

TEST(MacroValue, DamagedValuesReadWithoutLeavingTheRecord) {
    // Three events, so field 23 of this value is "003".
    const std::string good = FormatMacroValue(KeyMacro("Copy", 3));
    struct Row {
        const char* what;
        std::string value;
        std::function<void(const MacroRecord&)> check;
    };
    const std::vector<Row> rows = {
        {"short value reads zeros", good.substr(0, 3 * 23 + 2),
         [](const MacroRecord& r) {
             EXPECT_EQ(MacroName(r), "Copy");
             EXPECT_EQ(r.repeatCount, 1);
             EXPECT_EQ(r.eventCount, 0);
         }},
        {"partial field reads its digits", good.substr(0, 3 * 21 + 2) /* "00" of 001 */,
         [](const MacroRecord& r) { EXPECT_EQ(r.repeatCount, 0); }},
        {"fields past 1814 ignored", good + "255255255" + std::string(20000, '9'),
         [&](const MacroRecord& r) { EXPECT_EQ(r, ParseMacroValue(good)); }},
        {"non-digits read zero", "abc-12 7 99x",
         [](const MacroRecord& r) {
             EXPECT_EQ(r.name[0], 0);
             EXPECT_EQ(r.name[1], 0);
             EXPECT_EQ(r.name[2], 7);
             EXPECT_EQ(r.name[3], 99);
         }},
        {"byte fields keep the low 8 bits", "999" + std::string(3 * 20, '0') + "999999",
         [](const MacroRecord& r) {
             EXPECT_EQ(r.name[0], 999 & 0xFF);
             EXPECT_EQ(r.repeatCount, (999 + 256 * 999) & 0xFFFF);
         }},
        {"non-ASCII counts UTF-16 units", "ä01002003",
         [](const MacroRecord& r) {
             EXPECT_EQ(r.name[0], 0);
             EXPECT_EQ(r.name[1], 2);
             EXPECT_EQ(r.name[2], 3);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.check(ParseMacroValue(row.value));
    }
}

// Each test gets a fresh temp folder and a sink that records the messages the code under test
// gives to the user. WriteGroups writes macroGrp.ini with a [MACRO_GROUP_NUM] count and a
// [MACRO_GROUP_NAME] section of k=name lines. The count can be set to disagree with the names.
class MacroFiles : public ::testing::Test {
protected:
    TempDir dir;
    RecordingMessageSink sink;
    fs::path macroFolder() const { return dir / "macro"; }
    void WriteGroups(std::vector<std::string> names, std::string count = "") {
        std::string text = "[MACRO_GROUP_NUM]\r\nmacGrpNum=" + (count.empty() ? std::to_string(names.size()) : count) +
                           "\r\n[MACRO_GROUP_NAME]\r\n";
        for (std::size_t k = 0; k < names.size(); ++k) text += std::to_string(k) + "=" + names[k] + "\r\n";
        WriteBytes(macroFolder() / "macroGrp.ini", text);
    }
};

TEST_F(MacroFiles, LoadGroupFileCounts) {
    struct Row {
        const char* what;
        std::string content;
        int count;
        bool missingMessage;
    };
    const std::vector<MacroRecord> two = {KeyMacro("One", 2), KeyMacro("Two", 4)};
    std::vector<MacroRecord> many;
    for (int i = 0; i < 22; ++i) many.push_back(KeyMacro("M" + std::to_string(i), 1));
    // A count above the table is held to 20; a negative or junk count gives 0. The count is read
    // from at most its first two characters, so "2000" reads as 20.
    const std::vector<Row> rows = {
        {"two macros", MacroFile(two), 2, false},
        {"count 0", MacroFile({}, "0"), 0, false},
        {"empty file", "", 0, false},
        {"missing file", "<missing>", 0, true},
        {"count 99 is held to the table", MacroFile(many, "99"), 20, false},
        {"negative count", MacroFile(two, "-1"), 0, false},
        {"junk count", MacroFile(two, "x2"), 0, false},
        {"count read with room for two digits", MacroFile(two, "2000"), 20, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path file = dir / "g.dat";
        fs::remove(file);
        if (row.content != "<missing>") WriteBytes(file, row.content);
        MacroTable table;
        // Slot 20 lies past the 20 slots that can be loaded, so it must keep its name whatever the
        // file claims.
        table.slots[20] = KeyMacro("keep", 1);
        sink.clear();
        LoadGroupFile(file, table, sink);
        EXPECT_EQ(table.macroCount, row.count);
        // Only a missing file is reported to the user; an empty file just loads zero macros.
        EXPECT_EQ(sink.messages().size(), row.missingMessage ? 1u : 0u);
        if (row.missingMessage) {
            EXPECT_EQ(sink.messages()[0], "找不到配置文件");
        }
        EXPECT_EQ(MacroName(table.slots[20]), "keep");
    }
}

TEST_F(MacroFiles, ConstantMacrosKeepOnlyTheirFirst56EventsWhole) {
    MacroRecord r = KeyMacro("Long", 60);
    r.ledCount = 1;
    r.ledTable[0].stepCount = 2;
    WriteBytes(dir / "constMacro.dat", MacroFile({r, KeyMacro("Short", 2)}));
    ConstantMacroTable table;
    LoadConstantMacros(dir / "constMacro.dat", table, sink);
    ASSERT_EQ(table.count, 2);
    const MacroRecord& got = table.records[0];
    // The event count is kept as stored (60), though only the first 56 events keep their codes and
    // delays.
    EXPECT_EQ(got.eventCount, 60);
    for (int i = 0; i < 56; ++i) {
        EXPECT_EQ(got.eventCode[U(i)], r.eventCode[U(i)]) << i;
        EXPECT_EQ(got.eventDelay[U(i)], r.eventDelay[U(i)]) << i;
    }
    for (int i = 57; i < 60; ++i) EXPECT_EQ(got.eventCode[U(i)], 0) << i;
    // The light table comes back empty even though ledCount and a step count were set.
    EXPECT_EQ(got.ledTable[0], LedSequence{});
    EXPECT_EQ(table.records[1], KeyMacro("Short", 2));

    LoadConstantMacros(dir / "absent.dat", table, sink);
    // The sink was not cleared after the load above, which gave no message, so exactly one message
    // must be present here.
    EXPECT_EQ(sink.messages(), std::vector<std::string>{"找不到配置文件"});
}

TEST_F(MacroFiles, ReadMacroFindsOnlyWhatExists) {
    // A name of 19 characters must still find its file.
    const std::string longName = "Nineteen_characters";  // 19
    WriteGroups({"Fire", longName, "../outside"});
    WriteBytes(macroFolder() / "Fire.dat", MacroFile({KeyMacro("F0", 2), KeyMacro("F1", 3)}));
    WriteBytes(macroFolder() / (longName + ".dat"), MacroFile({KeyMacro("L0", 1)}));
    // outside.dat really exists one level up, so a miss for "../outside" shows the name was
    // refused, not that the file was absent.
    WriteBytes(dir / "outside.dat", MacroFile({KeyMacro("Escaped", 1)}));

    EXPECT_EQ(ReadMacro(macroFolder(), 0, 1), KeyMacro("F1", 3));
    EXPECT_EQ(ReadMacro(macroFolder(), 1, 0), KeyMacro("L0", 1));
    // Macro indices run from 0 to the count minus 1.
    EXPECT_EQ(ReadMacro(macroFolder(), 0, 2), MacroRecord{});  // index equal to the count
    EXPECT_EQ(ReadMacro(macroFolder(), 2, 0), MacroRecord{});  // name leaving the folder
    EXPECT_EQ(ReadMacro(macroFolder(), 3, 0), MacroRecord{});
    EXPECT_EQ(ReadMacro(macroFolder(), -1, 0), MacroRecord{});
    // The count now claims 99 groups but only one name exists, so group 11 has no file to read.
    WriteGroups({"Fire"}, "99");
    EXPECT_EQ(ReadMacro(macroFolder(), 11, 0), MacroRecord{});
}

TEST_F(MacroFiles, ReadAllMacroNamesFillsTheDirectory) {
    std::vector<MacroRecord> many;
    for (int i = 0; i < 25; ++i) many.push_back(KeyMacro("N" + std::to_string(i), 1));
    // The second macro's name is non-ASCII and must come back unchanged.
    WriteBytes(macroFolder() / "A.dat", MacroFile({KeyMacro("Copy", 1), KeyMacro("复制", 1)}));
    WriteBytes(macroFolder() / "Big.dat", MacroFile(many, "99"));
    WriteBytes(macroFolder() / "Empty.dat", "");

    GroupDirectory groups;
    groups.groupCount = 4;
    groups.groupNames = {"A", "Big", "Empty", "../A"};
    // A group whose file holds no macros gets count 0, and its old names are left in place.
    groups.macroNames[2][0] = "stale";
    ReadAllMacroNames(macroFolder(), groups);
    EXPECT_EQ(groups.groupMacroCount[0], 2);
    EXPECT_EQ(groups.macroNames[0][0], "Copy");
    EXPECT_EQ(groups.macroNames[0][1], "复制");
    EXPECT_EQ(groups.groupMacroCount[1], 20);
    EXPECT_EQ(groups.macroNames[1][19], "N19");
    EXPECT_EQ(groups.groupMacroCount[2], 0);
    EXPECT_EQ(groups.macroNames[2][0], "stale");
    // "../A" gets nothing, though A.dat would be found by a path that leaves the folder.
    EXPECT_EQ(groups.groupMacroCount[3], 0);
}

TEST_F(MacroFiles, SaveMacroWritesTheCountAndOneKeyOnly) {
    const fs::path file = dir / "g.dat";
    // A comment line, five keys and a second section around the one key that changes.
    const std::string before =
        "; factory\r\n[Macros]\r\nmacroNum=5\r\n0=a\r\n1=b\r\n2=c\r\n3=d\r\n4=e\r\n[MacrosSet]\r\n0=1\r\n";
    WriteBytes(file, before);
    MacroTable table;
    table.macroCount = 5;
    table.slots[3] = KeyMacro("Three", 2);
    ASSERT_TRUE(SaveMacro(file, table, 3).ok());
    std::string expected = before;
    // Only key 3's value changes. macroNum stays 5 because the table's count is also 5, and
    // everything else is kept byte for byte.
    expected.replace(expected.find("3=d"), 3, "3=" + FormatMacroValue(table.slots[3]));
    EXPECT_EQ(ReadBytes(file), expected);
    // Index 21 is past the table, so nothing is written and the call reports failure.
    EXPECT_FALSE(SaveMacro(file, table, 21).ok());

    table.macroCount = 6;
    // WriteMacroValue is not given the table, so the table's count of 6 cannot reach the file.
    ASSERT_TRUE(WriteMacroValue(file, 0, KeyMacro("Zero", 1)).ok());
    EXPECT_EQ(ReadMacroCount(file), 5);  // the correction leaves the count alone
}

TEST_F(MacroFiles, SaveAllMacrosThenLoadGivesTheSameTable) {
    MacroTable table;
    table.macroCount = 3;
    for (int i = 0; i < 3; ++i) table.slots[U(i)] = KeyMacro("M" + std::to_string(i), 2 + i);
    // Slot 3 lies past macroCount, so it is not saved and must read back as an empty record.
    table.slots[3] = KeyMacro("not saved", 1);
    const fs::path file = dir / "all.dat";
    ASSERT_TRUE(SaveAllMacros(file, table).ok());
    MacroTable back;
    LoadGroupFile(file, back, sink);
    EXPECT_EQ(back.macroCount, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.slots[U(i)], table.slots[U(i)]);
    EXPECT_EQ(back.slots[3], MacroRecord{});
    EXPECT_TRUE(sink.messages().empty());
}

// "New group" makes New.dat. Whatever stands in its place that is not a
// regular file is refused with the file's message: a FIFO is never waited on,
// a link never written through.
TEST_F(MacroFiles, NewGroupFileIsMadeOnlyAsARegularFile) {
    // Every case puts something at New.dat that is not a regular file, and each must be refused
    // with the same message.
    fs::create_directories(macroFolder());
    const fs::path file = macroFolder() / "New.dat";
    WriteBytes(dir / "elsewhere" / "kept.dat", "kept");
    struct Case {
        const char* what;
        std::function<bool()> make;  // false: cannot be made here
    };
    const Case cases[] = {
        {"a FIFO that another program holds open",
         [&] {
             // With its other end held, opening it for writing does not wait:
             // a program that does not look first takes it for the file.
             static int otherEnd = -1;
             if (otherEnd >= 0) ::close(otherEnd);
             // Opening the FIFO read-write and non-blocking holds an end without waiting, so a
             // writer that opens it later does not block.
             if (::mkfifo(file.c_str(), 0600) != 0) return false;
             otherEnd = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
             return otherEnd >= 0;
         }},
        {"a link to another file",
         [&] { return ::symlink((dir / "elsewhere" / "kept.dat").c_str(), file.c_str()) == 0; }},
        {"a folder", [&] { return fs::create_directory(file); }},
        {"a device", [&] { return ::mknod(file.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the previous case left at the path.
        fs::remove_all(file);
        if (!c.make()) {
            // Only making the device needs root, so the device case is skipped when not running as
            // root.
            EXPECT_NE(::geteuid(), 0u) << "only a device needs root to be made";
            continue;
        }
        sink.clear();
        EXPECT_FALSE(CreateEmptyGroupFile(macroFolder(), sink));
        EXPECT_EQ(sink.messages(), std::vector<std::string>{"Create new mac_file Fail!"});
    }
    // The target of the link is unchanged, so no case wrote through the link.
    EXPECT_EQ(ReadBytes(dir / "elsewhere" / "kept.dat"), "kept");
    fs::remove_all(file);
}

TEST_F(MacroFiles, EmptyGroupFileAndExport) {
    fs::create_directories(macroFolder());
    // An existing New.dat with content is truncated, leaving an empty file that counts 0 macros.
    WriteBytes(macroFolder() / "New.dat", "[Macros]\r\nmacroNum=1\r\n");
    EXPECT_TRUE(CreateEmptyGroupFile(macroFolder(), sink));
    EXPECT_EQ(ReadBytes(macroFolder() / "New.dat"), "");
    EXPECT_EQ(ReadMacroCount(macroFolder() / "New.dat"), 0);
    // A folder that does not exist makes creation fail with the same message as a refused path.
    EXPECT_FALSE(CreateEmptyGroupFile(dir / "no" / "folder", sink));
    EXPECT_EQ(sink.messages(), std::vector<std::string>{"Create new mac_file Fail!"});

    sink.clear();
    MacroState none;
    none.folders.macroFolder = macroFolder();
    none.table.macroCount = 1;
    none.table.slots[0] = KeyMacro("Out", 1);
    // With groupCount 0 there is nothing to export from, so the export reports an error and
    // creates no file.
    EXPECT_FALSE(ExportGroup(none, dir / "export.dat", sink).ok());
    EXPECT_EQ(sink.messages(), std::vector<std::string>{"Error!"});
    EXPECT_FALSE(fs::exists(dir / "export.dat"));
    MacroState one = none;
    one.groups.groupCount = 1;
    ASSERT_TRUE(ExportGroup(one, dir / "export.dat", sink).ok());
    // The exported file is exactly what MacroFile writes for the table's one macro.
    EXPECT_EQ(ReadBytes(dir / "export.dat"), MacroFile({KeyMacro("Out", 1)}));
}

TEST_F(MacroFiles, SavingAMacroTheFileAlreadyHoldsWritesNothing) {
    // Spelled by hand: blanks in a field and a key code the table does not
    // know; both read back as the record that was loaded.
    std::string value = FormatMacroValue(KeyMacro("Hand", 2));
    // Event 0's code field gets a code the translation table does not know, and repeatCount's low
    // byte gets leading blanks.
    value.replace(3 * (kEventFieldsStart + 1), 3, "007");
    value.replace(3 * 21, 3, "  1");
    const std::string text = "; by hand\r\n[Macros]\r\nmacroNum=1\r\n0=" + value + "\r\n";
    const fs::path file = dir / "Hand.dat";
    WriteBytes(file, text);
    MacroTable table;
    LoadGroupFile(file, table, sink);
    ASSERT_EQ(table.macroCount, 1);
    ASSERT_TRUE(SaveMacro(file, table, 0).ok());
    // Saving the unchanged macro leaves the file byte for byte as written by hand, because its odd
    // spellings read back as the loaded record.
    EXPECT_EQ(ReadBytes(file), text);

    table.macroCount = 2;  // a new macro: the count differs
    table.slots[1] = KeyMacro("New", 0);
    ASSERT_TRUE(SaveMacro(file, table, 0).ok());
    // Saving slot 0 still rewrites macroNum when the table's count differs from the file's.
    EXPECT_EQ(ReadMacroCount(file), 2);
    table.slots[0].repeatCount = 7;  // an edit
    ASSERT_TRUE(SaveMacro(file, table, 0).ok());
    MacroTable back;
    LoadGroupFile(file, back, sink);
    // After an edit the value is rewritten, and it loads back as the edited record.
    EXPECT_EQ(back.slots[0], table.slots[0]);
    EXPECT_TRUE(sink.messages().empty());
}

TEST_F(MacroFiles, ExportNeverWritesOntoAGroupsFile) {
    MacroState m;
    m.folders.macroFolder = macroFolder();
    m.groups.groupCount = 2;
    m.groups.groupNames[0] = "Office";
    m.groups.groupNames[1] = "Game";
    m.groups.currentGroup = 1;
    m.table.macroCount = 1;
    m.table.slots[0] = KeyMacro("Out", 1);
    // Office is not the current group (currentGroup is 1) and must still be protected.
    WriteBytes(macroFolder() / "Office.dat", MacroFile({KeyMacro("Copy", 2)}));
    WriteBytes(macroFolder() / "Game.dat", MacroFile({KeyMacro("Jump", 1), KeyMacro("Duck", 1)}));
    fs::create_directories(dir / "elsewhere");
    fs::create_symlink(macroFolder() / "Game.dat", dir / "elsewhere" / "link.dat");
    const std::string office = ReadBytes(macroFolder() / "Office.dat"), game = ReadBytes(macroFolder() / "Game.dat");
    // The targets are the current group's file, the same file through "." and through a link in
    // another folder, and another group's file. Each one must be refused.
    for (const fs::path& target : {macroFolder() / "Game.dat", macroFolder() / "." / "Game.dat",
                                   dir / "elsewhere" / "link.dat", macroFolder() / "Office.dat"}) {
        SCOPED_TRACE(target.string());
        sink.clear();
        EXPECT_FALSE(ExportGroup(m, target, sink).ok());
        EXPECT_EQ(sink.messages(), std::vector<std::string>{"Error!"});
        EXPECT_EQ(ReadBytes(macroFolder() / "Office.dat"), office);
        EXPECT_EQ(ReadBytes(macroFolder() / "Game.dat"), game);
    }
    sink.clear();
    // A file in the macro folder that belongs to no group is an allowed target.
    ASSERT_TRUE(ExportGroup(m, macroFolder() / "Spare.dat", sink).ok()) << "a file of no group is fine";
    EXPECT_TRUE(sink.messages().empty());
    EXPECT_EQ(ReadBytes(macroFolder() / "Spare.dat"), MacroFile({KeyMacro("Out", 1)}));
}

TEST(GroupNames, NamesThatCouldLeaveTheFolderAreRefused) {
    // Non-ASCII names, dots inside a name, and 19 characters are all accepted.
    for (const char* good : {"New", "Fire", "连发", "a..b", "Nineteen_characters"})
        EXPECT_TRUE(IsSafeGroupName(good)) << good;
    // Refused names: empty, "." and "..", either slash, a drive-style colon, wildcards, a pipe,
    // control characters, quotes and angle brackets.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "a*", "a?", "a|b", "a\tb", "\"q\"", "<x>"})
        EXPECT_FALSE(IsSafeGroupName(bad)) << bad;
}

TEST(GroupNames, AGroupsFileIsItsNameInTheFolderOrNothing) {
    const fs::path folder = fs::path("macro");
    EXPECT_EQ(GroupFile(folder, "Fire"), folder / "Fire.dat");
    // The expected path is built from a u8 literal, so the comparison does not depend on how
    // narrow strings are encoded.
    EXPECT_EQ(GroupFile(folder, "连发"), folder / fs::path(u8"连发.dat"));
    // A refused name gives an empty path instead of a path outside the folder.
    for (const char* bad : {"", "..", "../x", "a/b"}) EXPECT_TRUE(GroupFile(folder, bad).empty()) << bad;
}

TEST(FolderUtilities, DeleteContentsThenCopyTheFactoryFolder) {
    TempDir dir;
    const fs::path work = dir / "macro", factory = dir / "macroReset", keep = dir / "keep";
    WriteBytes(work / "Old.dat", "old");
    WriteBytes(work / "sub" / "deep" / "x.dat", "x");
    WriteBytes(keep / "precious.dat", "p");
    // A link inside the folder points at a folder outside it holding a file that must survive the
    // delete.
    fs::create_directory_symlink(keep, work / "link");
    WriteBytes(factory / "macroGrp.ini", "grp");
    WriteBytes(factory / "Fire.dat", "fire");
    WriteBytes(factory / "nested" / "n.dat", "n");

    DeleteFolderContents(work);
    EXPECT_TRUE(fs::exists(work));
    // The folder itself stays; nested folders inside it go along with the files.
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_EQ(ReadBytes(keep / "precious.dat"), "p");  // a link is removed, not followed

    WriteBytes(work / "Fire.dat", "user's");
    CopyFolder(factory, work);
    // Copying overwrites a file already in the target, and it carries nested folders along.
    EXPECT_EQ(ReadBytes(work / "Fire.dat"), "fire");
    EXPECT_EQ(ReadBytes(work / "macroGrp.ini"), "grp");
    EXPECT_EQ(ReadBytes(work / "nested" / "n.dat"), "n");
    CopyFolder(dir / "absent", dir / "made");
    // A source that does not exist still leaves the target folder created.
    EXPECT_TRUE(fs::is_directory(dir / "made"));
}

}  // namespace
}  // namespace kx700::macro
