// kx700ctl apply and monitor: the mouse programmed and watched without a window.
#include "app/ctl_program.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/ctl_device.h"
#include "app/ctl_progress.h"
#include "app/ctl_writers.h"
#include "device/protocol.h"
#include "platform/instance_channel.h"
#include "platform/instance_messages.h"
#include "programming/apply.h"
#include "programming/monitor.h"

namespace kx700::ctl {
namespace {

using namespace std::chrono_literals;

// Set by the SIGINT handler and polled by the watch loop between drains. The handler does nothing
// else, so a Ctrl+C ends the watch at the next return from Drain.
std::atomic<bool> gInterrupted{false};
extern "C" void OnInterrupt(int) { gInterrupted = true; }

// Routes the session's messages to stderr with the program's prefix, one line each.
class StreamSink final : public MessageSink {
public:
    explicit StreamSink(std::ostream& err) : err_(err) {}
    void show(std::string_view text) override { err_ << "kx700ctl: " << text << "\n"; }

private:
    std::ostream& err_;
};

// Monitor events, queued for the main thread (which owns the session).
class QueueSink final : public programming::MonitorSink {
public:
    void post(const programming::MonitorEvent& e) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(e);
        }
        ready_.notify_one();
    }
    // Waits up to `wait` for an event and returns false if the queue stayed empty that long.
    // Otherwise it moves the oldest event into `e`, so events come out in the order they were
    // posted.
    bool take(programming::MonitorEvent& e, std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, wait, [&] { return !queue_.empty(); })) return false;
        e = queue_.front();
        queue_.pop_front();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<programming::MonitorEvent> queue_;
};

// Everything a started command keeps alive; RunProgramCommand holds it until after SaveMouse.
// `writing` stays null for monitor and for an apply handed to the window.
struct Started {
    Mouse mouse;
    Session session;
    std::unique_ptr<FolderLock> writing;  // the apply saves what it read
    std::unique_ptr<SystemMouse> desktop = MakeDesktopMouse();
};

// The window owns the mouse: it applies as if its Apply was pressed and
// answers with its messages and the result.
int ApplyThroughWindow(std::ostream& out, std::ostream& err) {
    using namespace std::chrono_literals;
    const auto socket = WindowInstanceSocket();
    // Allows up to 120 s for the window's answer, which carries the result of its whole apply.
    const std::optional<std::string> answer = SendInstanceRequest(socket, "apply", 120s);
    if (!answer) {
        err << "kx700ctl: kx700 is using the mouse but did not answer the request to apply\n";
        return kExitFailure;
    }
    const ApplyAnswer read = ParseApplyAnswer(*answer);
    for (const std::string& m : read.messages) err << "kx700ctl: " << m << "\n";
    if (!read.complete) {
        err << "kx700ctl: kx700 gave no result for the apply\n";
        return kExitFailure;
    }
    (read.ok ? out : err) << (read.ok ? "" : "kx700ctl: ") << read.summary << " (by the running kx700)\n";
    return read.ok ? kExitOk : kExitFailure;
}

// Starts like the window: data, discovery, status. Returns an exit code, or
// -1 when the mouse is ready and this process owns it.
int Start(const Options& o, Started& st, MessageSink& sink, std::ostream& out, std::ostream& err) {
    // An apply can meet a window holding the mouse here, when opening fails, or later in the claim
    // callback. Both cases hand the apply to the window and return its exit code.
    if (Status opened = OpenMouse(o, st.mouse); !opened) {
        if (o.command == "apply" && HeldByWindow(st.mouse)) return ApplyThroughWindow(out, err);
        err << "kx700ctl: " << opened.message() << "\n";
        return kExitFailure;
    }
    Session& s = st.session;
    if (!LocateFolders(o.dataDir, s.folders, &err)) return kExitFailure;
    // A monitor runs for as long as it is watched: it cannot keep the others out.
    if (o.command == "apply" && !(st.writing = LockUserFolder(s.folders, err))) return kExitFailure;
    s.messages = &sink;
    s.systemMouse = st.desktop.get();
    // Stays -1 unless the claim callback refuses the mouse. It then holds the exit code that Start
    // returns when the session did not take the mouse.
    int refused = -1;
    const Connection c = StartSession(s, *st.mouse.backend, [&](const std::string& devicePath) {
        if (st.mouse.sim) return true;  // a simulated mouse was claimed with its state file
        if (Status claimed = ClaimMouse(o, st.mouse, devicePath); !claimed) {
            if (o.command == "apply" && HeldByWindow(st.mouse)) {
                // The window may be asked to write meanwhile: it must not wait for us.
                st.writing.reset();
                refused = ApplyThroughWindow(out, err);
            } else {
                err << "kx700ctl: " << claimed.message() << "\n";
                refused = kExitFailure;
            }
            return false;
        }
        return true;
    });
    // NotFound is checked before ownership, so a missing mouse is reported even though nothing was
    // claimed.
    if (c.found.result == device::DiscoveryResult::NotFound) {
        err << "kx700ctl: no KX700 mouse found\n";
        return kExitFailure;
    }
    if (!c.owned) return refused;
    if (c.found.result != device::DiscoveryResult::Ready) {
        err << "kx700ctl: " << device::DescribeDiscovery(c.found.result) << ": " << c.found.detail << "\n";
        return kExitFailure;
    }
    return -1;
}

