/*
 * Maps dotted setting names such as profile.2.button.3 onto a loaded Session and its extras in
 * NamedSettings, both to read them as text and to change them from text. kSettings holds one row
 * per name pattern, with that row's get and set functions. FindSetting matches a name against the
 * patterns and turns the N, B and K words into a Place; GetSetting and SetSetting then call the
 * matched row. LoadNamedSettings must run first: it loads the settings, the profile names in both
 * languages, each slot's wheel status, the macro groups and the function names that the button
 * rows need to turn names into values and back. The set functions only change memory, and
 * SaveNamedSettings writes everything in one batch.
 */
#include "app/ctl_names.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "macro/groups.h"
#include "macro/record.h"
#include "platform/index.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "programming/apply.h"
#include "programming/functions.h"
#include "settings/setting_edits.h"
#include "settings/settings_file.h"

namespace kx700::ctl {
namespace {

using Kind = NamedValue::Kind;

// This is the length that ProfileNameProblem measures with Utf16Length.
constexpr std::size_t kMaxProfileName = 10;  // UTF-16 code units, as the name boxes allow
// The position of a rate in this array is the value passed to SetReportRate, so the order matters.
constexpr std::array<int, 4> kReportRates = {125, 250, 500, 1000};
// ModeText picks a mode's name by its position here, so this order must match the order of
// LightingModeNames.
constexpr std::array<std::uint8_t, 5> kOfferedModes = {kLedDpiBreath, kLedCycleBreath, kLedConstant, kLedButtonResponse,
                                                       kLedMute};
// A direction's position here is its stored value, 0 to 3.
constexpr std::array<const char*, 4> kDirections = {"right", "left", "outward", "rotate"};

// Profile must be 1 to 3: the table is indexed by profile - 1.
int SlotOf(int profile) { return kUserProfileSlots[U(profile - 1)]; }

// A whole decimal number and nothing else.
std::optional<int> Number(std::string_view text) {
    // from_chars takes an optional '-' but no '+' or blanks. The end check refuses trailing text,
    // and the empty check refuses "". For example, "12x" and a value too big for int give nullopt,
    // while "-3" gives -3.
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// One digit within [1, max] as a name part.
int Digit(std::string_view part, int max) {
    // Returns 0 for anything but a single character from '1' to max, so with max 3 both "4" and
    // "10" give 0. Callers read 0 as no match. The check only works for max values up to 9.
    if (part.size() != 1 || part[0] < '1' || part[0] > '0' + max) return 0;
    return part[0] - '0';
}

// ------------------------------------------------------------ button functions

// The functions the button popup and its lists offer: rows 1-6 and the
// sub-menus' values (more keys, profile keys, multimedia, built-in macros).
bool OfferedFunction(std::int32_t v) { return (v >= 1 && v <= 6) || (v >= 12 && v <= 39); }

// True only for a user macro reference whose group and index fall inside the loaded group
// directory. A value left pointing at a removed group or macro counts as not existing.
bool ExistingMacro(const Session& s, std::int32_t v) {
    if (!macro::MacroRef::IsUser(v)) return false;
    const macro::MacroRef ref = macro::MacroRef::FromAssignment(v);
    const macro::GroupDirectory& g = s.macros.groups;
    return ref.group >= 0 && ref.group < g.groupCount && ref.index >= 0 && ref.index < g.groupMacroCount[U(ref.group)];
}

// Builds "macro:GROUP/NAME". The reference must be in range: callers check ExistingMacro first or
// build the value from the directory itself.
std::string MacroText(const Session& s, std::int32_t v) {
    const macro::MacroRef ref = macro::MacroRef::FromAssignment(v);
    const macro::GroupDirectory& g = s.macros.groups;
    return "macro:" + g.groupNames[U(ref.group)] + "/" + g.macroNames[U(ref.group)][U(ref.index)];
}

// Calls fn(text, value) for every text that names a value a button can be
// given, in both languages; nothing is collected, as a lookup runs for every
// word of a `set`.
template <typename Fn>
void ForEachFunctionText(const Session& s, const NamedSettings& n, Fn&& fn) {
    // Value 0 is skipped, and so is any value the popup does not offer. Empty names, which appear
    // when a language's layout is missing, are never reported.
    for (std::int32_t v = 1; v < kFunctionNameCount; ++v) {
        if (!OfferedFunction(v)) continue;
        for (const auto* names : {&n.functionNamesEn, &n.functionNamesCn}) {
            if (!(*names)[U(v)].empty()) fn(std::string_view((*names)[U(v)]), v);
        }
    }
    const macro::GroupDirectory& g = s.macros.groups;
    // Macro texts follow the functions, bounded by kMaxMacrosPerGroup like every other walk of the
    // group list.
    for (int group = 0; group < g.groupCount; ++group) {
        for (int m = 0; m < g.groupMacroCount[U(group)] && m < macro::kMaxMacrosPerGroup; ++m) {
            const std::int32_t v = macro::MacroRef::UserValue(group, m);
            // The view points into a temporary string that lives only for this call, so fn must
            // copy the text if it keeps it.
            fn(std::string_view(MacroText(s, v)), v);
        }
    }
}

// The values a text names (ASCII case ignored), without repeats.
std::vector<std::int32_t> ValuesNamed(const Session& s, const NamedSettings& n, std::string_view text) {
    // A value reached through both languages, or through several texts, is stored once. A text
    // gives two values only when two different values share it, for example a profile named like a
    // function.
    std::vector<std::int32_t> values;
    ForEachFunctionText(s, n, [&](std::string_view t, std::int32_t v) {
        if (text::EqualsIgnoreCase(t, text) && std::find(values.begin(), values.end(), v) == values.end())
            values.push_back(v);
    });
    return values;
}

// Whether a text names one value alone (ASCII case ignored), for every text
// at once: asked of each function in turn, a search of the list per function
// made naming them all quadratic.
class SoleNames {
public:
    SoleNames(const Session& s, const NamedSettings& n) {
        ForEachFunctionText(s, n, [&](std::string_view t, std::int32_t v) {
            // try_emplace keeps the first value seen for a lowercased text. A later, different
            // value marks the entry as several, while the same value seen again (its other
            // language) changes nothing.
            const auto [at, added] = values_.try_emplace(text::AsciiLower(t), Named{v, false});
            if (!added && at->second.value != v) at->second.several = true;
        });
    }
    bool namesOnly(std::string_view text, std::int32_t v) const {
        const auto at = values_.find(text::AsciiLower(text));
        // True only when the text is known, names a single value, and that value is v.
        return at != values_.end() && !at->second.several && at->second.value == v;
    }

private:
    struct Named {
        std::int32_t value;
        bool several;
    };
    std::unordered_map<std::string, Named> values_;
};

// The English name of a value, or its number when that name is not the value's
// alone (a profile called like a function) or there is none. `alone` says
// whether a text names the value alone.
template <typename Alone>
std::string FunctionText(const Session& s, const NamedSettings& n, std::int32_t v, Alone&& alone) {
    // An offered function takes its English name and an existing macro takes its macro text.
    // Anything else, or a name shared with another value, falls back to the number: for example, a
    // profile renamed to "Left button" makes function 1 print as "1".
    std::string text;
    if (OfferedFunction(v)) {
        text = n.functionNamesEn[U(v)];
    } else if (ExistingMacro(s, v)) {
        text = MacroText(s, v);
    }
    if (text.empty() || !alone(text)) return std::to_string(v);
    return text;
}

// Asks ValuesNamed whether the text gives exactly {v}, which costs one full walk of the names per
// call.
std::string FunctionText(const Session& s, const NamedSettings& n, std::int32_t v) {
    return FunctionText(
        s, n, v, [&](const std::string& text) { return ValuesNamed(s, n, text) == std::vector<std::int32_t>{v}; });
}

std::string FunctionsAllowed(const Session& s, const NamedSettings& n) {
    // The SoleNames index is built once for the whole list, instead of walking every name again
    // for each function.
    const SoleNames sole(s, n);
    std::string out;
    for (std::int32_t v = 1; v < kFunctionNameCount; ++v) {
        if (!OfferedFunction(v)) continue;
        out += (out.empty() ? "" : ", ") +
               FunctionText(s, n, v, [&](const std::string& text) { return sole.namesOnly(text, v); });
        // The number is added in parentheses after every function that has an English name, so a
        // shared name can still be entered by its number.
        if (!n.functionNamesEn[U(v)].empty()) out += " (" + std::to_string(v) + ")";
    }
    const macro::GroupDirectory& g = s.macros.groups;
    for (int group = 0; group < g.groupCount; ++group) {
        // Macros are listed by their macro text alone, with no number after them.
        for (int m = 0; m < g.groupMacroCount[U(group)] && m < macro::kMaxMacrosPerGroup; ++m)
            out += ", " + MacroText(s, macro::MacroRef::UserValue(group, m));
    }
    return out + "; or the Chinese name";
}

// ------------------------------------------------------------ values

std::string OnOff(bool on) { return on ? "on" : "off"; }

// Accepts on/off and 1/0, with case counting; any other word gives nullopt.
std::optional<bool> ParseSwitch(std::string_view v) {
    if (v == "on" || v == "1") return true;
    if (v == "off" || v == "0") return false;
    return std::nullopt;
}

// Clamps the level to 0-15 and multiplies by 17, so 15 gives 255 (ff) and 8 gives 136 (88).
int Channel8(std::int32_t level) { return std::clamp(level, 0, 15) * 17; }

// Four bits a channel, as the mouse takes them, shown as the full colour they
// stand for: level 15 is ff, level 8 is 88.
std::string ColourText(const Rgb4& c) {
    char buffer[8];
    // "#rrggbb" is seven characters plus the terminating NUL, which fills the eight-byte buffer
    // exactly.
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", Channel8(c.r), Channel8(c.g), Channel8(c.b));
    return buffer;
}

std::optional<Rgb4> ParseColour(std::string_view v) {
    // Only the exact "#rrggbb" form is accepted.
    if (v.size() != 7 || v[0] != '#') return std::nullopt;
    std::array<int, 3> channel{};
    for (std::size_t i = 0; i < 3; ++i) {
        int x = 0;
        const char* first = v.data() + 1 + 2 * i;
        // Base 16 accepts both upper- and lowercase digits, and each pair must parse completely.
        const auto [end, ec] = std::from_chars(first, first + 2, x, 16);
        if (ec != std::errc() || end != first + 2) return std::nullopt;
        // For example 0xf0 = 240 gives (240 + 8) / 17 = 14 (ee), 0x80 = 128 gives 136 / 17 = 8
        // (88), and 0x00 gives 0. So #f08000 is kept as #ee8800.
        channel[i] = (x + 8) / 17;  // the nearest of the sixteen levels
    }
    return Rgb4{channel[0], channel[1], channel[2]};
}

std::string ModeText(std::uint8_t mode, bool english) {
    const auto& names = LightingModeNames(english);
    // A mode's position in kOfferedModes picks its name in the language list; a mode that is not
    // offered is shown as its number.
    const auto it = std::find(kOfferedModes.begin(), kOfferedModes.end(), mode);
    if (it == kOfferedModes.end()) return std::to_string(mode);
    return std::string(names[U(static_cast<int>(it - kOfferedModes.begin()))]);
}

std::optional<std::uint8_t> ParseMode(std::string_view v) {
    for (std::uint8_t m : kOfferedModes) {
        // The English name is matched with case ignored, the Chinese name exactly, or the mode's
        // decimal number.
        if (text::EqualsIgnoreCase(v, ModeText(m, true)) || v == ModeText(m, false) || v == std::to_string(m)) return m;
    }
    return std::nullopt;
}

// The reverse of SlotOf, found by trying profiles 1 to 3.
std::string ProfileText(int slot) {
    for (int p = 1; p <= 3; ++p) {
        if (SlotOf(p) == slot) return std::to_string(p);
    }
    return "none";  // slot 1: the mouse can report it, the user cannot pick it
}

// A name the settings file gives back as it is, within the name boxes' limit.
std::string ProfileNameProblem(std::string_view v) {
    // Length is counted in UTF-16 code units, so a character outside the Basic Multilingual Plane
    // counts as two. Empty text is refused with the same message as text that is too long.
    const std::size_t length = text::Utf16Length(v);
    if (length == 0 || length > kMaxProfileName) return "More than limit!";
    if (!text::IsWellFormedUtf8(v)) return "not UTF-8 text";
    // Refuses bytes below 0x20 and DEL.
    if (std::any_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return "a name holds no control characters";
    if (v.front() == ' ' || v.back() == ' ' || v.front() == '\t' || v.back() == '\t')
        return "a name neither starts nor ends with a blank";
    // Refuses a name whose first and last characters are the same quote mark, such as 'abc'. A
    // single quote character on its own has size 1 and is not caught here.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return "a name is not wrapped in quotes";
    return {};
}

std::array<std::string, 3>& NamesOf(NamedSettings& n, bool english) {
    return english ? n.profileNamesEn : n.profileNamesCn;
}

// ------------------------------------------------------------ the settings

// A name's numbers: N the profile (1-3), B the button (1-7), K a CPI level or
// a colour (1-4), as the window shows them.
struct Place {
    std::string_view name;  // the whole name
    int profile = 0;        // N
    int index = 0;          // B or K

    // Zero-based position of B or K; only valid once index has been set to 1 or more.
    std::size_t k() const { return U(index - 1); }
    // Gives slot 0 for names without a profile part.
    int slot() const { return profile > 0 ? SlotOf(profile) : 0; }
};

struct SettingRow {
    // Words between dots; N, B and K stand for their numbers.
    std::string_view pattern;
    // What it takes, said when a value is refused; allowedNow when that
    // depends on the folder (function and macro names).
    std::string_view allowed;
    // Null for rows whose allowed text is fixed; Allowed calls it only when a value is refused.
    std::string (*allowedNow)(const Session& s, const NamedSettings& n);
    NamedValue (*get)(const Session& s, const NamedSettings& n, const Place& at);
    // Takes the value into the session: empty, or why it was refused (then
    // nothing changed). What the window's rules changed besides goes to `notes`.
    std::string (*set)(Session& s, NamedSettings& n, const Place& at, std::string_view v,
                       std::vector<std::string>& notes);
};

// The highest number a placeholder word takes; 0 means the word is literal.
int Highest(std::string_view placeholder) {
    if (placeholder == "N") return 3;
    if (placeholder == "B") return kButtons;
    if (placeholder == "K") return 4;
    return 0;
}

// Values become Number kind through to_string, so their text always reads back as a decimal
// number.
template <typename T>
NamedValue NumberValue(T v) {
    return NamedValue{Kind::Number, std::to_string(v)};
}
NamedValue SwitchValue(bool on) { return NamedValue{Kind::Switch, OnOff(on)}; }
NamedValue Words(std::string text) { return NamedValue{Kind::Text, std::move(text)}; }

// Both bounds are inclusive.
std::optional<int> InRange(std::string_view v, int lo, int hi) {
    const std::optional<int> x = Number(v);
    if (!x || *x < lo || *x > hi) return std::nullopt;
    return x;
}

// Why InRange refused: a word is no number at all.
std::string RangeProblem(std::string_view v) { return Number(v) ? "out of range" : "not a number"; }

// The kept form is compared with the lowercased input, so #FF0000 gives no note while #f08000
// notes #ee8800. The rounded colour is stored either way.
std::string SetColour(const Place& at, std::string_view v, Rgb4& colour, std::vector<std::string>& notes) {
    const std::optional<Rgb4> c = ParseColour(v);
    if (!c) return "not a colour";
    if (const std::string kept = ColourText(*c); kept != text::AsciiLower(v)) {
        notes.push_back(std::string(at.name) + "=" + std::string(v) + " is kept as " + kept +
                        ": the mouse keeps four bits a channel");
    }
    colour = *c;
    return {};
}

template <typename T>
std::string SetSwitch(std::string_view v, T& value) {
    const std::optional<bool> on = ParseSwitch(v);
    if (!on) return "not on or off";
    value = *on ? 1 : 0;
    return {};
}

std::string SetButton(Session& s, NamedSettings& n, const Place& at, std::string_view v,
                      std::vector<std::string>& notes) {
    // A number must be an offered function or an existing macro. A word is looked up
    // case-insensitively among both languages' names and the macro texts.
    std::int32_t value = 0;
    if (const std::optional<int> x = Number(v)) {
        if (!OfferedFunction(*x) && !ExistingMacro(s, *x)) return "no such function";
        value = *x;
    } else {
        const std::vector<std::int32_t> values = ValuesNamed(s, n, v);
        if (values.empty()) return "no such function";
        // When a name gives several values, it is refused with all their numbers, so the user can
        // pick one.
        if (values.size() > 1) {
            std::string numbers;
            for (std::int32_t each : values) numbers += (numbers.empty() ? "" : " or ") + std::to_string(each);
            return "the name is ambiguous: give its number (" + numbers + ")";
        }
        value = values.front();
    }
    MouseSettings& m = s.settings;
    const int b = at.index - 1;
    // The value is stored first, then KeepLeftButton is called. It returns the zero-based index of
    // a button it gave function 1, or a negative value; the note names that button one-based.
    m.buttonAssign[U(at.slot())][U(b)] = value;
    const int given = programming::KeepLeftButton(m, at.slot(), b);
    if (given >= 0) {
        notes.push_back("profile 1 keeps a left button: profile.1.button." + std::to_string(given + 1) + " is now " +
                        FunctionText(s, n, 1));
    }
    return {};
}

std::string SetScroll(NamedSettings& n, const Place& at, std::string_view v, std::vector<std::string>& notes) {
    // Only 0 and 1 are taken.
    const auto x = InRange(v, 0, 1);
    if (!x) return "not 0 or 1";
    n.wheelStatus[U(at.slot())] = *x;
    // The record, and so every apply, holds one wheel status: the last
    // profile's, as the start-up reads the profiles in order.
    if (n.wheelStatus[U(at.slot())] != n.wheelStatus[U(kProfileSlots - 1)]) {
        notes.push_back("the mouse keeps one wheel status: an apply sends profile 3's (" +
                        std::to_string(n.wheelStatus[U(kProfileSlots - 1)]) + ") and saves it into every profile");
    }
    return {};
}

std::string SetCpiEnabled(Session& s, NamedSettings& n, const Place& at, std::string_view v) {
    const std::optional<bool> on = ParseSwitch(v);
    if (!on) return "not on or off";
    MouseSettings& m = s.settings;
    // A copy of all the settings, so a refused change also restores whatever SwitchCpiLevel
    // altered along the way.
    const MouseSettings before = m;
    // SwitchCpiLevel toggles a level and is called only when the state differs. If the state still
    // differs afterwards, the toggle was refused and the copy is put back.
    if ((m.dpiLevelEnabled[at.k()] != 0) != *on) SwitchCpiLevel(m, at.index - 1);
    if ((m.dpiLevelEnabled[at.k()] != 0) != *on) {
        m = before;
        return "one CPI level is always on: switch another level on first";
    }
    // Switching off the current level moves it on: a level asked for in the
    // same command would be silently lost.
    if (n.cpiLevelAsked && *n.cpiLevelAsked == before.dpiLevel && m.dpiLevel != before.dpiLevel) {
        m = before;
        return "cpi.level=" + std::to_string(before.dpiLevel + 1) + " asks for the level this switches off";
    }
    return {};
}

std::string SetCycleColours(MouseSettings& m, std::string_view v) {
    std::array<bool, 4> wanted{};
    std::size_t start = 0;
    // The loop runs while start <= size, so an empty value, a trailing comma or ",," each produce
    // an empty part, which Digit refuses. For example, "1,3" marks colours 1 and 3, and repeats
    // such as "1,1" are allowed.
    while (start <= v.size()) {
        const std::size_t comma = std::min(v.find(',', start), v.size());
        const int c = Digit(v.substr(start, comma - start), 4);
        if (c == 0) return "not a list of colours";
        wanted[U(c - 1)] = true;
        start = comma + 1;
    }
    // On first, then off: the switches never leave all four off.
    for (int c = 0; c < 4; ++c) {
        if (wanted[U(c)] && m.cycleColourEnable[U(c)] == 0) SwitchCycleColour(m, c);
    }
    for (int c = 0; c < 4; ++c) {
        if (!wanted[U(c)] && m.cycleColourEnable[U(c)] != 0) SwitchCycleColour(m, c);
    }
    return {};
}

using Notes = std::vector<std::string>;

// One row per setting, in the order `get` lists them: a new setting is a new
// row. Rows that share their words up to the first number are listed
// together for each of its values (profile 1's names, then profile 2's).
const std::array<SettingRow, 22> kSettings = {{
    {"profile", "1, 2, 3", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) {
         // "none" comes back as Text; profile numbers come back as Number.
         const std::string p = ProfileText(s.currentProfile);
         return p == "none" ? Words(p) : NamedValue{Kind::Number, p};
     },
     [](Session& s, NamedSettings&, const Place&, std::string_view v, Notes&) -> std::string {
         const auto p = InRange(v, 1, 3);
         if (!p) return "no such profile";
         // The session holds the slot, not the profile number.
         s.currentProfile = SlotOf(*p);
         return {};
     }},
    {"language", "en, cn", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) { return Words(s.englishInterface ? "en" : "cn"); },
     [](Session& s, NamedSettings& n, const Place&, std::string_view v, Notes&) -> std::string {
         if (v != "en" && v != "cn") return "no such language";
         s.englishInterface = v == "en";
         // The session's shown names switch to the chosen language's list, and languageChanged
         // makes the save write VER_SEL.
         s.profileNames = NamesOf(n, s.englishInterface);
         n.languageChanged = true;
         return {};
     }},
    {"profile.N.name", "1 to 10 characters", nullptr,
     [](const Session& s, const NamedSettings&, const Place& at) { return Words(s.profileNames[U(at.profile - 1)]); },
     [](Session& s, NamedSettings& n, const Place& at, std::string_view v, Notes&) -> std::string {
         if (std::string problem = ProfileNameProblem(v); !problem.empty()) return problem;
         const std::size_t i = U(at.profile - 1);
         s.profileNames[i] = std::string(v);
         // The name goes into both the session and that language's list. The changed flag makes
         // the save write only this name's key.
         NamesOf(n, s.englishInterface)[i] = std::string(v);
         (s.englishInterface ? n.nameChangedEn : n.nameChangedCn)[i] = true;
         // The profile keys are called by the names (function names 19-21).
         (s.englishInterface ? n.functionNamesEn : n.functionNamesCn)[i + 19] = std::string(v);
         return {};
     }},
    {"profile.N.button.B",
     {},
     FunctionsAllowed,
     [](const Session& s, const NamedSettings& n, const Place& at) {
         // A button whose text falls back to a number is given as Number kind; a named one is
         // given as Text.
         const std::int32_t value = s.settings.buttonAssign[U(at.slot())][at.k()];
         const std::string t = FunctionText(s, n, value);
         return Number(t) ? NumberValue(value) : Words(t);
     },
     SetButton},
    {"profile.N.reaction.B", "on, off", nullptr,
     [](const Session& s, const NamedSettings&, const Place& at) {
         return SwitchValue(s.settings.reactEnable[U(at.slot())][U(MemorySlotOfButton(at.index - 1))] != 0);
     },
     [](Session& s, NamedSettings&, const Place& at, std::string_view v, Notes&) -> std::string {
         const std::optional<bool> on = ParseSwitch(v);
         if (!on) return "not on or off";
         MouseSettings& m = s.settings;
         const int code = kHardwareButtonCode[at.k()];
         // SwitchReaction is called only when the current state differs from the one asked for.
         if ((m.reactEnable[U(at.slot())][U(code - 1)] != 0) != *on) SwitchReaction(m, at.slot(), code);
         return {};
     }},
    {"profile.N.scroll", "0, 1", nullptr,
     [](const Session&, const NamedSettings& n, const Place& at) { return NumberValue(n.wheelStatus[U(at.slot())]); },
     [](Session&, NamedSettings& n, const Place& at, std::string_view v, Notes& notes) {
         return SetScroll(n, at, v, notes);
     }},
    {"cpi.K",
     {},
     [](const Session&, const NamedSettings&) {
         std::string out;
         // The allowed values are every CPI in kCpiOfStep, in table order.
         for (int cpi : kCpiOfStep) out += (out.empty() ? "" : ", ") + std::to_string(cpi);
         return out;
     },
     [](const Session& s, const NamedSettings&, const Place& at) {
         // dpiStep holds a position in kCpiOfStep, and CpiOfStep turns it back into the CPI.
         return NumberValue(CpiOfStep(s.settings.dpiStep[at.k()]));
     },
     [](Session& s, NamedSettings&, const Place& at, std::string_view v, Notes&) -> std::string {
         const std::optional<int> x = Number(v);
         // Only a CPI listed in the table is taken, and it is stored as its position.
         const auto it = x ? std::find(kCpiOfStep.begin(), kCpiOfStep.end(), *x) : kCpiOfStep.end();
         if (it == kCpiOfStep.end()) return "not a CPI value of the mouse";
         s.settings.dpiStep[at.k()] = static_cast<std::uint8_t>(it - kCpiOfStep.begin());
         return {};
     }},
    {"cpi.K.enabled", "on, off", nullptr,
     [](const Session& s, const NamedSettings&, const Place& at) {
         return SwitchValue(s.settings.dpiLevelEnabled[at.k()] != 0);
     },
     [](Session& s, NamedSettings& n, const Place& at, std::string_view v, Notes&) {
         return SetCpiEnabled(s, n, at, v);
     }},
    {"cpi.K.colour", "#rrggbb (the mouse keeps four bits a channel: #f08000 is kept as #ee8800)", nullptr,
     [](const Session& s, const NamedSettings&, const Place& at) {
         return Words(ColourText(s.settings.dpiColour[at.k()]));
     },
     [](Session& s, NamedSettings&, const Place& at, std::string_view v, Notes& notes) {
         return SetColour(at, v, s.settings.dpiColour[at.k()], notes);
     }},
    {"cpi.level", "1 to 4, a level that is on", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) { return NumberValue(s.settings.dpiLevel + 1); },
     [](Session& s, NamedSettings& n, const Place&, std::string_view v, Notes&) -> std::string {
         // Levels are shown one-based and stored zero-based. SelectCpiLevel refuses a level that
         // is off. The accepted level is recorded for SetCpiEnabled to check.
         const auto x = InRange(v, 1, kCpiLevels);
         if (!x) return "no such level";
         if (!SelectCpiLevel(s.settings, *x - 1))
             return "level " + std::to_string(*x) + " is off: set cpi." + std::to_string(*x) + ".enabled=on first";
         n.cpiLevelAsked = *x - 1;
         return {};
     }},
    {"report-rate", "125, 250, 500, 1000", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) {
         const int interval = s.settings.pollIntervalMs;
         // The rate is 1000 divided by the interval in ms, so 2 ms gives 500. An interval of 0 or
         // less is read as 8 ms, which gives 125.
         return NumberValue(1000 / (interval > 0 ? interval : 8));
     },
     [](Session& s, NamedSettings&, const Place&, std::string_view v, Notes&) -> std::string {
         const std::optional<int> x = Number(v);
         const auto it = x ? std::find(kReportRates.begin(), kReportRates.end(), *x) : kReportRates.end();
         if (it == kReportRates.end()) return "not a report rate of the mouse";
         // SetReportRate receives the rate's position 0 to 3 in kReportRates.
         SetReportRate(s.settings, static_cast<std::uint8_t>(it - kReportRates.begin()));
         return {};
     }},
    {"pointer-speed", "1 to 10", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) { return NumberValue(int{s.settings.pointerSpeed}); },
     [](Session& s, NamedSettings&, const Place&, std::string_view v, Notes&) -> std::string {
         const auto x = InRange(v, 1, 10);
         // RangeProblem tells "not a number" apart from "out of range".
         if (!x) return RangeProblem(v);
         s.settings.pointerSpeed = static_cast<std::uint8_t>(*x);
         return {};
     }},
    {"scroll-speed", "1 to 10", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) { return NumberValue(int{s.settings.wheelSpeed}); },
     [](Session& s, NamedSettings&, const Place&, std::string_view v, Notes&) -> std::string {
         const auto x = InRange(v, 1, 10);
         if (!x) return RangeProblem(v);
         s.settings.wheelSpeed = static_cast<std::uint8_t>(*x);
         return {};
     }},
    {"rapid-fire", "0 to 300 (ms)", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) { return NumberValue(s.settings.fireInterval); },
     [](Session& s, NamedSettings&, const Place&, std::string_view v, Notes&) -> std::string {
         const auto x = InRange(v, 0, 300);
         if (!x) return RangeProblem(v);
         s.settings.fireInterval = *x;
         return {};
     }},
    {"lighting.mode",
     {},
     [](const Session&, const NamedSettings&) {
         std::string out;
         for (std::uint8_t m : kOfferedModes)
             out += (out.empty() ? "" : ", ") + ModeText(m, true) + " (" + std::to_string(m) + ")";
         return out + "; or the Chinese name";
     },
     [](const Session& s, const NamedSettings&, const Place&) {
         // A mode that is not offered has its number as its text, so it is given as Number kind.
         const std::string t = ModeText(s.settings.ledMode, true);
         return Number(t) ? NumberValue(int{s.settings.ledMode}) : Words(t);
     },
     [](Session& s, NamedSettings&, const Place&, std::string_view v, Notes&) -> std::string {
         const std::optional<std::uint8_t> mode = ParseMode(v);
         if (!mode) return "no such lighting mode";
         s.settings.ledMode = *mode;
         return {};
     }},
    // The window's bars: brightness fills (7 - value) sevenths, speed (value + 1) sixths.
    {"lighting.brightness", "1 to 7, in the modes Constantly, Button response and 3-5", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) { return NumberValue(7 - s.settings.ledBrightness); },
     [](Session& s, NamedSettings&, const Place&, std::string_view v, Notes&) -> std::string {
         MouseSettings& m = s.settings;
         const auto x = InRange(v, 1, 7);
         if (!x) return RangeProblem(v);
         // Giving the current value is always accepted; only a change is refused in a mode without
         // brightness.
         if (m.ledBrightness != 7 - *x && !LedModeUsesBrightness(m.ledMode))
             return "lighting mode " + ModeText(m.ledMode, true) + " has no brightness";
         m.ledBrightness = 7 - *x;
         return {};
     }},
    {"lighting.speed", "1 to 6, in every mode but Constantly and Mute", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) { return NumberValue(s.settings.ledCycleTime + 1); },
     [](Session& s, NamedSettings&, const Place&, std::string_view v, Notes&) -> std::string {
         MouseSettings& m = s.settings;
         const auto x = InRange(v, 1, 6);
         if (!x) return RangeProblem(v);
         // Stored as the value minus 1. As with brightness, only a change is refused in a mode
         // without speed.
         if (m.ledCycleTime != *x - 1 && !LedModeUsesSpeed(m.ledMode))
             return "lighting mode " + ModeText(m.ledMode, true) + " has no speed";
         m.ledCycleTime = static_cast<std::uint8_t>(*x - 1);
         return {};
     }},
    {"lighting.direction", "right, left, outward (0-2); rotate (3) in lighting mode 3 only", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) {
         const int d = s.settings.ledDirection;
         // Directions 0 to 3 are shown as words; any other stored value as its number.
         return d >= 0 && d <= 3 ? Words(kDirections[U(d)]) : NumberValue(d);
     },
     [](Session& s, NamedSettings&, const Place&, std::string_view v, Notes&) -> std::string {
         std::optional<int> d = Number(v);
         for (int i = 0; i < 4; ++i) {
             // A direction word replaces the number parse, so both "2" and "outward" give 2.
             if (v == kDirections[U(i)]) d = i;
         }
         if (!d || *d < 0 || *d > 3) return "no such direction";
         // The current direction is accepted as it is. A change that SetLedDirection refuses, such
         // as rotate outside mode 3, is reported as refused.
         if (s.settings.ledDirection != *d && !SetLedDirection(s.settings, *d))
             return "rotate is a direction of lighting mode 3 only";
         return {};
     }},
    {"lighting.symmetry", "on, off", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) { return SwitchValue(s.settings.ledSymmetry != 0); },
     [](Session& s, NamedSettings&, const Place&, std::string_view v, Notes&) {
         return SetSwitch(v, s.settings.ledSymmetry);
     }},
    {"lighting.colours", "a list of 1 to 4, at least one, e.g. 1,3", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) {
         std::string list;
         for (int c = 0; c < 4; ++c) {
             // Each enabled colour is listed one-based and comma-separated, such as "1,3", and
             // given as List kind so JSON prints it as an array.
             if (s.settings.cycleColourEnable[U(c)] != 0) list += (list.empty() ? "" : ",") + std::to_string(c + 1);
         }
         return NamedValue{Kind::List, list};
     },
     [](Session& s, NamedSettings&, const Place&, std::string_view v, Notes&) {
         return SetCycleColours(s.settings, v);
     }},
    {"lighting.custom", "on, off", nullptr,
     [](const Session& s, const NamedSettings&, const Place&) { return SwitchValue(s.settings.userColourEnable != 0); },
     [](Session& s, NamedSettings&, const Place&, std::string_view v, Notes&) {
         return SetSwitch(v, s.settings.userColourEnable);
     }},
    {"lighting.custom.K", "#rrggbb (the mouse keeps four bits a channel: #f08000 is kept as #ee8800)", nullptr,
     [](const Session& s, const NamedSettings&, const Place& at) {
         return Words(ColourText(s.settings.userColour[at.k()]));
     },
     [](Session& s, NamedSettings&, const Place& at, std::string_view v, Notes& notes) {
         MouseSettings& m = s.settings;
         std::string problem = SetColour(at, v, m.userColour[at.k()], notes);
         // The reference is recomputed from the rounded colour, and only when the colour was
         // accepted.
         if (problem.empty()) m.userColourRef[at.k()] = UserColourRef(m.userColour[at.k()]);
         return problem;
     }},
}};

