/*
 * Reads a byte image of the mouse's memory into a MemorySummary and can render that summary as
 * text in English or Chinese. SummariseMemory wraps the bytes in an Image, which reads any address
 * past the end as zero. It then fills each profile's button entries, the shared CPI, lighting and
 * rapid-fire settings, and the first eight bytes of every macro block a descriptor points at.
 * DescribeMemory builds that summary and prints one line if every byte is zero. Otherwise it
 * writes profiles, shared settings and blocks with the Words table of the chosen language.
 * Function names stored in the summary are English; the description looks them up again per
 * language.
 */
#include "device/memory_description.h"

#include <algorithm>
#include <array>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>

#include "device/memory_map.h"
#include "device/wire_format.h"
#include "settings/mouse_settings.h"

namespace kx700::device {
namespace {

// Bounds-checked view of the image: at() returns 0 for any address at or past the end, so a short
// image reads as if padded with zeros. word() is little-endian: 0x34 at a and 0x12 at a+1 give
// 0x1234.
class Image {
public:
    explicit Image(std::span<const std::uint8_t> m) : m_(m) {}
    unsigned at(unsigned address) const { return address < m_.size() ? m_[address] : 0u; }
    unsigned word(unsigned address) const { return at(address) | at(address + 1) << 8; }

private:
    std::span<const std::uint8_t> m_;
};

// Width is a minimum with zero fill, so Hex(10) gives "0x0A" and Hex(0x1A2, 4) gives "0x01A2". A
// wider value is never cut.
std::string Hex(unsigned v, int width = 2) {
    std::ostringstream s;
    s << "0x" << std::uppercase << std::hex << std::setw(width) << std::setfill('0') << v;
    return s.str();
}

// Maps a stored CPI code back to a CPI value through its index in kCpiCodeOfStep. The first
// matching index wins, and a code not in the table gives 0.
int CpiOfCode(unsigned code) {
    const auto& codes = mem::kCpiCodeOfStep;
    const auto it = std::find(codes.begin(), codes.end(), code);
    return it == codes.end() ? 0 : CpiOfStep(static_cast<int>(it - codes.begin()));
}

// The names the window shows for the functions behind these codes.
std::string FunctionName(unsigned code, bool english) {
    struct Name {
        unsigned code;
        const char* en;
        const char* cn;
    };
    static constexpr Name kNames[] = {
        {wire::kCodeNothing, "nothing", "无"},
        {wire::kCodeLeftClick, "left click", "左键"},
        {wire::kCodeRightClick, "right click", "右键"},
        {wire::kCodeMiddleClick, "middle click", "中键"},
        {wire::kCodeForward, "forward", "前进"},
        {wire::kCodeBack, "back", "后退"},
        {wire::kCodeCpiCycle, "CPI cycle", "DPI循环"},
        {wire::kCodeDoubleClick, "double click", "双击"},
        {wire::kCodeScrollUp, "scroll up", "滚轮向上"},
        {wire::kCodeScrollDown, "scroll down", "滚轮向下"},
        {wire::kCodeCpiUp, "CPI up", "DPI加"},
        {wire::kCodeCpiDown, "CPI down", "DPI减"},
        {wire::kCodeMacro, "macro", "宏"},
        {wire::kCodeMacroMode2, "macro, until pressed again", "宏，再按停止"},
        {wire::kCodeConsumer, "multimedia key", "多媒体键"},
        {wire::kCodeRapidFire, "rapid fire", "连发"},
        {wire::kCodeProfileKey1, "profile key 1", "配置键 1"},
        {wire::kCodeProfileKey2, "profile key 2", "配置键 2"},
        {wire::kCodeProfileKey3, "profile key 3", "配置键 3"},
    };
    // Linear search where the first entry with the code wins. An unlisted code falls through to
    // its hex form, e.g. 0x2F gives "function 0x2F".
    for (const Name& n : kNames)
        if (n.code == code) return english ? n.en : n.cn;
    return (english ? "function " : "功能 ") + Hex(code);
}

// The run modes as the macro page names them, from a descriptor's flags.
std::string RunModeName(bool mode1, bool mode2, bool english) {
    // The second flag is checked first, so a descriptor with both flags set names the "until
    // pressed again" mode.
    if (mode2) return english ? "until pressed again" : "再按停止";
    if (mode1) return english ? "while held" : "按住循环";
    return english ? "repeat count" : "循环次数";
}

// The words of a description, in one language.
struct Words {
    // Both tables below fill these fields by position, so each string must sit in the same order
    // as the fields.
    const char* blank;
    const char* activeProfile;
    const char* profileSlot;
    const char* button;
    const char* code;
    const char* close;  // after the code
    const char* separator;
    const char* reaction;
    const char* consumerUsage;
    const char* blockAt;
    const char* with;
    const char* events;
    const char* cpiLevels;
    const char* off;
    const char* rapidFire;
    const char* ms;
    const char* reportInterval;
    const char* lighting;
    const char* buttonResponse;
    const char* speed;
    const char* brightness;
    const char* direction;
    const char* symmetric;
    const char* cpiColours;
    const char* noCycle;
    const char* userColours;
    const char* nibble;
    const char* macroBlocks;
    const char* starts;
};

constexpr Words kEnglish{"the mouse's memory is blank: it has never been programmed\n",
                         "active profile: slot ",
                         "profile slot ",
                         "  button ",
                         " (code ",
                         "): ",
                         ", ",
                         "reaction lighting type ",
                         "consumer usage ",
                         "block at ",
                         " with ",
                         " events",
                         "CPI levels:",
                         "(off)",
                         "rapid fire: ",
                         " ms",
                         "report interval code: ",
                         "lighting: mode ",
                         " (button response)",
                         "speed ",
                         "brightness ",
                         "direction ",
                         "symmetric",
                         "CPI colours:",
                         "(no cycle)",
                         "user colours on",
                         "device nibble: ",
                         "macro blocks: ",
                         " events, starts"};

// The Chinese table uses full-width punctuation and sets both separator and with to the same
// comma.
constexpr Words kChinese{"鼠标内存为空：从未写入过\n",
                         "当前配置：槽 ",
                         "配置槽 ",
                         "  按键 ",
                         "（编号 ",
                         "）：",
                         "，",
                         "按键灯效类型 ",
                         "消费者用法 ",
                         "宏块 ",
                         "，",
                         " 个事件",
                         "CPI 档位：",
                         "(关)",
                         "连发间隔：",
                         " 毫秒",
                         "回报间隔代码：",
                         "灯光：模式 ",
                         "（按键响应）",
                         "速度 ",
                         "亮度 ",
                         "方向 ",
                         "对称",
                         "CPI 颜色：",
                         "(不参与循环)",
                         "用户颜色开",
                         "设备半字节：",
                         "宏块数：",
                         " 个事件，开头"};

// Copies the descriptor's bytes one at a time through Image, so a descriptor reaching past the
// image's end decodes with zero bytes.
wire::Descriptor DescriptorAt(const Image& m, int profile, int position) {
    const unsigned at = mem::DescriptorAddress(profile, position);
    wire::DescriptorBytes bytes{};
    for (unsigned i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(m.at(at + i));
    return wire::DecodeDescriptor(bytes);
}

// Button b is stored at memory slot MemorySlotOfButton(b), and the summary reports that slot plus
// one as the mouse's button number. Only function codes with a descriptor read one. A code with a
// descriptor but no block yields a consumer usage, and the others yield a macro block.
void SummariseProfiles(const Image& m, MemorySummary& out) {
    for (int p = 0; p < kProfileSlots; ++p) {
        for (int b = 0; b < kButtons; ++b) {
            const int position = MemorySlotOfButton(b);
            const wire::ButtonByte byte = wire::DecodeButtonByte(m.at(mem::ButtonByteAddress(p, position)));
            MemorySummary::Button& x = out.profiles[static_cast<std::size_t>(p)][static_cast<std::size_t>(b)];
            x.button = b;
            x.code = position + 1;
            x.functionCode = byte.code;
            // Always English here; DescribeProfiles ignores this string and names the function
            // again in the output language.
            x.function = FunctionName(x.functionCode, true);
            x.reaction = byte.reaction;
            x.reactionType = byte.reactionType;
            if (wire::HasDescriptor(x.functionCode)) {
                const wire::Descriptor d = DescriptorAt(m, p, position);
                if (!wire::HasBlock(x.functionCode)) {
                    x.consumerUsage = d.consumerUsage;
                } else {
                    const auto address = static_cast<unsigned>(d.blockAddress);
                    const auto events = static_cast<unsigned>(d.events);
                    x.block = MemorySummary::Block{address, events, RunModeName(d.runMode1, d.runMode2, true),
                                                   d.runMode1, d.runMode2};
                    // Keyed by address, so two buttons pointing at one block list it once, and the
                    // later button's event count replaces the earlier one.
                    out.blocks[address] = events;
                }
            }
        }
    }
}

// Fills the settings shared by all profiles. The colour-cycle byte is read once and feeds both
// each level's cycle flag and userColours.
void SummariseShared(const Image& m, MemorySummary& out) {
    const unsigned current = wire::DecodeCpiLevel(m.at(mem::kCpiLevel));
    const unsigned colours = m.at(mem::kCycleColours);
    for (unsigned i = 0; i < mem::kCpiLevels; ++i) {
        MemorySummary::Level& l = out.levels[i];
        // Two CPI codes share a byte: levels 0 and 1 read kCpiCodes, levels 2 and 3 read kCpiCodes
        // + 1. DecodeCpiCode takes the level to pick its part.
        l.cpi = CpiOfCode(wire::DecodeCpiCode(m.at(mem::kCpiCodes + i / 2), i));
        l.enabled = wire::DecodeCpiEnabled(m.at(mem::kCpiEnableMask), i);
        // If the decoded level falls outside 0 to 3, no level is marked current.
        l.current = i == current;
        // Each level's colour starts kColourBytes after the previous one; level 2 starts at
        // kCpiColours + 2 * kColourBytes. Only its first three bytes are read.
        const unsigned base = mem::kCpiColours + mem::kColourBytes * i;
        l.colour = {m.at(base), m.at(base + 1), m.at(base + 2)};
        l.cycle = wire::DecodeCycleColour(colours, i);
    }
    // A little-endian word of interval units scaled to milliseconds.
    out.rapidFireMs = m.word(mem::kFireInterval) * mem::kFireIntervalUnitMs;
    out.reportIntervalCode = m.at(mem::kReportInterval);
    const wire::LightingMode led = wire::DecodeLightingMode(m.at(mem::kLightingMode));
    const wire::LightingFeature feature = wire::DecodeLightingFeature(m.at(mem::kLightingFeature));
    out.lightingMode = led.modeRegister;
    out.buttonResponse = led.aux;
    out.lightingSpeed = led.speed;
    out.brightness = wire::DecodeBrightness(m.at(mem::kBrightness));
    out.direction = feature.direction;
    out.symmetric = feature.symmetric;
    out.userColours = wire::DecodeUserColours(colours);
    out.deviceNibble = feature.deviceNibble;
}

// Reaction type, consumer usage and block details are each printed only when present. Usage is
// four hex digits, and the block's run mode is named again in the output language.
void DescribeProfiles(std::ostream& out, const MemorySummary& s, const Words& w, bool english) {
    for (int p = 0; p < kProfileSlots; ++p) {
        out << w.profileSlot << p << (english ? ":\n" : "：\n");
        for (const MemorySummary::Button& x : s.profiles[static_cast<std::size_t>(p)]) {
            out << w.button << x.button << w.code << x.code << w.close << FunctionName(x.functionCode, english);
            if (x.reaction) out << w.separator << w.reaction << x.reactionType;
            if (x.consumerUsage) out << w.separator << w.consumerUsage << Hex(*x.consumerUsage, 4);
            if (x.block) {
                out << w.separator << w.blockAt << Hex(x.block->address, 4) << w.with << x.block->events << w.events
                    << w.separator << RunModeName(x.block->whileHeld, x.block->untilPressedAgain, english);
            }
            out << "\n";
        }
    }
}

// A disabled level gets "(off)" and the current one gets "*", so a disabled current level prints
// "(off)*". Colours print as lowercase hex, e.g. {255, 128, 0} as "#ff8000". std::dec restores the
// base after each colour, but the fill character stays '0' on the stream.
void DescribeShared(std::ostream& out, const MemorySummary& s, const Words& w) {
    out << w.cpiLevels;
    for (const MemorySummary::Level& l : s.levels)
        out << " " << l.cpi << (l.enabled ? "" : w.off) << (l.current ? "*" : "");
    out << "\n" << w.rapidFire << s.rapidFireMs << w.ms << "\n";
    out << w.reportInterval << s.reportIntervalCode << "\n";
    out << w.lighting << s.lightingMode << (s.buttonResponse ? w.buttonResponse : "") << w.separator << w.speed
        << s.lightingSpeed << w.separator << w.brightness << s.brightness << w.separator << w.direction << s.direction;
    if (s.symmetric) out << w.separator << w.symmetric;
    out << "\n" << w.cpiColours;
    for (const MemorySummary::Level& l : s.levels) {
        out << " #" << std::hex << std::setfill('0') << std::setw(2) << l.colour[0] << std::setw(2) << l.colour[1]
            << std::setw(2) << l.colour[2] << std::dec << (l.cycle ? "" : w.noCycle);
    }
    if (s.userColours) out << w.separator << w.userColours;
    out << "\n" << w.nibble << s.deviceNibble << "\n";
}

}  // namespace

// An empty span counts as blank, since all_of is true for no elements. Every block address found
// gets a starts entry of eight bytes, zero past the image's end.
MemorySummary SummariseMemory(std::span<const std::uint8_t> memory) {
    MemorySummary s;
    s.blank = std::all_of(memory.begin(), memory.end(), [](std::uint8_t b) { return b == 0; });
    const Image m(memory);
    s.activeProfile = wire::DecodeActiveProfile(m.at(mem::kActiveProfile));
    SummariseProfiles(m, s);
    SummariseShared(m, s);
    for (const auto& [address, events] : s.blocks) {
        std::array<std::uint8_t, 8>& first = s.starts[address];
        for (unsigned i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(m.at(address + i));
    }
    return s;
}

// Blocks print in ascending address order because they come from a std::map. s.starts.at cannot
// throw here, because SummariseMemory gives every key in blocks a starts entry.
void DescribeMemory(std::ostream& out, std::span<const std::uint8_t> memory, bool english) {
    const Words& w = english ? kEnglish : kChinese;
    const MemorySummary s = SummariseMemory(memory);
    if (s.blank) {
        out << w.blank;
        return;
    }
    out << w.activeProfile << s.activeProfile << "\n";
    DescribeProfiles(out, s, w, english);
    DescribeShared(out, s, w);
    out << w.macroBlocks << s.blocks.size() << "\n";
    for (const auto& [address, events] : s.blocks) {
        out << "  " << Hex(address, 4) << (english ? ": " : "：") << events << w.starts;
        // Hex(b) gives "0x" and two digits; substr(2) keeps just the digits.
        for (std::uint8_t b : s.starts.at(address)) out << " " << Hex(b).substr(2);
        out << "\n";
    }
}

}  // namespace kx700::device
