#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <thread>
#include <utility>

#include "device/device_link.h"
#include "device/protocol.h"
#include "macro/files.h"
#include "platform/autostart.h"
#include "platform/instance_messages.h"
#include "platform/profile.h"
#include "programming/apply.h"
#include "programming/settings_actions.h"
#include "settings/settings_file.h"
#include "ui/about_dlg.h"
#include "ui/accessible_window.h"
#include "ui/advanced_page.h"
#include "ui/apply_controller.h"
#include "ui/apply_indicators.h"
#include "ui/apply_runner.h"
#include "ui/areas.h"
#include "ui/keyboard_walk.h"
#include "ui/led_page.h"
#include "ui/macro_page.h"
#include "ui/main_page.h"
#include "ui/mouse_note.h"
#include "ui/mouse_presence.h"
#include "ui/popup_controller.h"
#include "ui/power_events.h"
#include "ui/sim_panel.h"
#include "ui/title.h"
#include "ui/tray_controller.h"
#include "ui/wayland.h"

namespace kx700::ui {
namespace fs = std::filesystem;

namespace {

// A config.ini without settings came from outside the program (a cut copy, a
// wrong file put in its place), so the language it would name is unknown:
// the question is asked in both. No keeps the file and applies nothing.
void OfferFactorySettings(Session& s, MessageSink& messages) {
    const std::string file = s.folders.settingsFile().string();
    const std::string question =
        "The settings file " + file +
        " holds no settings (it is empty or not a settings file), so the mouse cannot be programmed from it.\n"
        "Restore the factory settings? The file is kept as a backup beside it.\n\n"
        "设置文件 " +
        file +
        " 不含任何设置（为空或不是设置文件），无法据此写入鼠标。\n"
        "恢复出厂设置吗？原文件将作为备份保存在旁边。";
    if (messages.confirm(question, "Yes / 是", "No / 否")) programming::RestoreFactorySettingsFile(s, messages);
}

// What the window says when the mouse it found cannot be worked with; empty
// when it can.
std::string CannotStartText(const device::Discovery& found, bool english) {
    if (found.result == device::DiscoveryResult::NotFound) {
        return english ? std::string("Please plug-in【") + kWindowTitle + "】USB Mouse"
                       : std::string("请插入【") + kWindowTitle + "】USB鼠标";
    }
    if (found.result != device::DiscoveryResult::NoAccess) return {};
    // Running on with a mouse we may not talk to would look like success.
    // The words stay as they are; the hint follows on a line of its own.
    const char* hint = english ? "Run 'kx700ctl doctor' to see why and the command that fixes it."
                               : "运行 kx700ctl doctor 查看原因和修复命令。";
    return std::string(device::DescribeDiscovery(found.result)) + ": " + found.detail + "\n" + hint;
}

}  // namespace

bool HideSwitch(const std::string& commandLine) {
    const auto dash = commandLine.rfind('-');
    const std::string four = dash == std::string::npos ? commandLine.substr(0, 4) : commandLine.substr(dash + 1, 4);
    return four == "HIDE";
}

CORV_ZOvizaDlg::CORV_ZOvizaDlg(Session& session, device::HidBackend& backend, MessageSink& messages,
                               StartOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      session_(session),
      backend_(backend),
      messages_(messages),
      options_(std::move(options)),
      images_(session.folders.skinsFolder(), SkinImageCache::Recheck::OnRequest) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    PrepareShapedWindow(*this);
    setMouseTracking(true);
    const QIcon icon(QString::fromStdString((session.folders.skinsFolder() / "kx700.png").string()));
    setWindowIcon(icon);
    tray_ = std::make_unique<TrayController>(*this, session_, icon);
    popups_ = new PopupController(*this, session_, skin_, fonts_);
    connect(popups_, &PopupController::settingsChanged, this, [this] {
        PublishHostView(session_);
        repaintPage(false);
    });
    connect(popups_, &PopupController::closed, this, [this] { repaintPage(false); });
    mainPage_ = new MainPage(pageHost(), session_, messages_);
    advancedPage_ = new AdvancedPage(pageHost(), session_);
    macroPage_ = new MacroPage(pageHost(), session_, messages_);
    ledPage_ = new LedPage(pageHost(), session_);
    apply_ = new ApplyController(*this, session_);
    walk_ = new KeyboardWalk(*this);
    InstallAccessibility(*this);
    choosers_.remembering = std::make_unique<RememberingChooser>(
        [this]() -> FileChooser& { return fileChooser(); }, [this] { return choosers_.folder; },
        [this](const std::filesystem::path& folder) { rememberFileFolder(folder); },
        std::filesystem::path(QDir::homePath().toStdString()));
}

PageHost CORV_ZOvizaDlg::pageHost() {
    return PageHost{*this,
                    skin_,
                    fonts_,
                    *popups_,
                    [this]() -> FileChooser& { return *choosers_.remembering; },
                    [this](bool now) { repaintPage(now); },
                    [this](const QString& note) { showDoneNote(note); },
                    [this] {
                        if (!applying()) return false;
                        refuseWhileApplying();
                        return true;
                    }};
}

FileChooser& CORV_ZOvizaDlg::fileChooser() {
    if (!choosers_.given) {
        if (!choosers_.dialog) choosers_.dialog = std::make_unique<DialogFileChooser>();
        choosers_.given = choosers_.dialog.get();
    }
    return *choosers_.given;
}

CORV_ZOvizaDlg::~CORV_ZOvizaDlg() {
    // QWidget's own destructor still moves the keyboard focus and sends
    // events; the walk reads this window's members, which are gone by then.
    if (walk_) {
        QObject::disconnect(qApp, nullptr, walk_, nullptr);
        qApp->removeEventFilter(walk_);
    }
    // Nor may an apply's filter read it then.
    if (apply_) qApp->removeEventFilter(apply_);
    // The monitor's threads post to this window: they end before it does.
    delete presence_;
    presence_ = nullptr;
}

void CORV_ZOvizaDlg::loadSkins() {
    SkinReadState state;
    const SkinFiles files = SkinFilesFor(session_.folders.skinsFolder(), session_.englishInterface);
    LoadMainSkin(skin_, files, messages_, state);
    LoadColourSkin(skin_, files, messages_, state);
    LoadAdvancedSkin(skin_, files, messages_, state);
    LoadMacroSkin(skin_, files, messages_, state);
    if (state.endProgram) endProgram_ = true;
}

bool CORV_ZOvizaDlg::OnInitDialog() {
    Session& s = session_;
    StartSteps steps;
    steps.english = options_.english;
    steps.messages = &messages_;
    steps.afterSettings = [this, &s] {
        if (s.settingsFileKind == SettingsFileKind::NoSettings) OfferFactorySettings(s, messages_);
        links_ = ReadWebLinks(s.folders.webLinksFile());
        fonts_ = MakeFonts(s.englishInterface, options_.displayScale);
        setFont(fonts_.label);
        setWindowTitle(QString::fromUtf8(kWindowTitle));
        loadSkins();
        SetProfileKeyNames(skin_, s.profileNames);
        SkinReadState state;
        LoadWarningSkin(skin_, SkinFilesFor(s.folders.skinsFolder(), s.englishInterface), messages_, state);
        if (state.endProgram) endProgram_ = true;
        buildRegions();
    };
    steps.beforeMouse = [this] {
        readWindowOptions();
        refreshTrayMenu();
        return !endProgram_;
    };
    const Connection connection = StartSession(s, backend_, options_.claim, steps);
    if (connection.stopped) {
        ExitProgram();
        return false;
    }
    if (!connection.owned) {
        // Another program owns the mouse (it has been said): end without the
        // exit notice, which is that program's to send.
        DeviceRemoved();
        return false;
    }
    if (const std::string text = CannotStartText(connection.found, s.englishInterface); !text.empty()) {
        messages_.show(text);
        ExitProgram();
        return false;
    }
    // The threads start once the collections are open, so that the reader
    // never sees the link while discovery fills it in.
    presence_ = new MousePresence(s, backend_, options_.claim, *this, this);
    presence_->start();
    connect(presence_, &MousePresence::reconnected, this, [this] {
        showDoneNote(ReconnectedNote(session_.englishInterface));
        update();
        if (apply_->powerApplyPending()) OnPowerBroadcast();
    });
    apply_->watchPowerEvents();
    mainPage_->createControls();
    tray_->addIcon();
    if (tray_->simPanelWanted()) setSimPanelShown(true);
    return true;
}

void CORV_ZOvizaDlg::ApplyForRequest(const std::function<void(const std::string&)>& answer) {
    if (ended_) return answer(FormatAnswerResult(kAnswerFailed, "the window is closing"));
    if (applying())
        return answer(FormatAnswerResult(kAnswerFailed, "the window is applying already; ask again when it has ended"));
    if (!mousePresent())
        return answer(FormatAnswerResult(kAnswerFailed, "the mouse is unplugged; plug it in again and ask again"));
    // The one who asked reads the messages on a terminal; a box here would
    // wait for a click nobody at the terminal can give.
    auto collected = std::make_shared<RecordingMessageSink>();
    MessageSink* const own = session_.messages;
    session_.messages = collected.get();
    auto restore = [this, own] { session_.messages = own; };
    const bool started = StartApply([answer, collected, restore](const programming::ApplyResult& r) {
        restore();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(r.elapsed).count();
        const std::string summary =
            r.succeeded() ? "applied: " + std::to_string(r.transactions) + " transactions, " + std::to_string(r.bytes) +
                                " bytes, " + std::to_string(r.blocks) + " macro blocks in " + std::to_string(ms) + " ms"
                          : std::string("the apply did not succeed");
        answer(FormatApplyAnswer(collected->messages(), r.succeeded(), summary));
    });
    if (!started) {
        restore();
        answer(FormatAnswerResult(kAnswerFailed, "the window is applying already; ask again when it has ended"));
    }
}

bool CORV_ZOvizaDlg::StartApply(std::function<void(const programming::ApplyResult&)> done) {
    return apply_->start(std::move(done));
}

bool CORV_ZOvizaDlg::applying() const { return apply_->applying(); }

ApplyRunner& CORV_ZOvizaDlg::applyRunner() { return apply_->runner(); }

std::size_t CORV_ZOvizaDlg::heldMonitorEvents() const { return apply_->heldEvents(); }

const QString& CORV_ZOvizaDlg::doneNote() const { return apply_->doneNote(); }

programming::MacroMemoryUse CORV_ZOvizaDlg::macroMemory() const { return apply_->macroMemory(); }

void CORV_ZOvizaDlg::OnPowerBroadcast() { apply_->powerEvent(); }

void CORV_ZOvizaDlg::showDoneNote(const QString& note) { apply_->showDoneNote(note); }

void CORV_ZOvizaDlg::refuseWhileApplying() { apply_->refuse(); }

void CORV_ZOvizaDlg::post(const programming::MonitorEvent& event) {
    QMetaObject::invokeMethod(
        this, [this, event] { onMonitorEvent(event); }, Qt::QueuedConnection);
}

void CORV_ZOvizaDlg::onMonitorEvent(const programming::MonitorEvent& e) {
    using Kind = programming::MonitorEvent::Kind;
    if (apply_->hold(e)) return;
    switch (e.kind) {
        case Kind::ProfileChanged:
            programming::HandleProfileChanged(session_, e);
            tray_->noteMouseSwitch(e);
            break;
        case Kind::CpiLevel:
            programming::HandleCpiLevel(session_, e.value);
            tray_->noteMouseSwitch(e);
            break;
        case Kind::Correction: {
            const programming::CorrectionResult r = programming::CorrectionReupload(session_, e.up);
            if (!r.uploaded) std::fprintf(stderr, "kx700: correction refused: %s\n", r.refused.c_str());
            break;
        }
        case Kind::Removed: MouseUnplugged(); return;
        case Kind::HostAnswer: return;
    }
    update();
}

void CORV_ZOvizaDlg::buildRegions() {
    const QImage mask = LoadSkinImage(session_.folders.skinsFolder(), "main_mask.jpg");
    const QRegion shape = MaskToRegion(mask);
    setFixedSize(mask.size().isEmpty() ? QSize(1, 1) : mask.size());
    setMask(shape.isEmpty() ? QRegion(0, 0, 1, 1) : shape);
}

void CORV_ZOvizaDlg::refreshTrayMenu() { tray_->refreshMenu(); }

COrvMenu* CORV_ZOvizaDlg::trayMenu() const { return tray_->menu(); }

bool CORV_ZOvizaDlg::trayIconPresent() const { return tray_ && tray_->iconPresent(); }

void CORV_ZOvizaDlg::setTrayAvailable(std::function<bool()> available) { tray_->setAvailable(std::move(available)); }

bool CORV_ZOvizaDlg::switchNotesOn() const { return tray_->switchNotesOn(); }

void CORV_ZOvizaDlg::setSwitchNotes(bool on) { tray_->setSwitchNotes(on); }

MouseNote& CORV_ZOvizaDlg::mouseNote() { return tray_->mouseNote(); }

bool CORV_ZOvizaDlg::onSimulatedMouse() const { return tray_->onSimulatedMouse(); }

void CORV_ZOvizaDlg::setSimPanelShown(bool shown) { tray_->setSimPanelShown(shown); }

SimPanel* CORV_ZOvizaDlg::simPanel() const { return tray_->simPanel(); }

namespace {

// Beside config.ini, not in it: the folder is remembered when a dialog
// answers, which for an import is just before config.ini is replaced.
std::filesystem::path FileFolderFile(const Folders& folders) { return folders.settingsFolder() / "window.ini"; }
constexpr const char* kFileFolderKey = "FILE_FOLDER";

}  // namespace

void CORV_ZOvizaDlg::readWindowOptions() {
    tray_->readOptions(options_.simPanel);
    choosers_.folder = profile::ReadString(FileFolderFile(session_.folders), "Init", kFileFolderKey, "", 4096);
}

void CORV_ZOvizaDlg::rememberFileFolder(const std::filesystem::path& folder) {
    if (folder == choosers_.folder) return;
    choosers_.folder = folder;
    if (const Status st =
            profile::WriteString(FileFolderFile(session_.folders), "Init", kFileFolderKey, folder.string());
        !st.ok())
        messages_.show(st.message());
}

void CORV_ZOvizaDlg::ExitProgram() {
    if (ended_) return;
    if (apply_->deferExit()) return;
    ended_ = true;
    tray_->removeIcon();
    (void)device::SendExitNotice(session_.link);  // no write collection: nothing to tell
    ledPage_->leave();
    hide();
    Q_EMIT ended();
}

void CORV_ZOvizaDlg::DeviceRemoved() {
    if (ended_) return;
    ended_ = true;
    session_.link.devicePresent = false;
    tray_->removeIcon();
    ledPage_->leave();
    hide();
    Q_EMIT ended();
}

void CORV_ZOvizaDlg::MouseUnplugged() {
    if (ended_ || presence_ == nullptr) return;
    presence_->unplugged();
    update();
}

bool CORV_ZOvizaDlg::mousePresent() const { return presence_ == nullptr || presence_->present(); }

void CORV_ZOvizaDlg::ShowAndRestore() {
    show();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    showNormal();
    raise();
    activateWindow();
}

void CORV_ZOvizaDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateIdle();
}

