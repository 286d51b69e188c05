/*
 * Wraps a QSystemTrayIcon and the COrvMenu it owns, and turns a double-click on the icon and
 * choices in the menu into the signals the window acts on. Menu command ids lead to show, exit or
 * about. Checkable actions become the autostart toggle or a general option toggle. add and remove
 * show or hide the icon and record that in present_.
 */
#include "ui/tray.h"

#include "ui/about_dlg.h"
#include "ui/title.h"

namespace kx700::ui {

TrayIcon::TrayIcon(const QIcon& icon, QObject* parent) : QObject(parent), menu_(std::make_unique<COrvMenu>()) {
    icon_.setIcon(icon);
    icon_.setToolTip(QString::fromUtf8(kWindowTitle));
    icon_.setContextMenu(menu_.get());
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) Q_EMIT showRequested();
    });
    connect(menu_.get(), &COrvMenu::command, this, [this](int id) {
        if (id == 32801 || id == 32837) Q_EMIT showRequested();
        if (id == 32800 || id == 32838) Q_EMIT exitRequested();
        if (id == kAboutCommand) Q_EMIT aboutRequested();
    });
    // triggered fires for every action. The autostart item is matched by its data id first; any
    // other checkable item reports its id and new state, and non-checkable items are ignored here.
    connect(menu_.get(), &QMenu::triggered, this, [this](QAction* a) {
        if (a->data().toInt() == kAutostartCommand) {
            Q_EMIT autostartToggled(a->isChecked());
        } else if (a->isCheckable()) {
            Q_EMIT optionToggled(a->data().toInt(), a->isChecked());
        }
    });
}

TrayIcon::~TrayIcon() { icon_.hide(); }

bool TrayIcon::available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::add() {
    present_ = true;
    icon_.show();
}

void TrayIcon::remove() {
    present_ = false;
    icon_.hide();
}

void TrayIcon::setMenuItems(const std::vector<MenuItem>& items) { menu_->load(items); }

}  // namespace kx700::ui
