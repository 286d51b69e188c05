#pragma once

// The bit fields inside the mouse's bytes, each packed and unpacked in one
// place: the apply and the simulated firmware write with these, the memory
// description and the protocol read with them. Addresses are in memory_map.h.
//
// The encoders add their fields the way the mouse has always been sent them:
// a value too wide for its field (a hand-edited config.ini can hold any
// number) carries into the next field instead of being cut, so the bytes of
// such a record stay what earlier versions wrote.
#include <array>
#include <cstddef>
#include <cstdint>

#include "device/memory_map.h"
#include "device/report_layout.h"

namespace kx700::device::wire {

namespace detail {
constexpr std::uint8_t Low8(std::int64_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
}  // namespace detail

// --- Device function codes: bits 0-4 of a button byte.
inline constexpr std::uint8_t kCodeNothing = 0x00;
inline constexpr std::uint8_t kCodeLeftClick = 0x01;
inline constexpr std::uint8_t kCodeRightClick = 0x02;
inline constexpr std::uint8_t kCodeMiddleClick = 0x03;
inline constexpr std::uint8_t kCodeForward = 0x04;
inline constexpr std::uint8_t kCodeBack = 0x05;
inline constexpr std::uint8_t kCodeCpiCycle = 0x06;
inline constexpr std::uint8_t kCodeDoubleClick = 0x07;
inline constexpr std::uint8_t kCodeScrollUp = 0x08;
inline constexpr std::uint8_t kCodeScrollDown = 0x09;
inline constexpr std::uint8_t kCodeCpiUp = 0x0B;
inline constexpr std::uint8_t kCodeCpiDown = 0x0C;
inline constexpr std::uint8_t kCodeMacro = 0x0D;       // plays the block its descriptor points at
inline constexpr std::uint8_t kCodeMacroMode2 = 0x0E;  // the same, until pressed again
inline constexpr std::uint8_t kCodeConsumer = 0x0F;    // sends its descriptor's consumer usage
inline constexpr std::uint8_t kCodeRapidFire = 0x15;
inline constexpr std::uint8_t kCodeProfileKey1 = 0x17;
inline constexpr std::uint8_t kCodeProfileKey2 = 0x19;
inline constexpr std::uint8_t kCodeProfileKey3 = 0x1A;

// Codes whose slot descriptor the mouse reads; the macro codes also play a data block.
constexpr bool HasDescriptor(unsigned code) {
    return code == kCodeMacro || code == kCodeMacroMode2 || code == kCodeConsumer;
}
constexpr bool HasBlock(unsigned code) { return code == kCodeMacro || code == kCodeMacroMode2; }

// --- The button byte: function code, reaction lighting on, reaction type.
inline constexpr unsigned kReactionTypes = 4;
struct ButtonByte {
    std::uint8_t code = 0;
    bool reaction = false;
    std::uint8_t reactionType = 0;
    constexpr bool operator==(const ButtonByte&) const = default;
};
constexpr std::uint8_t EncodeButtonByte(std::int64_t code, std::int64_t reactionOn, std::int64_t reactionType) {
    return detail::Low8(code + std::int64_t{mem::kReactionOn} * reactionOn +
                        (std::int64_t{1} << mem::kReactionTypeShift) * reactionType);
}
constexpr ButtonByte DecodeButtonByte(unsigned byte) {
    return {static_cast<std::uint8_t>(byte & mem::kButtonCodeMask), (byte & mem::kReactionOn) != 0,
            static_cast<std::uint8_t>((byte >> mem::kReactionTypeShift) & (kReactionTypes - 1))};
}

// --- The active profile byte: the profile, and a tag that says an apply wrote it.
inline constexpr unsigned kProfileBits = 3;              // four profiles
inline constexpr unsigned kActiveProfileTagBits = 0x1F;  // below the profile
constexpr std::uint8_t EncodeActiveProfile(int profile) {
    return detail::Low8(((std::int64_t{profile} & kProfileBits) << mem::kActiveProfileShift) + mem::kActiveProfileTag);
}
constexpr int DecodeActiveProfile(unsigned byte) {
    return static_cast<int>((byte >> mem::kActiveProfileShift) & kProfileBits);
}
constexpr bool IsActiveProfileTagged(unsigned byte) { return (byte & kActiveProfileTagBits) == mem::kActiveProfileTag; }

// --- CPI: two level codes a byte (the even level high), the current level
// with its bias, one enable bit a level.
inline constexpr unsigned kNibbleBits = 0x0F;
inline constexpr unsigned kNibbleShift = 4;
constexpr std::uint8_t EncodeCpiCodePair(unsigned evenCode, unsigned oddCode) {
    return detail::Low8(evenCode << kNibbleShift | oddCode);
}
constexpr unsigned DecodeCpiCode(unsigned byte, unsigned level) {
    return level % 2 == 0 ? byte >> kNibbleShift : byte & kNibbleBits;
}

inline constexpr unsigned kCpiLevelBits = 7;
constexpr std::uint8_t EncodeCpiLevel(int level) {
    return detail::Low8(mem::kCpiLevelBias + (std::int64_t{level} & kCpiLevelBits));
}
constexpr unsigned DecodeCpiLevel(unsigned byte) { return (byte - mem::kCpiLevelBias) & kCpiLevelBits; }

inline constexpr unsigned kCpiEnableBits = (1u << mem::kCpiLevels) - 1;
constexpr std::uint8_t EncodeCpiEnabled(const std::array<std::uint8_t, mem::kCpiLevels>& enabled) {
    unsigned mask = 0;
    for (unsigned i = 0; i < mem::kCpiLevels; ++i) mask |= enabled[i] ? 1u << i : 0u;
    return detail::Low8(mask);
}
constexpr bool DecodeCpiEnabled(unsigned byte, unsigned level) { return ((byte >> level) & 1) != 0; }

// --- Lighting: the mode register, its aux bit and the speed in one byte;
// symmetry, direction and the device nibble in another; the brightness.
inline constexpr unsigned kLightingRegisterShift = 4;
inline constexpr unsigned kLightingAuxShift = 3;
inline constexpr unsigned kLightingSpeedBits = 7;
struct LightingMode {
    unsigned modeRegister = 0;
    bool aux = false;
    unsigned speed = 0;
    constexpr bool operator==(const LightingMode&) const = default;
};
constexpr std::uint8_t EncodeLightingMode(int modeRegister, int aux, int speed) {
    return detail::Low8((std::int64_t{modeRegister} << kLightingRegisterShift) +
                        (std::int64_t{aux} << kLightingAuxShift) + (std::int64_t{speed} & kLightingSpeedBits));
}
constexpr LightingMode DecodeLightingMode(unsigned byte) {
    return {byte >> kLightingRegisterShift, ((byte >> kLightingAuxShift) & 1) != 0, byte & kLightingSpeedBits};
}

inline constexpr unsigned kSymmetryShift = 6;
inline constexpr unsigned kDirectionShift = 4;
inline constexpr unsigned kDirectionBits = 3;
struct LightingFeature {
    bool symmetric = false;
    unsigned direction = 0;
    unsigned deviceNibble = 0;
    constexpr bool operator==(const LightingFeature&) const = default;
};
constexpr std::uint8_t EncodeLightingFeature(int symmetric, int direction, int deviceNibble) {
    return detail::Low8(((std::int64_t{symmetric} & 1) << kSymmetryShift) +
                        ((std::int64_t{direction} & kDirectionBits) << kDirectionShift) + deviceNibble);
}
constexpr LightingFeature DecodeLightingFeature(unsigned byte) {
    return {((byte >> kSymmetryShift) & 1) != 0, (byte >> kDirectionShift) & kDirectionBits, byte & kNibbleBits};
}

inline constexpr unsigned kBrightnessShift = 4;
inline constexpr unsigned kBrightnessBits = 7;
constexpr std::uint8_t EncodeBrightness(int brightness) {
    return detail::Low8((std::int64_t{brightness} & kBrightnessBits) << kBrightnessShift);
}
constexpr unsigned DecodeBrightness(unsigned byte) { return (byte >> kBrightnessShift) & kBrightnessBits; }

// --- Colour cycle: two bits a CPI level (the mouse reads the low one), the
// user colours in bit 7.
inline constexpr unsigned kCycleBitsPerLevel = 2;
inline constexpr unsigned kUserColoursBit = 7;
constexpr std::uint8_t EncodeCycleColours(const std::array<std::int32_t, mem::kCpiLevels>& cycle,
                                          std::int32_t userColours) {
    std::int64_t v = std::int64_t{userColours} << kUserColoursBit;
    for (unsigned i = 0; i < mem::kCpiLevels; ++i) v += std::int64_t{cycle[i]} << (kCycleBitsPerLevel * i);
    return detail::Low8(v);
}
constexpr bool DecodeCycleColour(unsigned byte, unsigned level) {
    return ((byte >> (kCycleBitsPerLevel * level)) & 1) != 0;
}
constexpr bool DecodeUserColours(unsigned byte) { return ((byte >> kUserColoursBit) & 1) != 0; }

// --- Slot descriptors (layout in memory_map.h).
inline constexpr unsigned kEventsLowBits = 7;
inline constexpr std::int32_t kMaxEvents = (1 << (kEventsLowBits + 6)) - 1;
inline constexpr std::int32_t kMaxBlockAddress = (1 << 14) - 1;
struct Descriptor {
    int pollIntervalMs = 1;  // 1 to 256
    std::int32_t events = 0;
    std::uint8_t keyUsage = 0;
    std::uint16_t consumerUsage = 0;
    std::int32_t blockAddress = 0;
    bool runMode1 = false;    // while held
    bool runMode2 = false;    // until pressed again
    bool blockFlag = false;   // flag B of the other modes, beside the block address
    bool eventsFlag = false;  // flag B of modes 1 and 2, beside the event count
    constexpr bool operator==(const Descriptor&) const = default;
};
using DescriptorBytes = std::array<std::uint8_t, mem::kDescriptorSize>;
constexpr DescriptorBytes EncodeDescriptor(const Descriptor& d) {
    const std::int64_t eventsLowMask = (1 << kEventsLowBits) - 1;
    DescriptorBytes b{};
    b[mem::kDescPollInterval] = detail::Low8(d.pollIntervalMs - 1);
    b[mem::kDescEventsLow] = detail::Low8((d.events & eventsLowMask) + (d.runMode2 ? mem::kDescRunMode2 : 0));
    b[mem::kDescKeyUsage] = d.keyUsage;
    b[mem::kDescConsumerUsage] = detail::Low8(d.consumerUsage);
    b[mem::kDescConsumerUsage + 1] = detail::Low8(d.consumerUsage >> 8);
    b[mem::kDescBlockLow] = detail::Low8(d.blockAddress);
    b[mem::kDescBlockHigh] = detail::Low8(((d.blockAddress >> 8) & mem::kDescSixBits) +
                                          (d.blockFlag ? mem::kDescFlag : 0) + (d.runMode1 ? mem::kDescRunMode1 : 0));
    b[mem::kDescEventsHigh] =
        detail::Low8(((d.events >> kEventsLowBits) & mem::kDescSixBits) + (d.eventsFlag ? mem::kDescFlag : 0));
    return b;
}
constexpr Descriptor DecodeDescriptor(const DescriptorBytes& b) {
    const unsigned eventsLowMask = (1u << kEventsLowBits) - 1;
    const unsigned blockHigh = b[mem::kDescBlockHigh], eventsHigh = b[mem::kDescEventsHigh];
    Descriptor d;
    d.pollIntervalMs = b[mem::kDescPollInterval] + 1;
    d.events = static_cast<std::int32_t>((b[mem::kDescEventsLow] & eventsLowMask) | (eventsHigh & mem::kDescSixBits)
                                                                                        << kEventsLowBits);
    d.keyUsage = b[mem::kDescKeyUsage];
    d.consumerUsage = static_cast<std::uint16_t>(b[mem::kDescConsumerUsage] | b[mem::kDescConsumerUsage + 1] << 8);
    d.blockAddress = static_cast<std::int32_t>(b[mem::kDescBlockLow] | (blockHigh & mem::kDescSixBits) << 8);
    d.runMode1 = (blockHigh & mem::kDescRunMode1) != 0;
    d.runMode2 = (b[mem::kDescEventsLow] & mem::kDescRunMode2) != 0;
    d.blockFlag = (blockHigh & mem::kDescFlag) != 0;
    d.eventsFlag = (eventsHigh & mem::kDescFlag) != 0;
    return d;
}

// A macro's stored mode byte as the descriptor's run flags: bits 0-1 the run
// mode, bit 2 flag B of modes 0 and 3, bit 3 flag B of modes 1 and 2.
inline constexpr std::uint8_t kModeRunBits = 0x03;
inline constexpr std::uint8_t kModeBlockFlag = 0x04;
inline constexpr std::uint8_t kModeEventsFlag = 0x08;
struct RunFlags {
    bool runMode1 = false;
    bool runMode2 = false;
    bool blockFlag = false;
    bool eventsFlag = false;
    constexpr bool operator==(const RunFlags&) const = default;
};
constexpr RunFlags RunFlagsOf(unsigned modeByte) {
    const unsigned run = modeByte & kModeRunBits;
    const bool r1 = run == 1, r2 = run == 2;
    return {r1, r2, !r1 && !r2 && (modeByte & kModeBlockFlag) != 0, (r1 || r2) && (modeByte & kModeEventsFlag) != 0};
}
constexpr std::uint8_t ModeByteOf(const RunFlags& f) {
    return static_cast<std::uint8_t>((f.runMode1   ? 1
                                      : f.runMode2 ? 2
                                                   : 0) |
                                     (f.blockFlag ? kModeBlockFlag : 0) | (f.eventsFlag ? kModeEventsFlag : 0));
}

// --- Status reply bytes 6 (memory bank bit 1, profile bits 2-3) and 7 (the
// device nibble). The setters keep the bits around their field.
inline constexpr unsigned kStatusBankShift = 1;
inline constexpr unsigned kStatusProfileShift = 2;
constexpr int DecodeStatusBank(unsigned byte6) { return static_cast<int>((byte6 >> kStatusBankShift) & 1); }
constexpr int DecodeStatusProfile(unsigned byte6) {
    return static_cast<int>((byte6 >> kStatusProfileShift) & kProfileBits);
}
constexpr int DecodeStatusNibble(unsigned byte7) { return static_cast<int>(byte7 & kNibbleBits); }
constexpr std::uint8_t WithStatusBank(unsigned byte6, int bank) {
    return detail::Low8((byte6 & ~(1u << kStatusBankShift)) | static_cast<unsigned>(bank & 1) << kStatusBankShift);
}
constexpr std::uint8_t WithStatusProfile(unsigned byte6, int profile) {
    return detail::Low8((byte6 & ~(kProfileBits << kStatusProfileShift)) |
                        (static_cast<unsigned>(profile) & kProfileBits) << kStatusProfileShift);
}
constexpr std::uint8_t WithStatusNibble(unsigned byte7, int nibble) {
    return detail::Low8((byte7 & ~kNibbleBits) | (static_cast<unsigned>(nibble) & kNibbleBits));
}

// --- Input reports: a button event carries the button's code, and its state
// byte the CPI level the button chose.
constexpr std::uint8_t EncodeButtonEvent(int code) {
    return detail::Low8(EVT_BUTTON_BASE + (code & static_cast<int>(kNibbleBits)));
}
constexpr int DecodeButtonEvent(unsigned event) { return static_cast<int>(event) - EVT_BUTTON_BASE; }
constexpr std::uint8_t EncodeLevelState(int level) { return detail::Low8(kLevelFlag | (level & kLevelMask)); }
constexpr bool HasLevel(unsigned state) { return (state & kLevelFlag) != 0; }
constexpr int DecodeLevelState(unsigned state) { return static_cast<int>(state & kLevelMask); }

}  // namespace kx700::device::wire
