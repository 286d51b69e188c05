/*
 * Runs the Main page. It creates the three profile-name line edits on the skin's rectangles, turns
 * presses and releases on the page's areas into button popups, profile switches and the settings
 * file's import, export and reset, and after any change to the names copies them into the skin's
 * key names, the boxes and the host view. The boxes exist only between createControls and
 * destroyControls. Each import, export and reset first clears the earlier done note, and sets a
 * new one only when it succeeds.
 */
#include "ui/main_page.h"

#include <QLineEdit>
#include <QWidget>

#include "platform/index.h"
#include "programming/settings_actions.h"
#include "ui/apply_indicators.h"
#include "ui/areas.h"
#include "ui/control_style.h"
#include "ui/file_chooser.h"
#include "ui/popup_controller.h"

namespace kx700::ui {

MainPage::MainPage(PageHost host, Session& session, MessageSink& messages)
    : QObject(&host.widget), host_(std::move(host)), session_(session), messages_(messages) {}

// Only the first box is checked, since createControls makes all three in one pass; a box deleted
// elsewhere reads as null through its QPointer.
bool MainPage::shown() const { return edits_[0] != nullptr; }

void MainPage::createControls() {
    for (int i = 0; i < 3; ++i) {
        // A box that already exists is skipped, so a second call adds none and keeps the text
        // typed into the old ones.
        if (edits_[U(i)]) continue;
        auto* edit = new QLineEdit(&host_.widget);
        edit->setObjectName(QStringLiteral("profileName%1").arg(i + 1));
        edit->setGeometry(ToRect(host_.skin.profileNameEdits[U(i)]));
        edit->setAlignment(Qt::AlignCenter);
        edit->setFont(host_.fonts.label);
        edit->setStyleSheet(ControlStyle());
        edit->setText(QString::fromStdString(session_.profileNames[U(i)]));
        edit->show();
        connectProfileEdit(edit, i);
        edits_[U(i)] = edit;
    }
}

void MainPage::destroyControls() {
    for (auto& e : edits_) {
        // Deleting through data() is harmless for a slot that is already null; clear() then leaves
        // the slot empty for the next createControls.
        delete e.data();
        e.clear();
    }
}

void MainPage::connectProfileEdit(QLineEdit* edit, int i) {
    // Only the user's edits count: filling the box from the file is no edit.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, i](const QString& text) {
        // EditProfileName returns the text the box should show. When it differs from what was
        // typed, the box is rewritten; setText does not emit textEdited, so the rewrite does not
        // re-enter this handler.
        const std::string shown = programming::EditProfileName(session_, i, text.toStdString(), messages_);
        SetProfileKeyNames(host_.skin, session_.profileNames);
        if (QString::fromStdString(shown) != edit->text()) edit->setText(QString::fromStdString(shown));
        host_.repaint(false);
    });
}

void MainPage::releaseArea(int area) {
    using namespace area::main;
    switch (area) {
        case kProfile1: SelectProfile(0); break;
        case kProfile2: SelectProfile(1); break;
        case kProfile3: SelectProfile(2); break;
        case kImport: ImportSettings(); break;
        case kExport: ExportSettings(); break;
        case kReset: ResetSettings(); break;
        default: break;
    }
}

// The name boxes paint themselves over the page.
QRegion MainPage::paintRegion() const {
    // Starts from the window's shaped mask and cuts out each box's rectangle, with width right
    // minus left and height bottom minus top.
    QRegion region = host_.widget.mask();
    for (const ControlRect& c : host_.skin.profileNameEdits)
        region -= QRegion(c.left, c.top, c.right - c.left, c.bottom - c.top);
    return region;
}

void MainPage::Press(int area) {
    // Only the button areas open a popup; the popup's index is the offset from the first, so
    // kButtonFirst + 2 opens button menu 2.
    if (area < area::main::kButtonFirst || area > area::main::kButtonLast) return;
    host_.popups.openButtonMenu(area - area::main::kButtonFirst, ToRect(host_.skin.mainAreas[U(area)]));
}

void MainPage::SelectProfile(int i) {
    // Rows 0 to 2 map through kUserProfileSlots to the profile number; publishing passes the
    // choice on to the host view.
    if (i < 0 || i >= 3) return;
    session_.currentProfile = kUserProfileSlots[U(i)];
    PublishHostView(session_);
}

void MainPage::ImportSettings() {
    const auto chosen = host_.fileChooser().openSettingsFile(&host_.widget, session_.folders.userFolder);
    if (!chosen) return;
    ImportSettingsFile(*chosen, messages_);
}

bool MainPage::ImportSettingsFile(const std::filesystem::path& chosen, MessageSink& messages) {
    host_.note({});  // an earlier success must not stand beside this one's message
    if (!programming::ImportSettings(session_, chosen, messages)) return false;
    RecordChanged();
    host_.note(DoneNote(DoneAction::Import, session_.englishInterface, ShownPath(chosen)));
    return true;
}

void MainPage::RecordChanged() {
    // The skin's key names and every box are refilled from the record, so a box keeps nothing of
    // its own.
    SetProfileKeyNames(host_.skin, session_.profileNames);
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        if (edits_[i]) edits_[i]->setText(QString::fromStdString(session_.profileNames[i]));
    }
    PublishHostView(session_);
    host_.repaint(false);
}

void MainPage::ExportSettings() {
    const auto chosen = host_.fileChooser().saveSettingsFile(&host_.widget, session_.folders.userFolder);
    if (!chosen) return;
    host_.note({});
    if (!programming::ExportSettings(session_, *chosen, messages_)) return;
    host_.note(DoneNote(DoneAction::Export, session_.englishInterface, ShownPath(*chosen)));
    host_.repaint(false);
}

void MainPage::ResetSettings() { ResetSettingsWith(messages_); }

bool MainPage::ResetSettingsWith(MessageSink& messages) {
    host_.note({});
    // The names, boxes and host view are refreshed even when the restore fails, because the record
    // may have changed anyway; only the done note depends on success.
    const bool restored = programming::ResetSettings(session_, messages);
    // A file without settings is replaced whole, names included.
    SetProfileKeyNames(host_.skin, session_.profileNames);
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        if (edits_[i]) edits_[i]->setText(QString::fromStdString(session_.profileNames[i]));
    }
    PublishHostView(session_);
    if (restored) host_.note(DoneNote(DoneAction::Reset, session_.englishInterface));
    host_.repaint(false);
    return restored;
}

}  // namespace kx700::ui