// The apply's own message (through the sink) already said what went wrong;
// this adds what a script wants to know in one line.
int Apply(Started& st, std::ostream& out, std::ostream& err) {
    // The progress line goes to `err`, in terminal form only when OnTerminal says `err` is one.
    // end() finishes it before the result lines, so the two do not mix.
    ApplyProgressLine line(err, ApplyProgressLine::OnTerminal(err));
    const programming::ApplyResult r = programming::ApplySettings(st.session, line.callback());
    line.end();
    // elapsed is truncated to whole milliseconds: 1.9 s prints as 1900 ms and 0.4 ms as 0.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(r.elapsed).count();
    using programming::ApplyEnd;
    switch (r.end) {
        case ApplyEnd::Completed: break;
        case ApplyEnd::SettingsNotLoaded: return kExitFailure;
        // Both limits stop the apply partway. The transaction count tells how far the writing got
        // before the limit was met.
        case ApplyEnd::MacroAreaFull:
        case ApplyEnd::LedRangeExceeded:
            err << "kx700ctl: the apply ended early ("
                << (r.end == ApplyEnd::MacroAreaFull ? "macro storage full" : "LED data beyond memory") << ") after "
                << r.transactions << " transactions; config.ini was not changed\n";
            return kExitFailure;
        case ApplyEnd::NoDevice:
        case ApplyEnd::DeviceFailed:
            err << "kx700ctl: the apply failed after " << r.transactions << " transactions\n";
            return kExitFailure;
    }
    out << "applied: " << r.transactions << " transactions, " << r.bytes << " bytes, " << r.blocks
        << " macro blocks in " << ms << " ms\n";
    // The summary is printed even when saving what was read failed, but a non-empty saveError
    // still makes the exit code a failure.
    return r.saveError.empty() ? kExitOk : kExitFailure;
}

// Gives one line of output per event, without the newline; Drain appends a correction's outcome
// and then ends the line. A kind outside the switch gives an empty text.
std::string Describe(const programming::MonitorEvent& e) {
    using Kind = programming::MonitorEvent::Kind;
    switch (e.kind) {
        case Kind::ProfileChanged: return "mouse: profile " + std::to_string(e.value);
        case Kind::CpiLevel: return "mouse: CPI level " + std::to_string(e.value);
        case Kind::Correction: return std::string("mouse: correction ") + (e.up ? "up" : "down");
        case Kind::Removed: return "mouse: removed";
        case Kind::HostAnswer: return "host: " + e.text;
    }
    return {};
}

// Plays one script step on the simulated mouse; false for a step it does not know.
bool Play(device::SimulatedMouse& sim, const std::string& step) {
    // Steps are words split on whitespace: "dpi 6 2" reads verb "dpi", a=6 and b=2. Words after
    // the needed numbers are never read.
    std::istringstream in(step);
    std::string verb;
    in >> verb;
    int a = 0, b = 0;
    if (verb == "press" && in >> a) {
        sim.pressButton(a);
    } else if (verb == "release" && in >> a) {
        sim.releaseButton(a);
    } else if (verb == "dpi" && in >> a >> b) {
        sim.reportCpiLevel(a, b);
    } else if (verb == "profile" && in >> a) {
        sim.switchProfile(a);
    } else if (verb == "correction") {
        std::string dir;
        in >> dir;
        if (dir != "up" && dir != "down") return false;
        sim.requestCorrection(dir == "up");
    } else if (verb == "wait" && in >> a) {
        std::this_thread::sleep_for(std::chrono::milliseconds(a));
    } else {
        // An unknown verb, or a known one whose numbers do not read, is refused. A step that is
        // empty or only spaces, such as the text between ";;", is accepted and does nothing.
        return verb.empty();
    }
    return true;
}

