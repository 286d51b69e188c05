#include "macro/editor.h"

#include <algorithm>

#include "platform/index.h"
#include "platform/text.h"

namespace kx700::macro {
namespace {

// Shared text for every refused or capped value below.
constexpr std::string_view kMoreThanLimit = "More than limit!";

// What an insert command adds: the event code and type, and whether it goes after the selected
// event (true) or before it.
struct InsertSpec {
    std::uint8_t code;
    std::uint8_t type;
    bool after;
};

// Maps a menu command to the event it inserts, or nullopt for commands that insert nothing. Each
// block of commands uses consecutive ids, so the offset from the block's first id picks the event.
std::optional<InsertSpec> InsertOf(int command) {
    using namespace cmd;
    if (command >= kBeforeLeftDown && command <= kBeforeLeftDown + 5) {
        constexpr std::uint8_t codes[] = {EV_MOUSE_LEFT, EV_MOUSE_RIGHT, EV_MOUSE_MIDDLE};
        const int k = command - kBeforeLeftDown;
        // Six before-commands come in down/up pairs for left, right and middle. Offset 3 gives
        // codes[1], the right button, and because 3 is odd the type is TY_UP.
        return InsertSpec{codes[k / 2], k % 2 == 0 ? TY_DOWN : TY_UP, false};
    }
    // The four after-commands cover only left and right. The middle button has separate Cn and En
    // ids below, which insert the same event.
    if (command >= kAfterLeftDown && command <= kAfterLeftDown + 3) {
        const int k = command - kAfterLeftDown;
        return InsertSpec{k < 2 ? EV_MOUSE_LEFT : EV_MOUSE_RIGHT, k % 2 == 0 ? TY_DOWN : TY_UP, true};
    }
    switch (command) {
        case kAfterMiddleDownCn:
        case kAfterMiddleDownEn: return InsertSpec{EV_MOUSE_MIDDLE, TY_DOWN, true};
        case kAfterMiddleUpCn:
        case kAfterMiddleUpEn: return InsertSpec{EV_MOUSE_MIDDLE, TY_UP, true};
        case kSetCpi: return InsertSpec{EV_CPI, TY_CPI_SET, true};
        case kRestoreCpi: return InsertSpec{EV_CPI, TY_CPI_RESTORE, true};
        case kInsertLed: return InsertSpec{EV_LED, TY_LED0, true};
        case kInsertDelay: return InsertSpec{EV_DELAY, 0, true};
        default: break;
    }
    // The four move commands add their offset to TY_MOVE_XNEG_YNEG, so the move type constants
    // must stay consecutive and in this order.
    if (command >= kMoveXnegYneg && command <= kMoveXnegYneg + 3) {
        return InsertSpec{EV_MOVE, static_cast<std::uint8_t>(TY_MOVE_XNEG_YNEG + (command - kMoveXnegYneg)), true};
    }
    return std::nullopt;
}

}  // namespace

// Runs an editor menu command and tells the caller what to show or open. Insert commands place the
// event and move menuLine to keep pace with the list. Delete, change and modify act on the
// selected line.
CommandOutcome RunEditorCommand(MacroRecord& r, int command, EditorLines& lines, MessageSink& sink) {
    const int event = lines.selectedEvent();
    if (const auto insert = InsertOf(command)) {
        // An LED insert beyond kMaxSpecial is refused, but the macro is still redrawn.
        if (insert->code == EV_LED && r.ledCount >= kMaxSpecial) {
            sink.show(kMoreThanLimit);
            return CommandOutcome::ShowMacro;
        }
        // The new event takes the selected index and pushes the old one down two lines, so the
        // selection moves with it.
        if (!insert->after) {
            InsertEvent(r, event, insert->code, insert->type, sink);
            lines.menuLine += 2;
        } else if (lines.menuLineCount == 0) {
            InsertEvent(r, 0, insert->code, insert->type, sink);
            lines.menuLine = 0;
        } else {
            InsertEvent(r, event + 1, insert->code, insert->type, sink);
            lines.menuLine += 2;
        }
        return CommandOutcome::ShowMacro;
    }
    switch (command) {
        case cmd::kDeleteEvent:
            DeleteEvent(r, event);
            lines.menuLine -= 2;
            if (lines.menuLine < 3) lines.menuLine = 0;
            return CommandOutcome::ShowMacro;
        case cmd::kChangeParameters: {
            const int e = lines.menuLine / 2;
            if (lines.menuLineCount == 0 || lines.menuLine % 2 != 0 || e >= EventsInUse(r))
                return CommandOutcome::Nothing;
            // An LED line deliberately opens nothing: its parameters are the
            // steps of the LED step list (popups for the count, modes and
            // colours, a double-click for durations and intervals). Text typed
            // over the event line could only be thrown away, or would write
            // the selected step line's number back into the step, turning a
            // mode shown by its name into mode 0.
            if (r.eventCode[U(e)] == EV_LED) return CommandOutcome::Nothing;
            // Only codes above 128 have an event editor; the other codes open nothing.
            return r.eventCode[U(e)] > 128 ? CommandOutcome::OpenEventEditor : CommandOutcome::Nothing;
        }
        case cmd::kModifyDelay:
            // Pause lines are the odd lines, and only they open the pause editor.
            if (lines.menuLineCount == 0 || lines.menuLine % 2 == 0) return CommandOutcome::Nothing;
            return CommandOutcome::OpenPauseEditor;
        default: return CommandOutcome::Nothing;
    }
}

// Reads a leading unsigned decimal. Blanks and one sign are skipped, the sign is ignored, and
// reading stops at the first non-digit. So "  -42ms" gives 42, and text with no digits gives 0.
std::uint32_t ReadNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::uint64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Saturates at the 32-bit maximum instead of wrapping; the 64-bit accumulator has room for
        // the one step past it.
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(text[i] - '0'), 0xFFFFFFFFu);
    }
    return static_cast<std::uint32_t>(n);
}

