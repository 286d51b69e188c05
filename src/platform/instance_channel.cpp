/*
 * Client side of the window's local socket channel. ParseInstanceRequest and FormatInstanceRequest
 * convert a request to and from its one tab-separated line. InstanceSocketPath places the socket
 * in the runtime folder. SendInstanceRequest connects, writes the line with a newline and collects
 * the answer until the window closes the connection. FormatInstanceRequest only returns a line
 * that ParseInstanceRequest accepts. All socket work is POSIX only; on Windows sending returns
 * nullopt.
 */
#include "platform/instance_channel.h"

#include <cstdlib>

#include "platform/mouse_lock.h"

#ifndef _WIN32
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace kx700 {
namespace fs = std::filesystem;

// Tries USER, then USERNAME, skipping unset or empty values. Without either, POSIX falls back to
// the numeric user id (e.g. "1000") and Windows to the fixed "user".
std::string InstanceUserName() {
    const char* user = std::getenv("USER");
    if (user == nullptr || *user == '\0') user = std::getenv("USERNAME");
    if (user != nullptr && *user != '\0') return user;
#ifndef _WIN32
    return std::to_string(::getuid());
#else
    return "user";
#endif
}

namespace {

// The number of arguments after the folder: -1 means one or more (set), 1 is the imports' file, 0
// is the resets.
int ArgumentsOf(std::string_view verb) {
    if (verb == "set") return -1;
    if (verb == "profile-import" || verb == "macro-import") return 1;
    return 0;
}

bool IsWriteVerb(std::string_view verb) {
    for (std::string_view v : kWriteVerbs) {
        if (v == verb) return true;
    }
    return false;
}

}  // namespace

// show and apply travel without fields. Any other line is split on every tab, keeping empty fields
// so that a doubled tab is refused below; e.g. "set\t/home/u/kx\tdpi=800" gives verb set, folder
// /home/u/kx and args {dpi=800}.
std::optional<InstanceRequest> ParseInstanceRequest(std::string_view line) {
    if (line == "show" || line == "apply") return InstanceRequest{std::string(line), {}, {}};
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (fields.size() < 2 || !IsWriteVerb(fields[0])) return std::nullopt;
    // No field may be empty or carry CR, LF or NUL; the explicit length 3 keeps the NUL in the
    // set.
    for (const std::string& f : fields) {
        if (f.empty() || f.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos) return std::nullopt;
    }
    InstanceRequest r{fields[0], fs::path(fields[1]), {fields.begin() + 2, fields.end()}};
    const int wanted = ArgumentsOf(r.verb);
    // set needs at least one argument; the other verbs need exactly their count.
    if (wanted < 0 ? r.args.empty() : r.args.size() != static_cast<std::size_t>(wanted)) return std::nullopt;
    if (!r.folder.is_absolute()) return std::nullopt;
    // An import's file must be absolute, like the folder.
    if (r.verb != "set" && wanted == 1 && !fs::path(r.args[0]).is_absolute()) return std::nullopt;
    return r;
}

// Only writing verbs add the folder and arguments; any other verb is written alone.
std::string FormatInstanceRequest(const InstanceRequest& request) {
    std::vector<std::string> fields = {request.verb};
    if (IsWriteVerb(request.verb)) {
        fields.push_back(request.folder.string());
        fields.insert(fields.end(), request.args.begin(), request.args.end());
    }
    std::string line;
    for (const std::string& f : fields) {
        // A tab would split a field, and a line break or NUL would end or break the line.
        if (f.find_first_of(std::string_view("\t\n\r\0", 4)) != std::string::npos) return {};
        line += (line.empty() ? "" : "\t") + f;
    }
    // The finished line goes through the parser, so relative paths, wrong counts, empty fields or
    // an unknown verb also give an empty string.
    return ParseInstanceRequest(line) ? line : std::string();
}

fs::path InstanceSocketPath(std::string_view name) {
    const fs::path folder = RuntimeFolder();
    if (folder.empty()) return {};
    return folder / (std::string(name) + ".socket");
}

std::optional<std::string> SendInstanceRequest(const fs::path& socket, std::string_view request,
                                               std::chrono::milliseconds timeout, bool* reached) {
    if (reached != nullptr) *reached = false;
#ifdef _WIN32
    (void)socket, (void)request, (void)timeout;
    return std::nullopt;
#else
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    // sun_path must hold the path plus its terminating NUL, which the memcpy copies.
    if (path.empty() || path.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    // Closes the socket on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
    // From here a window took the connection, even if it never answers.
    if (reached != nullptr) *reached = true;
    const std::string line = std::string(request) + "\n";
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a short send
    // counts as failure.
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return std::nullopt;

    std::string answer;
    // The timeout runs from after the send and covers the whole answer, not each read; less than
    // one millisecond left counts as expired.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        // A signal that interrupts poll or recv retries with the time that is left.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the window closed the connection: the answer is complete
        answer.append(buffer, static_cast<std::size_t>(n));
        if (answer.size() > (1u << 20)) return std::nullopt;  // not an answer we asked for
    }
    return answer;
#endif
}

}  // namespace kx700