// Splits at every dot and keeps empty parts, so "a..b" gives a, "", b and "" gives one empty part.
std::vector<std::string_view> Parts(std::string_view dotted) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = dotted.find('.', start);
        parts.push_back(dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

struct Found {
    const SettingRow* row = nullptr;
    Place at;
};

std::optional<Found> FindSetting(std::string_view name) {
    // The patterns' words are split once, not at each lookup.
    static const std::vector<std::vector<std::string_view>> patternWords = [] {
        std::vector<std::vector<std::string_view>> all;
        all.reserve(kSettings.size());
        for (const SettingRow& row : kSettings) all.push_back(Parts(row.pattern));
        return all;
    }();
    const std::vector<std::string_view> parts = Parts(name);
    for (std::size_t r = 0; r < kSettings.size(); ++r) {
        const SettingRow& row = kSettings[r];
        const std::vector<std::string_view>& words = patternWords[r];
        // Rows with a different word count are skipped before any word is compared.
        if (words.size() != parts.size()) continue;
        Place at{name};
        bool matches = true;
        for (std::size_t i = 0; i < words.size() && matches; ++i) {
            // A placeholder word needs a digit within its range: N fills profile, and B or K fills
            // index. For example, "profile.2.button.5" gives profile 2 and index 5.
            if (const int highest = Highest(words[i]); highest > 0) {
                const int value = Digit(parts[i], highest);
                (words[i] == "N" ? at.profile : at.index) = value;
                matches = value != 0;
            } else {
                matches = words[i] == parts[i];
            }
        }
        // The first matching row is used. For example, "cpi.level" does not match cpi.K because
        // "level" is not a digit.
        if (matches) return Found{&row, at};
    }
    return std::nullopt;
}

// The folder-dependent text is built only when the row has a function for it.
std::string Allowed(const SettingRow& row, const Session& s, const NamedSettings& n) {
    return row.allowedNow != nullptr ? row.allowedNow(s, n) : std::string(row.allowed);
}

// The words of a pattern up to and including its first number; the whole
// pattern when it has none.
std::string_view Lead(std::string_view pattern) {
    // Returns the pattern up to and including its first placeholder: "profile.N.button.B" gives
    // "profile.N", "cpi.K.colour" gives "cpi.K", and "report-rate" stays whole.
    std::size_t end = 0;
    for (std::string_view word : Parts(pattern)) {
        end += word.size();
        if (Highest(word) > 0) return pattern.substr(0, end);
        ++end;
    }
    return pattern;
}

// Every name of a pattern, its numbers counted up from the last.
void Expand(const std::string& pattern, std::vector<std::string>& names) {
    // Replaces the first placeholder, which is one character, with each value from 1 up and
    // recurses on the result. Later placeholders therefore count fastest: profile.1.button.B
    // expands to profile.1.button.1 through profile.1.button.7.
    std::size_t start = 0;
    for (std::string_view word : Parts(pattern)) {
        if (const int highest = Highest(word); highest > 0) {
            for (int v = 1; v <= highest; ++v)
                Expand(pattern.substr(0, start) + std::to_string(v) + pattern.substr(start + 1), names);
            return;
        }
        start += word.size() + 1;
    }
    // No placeholder is left, so the name is complete.
    names.push_back(pattern);
}

}  // namespace