// Labels such as "[DPI]:800" are read after the first colon; text with no colon is read whole.
std::uint32_t NumberAfterColon(std::string_view text) {
    const auto colon = text.find(':');
    return ReadNumber(colon == std::string_view::npos ? text : text.substr(colon + 1));
}

// Sets the pause after an event from text like "600ms". A pause holds at most 127 poll intervals,
// so a longer one is split: the event keeps one full piece and delay events are inserted after it.
// With pollIntervalMs 2, piece is 254 and limit 2540. Then 600 gives k = 2: the event keeps 254,
// followed by inserted delays of 254 and 92, which sum to 600.
void EditPause(MacroRecord& r, int event, std::string_view text, int pollIntervalMs, int& menuLine, MessageSink& sink) {
    if (event < 0 || event >= EventsInUse(r)) return;
    const auto ms = text.find("ms");
    std::uint32_t n = ReadNumber(ms == std::string_view::npos ? text : text.substr(0, ms));
    // The poll interval is clamped to 1..8 ms, so the cap runs from 1270 to 10160 ms.
    const std::uint32_t poll = static_cast<std::uint32_t>(std::clamp(pollIntervalMs, 1, 8));
    const std::uint32_t limit = 1270 * poll, piece = 127 * poll;
    if (n > limit) {
        sink.show(kMoreThanLimit);
        n = limit;
    }
    if (n < piece) {
        r.eventDelay[U(event)] = static_cast<std::uint16_t>(n);
        return;
    }
    const int k = static_cast<int>(n / piece);
    r.eventDelay[U(event)] = static_cast<std::uint16_t>(piece);
    for (int j = 1; j <= k; ++j) {
        // A full event list stops the split, and the pieces not yet inserted are dropped.
        if (r.eventCount >= kMaxEvents) {
            sink.show(kMoreThanLimit);
            return;
        }
        InsertEvent(r, event + j, EV_DELAY, 0, sink);
        // Each inserted delay event carries its own pause. The last one takes the remainder, which
        // is 0 when n is an exact multiple of piece.
        r.eventDelay[U(event + j)] = static_cast<std::uint16_t>(j < k ? piece : n % piece);
        // Advances two lines per inserted event, so from the edited pause line the selection ends
        // on the last inserted pause.
        menuLine += 2;
    }
}

