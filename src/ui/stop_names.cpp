// What each stop of the walk is called, in the interface language, and
// whether it is on: what a screen reader says for it.
#include <QWidget>

#include "macro/record.h"
#include "settings/mouse_settings.h"
#include "ui/areas.h"
#include "ui/bar_values.h"
#include "ui/keyboard_walk.h"
#include "ui/macro_page.h"
#include "ui/main_window.h"

namespace kx700::ui {

namespace {

// fromStdString reads the bytes as UTF-8, so the skin tables' Chinese labels come through intact.
QString Q(const std::string& s) { return QString::fromStdString(s); }
template <typename Labels>
QString Label(const Labels& labels, int a) {
    // An index outside the table (negative or past its end) yields an empty QString instead of
    // reading out of bounds; trimming drops the padding around skin labels so it is not spoken.
    return a >= 0 && a < static_cast<int>(labels.size()) ? Q(labels[static_cast<std::size_t>(a)]).trimmed() : QString();
}

// "Title: what it holds", with the Chinese colon in Chinese.
QString Holding(bool en, const QString& title, const QString& value) {
    // For example, English "Speed" with "5" gives "Speed: 5", while Chinese gets the full-width
    // colon with no space after it.
    return title + (en ? QStringLiteral(": ") : QStringLiteral("：")) + value;
}

// The name the lighting-mode selector shows for a mode (the area's own label
// for a mode without one in the list).
QString ModeName(bool en, int mode, const QString& label) {
    const auto& names = LightingModeNames(en);
    // Modes 0 to 2 take the list entries of the same index; mode 8 takes entry 3 and mode 9 takes
    // entry 4. Any other mode falls back to the area's label passed in.
    switch (mode) {
        case 0:
        case 1:
        case 2: return QString::fromUtf8(names[static_cast<std::size_t>(mode)].data());
        case 8: return QString::fromUtf8(names[3].data());
        case 9: return QString::fromUtf8(names[4].data());
        default: return label;
    }
}

}  // namespace

// The stop is tried as a named widget, then as a text stop, then as a bar, then by page and area.
// Each of the first three returns as soon as it matches, so the first case that fits decides the
// name. Only stops that pass through check report a checked state.
StopText KeyboardWalk::describe(const FocusStop& stop) const {
    const Session& session = window_.session_;
    const SkinTables& skin = window_.skin_;
    const MouseSettings& s = session.settings;
    const bool en = session.englishInterface;
    const int a = stop.area;
    StopText t;
    // Marking the stop checkable is what makes a screen reader announce it as on or off; stops
    // that never call this stay plain names.
    auto check = [&t](bool on) {
        t.checkable = true;
        t.checked = on;
    };
    // Widget stops are recognised by their widget name alone; a name not listed below returns an
    // empty StopText.
    if (stop.widget != nullptr) {
        const QString w = QLatin1String(stop.widget);
        if (w.startsWith(QLatin1String("profileName"))) {
            // The profile number is the name's last character: "profileName2" gives 2. A non-digit
            // there gives 0.
            const int i = w.right(1).toInt();
            t.name = en ? QStringLiteral("Profile %1 name").arg(i) : QStringLiteral("配置 %1 名称").arg(i);
        } else if (w == QLatin1String("groupName")) {
            t.name = en ? QStringLiteral("Macro group name") : QStringLiteral("宏组名称");
        } else if (w == QLatin1String("macroName")) {
            t.name = en ? QStringLiteral("Macro name") : QStringLiteral("宏名称");
        } else if (w == QLatin1String("repeatCount")) {
            t.name = Label(skin.macroLabels, 13);
        } else if (w == QLatin1String("macroList")) {
            t.name = Label(skin.macroLabels, area::macro::kListCaptionFirst);
        } else if (w == QLatin1String("eventList")) {
            t.name = Label(skin.macroLabels, area::macro::kListCaptionFirst + 1);
        } else if (w == QLatin1String("ledStepList")) {
            t.name = Label(skin.macroLabels, area::macro::kListCaptionLast);
        }
        return t;
    }
    if (stop.kind == StopKind::Text) {
        using namespace area::led;
        // In Button response mode a reaction that cycles says so.
        if (stop.table == Page::Led && s.ledMode == 8 && a >= kReactionTypeFirst && a <= kReactionTypeLast) {
            // Reaction areas map in order onto hardware button codes, which count from 1; that is
            // why reactType is indexed with code - 1.
            const int code = kHardwareButtonCode[static_cast<std::size_t>(a - kReactionTypeFirst)];
            // currentProfile & 3 keeps the index within the four per-profile rows. A reaction type
            // of 0 is spoken as cycling, and any other type falls through to the area's plain
            // label.
            if (s.reactType[static_cast<std::size_t>(session.currentProfile & 3)][static_cast<std::size_t>(code - 1)] ==
                0) {
                t.name = en ? QStringLiteral("Cycle breath") : QStringLiteral("循环呼吸");
                return t;
            }
        }
        // An ordinary text stop takes its label from the table of its own page, indexed by area
        // number.
        switch (stop.table) {
            case Page::Main: t.name = Label(skin.mainLabels, a); break;
            case Page::Advanced: t.name = Label(skin.advancedLabels, a); break;
            case Page::Macro: t.name = Label(skin.macroLabels, a); break;
            case Page::Led: t.name = Label(skin.ledLabels, a); break;
        }
        return t;
    }
    // BarOf returns a state only when the area is a slider, so only bars get "title: value". For
    // example, a fire bar at 30 reads "<fire title>: 30 ms" in English.
    if (const std::optional<BarState> bar = BarOf(stop.table, a, s)) {
        QString title;
        QString value = QString::number(bar->value);
        if (stop.table == Page::Advanced) {
            using namespace area::advanced;
            if (a == kPointerBar) title = Label(skin.advancedLabels, kPointerTitle);
            if (a == kWheelBar) title = Label(skin.advancedLabels, kWheelTitle);
            if (a == kFireBar) {
                title = Label(skin.advancedLabels, kFireTitle);
                value += QStringLiteral(" ms");
            }
            // The k-th level bar borrows the title of the k-th level selector, because the bars
            // carry no title of their own.
            if (a >= kLevelBarFirst && a <= kLevelBarLast)
                title = Label(skin.advancedLabels, kLevelSelectFirst + a - kLevelBarFirst);
        } else {
            // Bars outside the Advanced page are LED bars: the brightness bar takes ledLabels
            // entry 37, and every other LED bar takes the speed title.
            title = Label(skin.ledLabels, a == area::led::kBrightnessBar ? 37 : area::led::kSpeedTitle);
        }
        t.name = Holding(en, title, value);
        return t;
    }
    switch (stop.table) {
        case Page::Main: {
            using namespace area;
            if (a >= header::kTabFirst && a <= header::kTabLast) {
                t.name = Label(skin.mainLabels, a);
                // The tab is checked when the current page's enum value equals its offset from the
                // first tab, so the Page order has to match the tab order.
                check(static_cast<int>(window_.currentPage()) == a - header::kTabFirst);
            } else if (a == header::kChinese || a == header::kEnglish) {
                t.name = a == header::kChinese ? QStringLiteral("中文") : QStringLiteral("English");
                // English is checked while the interface is English; Chinese is checked otherwise.
                check((a == header::kEnglish) == en);
            } else if (a == header::kMinimise) {
                t.name = en ? QStringLiteral("Minimise") : QStringLiteral("最小化");
            } else if (a == header::kHide) {
                t.name = en ? QStringLiteral("Hide to the tray") : QStringLiteral("隐藏到托盘");
            } else if (a == header::kClose) {
                t.name = en ? QStringLiteral("Close") : QStringLiteral("关闭");
            } else if (a >= main::kProfile1 && a <= main::kProfile3) {
                const int i = a - main::kProfile1;
                t.name = Holding(en, Label(skin.mainLabels, a), Q(session.profileNames[static_cast<std::size_t>(i)]));
                // The i-th profile button stands for the slot kUserProfileSlots[i], not slot i, so
                // it is checked by comparing currentProfile with that slot.
                check(session.currentProfile == kUserProfileSlots[static_cast<std::size_t>(i)]);
            } else if (a >= main::kButtonFirst && a <= main::kButtonLast) {
                const int b = a - main::kButtonFirst;
                const std::int32_t code =
                    s.buttonAssign[static_cast<std::size_t>(session.currentProfile & 3)][static_cast<std::size_t>(b)];
                QString what;
                // Codes from 0 up to kFunctionNameCount - 1 name built-in functions, and user
                // macro references name the macro. Any other code leaves the value empty, giving
                // "Button n: ". Buttons are counted from 1 in speech.
                if (code >= 0 && code < kFunctionNameCount) {
                    what = Q(skin.functionNames[static_cast<std::size_t>(code)]);
                } else if (kx700::macro::MacroRef::IsUser(code)) {
                    what = Q(window_.macroName(code));
                }
                t.name = Holding(en, en ? QStringLiteral("Button %1").arg(b + 1) : QStringLiteral("按键%1").arg(b + 1),
                                 what);
            } else {
                t.name = Label(skin.mainLabels, a);
            }
            break;
        }
        case Page::Advanced: {
            using namespace area::advanced;
            if (a >= kLevelSwitchFirst && a <= kLevelSwitchLast) {
                const int k = a - kLevelSwitchFirst;
                t.name = Label(skin.advancedLabels, kLevelSelectFirst + k) + QLatin1Char(' ') +
                         Label(skin.advancedLabels, 4);
                // A level switch counts as on only when its flag is exactly 1.
                check(s.dpiLevelEnabled[static_cast<std::size_t>(k)] == 1);
            } else if (a >= kLevelSelectFirst && a <= kLevelSelectLast) {
                t.name = Label(skin.advancedLabels, a);
                // The selectors work like radio buttons: only the one whose offset equals dpiLevel
                // is checked.
                check(s.dpiLevel == a - kLevelSelectFirst);
            } else if (a >= kReportRateChoiceFirst && a <= kReportRateChoiceLast) {
                t.name = Holding(en, Label(skin.advancedLabels, kReportRateTitle), Label(skin.advancedLabels, a));
                check(s.reportRate == a - kReportRateChoiceFirst);
            } else {
                t.name = Label(skin.advancedLabels, a);
            }
            break;
        }
        case Page::Macro: {
            using namespace area::macro;
            const auto& groups = session.macros.groups;
            if (a == kGroupSelector) {
                const int g = groups.currentGroup;
                // With no valid current group (for example -1, or an index at or past groupCount),
                // the value is left empty.
                t.name = Holding(
                    en, Label(skin.macroLabels, 0),
                    g >= 0 && g < groups.groupCount ? Q(groups.groupNames[static_cast<std::size_t>(g)]) : QString());
            } else if (a == kRecord) {
                const bool recording = window_.macroPage_->recording();
                // The record button's name follows the recording state, so during a recording it
                // reads Stop.
                t.name = en ? (recording ? QStringLiteral("Stop") : QStringLiteral("Record"))
                            : (recording ? QStringLiteral("停止") : QStringLiteral("录制"));
            } else if (a >= kRunModeFirst && a <= kRunModeLast) {
                t.name = Holding(en, Label(skin.macroLabels, 9), Label(skin.macroLabels, a));
                // Only the low two bits of the run mode are used. Each known mode maps to the area
                // that shows it, and a mode matching none maps to NoArea, so no run-mode choice is
                // checked.
                const int mode = window_.macroPage_->currentRunMode() & 3;
                const int shown = mode == kx700::macro::RUN_MODE2     ? kRunUntilPressed
                                  : mode == kx700::macro::RUN_MODE1   ? kRunWhileHeld
                                  : mode == kx700::macro::RUN_COUNTED ? kRunCounted
                                                                      : NoArea;
                check(shown == a);
            } else {
                t.name = Label(skin.macroLabels, a);
            }
            break;
        }
        case Page::Led: {
            using namespace area::led;
            if (a == kModeSelector) {
                t.name = Holding(en, Label(skin.ledLabels, 36), ModeName(en, s.ledMode, Label(skin.ledLabels, a)));
            } else if (a >= kSwatchFirst && a <= kSwatchLast) {
                // Swatches are numbered from 1: kSwatchFirst reads "Colour 1".
                t.name = (en ? QStringLiteral("Colour %1") : QStringLiteral("颜色 %1")).arg(a - kSwatchFirst + 1);
            } else if (a >= kColourSwitchFirst && a <= kColourSwitchLast) {
                const int k = a - kColourSwitchFirst;
                t.name = (en ? QStringLiteral("Colour %1 ") : QStringLiteral("颜色 %1 ")).arg(k + 1) +
                         Label(skin.ledLabels, kColourCycleTitle);
                check(s.cycleColourEnable[static_cast<std::size_t>(k)] != 0);
            } else if (a == kCustomColours) {
                t.name = Label(skin.ledLabels, kCustomColoursText);
                check(s.userColourEnable != 0);
            } else if (a == kSymmetry) {
                t.name = Label(skin.ledLabels, 31);
                check(s.ledSymmetry != 0);
            } else if (a >= kDirectionFirst && a <= kDirectionLast) {
                t.name = Label(skin.ledLabels, kDirectionTextFirst) + QLatin1Char(' ') +
                         QString::number(a - kDirectionFirst + 1);
                // The name counts directions from 1, while ledDirection holds the offset from 0.
                check(s.ledDirection == a - kDirectionFirst);
            } else if (a >= kReactionSwitchFirst && a <= kReactionSwitchLast) {
                const int i = a - kReactionSwitchFirst;
                const int code = kHardwareButtonCode[static_cast<std::size_t>(i)];
                t.name = en ? QStringLiteral("Button %1 key reaction").arg(i + 1)
                            : QStringLiteral("按键%1 按键灯效").arg(i + 1);
                // Reaction switches use the same area-to-hardware-code mapping as the cycling
                // check above, indexed by code - 1 within the current profile's row.
                check(s.reactEnable[static_cast<std::size_t>(session.currentProfile & 3)]
                                   [static_cast<std::size_t>(code - 1)] != 0);
            } else {
                t.name = Label(skin.ledLabels, a);
            }
            break;
        }
    }
    return t;
}

}  // namespace kx700::ui
