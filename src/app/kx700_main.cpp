// kx700: the configurator's window. CORV_ZOvizaApp makes sure one copy runs,
// finds the program's folder and runs the main window until it ends.
#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/gui_messages.h"
#include "app/single_instance.h"
#include "app/window_requests.h"
#include "platform/autostart.h"
#include "platform/folder_lock.h"
#include "platform/folder_swap.h"
#include "platform/instance_messages.h"
#include "platform/mouse_lock.h"
#include "platform/system_mouse.h"
#include "programming/open_mouse.h"
#include "programming/session.h"
#include "quit_signals.h"
#include "ui/main_window.h"

namespace {

// Printed to stdout for --help, and to stderr after a parse error or an unknown --page. -HIDE is
// listed here but is found in the joined command line, not by Parse.
constexpr const char* kUsage =
    "usage: kx700 [--simulate | --sim-state FILE] [--sim-panel] [--data-dir DIR] [-HIDE]\n"
    "             [--screenshot FILE [--page main|advanced|macro|led] [--lang en|cn]]\n"
    "\n"
    "  --simulate        run on the built-in simulated mouse\n"
    "  --sim-state FILE  keep the simulated mouse's state in FILE (implies --simulate)\n"
    "  --sim-panel       open the simulated mouse's panel (its buttons, switches, fault\n"
    "                    knobs, memory and log); the tray menu opens it too\n"
    "  --data-dir DIR    keep all files in DIR, as one portable folder (also KX700_HOME);\n"
    "                    installed, data comes from <prefix>/share/kx700 and settings and\n"
    "                    macros are kept in ${XDG_DATA_HOME:-~/.local/share}/kx700\n"
    "  -HIDE             start minimised\n"
    "  --screenshot FILE draw the started window into a PNG and end\n";

// The parsed command line. An empty `lang` keeps the window's own language choice; a non-empty
// `error` makes run end with 2.
struct Args {
    bool simulate = false;
    bool simPanel = false;
    std::optional<std::filesystem::path> simState, dataDir;
    QString screenshot, page = QStringLiteral("main"), lang;
    bool help = false;
    QString error;
};

// Skips argv[0]. An option that takes a value also consumes the next element: {"kx700", "--page",
// "led"} gives page "led" and leaves i at 2. Unknown dash options pass through silently so -HIDE
// reaches HideSwitch, while a bare word is an error.
Args Parse(const QStringList& a) {
    Args r;
    for (int i = 1; i < a.size(); ++i) {
        // With no element left, this records "X needs a value" and leaves `out` as it was.
        // Otherwise it moves i past the value, so the loop never reads that value as an option.
        auto value = [&](QString& out) {
            if (i + 1 >= a.size()) {
                r.error = a[i] + QStringLiteral(" needs a value");
                return;
            }
            out = a[++i];
        };
        QString v;
        if (a[i] == "--simulate") {
            r.simulate = true;
        } else if (a[i] == "--sim-panel") {
            r.simPanel = true;
        } else if (a[i] == "--sim-state") {
            // --sim-state turns --simulate on too, wherever it stands on the line.
            value(v);
            r.simState = v.toStdString();
            r.simulate = true;
        } else if (a[i] == "--data-dir") {
            value(v);
            r.dataDir = v.toStdString();
        } else if (a[i] == "--screenshot") {
            value(r.screenshot);
        } else if (a[i] == "--page") {
            value(r.page);
        } else if (a[i] == "--lang") {
            value(r.lang);
        } else if (a[i] == "-h" || a[i] == "--help") {
            r.help = true;
        } else if (a[i].startsWith('-')) {
            continue;  // -HIDE and friends are read from the whole line
        } else {
            r.error = QStringLiteral("unexpected argument ") + a[i];
        }
    }
    return r;
}

// The window's words for a mouse another program owns.
void SayRefused(const kx700::OpenedMouse& mouse, kx700::ClaimEnd end, kx700::MessageSink& sink) {
    // An unsafe claim reports the lock's own problem, both on stderr and in a box. Any other
    // refused end names the program that holds the mouse.
    if (end == kx700::ClaimEnd::Unsafe) {
        std::fprintf(stderr, "kx700: %s\n", mouse.lock.problem().c_str());
        sink.show(mouse.lock.problem());
        return;
    }
    sink.show("The mouse is in use by " + mouse.heldBy->describe() + ". Start kx700 again when it has finished.");
}

// Draws the started window's page into the file the command line named.
int SaveScreenshot(QApplication& app, kx700::ui::CORV_ZOvizaDlg& window, const Args& args) {
    // The order here follows the ui::Page values, since the index is cast straight to Page: "led"
    // is index 3.
    const QStringList pages = {"main", "advanced", "macro", "led"};
    const auto index = pages.indexOf(args.page);
    if (index < 0) {
        std::fprintf(stderr, "kx700: unknown page %s\n%s", qPrintable(args.page), kUsage);
        // An unknown page ends with the usage code 2. A file that cannot be written gives 1, a
        // saved one 0.
        return 2;
    }
    window.ChangePage(static_cast<kx700::ui::Page>(index));
    window.show();
    // Lets the page change and the show be laid out before grab draws the window.
    app.processEvents();
    const bool saved = window.grab().save(args.screenshot);
    if (!saved) std::fprintf(stderr, "kx700: cannot write %s\n", qPrintable(args.screenshot));
    return saved ? 0 : 1;
}

}  // namespace