// This is the text that the commands print after an unknown setting name.
const char* const kSettingPatterns =
    "profile (1-3), language (en/cn), profile.N.name, profile.N.button.B, profile.N.reaction.B,\n"
    "profile.N.scroll, cpi.K, cpi.K.enabled, cpi.level, cpi.K.colour, report-rate, pointer-speed,\n"
    "scroll-speed, rapid-fire, lighting.mode, lighting.brightness, lighting.speed, lighting.direction,\n"
    "lighting.symmetry, lighting.colours, lighting.custom, lighting.custom.K\n"
    "(N = profile 1-3, B = button 1-7: 1 left, 2 right, 3 middle, ...; K = 1-4)";

bool LoadNamedSettings(Session& s, NamedSettings& n, MessageSink& messages) {
    // LoadSettingsData reports its problems through messages; this function fails only when
    // settingsLoaded stays false.
    LoadSettingsData(s, messages);
    if (!s.settingsLoaded) return false;
    const std::filesystem::path file = s.folders.settingsFile();
    n.profileNamesEn = ReadProfileNames(file, true);
    n.profileNamesCn = ReadProfileNames(file, false);
    const profile::Snapshot f(file);
    for (int slot = 0; slot < kProfileSlots; ++slot)
        n.wheelStatus[U(slot)] = f.readInt("Config" + std::to_string(slot), "WHEEL_STATUS", 10);
    // The macro folder follows the loaded interface language.
    s.macros.folders = macro::MacroFolders::For(s.folders, s.englishInterface);
    // Macro names are looked up, never changed, here.
    LoadGroupDirectory(s.macros, messages, macro::ListRepair::Leave);
    // A layout that is missing leaves its names empty: functions are then
    // known by their numbers alone. The window would not start at all.
    RecordingMessageSink quiet;
    for (const bool english : {true, false}) {
        SkinTables t;
        SkinReadState state;
        LoadMainSkin(t, SkinFilesFor(s.folders.skinsFolder(), english), quiet, state);
        // The profile key names are set from that language's profile names before the function
        // names are copied, so the profile keys carry the profiles' names.
        SetProfileKeyNames(t, english ? n.profileNamesEn : n.profileNamesCn);
        (english ? n.functionNamesEn : n.functionNamesCn) = t.functionNames;
    }
    return true;
}

