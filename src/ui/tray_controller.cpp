#include "ui/tray_controller.h"

#include <QCoreApplication>
#include <QIcon>
#include <QScreen>
#include <algorithm>

#include "device/simulated_backend.h"
#include "platform/autostart.h"
#include "platform/profile.h"
#include "ui/about_dlg.h"
#include "ui/main_window.h"
#include "ui/mouse_note.h"
#include "ui/sim_panel.h"
#include "ui/tray.h"

namespace kx700::ui {
namespace {

// config.ini's [Init] keys of the tray's ticks.
constexpr const char* kSwitchNoteKey = "SWITCH_NOTE";
constexpr const char* kSimPanelKey = "SIM_PANEL";

// A tick as kept: "0" is off, anything else on; missing gives `otherwise`.
bool ReadTick(const std::filesystem::path& file, const char* key, bool otherwise) {
    return profile::ReadString(file, "Init", key, otherwise ? "1" : "0", 8) != "0";
}

}  // namespace

TrayController::TrayController(CORV_ZOvizaDlg& window, Session& session, const QIcon& icon)
    : window_(window), session_(session), icon_(std::make_unique<TrayIcon>(icon)) {
    connect(icon_.get(), &TrayIcon::showRequested, &window_, &CORV_ZOvizaDlg::ShowAndRestore);
    connect(icon_.get(), &TrayIcon::exitRequested, &window_, &CORV_ZOvizaDlg::ExitProgram);
    // Without waiting for the box (it is a child of the window, found by its
    // type); a second request raises the open one.
    connect(icon_.get(), &TrayIcon::aboutRequested, this, [this] {
        auto* box = window_.findChild<CAboutDlg*>(QString(), Qt::FindDirectChildrenOnly);
        if (box == nullptr) {
            box = new CAboutDlg(&window_, session_.englishInterface, window_.fonts().label);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::ApplicationModal);
        }
        box->show();
        box->raise();
        box->activateWindow();
    });
    connect(icon_.get(), &TrayIcon::autostartToggled, this, [this](bool on) {
        const std::filesystem::path program = QCoreApplication::applicationFilePath().toStdString();
        if (const Status st = SetAutostart(AutostartFile(), on, program); !st.ok())
            window_.messages_.show(st.message());
        // The tick shows what the desktop will do, also after a refusal.
        refreshMenu();
    });
    connect(icon_.get(), &TrayIcon::optionToggled, this, [this](int id, bool on) {
        if (id == kSwitchNoteCommand) setSwitchNotes(on);
        if (id == kSimPanelCommand) setSimPanelShown(on);
    });
    note_ = new MouseNote(this);
}

TrayController::~TrayController() = default;

void TrayController::readOptions(bool simPanel) {
    const std::filesystem::path file = session_.folders.settingsFile();
    switchNotes_ = ReadTick(file, kSwitchNoteKey, true);
    simPanelWanted_ = simPanel || ReadTick(file, kSimPanelKey, false);
}

void TrayController::refreshMenu() {
    std::vector<MenuItem> items = TrayMenuItems(session_.englishInterface, AutostartEnabled(AutostartFile()));
    addOptions(items);
    icon_->setMenuItems(items);
    if (simPanel_) simPanel_->setEnglish(session_.englishInterface);
}

void TrayController::addIcon() { icon_->add(); }

void TrayController::removeIcon() { icon_->remove(); }

bool TrayController::iconPresent() const { return icon_->present(); }

COrvMenu* TrayController::menu() const { return icon_->menu(); }

bool TrayController::available() const { return available_ ? available_() : icon_->available(); }

void TrayController::hideWindow() {
    icon_->add();
    if (available()) {
        window_.showMinimized();
        window_.hide();
    } else {
        window_.showMinimized();  // no tray to come back from: stay on the task bar
    }
}

void TrayController::saveOption(const char* key, bool on) {
    // Without a loaded settings file the choice lasts this run: a file made
    // for it would hold profiles of zeros.
    if (!session_.settingsLoaded) return;
    if (const Status st = profile::WriteString(session_.folders.settingsFile(), "Init", key, on ? "1" : "0"); !st.ok())
        window_.messages_.show(st.message());
}