class CORV_ZOvizaApp {
public:
    int run(int argc, char** argv);
};

// Steps run in order: parse the line, set the environment Qt reads while QApplication is built,
// take the single-instance lock, find the folders, clear stale writes, open and claim the mouse,
// build and start the window, connect the channel's handlers, run the event loop, then save the
// mouse. The exit code is 0 for help, a second copy or a normal end, 2 for usage errors and 1 for
// failures.
int CORV_ZOvizaApp::run(int argc, char** argv) {
    std::string commandLine;
    // The whole line joined with spaces, for HideSwitch to find -HIDE in.
    for (int i = 0; i < argc; ++i) commandLine += (i ? " " : "") + std::string(argv[i]);
    const Args args = Parse([&] {
        QStringList l;
        for (int i = 0; i < argc; ++i) l << QString::fromLocal8Bit(argv[i]);
        return l;
    }());
    if (args.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.error.isEmpty()) {
        std::fprintf(stderr, "kx700: %s\n%s", qPrintable(args.error), kUsage);
        return 2;
    }
    const bool screenshot = !args.screenshot.isEmpty();
    // Screenshots draw offscreen unless the user picked a platform. This must happen before
    // QApplication is constructed below, which is when Qt reads the variable.
    if (screenshot && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a usable XDG_RUNTIME_DIR Qt picks a folder of its own and warns
    // at every start; it gets the folder the locks already use instead.
    if (const std::filesystem::path runtime = kx700::RuntimeFolder();
        !runtime.empty() && qEnvironmentVariable("XDG_RUNTIME_DIR") != QString::fromStdString(runtime.string())) {
        // Also set before QApplication exists, so that Qt takes this folder.
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
    }

    QApplication app(argc, argv);
    // Wayland matches the window to its desktop entry (name, icon) by this id.
    QGuiApplication::setDesktopFileName(
        QString::fromUtf8(kx700::kApplicationId.data(), static_cast<qsizetype>(kx700::kApplicationId.size())));
    // Closing the last window does not end the program; it ends when the window emits `ended`,
    // which is connected below to app.quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // Font families the window asks for are drawn with the given families, where those are
    // installed.
    QFont::insertSubstitution(QStringLiteral("微软雅黑"), QStringLiteral("Noto Sans CJK SC"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));

    kx700::app::SingleInstance instance(QString::fromLatin1(kx700::kWindowInstanceName.data(),
                                                            static_cast<qsizetype>(kx700::kWindowInstanceName.size())));
    // Screenshot runs skip the guard, so they can run beside an open window. A second copy returns
    // 0 once acquire has asked the first to show itself.
    if (!screenshot && !instance.acquire()) return 0;  // the first copy shows its window

    auto session = std::make_unique<kx700::Session>();
    // The box caption is the executable's base name: "/usr/bin/kx700" gives "kx700".
    kx700::app::MessageBoxSink messages(QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName());
    kx700::StderrMessageSink quiet;
    // A screenshot run reports through the stderr sink, so no modal box can stop an offscreen run.
    kx700::MessageSink& sink = screenshot ? static_cast<kx700::MessageSink&>(quiet) : messages;
    if (const kx700::Status found = kx700::FindFolders(args.dataDir, session->folders); !found.ok()) {
        std::fprintf(stderr, "kx700: %s\n", found.message().c_str());
        if (!screenshot) sink.show(found.message());
        return 1;
    }
    session->messages = &sink;
    if (!screenshot) {
        // What writes killed part-way left behind; only the dead ones' files go.
        using namespace std::chrono_literals;
        // Stale writes are removed only while the user folder's lock is held; if the lock is not
        // had, this start skips the cleanup.
        const kx700::FolderLock cleaning(session->folders.userFolder, 2s);
        if (cleaning.held()) kx700::fileio::RemoveStaleWrites(session->folders);
    }
    // Made in every run, so it lives until run returns, but handed to the session only when the
    // window is real.
    const std::unique_ptr<kx700::SystemMouse> desktop = kx700::MakeDesktopMouse();
    if (!screenshot) session->systemMouse = desktop.get();

    // One owner per mouse: a simulated mouse kept in a file is claimed before
    // the file is read; the real one once discovery has found its path.
    kx700::OpenedMouse mouse;
    using namespace std::chrono_literals;
    const kx700::Claimant windowClaim{std::string(kx700::kWindowProgram), 2s, 0ms};
    bool refused = false;
    // Marks `refused`, so that a later refusal, found after discovery through ClaimFound, makes a
    // failed start return 1 rather than 0.
    auto sayRefused = [&](kx700::ClaimEnd end) {
        refused = true;
        SayRefused(mouse, end, sink);
    };
    const kx700::OpenEnd opened =
        kx700::OpenMouse(mouse, {args.simulate || screenshot, args.simState}, screenshot ? nullptr : &windowClaim);
    if (opened.claim != kx700::ClaimEnd::Owned) {
        sayRefused(opened.claim);
        return 1;
    }
    if (!opened.made.ok()) {
        sink.show(opened.made.message());
        return 1;
    }

    kx700::ui::StartOptions options;
    options.hideAtStart = !screenshot && kx700::ui::HideSwitch(commandLine);
    options.simPanel = args.simPanel && !screenshot;
    // Only screenshots take --lang: "en" gives English, and any other value, "cn" included, gives
    // false.
    if (screenshot && !args.lang.isEmpty()) options.english = args.lang == "en";
    // The display scale is the logical DPI over 96: 144 dpi gives 1.5.
    if (QScreen* screen = QGuiApplication::primaryScreen()) options.displayScale = screen->logicalDotsPerInchX() / 96.0;
    options.claim = kx700::ClaimFound(mouse, windowClaim, sayRefused);
    kx700::ui::CORV_ZOvizaDlg window(*session, *mouse.backend, sink, options);
    // Set once the window exists, so the message boxes open over it.
    messages.setOwner(&window);
    QObject::connect(&instance, &kx700::app::SingleInstance::showRequested, &window,
                     &kx700::ui::CORV_ZOvizaDlg::ShowAndRestore);
    int result = 0;
    QObject::connect(&window, &kx700::ui::CORV_ZOvizaDlg::ended, &app, [&] { app.quit(); });
    // A failed start ends here, without the event loop: with 1 if a claim was refused, else with
    // 0.
    if (!window.OnInitDialog()) return refused ? 1 : 0;
    // The handlers are connected only after a successful start; until then the channel answers
    // apply and write requests with its own failure lines.
    instance.setApplyHandler([&window](auto answer) { window.ApplyForRequest(std::move(answer)); });
    instance.setWriteHandler([&window, &session](const kx700::InstanceRequest& request, auto answer) {
        kx700::app::AnswerWriteRequest(window, *session, request, answer);
    });

    // A screenshot returns right after saving the PNG, so SaveMouse below is never reached for it.
    if (screenshot) return SaveScreenshot(app, window, args);
    // Made just before the event loop and kept until run returns.
    const kx700::app::QuitSignals quitSignals([&window] { window.ExitProgram(); });
    window.show();
    result = app.exec();
    // A failed save is only printed; the exit code stays the event loop's.
    if (kx700::Status s = kx700::SaveMouse(mouse); !s.ok()) std::fprintf(stderr, "kx700: %s\n", s.message().c_str());
    return result;
}

int main(int argc, char** argv) { return CORV_ZOvizaApp().run(argc, argv); }