std::vector<std::string> SettingNames() {
    std::vector<std::string> names;
    // Rows with no number are listed as they are. Consecutive rows that share a lead are listed
    // together for each value of its number: profile.1.name, profile.1.button.1 to 7,
    // profile.1.reaction.1 to 7 and profile.1.scroll come before profile.2.name. Likewise cpi.1,
    // cpi.1.enabled and cpi.1.colour come before cpi.2.
    for (std::size_t i = 0; i < kSettings.size();) {
        const std::string_view lead = Lead(kSettings[i].pattern);
        const int highest = Highest(Parts(lead).back());
        if (highest == 0) {
            names.emplace_back(lead);
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < kSettings.size() && Lead(kSettings[end].pattern) == lead) ++end;
        for (int v = 1; v <= highest; ++v) {
            for (std::size_t r = i; r < end; ++r) {
                std::string pattern(kSettings[r].pattern);
                // The lead's placeholder is its last character, and it is replaced by the digit
                // before the rest of the pattern is expanded.
                pattern.replace(lead.size() - 1, 1, std::to_string(v));
                Expand(pattern, names);
            }
        }
        i = end;
    }
    return names;
}

std::optional<NamedValue> GetSetting(const Session& s, const NamedSettings& n, std::string_view name) {
    const std::optional<Found> found = FindSetting(name);
    if (!found) return std::nullopt;
    // An unknown name gives nullopt; otherwise the matched row reads the value.
    return found->row->get(s, n, found->at);
}