// Applies text typed over an event line to that event's parameters. Only CPI-set and move events
// take text; any other event is left unchanged.
void EditEventLine(MacroRecord& r, int event, std::string_view text, MessageSink& sink) {
    if (event < 0 || event >= EventsInUse(r)) return;
    const std::uint8_t code = r.eventCode[U(event)];
    EventParam& p = r.eventParam[U(event)];
    if (code == EV_CPI && r.eventType[U(event)] == TY_CPI_SET) {
        const std::uint32_t cpi = NumberAfterColon(text);
        // Values over 4800 skip the lookup. When IndexOfCpi gives 0, the list of allowed values is
        // shown and index 4 is stored instead.
        const int index = cpi <= 4800 ? IndexOfCpi(static_cast<int>(cpi)) : 0;
        if (index == 0) {
            sink.show("CPI(:200/400/600/800/1000/1200/1600/2000/2400/3200/4000/4800)");
            p.x = 4;
        } else {
            p.x = static_cast<std::uint16_t>(index);
        }
    } else if (code == EV_MOVE) {
        const auto colon = text.find(':');
        const std::string_view rest = colon == std::string_view::npos ? text : text.substr(colon + 1);
        // x is read after the first colon and stops at the comma. y is read after the colon that
        // follows the comma, so "[X+]:30,[Y-]:12" gives 30 and 12. Without a comma, y keeps its
        // old value.
        std::uint32_t x = ReadNumber(rest);
        const auto comma = rest.find(',');
        std::uint32_t y = p.y;
        if (comma != std::string_view::npos) {
            const std::string_view tail = rest.substr(comma + 1);
            const auto c2 = tail.find(':');
            y = ReadNumber(c2 == std::string_view::npos ? tail : tail.substr(c2 + 1));
        }
        // Each axis is capped at 100 and shows its own message.
        if (x > 100) {
            sink.show("[X]数值越界!");
            x = 100;
        }
        if (y > 100) {
            sink.show("[Y]数值超出!");
            y = 100;
        }
        p.x = static_cast<std::uint16_t>(x);
        p.y = static_cast<std::uint16_t>(y);
    }
}

void EditLedStep(MacroRecord& r, int event, int stepLine, std::string_view text, MessageSink& sink) {
    if (event < 0 || event >= EventsInUse(r) || r.eventCode[U(event)] != EV_LED) return;
    const int slot = r.eventParam[U(event)].x;
    const int byte = stepLine + 3;
    if (slot >= kLedSlots || stepLine < 1 || byte >= kLedSequenceBytes) return;
    std::uint32_t v = NumberAfterColon(text);
    // Every step field is capped at 100, whichever field the byte belongs to.
    if (v > 100) {
        sink.show(kMoreThanLimit);
        v = 100;
    }
    r.ledTable[U(slot)].setByteAt(byte, static_cast<std::uint8_t>(v));
}

// Renames from the macro list. A name longer than kNameBytes/2 - 1 UTF-16 units is refused, and
// the record is left unchanged.
bool RenameFromList(MacroRecord& r, std::string_view text, MessageSink& sink) {
    if (text::Utf16Length(text) > kNameBytes / 2 - 1) {
        sink.show(kMoreThanLimit);
        return false;
    }
    SetMacroName(r, text);
    return true;
}

