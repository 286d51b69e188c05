// Building the device image of an apply as data.
#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "device/memory_map.h"
#include "device/wire_format.h"
#include "macro/files.h"
#include "macro/upload.h"
#include "platform/profile.h"
#include "programming/apply.h"
#include "programming/functions.h"

namespace kx700::programming {
namespace {

namespace mem = device::mem;
namespace wire = device::wire;
using macro::MacroRef;

// BuildDeviceImage turns the settings record and macro state into memory writes for the fixed
// settings area, the slot descriptors and the macro data blocks, and also fills the host-side
// tables (ApplyState) the apply leaves behind. It first cleans the assignments (RecordChangesOf)
// and derives per-profile device codes (ButtonTables). It then composes the fixed area and lays
// out data blocks from kDataStart, with repeated values sharing one block, and finally encodes
// each block in 8-byte writes. One NamedMacros instance serves all passes, so each macro is read
// once per build. Profile slot 1 keeps its device codes from the previous tables and never shares
// blocks.
static_assert(macro::kLedAddressLimit == mem::kMemorySize, "LED step tables must stay inside the mouse's memory");
static_assert(kCodePositions == mem::kCodePositions);

using ButtonTable = std::array<std::array<std::int32_t, kButtons>, kProfileSlots>;

// Keeps only the low 8 bits: 0x1234 gives 0x34, and -1 gives 0xFF.
std::uint8_t Byte(std::int64_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
// Steps past the end of the table map to code 0 instead of reading out of range.
std::uint8_t CpiCode(std::uint8_t step) { return step < mem::kCpiCodeOfStep.size() ? mem::kCpiCodeOfStep[step] : 0; }
// Rounds up to a multiple of 8: 13 gives 16, 16 stays 16, and 0 stays 0.
std::size_t RoundUp8(std::size_t n) { return (n + 7) / 8 * 8; }

// The macro an assignment value names, as the apply uses it.
struct Named {
    // True for both user and built-in macros; when false the record stays default and BlockSize
    // returns 0.
    bool isMacro = false;
    // Set only for user macros, read either from the edit table or from the group files.
    bool isUser = false;
    macro::MacroRecord record{};  // unrolled when a short mode-2 user macro
    std::uint8_t modeByte = 0;    // as stored: drives the device code and the descriptor flags
};

// Every macro one build uses, each read once: the button tables, the
// descriptors and the data blocks all ask for the same values.
class NamedMacros {
public:
    // Holds a reference to `m`, so the MacroState must outlive this object.
    NamedMacros(const macro::MacroState& m, bool currentGroupFromTable) : m_(m), fromTable_(currentGroupFromTable) {}

    // Memoized by assignment value; returned references stay valid because std::map nodes do not
    // move when later entries are inserted.
    const Named& operator()(std::int32_t v) {
        const auto it = cache_.find(v);
        if (it != cache_.end()) return it->second;
        return cache_.emplace(v, load(v)).first->second;
    }

private:
    // Values that are not macros give a default Named (not a macro, mode 0). For user macros the
    // mode byte is taken before UnrollShortMacro, so it reflects the record as stored.
    Named load(std::int32_t v) {
        Named n;
        const MacroRef ref = MacroRef::FromAssignment(v);
        if (ref.isUser()) {
            n.isMacro = n.isUser = true;
            // The macro currently being edited comes from the in-memory table rather than from
            // disk.
            n.record = IsBeingEdited(ref) ? m_.table.slots[static_cast<std::size_t>(ref.index)] : read(ref);
            n.modeByte = n.record.runMode;
            n.record = macro::UnrollShortMacro(n.record);
        } else if (ref.isMacro()) {
            n.isMacro = true;
            // Built-in indexes above 20 fall back to record 0.
            const int index = ref.index > 20 ? 0 : ref.index;
            n.record = m_.constants.records[static_cast<std::size_t>(index)];
            n.modeByte = n.record.runMode;
        }
        return n;
    }

    // The group list and each group file are taken once per build: a file
    // saved a moment ago is confirmed by reading it whole, and doing that for
    // every macro would make a build quadratic in the macros of a group.
    macro::MacroRecord read(const MacroRef& ref) {
        // The group list is opened lazily, on the first user macro read from disk.
        if (!list_) list_.emplace(m_.folders.macroFolder / "macroGrp.ini");
        return macro::ReadMacro(
            *list_,
            [this](const std::string& name) {
                // Each group file is snapshotted at most once per build, keyed by its name.
                auto it = files_.find(name);
                if (it == files_.end())
                    it = files_.emplace(name, profile::Snapshot(macro::GroupFile(m_.folders.macroFolder, name))).first;
                return it->second;
            },
            ref.group, ref.index);
    }

    // The macro the apply saves before it reads (macro::SaveCurrentMacro).
    bool IsBeingEdited(const MacroRef& ref) const {
        // True only when the current group's table is the source, at least one group exists, and
        // the reference names the current macro within both the table's macro count and its slot
        // capacity.
        const macro::MacroTable& t = m_.table;
        return fromTable_ && m_.groups.groupCount > 0 && ref.group == m_.groups.currentGroup &&
               ref.index == t.currentMacro && ref.index >= 0 && ref.index < t.macroCount &&
               ref.index < macro::kTableSlots;
    }

    const macro::MacroState& m_;
    bool fromTable_ = false;
    // Keyed by assignment value, so equal values share one loaded Named.
    std::map<std::int32_t, Named> cache_;
    // Stays empty until the first user macro is read from disk.
    std::optional<profile::Snapshot> list_;
    std::map<std::string, profile::Snapshot> files_;
};

// Non-macros take no space. A measured image is capped at kMaxBlockSize before rounding; a 21-byte
// image takes 24.
std::size_t BlockSize(const Named& n) {
    if (!n.isMacro) return 0;
    return RoundUp8(std::min(macro::MeasureMacroImage(n.record), mem::kMaxBlockSize));
}

// True when the group index lies within the directory and the macro index is below that group's
// macro count.
bool MacroExists(const macro::GroupDirectory& g, std::int32_t v) {
    const MacroRef ref = MacroRef::FromAssignment(v);
    return ref.group >= 0 && ref.group < g.groupCount &&
           ref.index < g.groupMacroCount[static_cast<std::size_t>(ref.group)];
}

// The device codes and host flags of the button table as the apply leaves it
// (slot 1 keeps its tables from `a`).
void ButtonTables(const ButtonTable& assign, ApplyState& a, NamedMacros& macros) {
    // Slot 1 is skipped, so its device codes and host flags stay as `a` held them.
    for (int p = 0; p < kProfileSlots; ++p) {
        const auto pi = static_cast<std::size_t>(p);
        if (p == 1) continue;
        std::array<std::uint8_t, kButtons> byButton{};
        for (int b = 0; b < kButtons; ++b) {
            const auto bi = static_cast<std::size_t>(b);
            const std::int32_t v = assign[pi][bi];
            // Only macro values trigger a macro lookup; other values pass mode 0, which
            // DeviceCodeOf uses only for values of 32 and above.
            byButton[bi] = DeviceCodeOf(v, MacroRef::IsMacro(v) ? macros(v).modeByte : 0);
            const HostFlags f = HostFlagsOf(v, byButton[bi]);
            a.holdKeyFlag[pi][bi] = f.hold;
            a.profileKeyFlag[pi][bi] = f.profileKey;
            a.dpiReportFlag[pi][bi] = f.dpiReport;
        }
        // To code positions; positions without a button hold 0.
        a.deviceCode[pi].fill(0);
        // Each button's code lands at the position MemorySlotOfButton gives for it.
        for (int b = 0; b < kButtons; ++b) {
            a.deviceCode[pi][static_cast<std::size_t>(MemorySlotOfButton(b))] = byButton[static_cast<std::size_t>(b)];
        }
    }
}

std::uint8_t ButtonByte(const MouseSettings& st, const ApplyState& a, int p, int k) {
    // Positions at or past kMemorySlots have no device code and encode as 0.
    if (k >= kMemorySlots) return 0;
    const auto pi = static_cast<std::size_t>(p);
    const auto ki = static_cast<std::size_t>(k);
    return wire::EncodeButtonByte(a.deviceCode[pi][ki], st.reactEnable[pi][ki], st.reactType[pi][ki]);
}

// Modes 0-7 go straight to the register with the aux bit clear. Mode 8 becomes register 1 with the
// aux bit set. Mode 9 keeps the previous register, clears the aux bit and forces speed 7. Higher
// modes leave both fields untouched.
std::uint8_t LightingByte(const MouseSettings& st, ApplyState& a) {
    int speed = st.ledCycleTime;
    if (st.ledMode <= 7) {
        a.ledModeRegister = st.ledMode;
        a.ledAuxBit = 0;
    } else if (st.ledMode == 8) {
        a.ledModeRegister = 1;
        a.ledAuxBit = 1;
    } else if (st.ledMode == 9) {
        a.ledAuxBit = 0;
        speed = 7;
    }
    return wire::EncodeLightingMode(a.ledModeRegister, a.ledAuxBit, speed);
}

std::array<std::uint8_t, mem::kFixedAreaSize> FixedImage(const ImageInputs& in, const MouseSettings& st,
                                                         ApplyState& a) {
    // Starts from zeros. Button bytes are written before kFixedBytes, so a constant byte at the
    // same address overrides a button byte; the settings fields are written after both.
    std::array<std::uint8_t, mem::kFixedAreaSize> m{};
    m[mem::kActiveProfile] = wire::EncodeActiveProfile(in.currentProfile);
    for (int p = 0; p < kProfileSlots; ++p) {
        for (int k = 0; k < mem::kButtonBytePositions; ++k) m[mem::ButtonByteAddress(p, k)] = ButtonByte(st, a, p, k);
    }
    for (const mem::FixedByte& f : mem::kFixedBytes) m[f.address] = f.value;
    m[mem::kWheelStatus] = Byte(st.wheelStatus);
    // Two CPI steps share one byte: pair i packs steps 2i and 2i+1.
    for (std::size_t i = 0; i < mem::kCpiLevels / 2; ++i) {
        m[mem::kCpiCodes + i] = wire::EncodeCpiCodePair(CpiCode(st.dpiStep[2 * i]), CpiCode(st.dpiStep[2 * i + 1]));
    }
    m[mem::kCpiLevel] = wire::EncodeCpiLevel(st.dpiLevel);
    m[mem::kCpiEnableMask] = wire::EncodeCpiEnabled(st.dpiLevelEnabled);
    // Stored as device units, low byte first; the division truncates any remainder.
    const int fire = st.fireInterval / mem::kFireIntervalUnitMs;
    m[mem::kFireInterval] = Byte(fire);
    m[mem::kFireInterval + 1] = Byte(fire >> 8);
    m[mem::kLightingMode] = LightingByte(st, a);
    m[mem::kCycleColours] = wire::EncodeCycleColours(st.cycleColourEnable, st.userColourEnable);
    m[mem::kReportInterval] = st.reportIntervalCode;
    for (std::size_t i = 0; i < mem::kCpiLevels; ++i) {
        const std::size_t at = mem::kCpiColours + mem::kColourBytes * i;
        m[at] = Byte(st.dpiColour[i].r);
        m[at + 1] = Byte(st.dpiColour[i].g);
        m[at + 2] = Byte(st.dpiColour[i].b);
    }
    m[mem::kLightingFeature] = wire::EncodeLightingFeature(st.ledSymmetry, st.ledDirection, in.deviceNibble);
    m[mem::kBrightness] = wire::EncodeBrightness(st.ledBrightness);
    return m;
}

// Both usages come from the value's low byte, offset by 70 for keys and 22 for consumer keys.
// Indexes outside the tables yield 0xFF and 0; for example, low byte 25 gives consumer index 3 and
// key usage 0xFF. Non-macros carry event count 0 and no run flags.
std::vector<std::uint8_t> Descriptor(const ImageInputs& in, std::int32_t v, const Named& named, int n,
                                     std::int32_t address) {
    // Only the positions with a button byte carry the run flags.
    const bool flags = named.isMacro && n < mem::kButtonBytePositions;
    const wire::RunFlags run = flags ? wire::RunFlagsOf(named.modeByte) : wire::RunFlags{};
    const wire::DescriptorBytes d =
        wire::EncodeDescriptor({in.settings.pollIntervalMs, named.isMacro ? named.record.eventCount : 0,
                                KeyUsageOf(MacroRef::LowByte(v) - 70), ConsumerUsageOf(MacroRef::LowByte(v) - 22),
                                address, run.runMode1, run.runMode2, run.blockFlag, run.eventsFlag});
    return {d.begin(), d.end()};
}

}  // namespace

RecordChanges RecordChangesOf(const MouseSettings& settings, const macro::GroupDirectory& groups) {
    // Copies the assignments and the cycle colour mask, zeroes slot 1's row, and turns user-macro
    // values that name no existing macro into 0, so the image never refers to a missing macro.
    RecordChanges r{settings.buttonAssign, ComposeCycleColourMask(settings)};
    r.buttonAssign[1].fill(0);
    for (auto& row : r.buttonAssign) {
        for (std::int32_t& v : row) {
            if (MacroRef::IsUser(v) && !MacroExists(groups, v)) v = 0;
        }
    }
    return r;
}

BuiltImage BuildDeviceImage(const ImageInputs& in) {
    // The tables start from the previous apply's state, which is how slot 1 keeps its device
    // codes.
    BuiltImage built{{}, in.previous, RecordChangesOf(in.settings, in.macros.groups)};
    DeviceImage& img = built.image;
    ApplyState& a = built.tables;
    NamedMacros macros(in.macros, in.currentGroupFromTable);
    const ButtonTable& assign = built.record.buttonAssign;
    ButtonTables(assign, a, macros);

    // The image is made from the record as the apply leaves it.
    MouseSettings st = in.settings;
    st.buttonAssign = assign;
    st.cycleColourMask = built.record.cycleColourMask;
    const std::array<std::uint8_t, mem::kFixedAreaSize> fixed = FixedImage(in, st, a);
    // The active-profile byte goes out as its own write; the rest is sent in kFixedBlockSize
    // chunks from kFixedBlocksStart to the end of the area.
    img.fixed.push_back(MemoryWrite{mem::kActiveProfile, {fixed[mem::kActiveProfile]}});
    for (std::uint16_t at = mem::kFixedBlocksStart; at < mem::kFixedAreaSize;
         at = static_cast<std::uint16_t>(at + mem::kFixedBlockSize)) {
        img.fixed.push_back(
            MemoryWrite{at, std::vector<std::uint8_t>(fixed.begin() + at, fixed.begin() + at + mem::kFixedBlockSize)});
    }

    // slotAssign follows deviceCode's layout (values by code position, 0 where no button maps).
    // Slot 1 is filled from its row, which RecordChangesOf zeroed.
    for (auto& row : a.slotAssign) row.fill(0);
    for (int p = 0; p < kProfileSlots; ++p) {
        for (int b = 0; b < kButtons; ++b) {
            a.slotAssign[static_cast<std::size_t>(p)][static_cast<std::size_t>(MemorySlotOfButton(b))] =
                assign[static_cast<std::size_t>(p)][static_cast<std::size_t>(b)];
        }
    }

    // Descriptors and the place of every block; equal values share a block.
    a.firstBlockAddress = 0;
    a.firstBlockSize = 0;
    for (auto& row : a.blockAddress) row.fill(0);
    // Blocks are laid end to end from kDataStart; `next` advances only when a new block is placed.
    std::int32_t next = mem::kDataStart;
    struct Placed {
        std::int32_t value;
        std::int32_t address;
    };
    std::vector<Placed> placed;
    for (int p = 0; p < kProfileSlots; ++p) {
        for (int n = 0; n < kCodePositions; ++n) {
            const auto pi = static_cast<std::size_t>(p);
            const auto ni = static_cast<std::size_t>(n);
            // Positions past kMemorySlots are treated as code 0.
            const std::uint8_t code = n < kMemorySlots ? a.deviceCode[pi][ni] : 0;
            if (!wire::HasDescriptor(code)) continue;
            const std::int32_t v = a.slotAssign[pi][ni];
            const Named none;
            // Non-macro values use a default Named, so they get size 0 and no run flags.
            const Named& use = MacroRef::IsMacro(v) ? macros(v) : none;
            const std::size_t size = BlockSize(use);
            // Outside slot 1, the first position holding a value owns the address and later equal
            // values reuse it; for example, value 300 at profile 0 and again at profile 2 point at
            // one block. Non-macro values are recorded too, at size 0.
            const auto shared =
                p == 1 ? placed.end()
                       : std::find_if(placed.begin(), placed.end(), [&](const Placed& x) { return x.value == v; });
            const bool isShared = shared != placed.end();
            a.blockAddress[pi][ni] = isShared ? shared->address : next;
            if (!isShared && p != 1) placed.push_back(Placed{v, next});
            // Only macros produce a PlacedBlock; non-macro descriptors still get the current
            // `next` but take no space.
            if (!isShared && use.isMacro) img.blocks.push_back(PlacedBlock{p, n, v, next, size});

            const std::int32_t address = a.blockAddress[pi][ni];
            img.descriptors.push_back(MemoryWrite{mem::DescriptorAddress(p, n), Descriptor(in, v, use, n, address)});
            if (!isShared) next += static_cast<std::int32_t>(size);
            // For the current profile's position 0, a user macro records its size and a
            // FirstBlock, and any macro value records its address.
            if (p == in.currentProfile && n == 0) {
                if (MacroRef::IsUser(v)) {
                    a.firstBlockSize = static_cast<std::int32_t>(size);
                    const int events = use.isMacro ? use.record.eventCount : 0;
                    img.firstBlock = ApplyState::FirstBlock{true, p, v, events, use.modeByte};
                }
                if (MacroRef::IsMacro(v)) a.firstBlockAddress = address;
            }
        }
    }

    // The blocks, each once, 8 bytes at a time, none at or past the limit.
    const std::int32_t limit = mem::MacroAreaLimit(in.memoryBankBit);
    // Deduplication is by the pair of value and address, matching the sharing done during
    // placement.
    std::vector<std::pair<std::int32_t, std::int32_t>> written;  // value, address
    for (int p = 0; p < kProfileSlots; ++p) {
        for (int n = 0; n < kCodePositions; ++n) {
            const auto pi = static_cast<std::size_t>(p);
            const auto ni = static_cast<std::size_t>(n);
            const std::int32_t v = a.slotAssign[pi][ni];
            if (!MacroRef::IsMacro(v)) continue;
            const std::int32_t address = a.blockAddress[pi][ni];
            // Slot 1 blocks are never deduplicated, so each is written again.
            if (p != 1 && std::find(written.begin(), written.end(), std::make_pair(v, address)) != written.end())
                continue;
            if (p != 1) written.emplace_back(v, address);
            // Taken by copy, so resetting runMode below does not alter the cached entry.
            Named use = macros(v);
            if (!use.isUser) use.record.runMode = 0;  // built-in macros play as counted
            const std::size_t size = BlockSize(use);
            // Encoded for its assigned address with the rounded block size from BlockSize.
            const macro::EncodedImage encoded = macro::EncodeMacroImage(use.record, static_cast<std::uint32_t>(address),
                                                                        size, in.settings.pollIntervalMs, in.sink);
            // A failed encode ends the build with LedRangeExceeded and keeps the writes gathered
            // so far.
            if (!encoded.applyMayContinue) {
                img.end = ApplyEnd::LedRangeExceeded;
                return built;
            }
            // Counted before its chunks are checked, so a block cut short by MacroAreaFull is
            // still counted.
            ++img.dataBlocks;
            for (std::size_t off = 0; off < encoded.bytes.size(); off += 8) {
                const std::int32_t at = address + static_cast<std::int32_t>(off);
                // The check is made per chunk, so a block may be partly queued before the limit
                // stops the build.
                if (at >= limit) {
                    img.end = ApplyEnd::MacroAreaFull;
                    return built;
                }
                // The last chunk may be shorter: 21 bytes give writes of 8, 8 and 5.
                const std::size_t count = std::min<std::size_t>(8, encoded.bytes.size() - off);
                img.data.push_back(MemoryWrite{
                    static_cast<std::uint16_t>(at),
                    std::vector<std::uint8_t>(encoded.bytes.begin() + static_cast<std::ptrdiff_t>(off),
                                              encoded.bytes.begin() + static_cast<std::ptrdiff_t>(off + count))});
            }
        }
    }
    // Reaching here leaves img.end at its default.
    return built;
}

}  // namespace kx700::programming
