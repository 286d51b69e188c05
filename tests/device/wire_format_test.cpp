/*
 * Checks the helpers that pack button, profile, CPI, lighting, status, descriptor and input-event
 * fields into bytes and unpack them again. Round-trip tests walk each field over its whole range
 * and expect decode to undo encode; the status tests also expect each setter to leave the other
 * bits alone. The pinned test fixes the exact bytes, including how out-of-range values are masked
 * or spill into the next field. RunFlagsOf and ModeByteOf round-trip only for the mode bytes
 * listed, because several low nibbles give the same flags.
 */
#include "device/wire_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace kx700::device::wire {
namespace {

// Every value a field can hold comes back from its byte.
TEST(WireFormatTest, ButtonAndSharedFieldsComeBackOverTheirWholeRange) {
    // Runs through every combination of code, on flag and reaction type, so a field that spilled
    // into another would break some combination.
    for (unsigned code = 0; code <= mem::kButtonCodeMask; ++code) {
        for (int on = 0; on <= 1; ++on) {
            for (unsigned type = 0; type < kReactionTypes; ++type) {
                const ButtonByte want{static_cast<std::uint8_t>(code), on == 1, static_cast<std::uint8_t>(type)};
                EXPECT_EQ(DecodeButtonByte(EncodeButtonByte(code, on, type)), want) << code << " " << on << " " << type;
            }
        }
    }
    // Profile 0 still encodes to a nonzero byte (0x02 in the pinned cases), which is why a zero
    // byte can mean "never written".
    for (int profile = 0; profile < kProfileSlots; ++profile) {
        const std::uint8_t byte = EncodeActiveProfile(profile);
        EXPECT_EQ(DecodeActiveProfile(byte), profile);
        EXPECT_TRUE(IsActiveProfileTagged(byte)) << profile;
    }
    EXPECT_FALSE(IsActiveProfileTagged(0)) << "a never written byte names no profile";

    // EncodeCpiCodePair(1, 2) gives 0x12: the even code sits in the high nibble and reads back at
    // index 0, the odd code sits in the low nibble and reads back at index 3.
    for (unsigned even = 0; even <= kNibbleBits; ++even) {
        for (unsigned odd = 0; odd <= kNibbleBits; ++odd) {
            const std::uint8_t byte = EncodeCpiCodePair(even, odd);
            EXPECT_EQ(DecodeCpiCode(byte, 0), even);
            EXPECT_EQ(DecodeCpiCode(byte, 3), odd);
        }
    }
    // The level fills the low three bits over 0x18, so 0 gives 0x18 and 7 gives 0x1F.
    for (int level = 0; level <= static_cast<int>(kCpiLevelBits); ++level)
        EXPECT_EQ(DecodeCpiLevel(EncodeCpiLevel(level)), static_cast<unsigned>(level));
    for (unsigned mask = 0; mask <= kCpiEnableBits; ++mask) {
        std::array<std::uint8_t, mem::kCpiLevels> on{};
        // Bit i of mask switches level i on; {1, 0, 1, 1} packs to 0x0D.
        for (unsigned i = 0; i < on.size(); ++i) on[i] = (mask >> i) & 1;
        const std::uint8_t byte = EncodeCpiEnabled(on);
        for (unsigned i = 0; i < on.size(); ++i) EXPECT_EQ(DecodeCpiEnabled(byte, i), on[i] == 1) << mask << " " << i;
    }
}

TEST(WireFormatTest, LightingFieldsComeBackOverTheirWholeRange) {
    // Register in the high nibble, aux flag in bit 3, speed in the low three bits: (1, on, 3)
    // gives 0x1B.
    for (int reg = 0; reg <= static_cast<int>(kNibbleBits); ++reg) {
        for (int aux = 0; aux <= 1; ++aux) {
            for (int speed = 0; speed <= static_cast<int>(kLightingSpeedBits); ++speed) {
                const LightingMode want{static_cast<unsigned>(reg), aux == 1, static_cast<unsigned>(speed)};
                EXPECT_EQ(DecodeLightingMode(EncodeLightingMode(reg, aux, speed)), want) << reg << aux << speed;
            }
        }
    }
    // Symmetric flag in bit 6, direction in bits 4 and 5, nibble in the low four bits: (1, 3,
    // 0x0A) gives 0x7A.
    for (int symmetric = 0; symmetric <= 1; ++symmetric) {
        for (int direction = 0; direction <= static_cast<int>(kDirectionBits); ++direction) {
            for (int nibble = 0; nibble <= static_cast<int>(kNibbleBits); ++nibble) {
                const LightingFeature want{symmetric == 1, static_cast<unsigned>(direction),
                                           static_cast<unsigned>(nibble)};
                EXPECT_EQ(DecodeLightingFeature(EncodeLightingFeature(symmetric, direction, nibble)), want);
            }
        }
    }
    // Brightness sits in bits 4 to 6, so 7 gives 0x70.
    for (int b = 0; b <= static_cast<int>(kBrightnessBits); ++b)
        EXPECT_EQ(DecodeBrightness(EncodeBrightness(b)), static_cast<unsigned>(b));
    // Cycle colours take bits 0, 2, 4 and 6 and the user flag takes bit 7, so all four plus user
    // gives 0xD5.
    for (unsigned mask = 0; mask <= kCpiEnableBits; ++mask) {
        for (int user = 0; user <= 1; ++user) {
            std::array<std::int32_t, mem::kCpiLevels> cycle{};
            for (unsigned i = 0; i < cycle.size(); ++i) cycle[i] = static_cast<std::int32_t>((mask >> i) & 1);
            const std::uint8_t byte = EncodeCycleColours(cycle, user);
            for (unsigned i = 0; i < cycle.size(); ++i) EXPECT_EQ(DecodeCycleColour(byte, i), cycle[i] == 1);
            EXPECT_EQ(DecodeUserColours(byte), user == 1);
        }
    }
}

TEST(WireFormatTest, DescriptorFieldsComeBackOverTheirWholeRange) {
    // Each field of the base sits well inside its range, so changing one field at a time shows
    // which one leaks.
    const Descriptor base{5, 300, 0x2C, 0x0223, 0x0A48, false, false, false, false};
    const auto same = [](const Descriptor& d) { return DecodeDescriptor(EncodeDescriptor(d)); };
    // 256 intervals fit in one byte because 1 is stored as 0x00.
    for (int poll = 1; poll <= 256; ++poll) {
        Descriptor d = base;
        d.pollIntervalMs = poll;
        EXPECT_EQ(same(d), d);
    }
    for (std::int32_t events = 0; events <= kMaxEvents; ++events) {
        Descriptor d = base;
        d.events = events;
        ASSERT_EQ(same(d), d) << events;
    }
    for (std::int32_t address = 0; address <= kMaxBlockAddress; ++address) {
        Descriptor d = base;
        d.blockAddress = address;
        ASSERT_EQ(same(d), d) << address;
    }
    // The step 0x0101 runs both bytes of the usage through all 256 values together; keyUsage takes
    // the low byte.
    for (unsigned usage = 0; usage <= 0xFFFF; usage += 0x0101) {
        Descriptor d = base;
        d.consumerUsage = static_cast<std::uint16_t>(usage);
        d.keyUsage = static_cast<std::uint8_t>(usage);
        EXPECT_EQ(same(d), d);
    }
    // Flags beside full fields: a flag must not reach into the numbers or the numbers into a flag.
    for (unsigned flags = 0; flags < 16; ++flags) {
        // Every numeric field at its maximum alongside each flag combination, then events and
        // address at zero, so both carry directions are tested.
        Descriptor d{1,
                     kMaxEvents,
                     0xFF,
                     0xFFFF,
                     kMaxBlockAddress,
                     (flags & 1) != 0,
                     (flags & 2) != 0,
                     (flags & 4) != 0,
                     (flags & 8) != 0};
        EXPECT_EQ(same(d), d) << flags;
        d.events = 0;
        d.blockAddress = 0;
        EXPECT_EQ(same(d), d) << flags;
    }
}

TEST(WireFormatTest, RunFlagsAndModeBytesMapBothWays) {
    // Only these mode bytes are expected to come back; others map onto the same flags.
    for (unsigned mode : {0u, 1u, 2u, 4u, 9u, 10u}) EXPECT_EQ(ModeByteOf(RunFlagsOf(mode)), mode);
    const RunFlags valid[] = {{},
                              {true, false, false, false},
                              {false, true, false, false},
                              {false, false, true, false},
                              {true, false, false, true},
                              {false, true, false, true}};
    for (const RunFlags& f : valid) EXPECT_EQ(RunFlagsOf(ModeByteOf(f)), f);
}

TEST(WireFormatTest, StatusSettersChangeOnlyTheirFieldAndComeBack) {
    // For every starting byte: the bank owns bit 0x02, the profile bits 0x0C and the nibble the
    // low four bits.
    for (unsigned before = 0; before <= 0xFF; ++before) {
        for (int bank = 0; bank <= 1; ++bank) {
            const std::uint8_t b = WithStatusBank(before, bank);
            EXPECT_EQ(DecodeStatusBank(b), bank);
            EXPECT_EQ(b & ~0x02u, before & ~0x02u) << before;
        }
        for (int profile = 0; profile < kProfileSlots; ++profile) {
            const std::uint8_t b = WithStatusProfile(before, profile);
            EXPECT_EQ(DecodeStatusProfile(b), profile);
            EXPECT_EQ(b & ~0x0Cu, before & ~0x0Cu) << before;
        }
        for (int nibble = 0; nibble <= static_cast<int>(kNibbleBits); ++nibble) {
            const std::uint8_t b = WithStatusNibble(before, nibble);
            EXPECT_EQ(DecodeStatusNibble(b), nibble);
            EXPECT_EQ(b & 0xF0u, before & 0xF0u) << before;
        }
    }
}

TEST(WireFormatTest, InputEventsComeBack) {
    // Button events pack the code under 0xF0, so a report byte such as 0xF6 decodes to code 6.
    for (int code = 0; code <= static_cast<int>(kNibbleBits); ++code)
        EXPECT_EQ(DecodeButtonEvent(EncodeButtonEvent(code)), code);
    for (int level = 0; level <= kLevelMask; ++level) {
        const std::uint8_t state = EncodeLevelState(level);
        EXPECT_TRUE(HasLevel(state));
        EXPECT_EQ(DecodeLevelState(state), level);
    }
    // Only a state with its high bit set carries a level; 0x01 has no level.
    EXPECT_FALSE(HasLevel(0x01)) << "a plain press carries no level";
}

// The bytes earlier versions wrote for these values: the mouse and the saved
// simulated mice hold them, so they must not move. Values too wide for their
// field carry into the next one as they always did.
TEST(WireFormatTest, KnownValuesPackToTheBytesTheMouseHasAlwaysBeenSent) {
    struct Pinned {
        const char* what;
        // Computed when the table is built, so every encoder call runs before any comparison.
        std::uint8_t got;
        std::uint8_t want;
    };
    // EncodeButtonByte puts the code in the low five bits, the on flag at bit 5 and the type at
    // bits 6 and 7. An on flag of 2 carries into bit 6 (0x41), and type 4 shifts off the byte
    // (0x01). Profiles 5 and -1 wrap onto 1 and 3.
    const Pinned cases[] = {
        {"button nothing", EncodeButtonByte(0, 0, 0), 0x00},
        {"button macro, reaction on", EncodeButtonByte(0x0D, 1, 0), 0x2D},
        {"button profile key 3, reaction type 3", EncodeButtonByte(0x1A, 1, 3), 0xFA},
        {"button consumer, reaction type 2 off", EncodeButtonByte(0x0F, 0, 2), 0x8F},
        {"button reaction flag 2 carries", EncodeButtonByte(0x01, 2, 0), 0x41},
        {"button reaction type 4 falls off", EncodeButtonByte(0x01, 0, 4), 0x01},
        {"button reaction type -1", EncodeButtonByte(0x05, 1, -1), 0xE5},
        {"active profile 0", EncodeActiveProfile(0), 0x02},
        {"active profile 1", EncodeActiveProfile(1), 0x22},
        {"active profile 2", EncodeActiveProfile(2), 0x42},
        {"active profile 3", EncodeActiveProfile(3), 0x62},
        {"active profile 5", EncodeActiveProfile(5), 0x22},
        {"active profile -1", EncodeActiveProfile(-1), 0x62},
        {"cpi codes 1 2", EncodeCpiCodePair(1, 2), 0x12},
        {"cpi codes 15 15", EncodeCpiCodePair(15, 15), 0xFF},
        {"cpi codes 0 9", EncodeCpiCodePair(0, 9), 0x09},
        {"cpi level 0", EncodeCpiLevel(0), 0x18},
        {"cpi level 3", EncodeCpiLevel(3), 0x1B},
        {"cpi level 7", EncodeCpiLevel(7), 0x1F},
        {"cpi level 8", EncodeCpiLevel(8), 0x18},
        {"cpi level -1", EncodeCpiLevel(-1), 0x1F},
        {"cpi enabled 1011", EncodeCpiEnabled({1, 0, 1, 1}), 0x0D},
        {"cpi enabled 1111", EncodeCpiEnabled({1, 1, 1, 1}), 0x0F},
        {"cpi enabled none", EncodeCpiEnabled({0, 0, 0, 0}), 0x00},
        {"cpi enabled by 2", EncodeCpiEnabled({2, 0, 0, 0}), 0x01},
        {"lighting 0 0 0", EncodeLightingMode(0, 0, 0), 0x00},
        {"lighting 1 aux 3", EncodeLightingMode(1, 1, 3), 0x1B},
        {"lighting 7 0 7", EncodeLightingMode(7, 0, 7), 0x77},
        {"lighting speed 9", EncodeLightingMode(3, 0, 9), 0x31},
        {"lighting 15 aux 7", EncodeLightingMode(15, 1, 7), 0xFF},
        {"lighting register 16", EncodeLightingMode(16, 0, 0), 0x00},
        {"cycle 1010", EncodeCycleColours({1, 0, 1, 0}, 0), 0x11},
        {"cycle all, user", EncodeCycleColours({1, 1, 1, 1}, 1), 0xD5},
        {"cycle none, user", EncodeCycleColours({0, 0, 0, 0}, 1), 0x80},
        {"cycle 2 carries", EncodeCycleColours({2, 0, 0, 0}, 0), 0x02},
        {"cycle user 2 falls off", EncodeCycleColours({0, 0, 0, 1}, 2), 0x40},
        {"feature symmetric 3 A", EncodeLightingFeature(1, 3, 0x0A), 0x7A},
        {"feature none", EncodeLightingFeature(0, 0, 0), 0x00},
        {"feature masked", EncodeLightingFeature(3, 5, 5), 0x55},
        {"feature -1 -1 F", EncodeLightingFeature(-1, -1, 15), 0x7F},
        {"brightness 0", EncodeBrightness(0), 0x00},
        {"brightness 7", EncodeBrightness(7), 0x70},
        {"brightness 9", EncodeBrightness(9), 0x10},
        {"brightness -1", EncodeBrightness(-1), 0x70},
        {"status bank 1 profile 2", WithStatusProfile(WithStatusBank(0x00, 1), 2), 0x0A},
        {"status clears 0 0", WithStatusProfile(WithStatusBank(0xFF, 0), 0), 0xF1},
        {"status keeps 1 3", WithStatusProfile(WithStatusBank(0xF1, 1), 3), 0xFF},
        {"status bank 3 profile 5", WithStatusProfile(WithStatusBank(0x00, 3), 5), 0x06},
        {"status profile 1 over FF", WithStatusProfile(0xFF, 1), 0xF7},
        {"status profile 3 over 02", WithStatusProfile(0x02, 3), 0x0E},
        {"status profile 6", WithStatusProfile(0x00, 6), 0x08},
        {"nibble A", WithStatusNibble(0x00, 0x0A), 0x0A},
        {"nibble 3 over A5", WithStatusNibble(0xA5, 3), 0xA3},
        {"nibble 1F", WithStatusNibble(0x30, 0x1F), 0x3F},
        {"button event 3", EncodeButtonEvent(3), 0xF3},
        {"button event 0x13", EncodeButtonEvent(0x13), 0xF3},
        {"level 2", EncodeLevelState(2), 0x82},
        {"level 9", EncodeLevelState(9), 0x81},
    };
    // Compared as int so a failure prints numbers instead of raw characters. Status arguments are
    // masked: bank 3 acts as 1 and profile 5 as 1, giving 0x06, and nibble 0x1F keeps only 0xF.
    for (const Pinned& c : cases) EXPECT_EQ(int{c.got}, int{c.want}) << c.what;

    struct PinnedDescriptor {
        Descriptor in;
        DescriptorBytes want;
    };
    // The poll interval is stored minus one (1 gives 0x00, 4 gives 0x03, 0 gives 0xFF). The
    // consumer usage goes low byte first (0x0223 gives 23 02), and the block address's low byte is
    // byte 5. The flags share bytes 6 and 7 with the high bits of the address and the event count,
    // and -1 and -8 wrap to all-ones bits.
    const PinnedDescriptor descriptors[] = {
        {{1, 0, 0xFF, 0, 0x240, false, false, false, false}, {0x00, 0x00, 0xFF, 0x00, 0x00, 0x40, 0x02, 0x00}},
        {{4, 300, 0x04, 0xE9, 0x1238, true, false, false, true}, {0x03, 0x2C, 0x04, 0xE9, 0x00, 0x38, 0x92, 0x42}},
        {{8, 0x1FFF, 0, 0x223, 0x3FF8, false, true, false, true}, {0x07, 0xFF, 0x00, 0x23, 0x02, 0xF8, 0x3F, 0x7F}},
        {{2, 5, 0, 0, 0x7F8, false, false, true, false}, {0x01, 0x05, 0x00, 0x00, 0x00, 0xF8, 0x47, 0x00}},
        {{0, -1, 0, 0, -8, true, true, true, true}, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0xFF, 0x7F}},
    };
    for (const PinnedDescriptor& c : descriptors)
        EXPECT_EQ(EncodeDescriptor(c.in), c.want) << c.in.events << " events at " << c.in.blockAddress;

    // Run flags of every mode byte's low nibble: mode 1 while held, 2 until
    // pressed again; flag B beside the block for the others, beside the
    // events for those two.
    const RunFlags byMode[16] = {
        {false, false, false, false}, {true, false, false, false}, {false, true, false, false},
        {false, false, false, false}, {false, false, true, false}, {true, false, false, false},
        {false, true, false, false},  {false, false, true, false}, {false, false, false, false},
        {true, false, false, true},   {false, true, false, true},  {false, false, false, false},
        {false, false, true, false},  {true, false, false, true},  {false, true, false, true},
        {false, false, true, false},
    };
    // Modes 0, 3, 8 and 11 give no flags, and 5 gives the same flags as 1, so RunFlagsOf cannot be
    // undone for every byte.
    for (unsigned mode = 0; mode < 16; ++mode) EXPECT_EQ(RunFlagsOf(mode), byMode[mode]) << mode;
}

}  // namespace
}  // namespace kx700::device::wire