// Handles an edit in the name box. Empty or single-space text asks the caller to restore the box.
// A name already used by any macro in the group, the current one included, is reported Taken, so
// retyping the same name does not rename.
NameBoxOutcome MacroNameChanged(MacroState& m, std::string_view text) {
    MacroTable& t = m.table;
    if (m.groups.groupCount <= 0 || t.macroCount <= 0) return NameBoxOutcome::Ignored;
    if (text.empty() || text == " ") return NameBoxOutcome::RestoreBox;
    for (int i = 0; i < t.macroCount && i < kMaxMacrosPerGroup; ++i) {
        if (MacroName(t.slots[U(i)]) == text) return NameBoxOutcome::Taken;
    }
    // This check comes after the duplicate scan, so a used name is still reported Taken when
    // currentMacro is out of range.
    if (t.currentMacro < 0 || t.currentMacro >= t.macroCount) return NameBoxOutcome::Ignored;
    SetMacroName(t.slots[U(t.currentMacro)], text);
    return NameBoxOutcome::Renamed;
}

// Clamps a typed repeat count to 1..65535. When the value is clamped, the second member holds the
// text to put back: "0" gives 1 with "1", "70000" gives 65535 with "65535", and "12" gives 12 with
// nullopt.
RepeatCount RepeatCountFromText(std::string_view text) {
    const std::uint32_t c = ReadNumber(text);
    if (c < 1) return {1, "1"};
    if (c > 65535) return {65535, "65535"};
    return {static_cast<std::uint16_t>(c), std::nullopt};
}

// Area 10 selects RUN_MODE2 and area 11 RUN_MODE1. Either one replaces the low three bits, keeps
// the other bits, resets repeatCount to 1 and returns false. Any other area clears the low two
// bits and RUN_FLAG_B and returns true.
bool SetRunModeChoice(MacroRecord& r, int area) {
    if (area == 10 || area == 11) {
        const std::uint8_t mode = area == 10 ? RUN_MODE2 : RUN_MODE1;
        r.runMode = static_cast<std::uint8_t>((r.runMode & ~0x07) | mode);
        r.repeatCount = 1;
        return false;
    }
    r.runMode = static_cast<std::uint8_t>(r.runMode & ~(0x03 | RUN_FLAG_B));
    return true;
}

// Appends a macro named "New" to the group, makes it current and returns its index. It returns -1
// when there is no group, the group is full or a "New" already exists, so a new macro must be
// renamed before another can be added.
int NewMacro(MacroState& m, MessageSink& sink) {
    MacroTable& t = m.table;
    if (m.groups.groupCount <= 0) return -1;
    if (t.macroCount >= kMaxMacrosPerGroup) {
        sink.show(kMoreThanLimit);
        return -1;
    }
    const std::string name = "New";
    for (int i = 0; i < t.macroCount; ++i) {
        if (MacroName(t.slots[U(i)]) == name) {
            sink.show(DoubleNameMessage(name));
            return -1;
        }
    }
    const int index = t.macroCount;
    t.macroCount = static_cast<std::uint16_t>(index + 1);
    t.currentMacro = index;
    // The slot is cleared first, so no contents left in that slot carry into the new macro.
    ClearMacro(t.slots[U(index)]);
    SetMacroName(t.slots[U(index)], name);
    t.slots[U(index)].repeatCount = 1;  // counted, and run once until told otherwise
    return index;
}

// Removes slot s by shifting the later slots down one and clearing the freed last slot. Deleting
// slot 2 of 4 copies slot 3 to slot 2, clears slot 3, leaves 3 macros and makes slot 1 current.
// Deleting slot 0 keeps slot 0 current.
void DeleteMacro(MacroTable& t, int s) {
    const int count = std::min<int>(t.macroCount, kMaxMacrosPerGroup);
    if (s < 0 || s >= count) return;
    for (int i = s; i + 1 < count; ++i) t.slots[U(i)] = t.slots[U(i + 1)];
    ClearMacro(t.slots[U(count - 1)]);
    t.macroCount = static_cast<std::uint16_t>(count - 1);
    t.currentMacro = s > 0 ? s - 1 : 0;
}

// For "New" this gives 'New' Double name!
std::string DoubleNameMessage(std::string_view name) { return "'" + std::string(name) + "' Double name!"; }

}  // namespace kx700::macro