void CORV_ZOvizaDlg::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateIdle();
}

void CORV_ZOvizaDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) updateIdle();
}

void CORV_ZOvizaDlg::updateIdle() {
    const bool idle = ended_ || !isVisible() || isMinimized();
    if (idle == idle_) return;
    idle_ = idle;
    // A tray program runs all day: while nobody can see the window, no timer
    // of its own wakes the process.
    apply_->setGaugeChecks(!idle);
    if (!idle) images_.recheck();  // the skin may have changed while out of view
    ledPage_->setWindowIdle(idle);
}

bool CORV_ZOvizaDlg::trayAvailable() const { return tray_->available(); }

void CORV_ZOvizaDlg::HideToTray() { tray_->hideWindow(); }

void CORV_ZOvizaDlg::minimiseWindow() { showMinimized(); }

void CORV_ZOvizaDlg::closeToTray() {
    Session& s = session_;
    // Without a loaded record there is no file to keep the level in, nor one
    // to go back to.
    if (s.settingsLoaded) {
        if (Status st = SaveDpiLevel(s.settings, s.folders.settingsFile()); !st.ok()) messages_.show(st.message());
    }
    if (!trayAvailable()) {
        // Without a tray there is no Exit to reach: the close button is the
        // only way out, and it ends the program as the tray's Exit would.
        ExitProgram();
        return;
    }
    if (s.settingsLoaded) LoadProfile(s.settings, s.folders.settingsFolder(), s.currentProfile, false, messages_);
    // The monitor answers multimedia and hold keys from the host view: a key
    // dropped with the unapplied changes must not be answered any more.
    PublishHostView(s);
    HideToTray();
}