SetOutcome SetSetting(Session& s, NamedSettings& n, std::string_view name, std::string_view v) {
    SetOutcome out;
    const std::optional<Found> found = FindSetting(name);
    if (!found) {
        out.unknownName = true;
        return out;
    }
    // The row's set either takes the value or returns why it refused, leaving the value unchanged.
    out.problem = found->row->set(s, n, found->at, v, out.notes);
    // The allowed text is built only on refusal, so the scan of every function and macro in
    // FunctionsAllowed runs only then.
    if (!out.problem.empty()) out.allowed = Allowed(*found->row, s, n);
    return out;
}

Status SaveNamedSettings(const Session& s, const NamedSettings& n) {
    // What the window's apply saves: its changes of the record come first.
    MouseSettings saved = s.settings;
    // RecordChangesOf works out the button assignments and the cycle colour mask as an apply
    // would; only these two fields are replaced.
    const programming::RecordChanges changes = programming::RecordChangesOf(saved, s.macros.groups);
    saved.buttonAssign = changes.buttonAssign;
    saved.cycleColourMask = changes.cycleColourMask;
    profile::Batch batch(s.folders.settingsFile());
    WriteAllProfiles(batch, saved, s.currentProfile);
    for (int slot = 0; slot < kProfileSlots; ++slot)
        batch.set("Config" + std::to_string(slot), "WHEEL_STATUS", n.wheelStatus[U(slot)]);
    // VER_SEL is written only when the language changed: "1" for English, "0" for Chinese.
    if (n.languageChanged) batch.set("Init", "VER_SEL", s.englishInterface ? "1" : "0");
    for (int i = 0; i < 3; ++i) {
        // Only names changed in this command are written, each under its own language's key.
        if (n.nameChangedEn[U(i)]) batch.set("Init", ProfileNameKey(i, true), n.profileNamesEn[U(i)]);
        if (n.nameChangedCn[U(i)]) batch.set("Init", ProfileNameKey(i, false), n.profileNamesCn[U(i)]);
    }
    // Everything queued in the batch is written by commit, and its Status is returned to the
    // caller.
    return batch.commit();
}

}  // namespace kx700::ctl
