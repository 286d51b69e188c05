// The Macro page's controls and what they show: the three lists, the name,
// repeat-count and group-name boxes, and the LED steps of the selected event.
#include "ui/macro_page.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include "macro/files.h"
#include "macro/groups.h"
#include "platform/index.h"
#include "ui/control_style.h"
#include "ui/editable_list.h"
#include "ui/keyboard_capture.h"
#include "ui/orv_menu.h"
#include "ui/popup_controller.h"
#include "ui/wayland.h"

namespace kx700::ui {
namespace fs = std::filesystem;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The host widget is the QObject parent, so the page is deleted with that widget. windowKeysOnly_
// starts from OnWayland(), and setWindowKeysOnly can override it.
MacroPage::MacroPage(PageHost host, Session& session, MessageSink& messages)
    : QObject(&host.widget),
      host_(std::move(host)),
      session_(session),
      messages_(messages),
      windowKeysOnly_(OnWayland()) {
    PopupController& popups = host_.popups;
    connect(&popups, &PopupController::macroGroupChosen, this, &MacroPage::GroupChosen);
    // The popup closes before the row's work runs (a file dialog may follow).
    connect(&popups, &PopupController::macroMenuChosen, this, &MacroPage::MacroMenuRow, Qt::QueuedConnection);
    // The popup's new value is not used. ledPopupChanged redraws the steps from the record and
    // saves the macro.
    connect(&popups, &PopupController::ledStepChanged, this, &MacroPage::ledPopupChanged);
}

MacroPage::~MacroPage() = default;

bool MacroPage::shown() const { return eventList_ != nullptr; }

// Only bits 0-1 of the stored run mode count, so a stored 6 reads as 2. A current macro outside
// the table gives 3.
int MacroPage::currentRunMode() const {
    const macro::MacroTable& t = session_.macros.table;
    // A group without macros included: its record is blank, run mode 0,
    // until a run-mode choice sets it.
    return t.currentMacro >= 0 && t.currentMacro < macro::kTableSlots ? t.slots[U(t.currentMacro)].runMode & 3 : 3;
}

// The list is refilled before the names are shown, so ShowNames reads a currentMacro already
// clamped to the new group's macros.
void MacroPage::GroupChosen(int previousGroup, int currentMacro) {
    macro::SwitchGroup(session_.macros, previousGroup, currentMacro, messages_);
    FillMacroList();
    ShowNames();
}

// The folders and the group directory are reloaded even while the page is hidden, so the next
// createControls finds the new language's group. Controls are rebuilt only when they exist.
void MacroPage::LanguageChanged() {
    macro::MacroState& m = session_.macros;
    m.folders = macro::MacroFolders::For(session_.folders, session_.englishInterface);
    LoadGroupDirectory(m, messages_);
    // Nothing of the other language's group may stay on show: the table is
    // emptied before the first group is loaded, or left empty without one.
    macro::LoadCurrentGroup(m, messages_);
    if (!shown()) return;
    // The controls take the new layout's places and font.
    destroyControls();
    createControls();
    FillMacroList();
}

void MacroPage::createControls() {
    // A limit of 0 or less leaves QLineEdit's own maximum length in place.
    auto edit = [&](const ControlRect& r, const char* name, int limit) {
        auto* e = new QLineEdit(&host_.widget);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(ToRect(r));
        e->setAlignment(Qt::AlignCenter);
        e->setFont(host_.fonts.label);
        e->setStyleSheet(ControlStyle());
        if (limit > 0) e->setMaxLength(limit);
        e->show();
        return e;
    };
    auto list = [&](const ControlRect& r, const char* name) {
        auto* l = new CEditableListBox(&host_.widget);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(ToRect(r));
        l->setFont(host_.fonts.large);  // the lists are read at length: one size up
        l->setStyleSheet(ControlStyle());
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setContextMenuPolicy(Qt::PreventContextMenu);
        // The filter on each list's viewport lets eventFilter see presses on the list rows.
        l->viewport()->installEventFilter(this);
        connect(l, &CEditableListBox::editEnded, this, &MacroPage::editEnded);
        l->show();
        return l;
    };
    repeatCountEdit_ = edit(host_.skin.repeatCountEdit, "repeatCount", 5);
    macroNameEdit_ = edit(host_.skin.macroNameEdit, "macroName", macro::kNameBytes / 2 - 1);
    groupNameEdit_ = edit(host_.skin.groupNameEdit, "groupName", macro::kMaxGroupNameLength);
    macroList_ = list(host_.skin.macroList, "macroList");
    eventList_ = list(host_.skin.eventList, "eventList");
    ledStepList_ = list(host_.skin.ledStepList, "ledStepList");
    macroList_->setEditOnDoubleClick(true);
    connect(macroList_, &QListWidget::currentRowChanged, this, &MacroPage::macroListSelectionChanged);
    connect(eventList_, &QListWidget::currentRowChanged, this, &MacroPage::eventListSelectionChanged);
    connect(ledStepList_, &QListWidget::currentRowChanged, this, &MacroPage::ledStepSelectionChanged);
    connect(ledStepList_, &CEditableListBox::rowDoubleClicked, this, [this] { ledStepDoubleClicked(); });
    // Only the user's edits rename or recount a macro: filling the boxes to
    // show a macro must not change it (a ten-unit name would be cut to the
    // box's nine, a count of 0 become 1) nor write its file.
    connect(macroNameEdit_, &QLineEdit::textEdited, this, &MacroPage::macroNameChanged);
    connect(repeatCountEdit_, &QLineEdit::textEdited, this, &MacroPage::repeatCountChanged);
    // groupNameEdit_ is wired to textChanged, not textEdited. So the setText in ShowNames also
    // reaches groupNameChanged, while the other two boxes react only to typing.
    connect(groupNameEdit_, &QLineEdit::textChanged, this, &MacroPage::groupNameChanged);
    // The page opens on its macro list, not in the first edit box.
    macroList_->setFocus(Qt::OtherFocusReason);
}

// Each pointer is deleted and then cleared, so a second call does nothing. shown() turns false
// once eventList_ is null.
void MacroPage::destroyControls() {
    for (QPointer<QLineEdit>* e : {&repeatCountEdit_, &macroNameEdit_, &groupNameEdit_}) {
        delete e->data();
        e->clear();
    }
    for (QPointer<CEditableListBox>* l : {&macroList_, &eventList_, &ledStepList_}) {
        delete l->data();
        l->clear();
    }
}

void MacroPage::closeListEditors() {
    // closeEditor(true) keeps the typed text, which then arrives through editEnded.
    for (const QPointer<CEditableListBox>& l : {macroList_, eventList_, ledStepList_}) {
        if (l && l->isEditing()) l->closeEditor(true);
    }
}

fs::path MacroPage::currentGroupFile() const {
    const macro::MacroState& m = session_.macros;
    return macro::GroupFile(m, m.groups.currentGroup);
}

void MacroPage::saveCurrentMacro() { saveMacro(session_.macros.table.currentMacro); }

// A failed save is reported through messages_; a successful one is silent.
void MacroPage::saveMacro(int slot) {
    if (const Status st = macro::SaveToCurrentGroup(session_.macros, slot); !st.ok()) messages_.show(st.message());
}

// The list is emptied with its signals blocked, so eventListSelectionChanged does not run for the
// cleared selection. A slot with no events leaves the list empty and the repeat box as it was.
void MacroPage::ShowMacro(int slot) {
    if (!eventList_) return;
    shownLines_ = macro::EventLines{};
    {
        const QSignalBlocker quiet(eventList_);
        eventList_->clear();
    }
    macro::MacroTable& t = session_.macros.table;
    if (slot >= 0 && slot < macro::kTableSlots && macro::EventsInUse(t.slots[U(slot)]) > 0) {
        macro::MacroRecord& r = t.slots[U(slot)];
        shownLines_ = macro::MacroLines(r);
        // Updates stay off while the lines are added, so the list is redrawn once rather than once
        // per line.
        eventList_->setUpdatesEnabled(false);
        {
            const QSignalBlocker quiet(eventList_);
            for (const std::string& line : shownLines_.lines) eventList_->addItem(Q(line));
        }
        const int lines = eventList_->count();
        // While recording, the newest line is selected so the event just recorded stays in view.
        // Otherwise the editor's remembered line is selected.
        const int select = recorder_.recording ? lines - 1 : editorLines_.selectedLine;
        if (select >= 0 && select < lines) {
            // Selecting again is no new choice: the LED step list keeps its line.
            const QSignalBlocker quiet(eventList_);
            eventList_->setCurrentRow(select);
        }
        eventList_->setUpdatesEnabled(true);
        // ledLine_ is passed so the LED step list reopens on the step that was last selected.
        syncLedSteps(eventList_->currentRow(), ledLine_);
        if (macro::RepeatCountApplies(r)) {
            // Filling the box is a change of it like a typed one: a counted
            // macro that would run 0 times runs once, in the record and its file.
            const macro::RepeatCount count = macro::RepeatCountFromText(std::to_string(r.repeatCount));
            setRepeatCountBox(true, QString::number(count.value));
            // The corrected count is written back only for a macro listed in the current group,
            // and only when a group exists. For example, a stored 0 becomes 1 in the record and is
            // saved.
            if (count.value != r.repeatCount && slot < t.macroCount && session_.macros.groups.groupCount > 0) {
                r.repeatCount = count.value;
                saveMacro(slot);
            }
        } else {
            setRepeatCountBox(false, QStringLiteral("1"));
        }
    }
    repaintPage(true);
}

void MacroPage::setRepeatCountBox(bool enabled, const QString& text) {
    if (!repeatCountEdit_) return;
    repeatCountEdit_->setEnabled(enabled);
    SetQuietly(repeatCountEdit_, text);
}

// Nothing is done unless all three lists exist. With no group, macroCount is forced to 0 and both
// name boxes are emptied.
void MacroPage::FillMacroList() {
    if (!macroList_ || !eventList_ || !ledStepList_) return;
    macro::MacroState& m = session_.macros;
    for (CEditableListBox* l : {ledStepList_.data(), eventList_.data(), macroList_.data()}) {
        const QSignalBlocker quiet(l);
        l->clear();
    }
    shownLines_ = macro::EventLines{};
    if (m.groups.groupCount <= 0) {
        m.table.macroCount = 0;
        SetQuietly(groupNameEdit_, QString());
        SetQuietly(macroNameEdit_, QString());
        repaintPage(false);
        return;
    }
    {
        const QSignalBlocker quiet(macroList_);
        for (int i = 0; i < m.table.macroCount && i < macro::kMaxMacrosPerGroup; ++i) {
            macroList_->addItem(Q(macro::MacroName(m.table.slots[U(i)])));
        }
        if (m.table.macroCount > 0) {
            // The current macro is clamped to the listed rows. With 3 macros, a currentMacro of 7
            // becomes 2 and a currentMacro of -1 becomes 0.
            m.table.currentMacro =
                std::clamp(m.table.currentMacro, 0, std::min<int>(m.table.macroCount, macro::kMaxMacrosPerGroup) - 1);
            // The row is set under the blocker, so macroListSelectionChanged (which saves) does
            // not run. The macro is shown by the explicit ShowSelectedMacro below.
            macroList_->setCurrentRow(m.table.currentMacro);
        }
    }
    if (m.table.macroCount > 0) ShowSelectedMacro();
    ShowNames();
}

void MacroPage::ShowSelectedMacro() {
    if (!macroList_) return;
    macro::MacroTable& t = session_.macros.table;
    {
        const QSignalBlocker quiet(ledStepList_);
        if (ledStepList_) ledStepList_->clear();
    }
    const int row = macroList_->currentRow();
    // With no row selected, slot 0 is shown.
    t.currentMacro = row < 0 ? 0 : row;
    // setText does not emit textEdited, so showing the name does not rename the macro.
    if (macroNameEdit_ && row >= 0) macroNameEdit_->setText(macroList_->item(row)->text());
    ShowMacro(t.currentMacro);
}

void MacroPage::ShowNames() {
    const macro::MacroState& m = session_.macros;
    if (m.groups.groupCount <= 0) {
        SetQuietly(groupNameEdit_, QString());
        SetQuietly(macroNameEdit_, QString());
    } else {
        // currentGroup is used as an index as it stands.
        if (groupNameEdit_) groupNameEdit_->setText(Q(m.groups.groupNames[U(m.groups.currentGroup)]));
        const int c = m.table.currentMacro;
        if (m.table.macroCount > 0 && c >= 0 && c < m.table.macroCount) {
            if (macroNameEdit_) macroNameEdit_->setText(Q(macro::MacroName(m.table.slots[U(c)])));
        } else {
            SetQuietly(macroNameEdit_, QString());
        }
    }
    repaintPage(false);
}

void MacroPage::macroListSelectionChanged(int row) {
    macro::MacroTable& t = session_.macros.table;
    // During a recording the list snaps back to the macro being recorded, with no signal, and the
    // user is told why.
    if (recorder_.recording) {
        {
            const QSignalBlocker quiet(macroList_);
            macroList_->setCurrentRow(t.currentMacro);
        }
        showRecordingNotice();
        return;
    }
    host_.popups.close();
    if (row < 0) return;
    // The save runs while currentMacro still names the macro being left. ShowSelectedMacro then
    // moves currentMacro to the new row.
    saveCurrentMacro();
    ShowSelectedMacro();
}

void MacroPage::eventListSelectionChanged(int row) {
    if (host_.popups.ledStepOpen()) host_.popups.close();
    syncLedSteps(row, -1);
}

void MacroPage::syncLedSteps(int row, int selectLine) {
    const macro::MacroTable& t = session_.macros.table;
    const int c = t.currentMacro;
    // Each event takes two lines of the event list, so row 5 belongs to event 2.
    const int event = row / 2;
    if (row >= 0 && c >= 0 && c < macro::kTableSlots && event < macro::EventsInUse(t.slots[U(c)]) &&
        t.slots[U(c)].eventCode[U(event)] == macro::EV_LED) {
        const macro::MacroRecord& r = t.slots[U(c)];
        // The event's type and LED slot are kept so that the LED popups and showLedSequence can
        // find the same sequence later.
        ledKind_ = r.eventType[U(event)];
        ledSlot_ = r.eventParam[U(event)].x;
        showLedSequence(ledSlot_, selectLine);
    } else if (ledStepList_) {
        const QSignalBlocker quiet(ledStepList_);
        ledStepList_->clear();
    }
}

void MacroPage::showLedSequence(int slot, int selectLine) {
    if (!ledStepList_) return;
    // The blocker covers the setCurrentRow below, so ledLine_ is not changed by redisplaying the
    // steps.
    const QSignalBlocker quiet(ledStepList_);
    ledStepList_->clear();
    const macro::MacroTable& t = session_.macros.table;
    const int c = t.currentMacro;
    // A slot or current macro out of range leaves the step list empty.
    if (slot < 0 || slot >= macro::kLedSlots || c < 0 || c >= macro::kTableSlots) return;
    std::vector<std::string> modes;
    for (std::string_view name : LightingModeNames(session_.englishInterface)) modes.emplace_back(name);
    for (const std::string& line :
         macro::LedStepLines(t.slots[U(c)].ledTable[U(slot)], session_.englishInterface, modes)) {
        ledStepList_->addItem(Q(line));
    }
    if (selectLine >= 0 && selectLine < ledStepList_->count()) ledStepList_->setCurrentRow(selectLine);
}

void MacroPage::ledStepSelectionChanged(int row) {
    // The selected step is remembered so that ShowMacro and the popups can restore it after
    // refilling the list.
    ledLine_ = row;
    if (host_.popups.ledStepOpen()) host_.popups.close();
}

void MacroPage::ledStepDoubleClicked() {
    const int line = ledStepList_ ? ledStepList_->currentRow() : -1;
    // Durations and intervals are typed; modes, colours and the count have
    // their popups.
    if (line > 0 && (line % 4 == 3 || line % 4 == 0)) ledStepList_->sendCharCode1();
}

void MacroPage::ledPopupChanged(int kind, int /*value*/) {
    (void)kind;
    // The steps are redrawn at the remembered slot and line rather than from the popup's
    // arguments.
    showLedSequence(ledSlot_, ledLine_);
    saveCurrentMacro();  // a step chosen in a popup is an edit of the macro
}

// The lists and boxes paint themselves over the page: a repaint under them
// would only flicker.
QRegion MacroPage::paintRegion() const {
    QRegion region = host_.widget.mask();
    for (const ControlRect& c : {host_.skin.groupNameEdit, host_.skin.eventList, host_.skin.macroList,
                                 host_.skin.ledStepList, host_.skin.repeatCountEdit, host_.skin.macroNameEdit}) {
        // ControlRect's right and bottom are exclusive, so left 10 and right 110 cut a strip 100
        // pixels wide.
        region -= QRegion(c.left, c.top, c.right - c.left, c.bottom - c.top);
    }
    return region;
}

}  // namespace kx700::ui