void CORV_ZOvizaDlg::closeEvent(QCloseEvent* event) {
    // Closing from the window manager (Alt+F4) hides to the tray; only the
    // tray's Exit ends the program.
    if (ended_) {
        event->accept();
        return;
    }
    event->ignore();
    HideToTray();
}

std::string CORV_ZOvizaDlg::macroName(std::int32_t value) const {
    const auto [kind, group, index] = macro::MacroRef::FromAssignment(value);
    if (kind != macro::MacroRef::Kind::User) return std::string();
    const macro::GroupDirectory& g = session_.macros.groups;
    if (group < 0 || group >= g.groupCount || index >= macro::kMaxMacrosPerGroup) return std::string();
    return g.macroNames[static_cast<std::size_t>(group)][static_cast<std::size_t>(index)];
}

QRect CORV_ZOvizaDlg::areaRect(Page table, int area) const {
    auto rect = [](const AreaRect& a) { return QRect(a.x, a.y, a.width, a.height); };
    switch (table) {
        case Page::Main:
            return area >= 0 && area < kMainAreaCount ? rect(skin_.mainAreas[static_cast<std::size_t>(area)]) : QRect();
        case Page::Advanced:
            return area >= 0 && area < kAdvancedAreaCount ? rect(skin_.advancedAreas[static_cast<std::size_t>(area)])
                                                          : QRect();
        case Page::Macro:
            return area >= 0 && area < kMacroAreaCount ? rect(skin_.macroAreas[static_cast<std::size_t>(area)])
                                                       : QRect();
        case Page::Led:
            return area >= 0 && area < kLedAreaCount ? rect(skin_.ledAreas[static_cast<std::size_t>(area)]) : QRect();
    }
    return QRect();
}

}  // namespace kx700::ui
