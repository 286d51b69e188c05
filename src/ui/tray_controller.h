#pragma once

// The window's tray icon and its menu, and the window options the menu ticks
// (the notes on the mouse's own switches, the simulated mouse's panel), kept
// in config.ini's [Init].

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "programming/monitor.h"
#include "programming/session.h"
#include "ui/orv_menu.h"

class QIcon;

namespace kx700::ui {

class CORV_ZOvizaDlg;
class MouseNote;
class SimPanel;
class TrayIcon;

class TrayController : public QObject {
    Q_OBJECT
public:
    // The menu's items act on `window`, which outlives the controller.
    TrayController(CORV_ZOvizaDlg& window, Session& session, const QIcon& icon);
    ~TrayController() override;

    // The ticks as the last run left them; `simPanel` opens the panel anyway.
    void readOptions(bool simPanel);
    // The items in the interface language, the autostart tick as the desktop
    // will start us.
    void refreshMenu();

    void addIcon();
    void removeIcon();
    bool iconPresent() const;
    COrvMenu* menu() const;
    void setAvailable(std::function<bool()> available) { available_ = std::move(available); }
    bool available() const;
    // With a tray: the icon shown and the window hidden. Without one: the
    // window minimised, so that it can come back from the task bar.
    void hideWindow();

    bool switchNotesOn() const { return switchNotes_; }
    void setSwitchNotes(bool on);
    MouseNote& mouseNote() { return *note_; }
    // The note for a switch the mouse made by itself.
    void noteMouseSwitch(const programming::MonitorEvent& event);

    bool onSimulatedMouse() const;
    bool simPanelWanted() const { return simPanelWanted_; }
    void setSimPanelShown(bool shown);
    SimPanel* simPanel() const { return simPanel_; }

private:
    void saveOption(const char* key, bool on);
    void addOptions(std::vector<MenuItem>& items) const;

    CORV_ZOvizaDlg& window_;
    Session& session_;
    std::unique_ptr<TrayIcon> icon_;
    std::function<bool()> available_;
    MouseNote* note_ = nullptr;
    bool switchNotes_ = true;
    SimPanel* simPanel_ = nullptr;  // a child of the window, made when first shown
    bool simPanelWanted_ = false;   // remembered from the last run
};

}  // namespace kx700::ui
