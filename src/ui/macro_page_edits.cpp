// The Macro page's editing: the editor menu, in-place edits of the lists,
// the LED step popups and the name, count and group-name boxes.
#include <QLineEdit>
#include <QListWidget>
#include <QToolTip>

#include "macro/groups.h"
#include "platform/index.h"
#include "ui/control_style.h"
#include "ui/editable_list.h"
#include "ui/macro_page.h"
#include "ui/orv_menu.h"
#include "ui/popup_controller.h"

namespace kx700::ui {

namespace {

// The line of a list under a screen point, or -1 outside its items.
int LineAt(const QListWidget& list, QPoint globalPos) {
    // The point is turned into viewport coordinates and checked against the viewport first, so a
    // click on the frame or scroll bar counts as no line.
    const QPoint local = list.viewport()->mapFromGlobal(globalPos);
    if (!list.viewport()->rect().contains(local)) return -1;
    const QListWidgetItem* item = list.itemAt(local);
    return item ? list.row(item) : -1;
}

}  // namespace

// The editor menu opens only over an event line, or anywhere in the viewport of an empty event
// list. Elsewhere chosen stays 0 and no command runs, but the selection is still copied and the
// LED popups are still tried.
void MacroPage::MacroRightClick(QPoint globalPos) {
    if (recorder_.recording || !eventList_ || !macroList_) return;
    const bool empty = eventList_->count() == 0;
    const bool overLine = LineAt(*eventList_, globalPos) >= 0;
    int chosen = 0;
    if (overLine ||
        (empty && eventList_->viewport()->rect().contains(eventList_->viewport()->mapFromGlobal(globalPos)))) {
        // The menu is built once and kept; its font and items are reloaded on every click, so a
        // language change shows at the next right-click.
        if (!editorMenu_) {
            editorMenu_ = std::make_unique<COrvMenu>();
            editorMenu_->setFitText(true);
        }
        editorMenu_->setFont(host_.fonts.label);
        editorMenu_->load(EditorMenuItems(session_.englishInterface));
        if (!menuRunner_) {
            // A runner set beforehand is kept and used in place of the real menu. The default one
            // returns the chosen action's data as an int, or 0 when the menu is dismissed.
            menuRunner_ = [](COrvMenu& menu, QPoint at) {
                const QAction* a = menu.exec(at);
                return a ? a->data().toInt() : 0;
            };
        }
        chosen = menuRunner_(*editorMenu_, globalPos);
    }
    // The command acts on the selection as it is when the menu has closed.
    macroListSelection_ = std::min(std::max(macroList_->currentRow(), 0), 19);
    editorLines_.selectedLine = eventList_->currentRow();
    editorLines_.menuLine = editorLines_.selectedLine;
    editorLines_.menuLineCount = eventList_->count();
    if (chosen != 0) EditorCommand(chosen);

    // The LED step list of a selected LED event: its popups.
    if (!ledStepList_ || ledStepList_->count() == 0) return;
    const macro::MacroTable& t = session_.macros.table;
    const int c = t.currentMacro;
    // The LED popups need an event index inside the current macro's events in use whose code is
    // EV_LED. Any other event, or an index past the end, opens nothing.
    const int event = editorLines_.selectedEvent();
    if (c < 0 || c >= macro::kTableSlots || event >= macro::EventsInUse(t.slots[U(c)]) ||
        t.slots[U(c)].eventCode[U(event)] != macro::EV_LED) {
        return;
    }
    const int line = LineAt(*ledStepList_, globalPos);
    if (line < 0) return;
    {
        const QSignalBlocker quiet(ledStepList_);
        ledStepList_->setCurrentRow(line);
    }
    ledLine_ = line;
    // The popup opens at the step list's left edge, level with the click.
    const QPoint at(ledStepList_->mapToGlobal(QPoint(0, 0)).x(), globalPos.y());
    if (line == 0) {
        host_.popups.openLedStep(kLedStepCountPopup, ledSlot_, ledLine_, at);
    } else if (line % 4 == 1) {
        host_.popups.openLedStep(kLedStepModePopup, ledSlot_, ledLine_, at);
    } else if (line % 4 == 2) {
        host_.popups.openLedStep(kLedStepColourPopup, ledSlot_, ledLine_, at);
    }
}

void MacroPage::EditorCommand(int id) {
    if (recorder_.recording || !eventList_) return;
    macro::MacroTable& t = session_.macros.table;
    const int c = t.currentMacro;
    // Commands act only on a current macro that lies below macroCount in an existing group.
    if (session_.macros.groups.groupCount <= 0 || t.macroCount <= 0 || c < 0 || c >= t.macroCount) return;
    switch (macro::RunEditorCommand(t.slots[U(c)], id, editorLines_, messages_)) {
        case macro::CommandOutcome::Nothing: return;
        case macro::CommandOutcome::OpenEventEditor:
        // Both editor outcomes start the same in-place edit on the event list.
        case macro::CommandOutcome::OpenPauseEditor: eventList_->sendCharCode1(); return;
        case macro::CommandOutcome::ShowMacro:
            ShowMacro(c);
            saveCurrentMacro();  // a file that already holds the macro is left alone
            return;
    }
}

void MacroPage::editEnded(CEditableListBox* list) {
    if (!eventList_ || !macroList_ || !ledStepList_) return;
    editorLines_.selectedLine = eventList_->currentRow();
    editorLines_.menuLine = editorLines_.selectedLine;
    // Unlike MacroRightClick, the macro row is not clamped to 19 here. A row of -1 falls back to
    // the macro on show, and any other row is capped at kMaxMacrosPerGroup - 1.
    macroListSelection_ = macroList_->currentRow();
    macro::MacroState& m = session_.macros;
    // No selection in the macro list: the macro on show is the one edited.
    const int slot =
        macroListSelection_ >= 0 ? std::min(macroListSelection_, macro::kMaxMacrosPerGroup - 1) : m.table.currentMacro;
    if (m.groups.groupCount <= 0 || slot < 0 || slot >= m.table.macroCount) return;
    macro::MacroRecord& r = m.table.slots[U(slot)];
    if (list == macroList_) {
        QListWidgetItem* item = macroList_->item(slot);
        if (!item) return;
        // A refused name puts the record's name back in the row with the list's signals blocked,
        // and keeps the same row selected.
        if (!macro::RenameFromList(r, item->text().toStdString(), messages_)) {
            const QSignalBlocker quiet(macroList_);
            item->setText(QString::fromStdString(macro::MacroName(r)));
            macroList_->setCurrentRow(slot);
        } else if (slot == m.table.currentMacro) {
            SetQuietly(macroNameEdit_, item->text());
            saveCurrentMacro();  // a typed name is kept at once, events or not
        }
    } else {
        const int line = editorLines_.selectedLine;
        const int event = editorLines_.selectedEvent();
        // Odd lines of the event list hold pauses and even lines hold events. The pause is read
        // with the poll interval from the settings.
        if (line >= 0 && line % 2 == 1) {
            const QString text = eventList_->item(line) ? eventList_->item(line)->text() : QString();
            macro::EditPause(r, event, text.toStdString(), session_.settings.pollIntervalMs, editorLines_.menuLine,
                             messages_);
        } else if (line >= 0 && event < macro::EventsInUse(r)) {
            if (r.eventCode[U(event)] == macro::EV_LED) {
                const int h = ledStepList_->currentRow();
                // For an LED event only an edit in the step list counts. The step list is then
                // redrawn from the event's x parameter, with row h kept.
                if (h >= 0 && list == ledStepList_) {
                    macro::EditLedStep(r, event, h, ledStepList_->item(h)->text().toStdString(), messages_);
                    showLedSequence(r.eventParam[U(event)].x, h);
                }
            } else if (list == eventList_ && eventList_->item(line)) {
                macro::EditEventLine(r, event, eventList_->item(line)->text().toStdString(), messages_);
            }
        }
    }
    // Every edit that passes the guards ends here: the slot is redrawn and saved, whatever branch
    // ran.
    ShowMacro(slot);
    saveMacro(slot);  // an editor closed without a change leaves the file alone
}

void MacroPage::macroNameChanged(const QString& text) {
    macro::MacroState& m = session_.macros;
    // Ignored and Taken leave the box as typed. RestoreBox puts back the name of the macro on show
    // when one is in range. Renamed updates that macro's row and saves it.
    switch (macro::MacroNameChanged(m, text.toStdString())) {
        case macro::NameBoxOutcome::Ignored:
        case macro::NameBoxOutcome::Taken: return;
        case macro::NameBoxOutcome::RestoreBox: {
            const int c = m.table.currentMacro;
            if (c >= 0 && c < m.table.macroCount)
                SetQuietly(macroNameEdit_, QString::fromStdString(macro::MacroName(m.table.slots[U(c)])));
            repaintPage(false);
            return;
        }
        case macro::NameBoxOutcome::Renamed: {
            const int c = m.table.currentMacro;
            if (macroList_ && macroList_->item(c)) {
                const QSignalBlocker quiet(macroList_);
                macroList_->item(c)->setText(QString::fromStdString(macro::MacroName(m.table.slots[U(c)])));
                macroList_->setCurrentRow(c);
            }
            saveCurrentMacro();
            return;
        }
    }
}

void MacroPage::repeatCountChanged(const QString& text) {
    macro::MacroTable& t = session_.macros.table;
    const macro::RepeatCount count = macro::RepeatCountFromText(text.toStdString());
    // The box is corrected before the guard, so the correction shows even with no group or macro;
    // the count is stored and saved only for a current macro below macroCount.
    if (count.boxText) SetQuietly(repeatCountEdit_, QString::fromStdString(*count.boxText));
    const int c = t.currentMacro;
    if (session_.macros.groups.groupCount <= 0 || c < 0 || c >= t.macroCount) return;
    t.slots[U(c)].repeatCount = count.value;
    saveCurrentMacro();
}

void MacroPage::groupNameChanged(const QString& text) {
    macro::MacroState& m = session_.macros;
    // Duplicate leaves the box as typed and shows a tip under its lower-left corner. RestoreBox
    // and Invalid put the current group's name back. Any other result hides a tip left from
    // before. The page is repainted in every case.
    switch (macro::RenameGroup(m, text.toStdString(), messages_)) {
        case macro::RenameResult::Duplicate:
            // Nothing changed and the typing goes on; a hint beside the box
            // says why, without taking the keyboard.
            if (groupNameEdit_) {
                QToolTip::showText(groupNameEdit_->mapToGlobal(QPoint(0, groupNameEdit_->height())),
                                   QString::fromStdString(macro::DoubleNameMessage(text.toStdString())),
                                   groupNameEdit_);
            }
            break;
        case macro::RenameResult::RestoreBox:
        case macro::RenameResult::Invalid:
            SetQuietly(groupNameEdit_, QString::fromStdString(m.groups.groupNames[U(m.groups.currentGroup)]));
            break;
        default: QToolTip::hideText(); break;
    }
    repaintPage(false);
}

}  // namespace kx700::ui