// Takes events until one whole wait passes with none and answers each through the session. Profile
// and CPI events update the session, and a correction re-uploads and prints whether that was done.
// A removal sets `removed` for the caller's loop.
void Drain(Session& s, QueueSink& q, std::ostream& out, std::chrono::milliseconds wait, bool& removed) {
    programming::MonitorEvent e;
    while (q.take(e, wait)) {
        out << Describe(e);
        using Kind = programming::MonitorEvent::Kind;
        if (e.kind == Kind::ProfileChanged) programming::HandleProfileChanged(s, e);
        if (e.kind == Kind::CpiLevel) programming::HandleCpiLevel(s, e.value);
        if (e.kind == Kind::Correction) {
            const programming::CorrectionResult r = programming::CorrectionReupload(s, e.up);
            out << (r.uploaded ? ": uploaded" : ": refused: " + r.refused);
        }
        if (e.kind == Kind::Removed) removed = true;
        out << "\n" << std::flush;
        // After the first event the wait becomes 50 ms. A burst is then printed together, and
        // Drain returns soon after the mouse goes quiet.
        wait = 50ms;
    }
}

// `args` is a copy because TakeFlag and TakeValue take out what they read. Anything left
// afterwards is an unexpected argument.
int Monitor(Started& st, std::vector<std::string> args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> script;
    std::string error;
    const bool applyFirst = TakeFlag(args, "--apply-first");
    auto usage = [&](const std::string& problem) {
        err << "kx700ctl: " << problem << "\n";
        return kExitUsage;
    };
    if (!TakeValue(args, "--script", script, error)) return usage(error);
    if (!args.empty()) return usage("monitor: unexpected '" + args.front() + "'");
    // Script steps need the simulated mouse object, which exists only with --simulate or
    // --sim-state.
    if (script && !st.mouse.sim) return usage("--script plays the simulated mouse: add --simulate");
    // The apply finishes before the monitor starts. A failed apply ends the command with its own
    // code, and nothing is watched.
    if (applyFirst) {
        if (int rc = Apply(st, out, err); rc != kExitOk) return rc;
    }
    QueueSink queue;
    programming::DeviceMonitor monitor(st.session, queue);
    monitor.start();
    bool removed = false;
    if (script) {
        std::istringstream steps(*script);
        std::string step;
        // Each ';'-separated step is played, then its events are drained until 30 ms pass with
        // none, so their lines follow the step. The final 100 ms drain catches answers that come
        // later.
        while (std::getline(steps, step, ';')) {
            if (!Play(*st.mouse.sim, step)) {
                monitor.stop();
                return usage("monitor: unknown step '" + step + "'");
            }
            Drain(st.session, queue, out, 30ms, removed);
        }
        Drain(st.session, queue, out, 100ms, removed);
    } else {
        // Without a script, the watch ends on Ctrl+C or when the mouse is removed. Each Drain
        // returns after 200 ms of quiet, so the flag is seen soon afterwards.
        std::signal(SIGINT, OnInterrupt);
        out << "watching the mouse; Ctrl+C ends\n" << std::flush;
        while (!gInterrupted && !removed) Drain(st.session, queue, out, 200ms, removed);
    }
    monitor.stop();
    return kExitOk;
}

}  // namespace

// apply's arguments are refused before anything is opened. monitor checks its own arguments in
// Monitor, after Start has already opened the mouse.
int RunProgramCommand(const Options& o, std::ostream& out, std::ostream& err) {
    if (o.command == "apply" && !o.args.empty()) {
        err << "kx700ctl: apply takes no arguments\n";
        return kExitUsage;
    }
    StreamSink sink(err);
    Started st;
    // Start returns 0 or more when the command has already ended, including an apply done by the
    // window; SaveMouse is then not reached. -1 means the session owns the mouse.
    if (int rc = Start(o, st, sink, out, err); rc >= 0) return rc;
    const int rc = o.command == "apply" ? Apply(st, out, err) : Monitor(st, o.args, out, err);
    // The mouse is saved whatever rc the command had, and a failed save turns even a successful
    // run into a failure.
    if (Status saved = SaveMouse(o, st.mouse); !saved) {
        err << "kx700ctl: " << saved.message() << "\n";
        return kExitFailure;
    }
    return rc;
}

}  // namespace kx700::ctl
