/*
 * Keeps at most one first-level popup open over the main window and passes its signals on as this
 * controller's own. Each open first closes the previous popup, then builds a CMenuDlg from the
 * session, the skin's function names and the label font, and places it at a screen point.
 * openBelow, openButtonMenu and openLedStep work out that point, or set the extra state, before or
 * after calling open. active_ and buttonMenuOpen_ are cleared both by close and by the popup's own
 * closed signal.
 */
#include "ui/popup_controller.h"

#include <QWidget>

#include "ui/warning_dlg.h"
#include "ui/wayland.h"

namespace kx700::ui {

PopupController::PopupController(QWidget& window, Session& session, const SkinTables& skin, const Fonts& fonts)
    : QObject(&window), window_(window), session_(session), skin_(skin), fonts_(fonts) {}

// True only for kinds 6 to 8, the LED step popups; this relies on those kinds being numbered one
// after another.
bool PopupController::ledStepOpen() const {
    return active_ && active_->kind() >= kLedStepModePopup && active_->kind() <= kLedStepCountPopup;
}

void PopupController::close() {
    if (!active_) return;
    buttonMenuOpen_ = false;
    // closeAll emits the popup's closed signal, which reaches the handler set up in open; that
    // handler clears the same state and emits this controller's closed.
    active_->closeAll();
    active_.clear();
}

CMenuDlg* PopupController::open(int kind, QPoint anchor, int button) {
    close();
    PopupContext context;
    context.session = &session_;
    context.functionNames = &skin_.functionNames;
    context.font = fonts_.label;
    context.button = button;
    auto* popup = new CMenuDlg(&window_, kind, context);
    connect(popup, &CMenuDlg::settingsChanged, this, &PopupController::settingsChanged);
    connect(popup, &CMenuDlg::macroGroupChanged, this, &PopupController::macroGroupChosen);
    connect(popup, &CMenuDlg::macroMenuChosen, this, &PopupController::macroMenuChosen);
    connect(popup, &CMenuDlg::ledStepChanged, this, &PopupController::ledStepChanged);
    // A popup that closes after another has replaced it must not clear the newer one, hence the
    // pointer check.
    connect(popup, &CMenuDlg::closed, this, [this, popup] {
        if (active_ != popup) return;
        active_.clear();
        buttonMenuOpen_ = false;
        Q_EMIT closed();
    });
    active_ = popup;
    popup->move(anchor);
    // With no rows, for example the group list when no groups exist, the popup stays hidden but is
    // still active and returned.
    if (popup->rowCount() > 0) popup->show();
    return popup;
}

void PopupController::openBelow(int kind, const QRect& area) {
    const QPoint origin = window_.mapToGlobal(QPoint(0, 0));
    QPoint anchor = origin + QPoint(area.x(), area.y() + area.height());
    if (kind == kMacroGroupPopup) {
        // The group list hangs under the group-name box, not under its arrow.
        anchor = origin + QPoint(skin_.groupNameEdit.left - 1, skin_.groupNameEdit.bottom + 2);
    }
    open(kind, anchor, 0);
}

void PopupController::openButtonMenu(int button, const QRect& area) {
    const QPoint anchor = window_.mapToGlobal(QPoint(area.x() + 1, area.y() + area.height()));
    const auto& assign = session_.settings.buttonAssign[static_cast<std::size_t>(session_.currentProfile)];
    bool otherLeft = false;
    for (int b = 0; b < kButtons; ++b)
        otherLeft = otherLeft || (b != button && assign[static_cast<std::size_t>(b)] == 1);
    // In the first profile, when this button is the only one holding assignment 1, changing it
    // first needs the warning's confirmation.
    if (session_.currentProfile == 0 && !otherLeft) {
        WarningDlg warning(&window_, session_.folders.skinsFolder(), skin_, fonts_.label, anchor);
        const int answer = warning.ask();
        // The keyboard goes back to the window, which an X server without a
        // window manager would leave without it.
        if (!OnWayland()) window_.activateWindow();
        // Closed without an answer (the desktop dismissed it): nothing opens.
        if (answer != WarningDlg::kConfirm) return;
    }
    buttonMenuOpen_ = true;
    open(kButtonFunctionPopup, anchor, button);
}

CMenuDlg* PopupController::openLedStep(int kind, int ledSlot, int ledLine, QPoint screenPoint) {
    CMenuDlg* popup = open(kind, screenPoint, 0);
    // The step the popup edits is fixed when it opens.
    popup->setLedStep(ledSlot, ledLine);
    return popup;
}

}  // namespace kx700::ui