void TrayController::addOptions(std::vector<MenuItem>& items) const {
    const bool en = session_.englishInterface;
    std::vector<MenuItem> own{{kSwitchNoteCommand,
                               en ? QStringLiteral("Show the mouse's switches") : QStringLiteral("显示鼠标切换提示"),
                               {},
                               true,
                               switchNotes_}};
    if (onSimulatedMouse()) {
        own.push_back({kSimPanelCommand,
                       en ? QStringLiteral("Simulated mouse panel") : QStringLiteral("模拟鼠标面板"),
                       {},
                       true,
                       simPanel_ != nullptr && simPanel_->isVisible()});
    }
    // What the system menu of a framed window would carry.
    own.push_back({0, QString(), {}});
    own.push_back({kAboutCommand, AboutItemText(en), {}});
    // Before the last item (exit).
    items.insert(items.empty() ? items.end() : items.end() - 1, own.begin(), own.end());
}

void TrayController::setSwitchNotes(bool on) {
    switchNotes_ = on;
    saveOption(kSwitchNoteKey, on);
    refreshMenu();
}

void TrayController::noteMouseSwitch(const programming::MonitorEvent& e) {
    if (!switchNotes_ || window_.ended_) return;
    using Kind = programming::MonitorEvent::Kind;
    const bool en = session_.englishInterface;
    if (e.kind == Kind::ProfileChanged) {
        // The mouse names its slot; the user knows the profile (slot 1 is none of them).
        const auto profile = std::find(kUserProfileSlots.begin(), kUserProfileSlots.end(), e.value);
        if (profile == kUserProfileSlots.end()) return;
        note_->show(ProfileNoteText(en, static_cast<int>(profile - kUserProfileSlots.begin()), session_.profileNames),
                    window_.fonts().large);
    } else if (e.kind == Kind::CpiLevel && e.value >= 0 && e.value < kCpiLevels) {
        const int step = session_.settings.dpiStep[static_cast<std::size_t>(e.value)];
        note_->show(CpiNoteText(en, e.value, CpiOfStep(step)), window_.fonts().large);
    }
}

bool TrayController::onSimulatedMouse() const {
    return dynamic_cast<device::SimulatedBackend*>(&window_.backend_) != nullptr;
}

void TrayController::setSimPanelShown(bool shown) {
    auto* sim = dynamic_cast<device::SimulatedBackend*>(&window_.backend_);
    if (sim == nullptr) return;  // the real mouse has no panel
    if (shown && simPanel_ == nullptr) {
        // The panel's button for CPI levels: the current profile's button that
        // reports them, as the last apply set the mouse up.
        auto cpiButton = [this] {
            const auto p = static_cast<std::size_t>(session_.currentProfile & 3);
            for (std::size_t b = 0; b < static_cast<std::size_t>(kButtons); ++b) {
                if (session_.hostView.dpiReportFlag[p][b].load()) return kHardwareButtonCode[b];
            }
            return -1;
        };
        simPanel_ = new SimPanel(sim->sharedMouse(), session_.englishInterface, cpiButton, &window_);
        simPanel_->setWindowFlag(Qt::Window);
        // Beside the window where the screen has room, else at the screen's right edge.
        const QRect screen = window_.screen() ? window_.screen()->availableGeometry() : QRect();
        const QRect own = window_.frameGeometry();
        int x = own.right() + 8;
        if (x + SimPanel::kWidth > screen.right()) x = own.left() - SimPanel::kWidth - 8;
        if (x < screen.left()) x = screen.right() - SimPanel::kWidth;
        simPanel_->move(x, std::max(screen.top(), own.top()));
        connect(simPanel_, &SimPanel::closed, this, [this] {
            saveOption(kSimPanelKey, false);
            refreshMenu();
        });
    }
    if (simPanel_ != nullptr) {
        if (shown) {
            simPanel_->show();
            simPanel_->raise();
        } else {
            simPanel_->hide();
        }
    }
    saveOption(kSimPanelKey, shown);
    refreshMenu();
}

}  // namespace kx700::ui
