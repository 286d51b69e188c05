/*
 * Writes and reads the answer lines of the instance channel, and names this user's window socket.
 * The Format functions flatten line breaks so each text stays one line, and ParseApplyAnswer reads
 * those lines back.
 */
#include "platform/instance_messages.h"

#include "platform/instance_channel.h"

namespace kx700 {
namespace {

// Replaces each CR and LF with a blank, so the length stays the same.
std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

}  // namespace

// Joins the window name, a dash and the user name, then places the result through
// InstanceSocketPath.
std::filesystem::path WindowInstanceSocket() {
    return InstanceSocketPath(std::string(kWindowInstanceName) + "-" + InstanceUserName());
}

ApplyAnswer ParseApplyAnswer(std::string_view answer) {
    ApplyAnswer out;
    while (!answer.empty() && !out.complete) {
        const std::size_t end = answer.find('\n');
        const std::string_view line = answer.substr(0, end);
        answer = end == std::string_view::npos ? std::string_view() : answer.substr(end + 1);
        if (line.starts_with("message ")) {
            out.messages.emplace_back(line.substr(8));
        } else if (line.starts_with("result ")) {
            out.complete = true;
            // Only the single character after "result " is read as the code. "result 2 bad value"
            // gives code 2, ok false and summary "bad value"; "result x" keeps code kAnswerFailed.
            if (line.size() > 7 && line[7] >= '0' && line[7] <= '9') out.code = line[7] - '0';
            out.ok = out.code == kAnswerOk;
            // A bare "result 0 " has size 9 and gives an empty summary.
            out.summary = line.size() > 9 ? std::string(line.substr(9)) : std::string();
        }
    }
    return out;
}

std::string FormatAnswerMessages(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& m : messages) text += "message " + OneLine(m) + "\n";
    return text;
}

std::string FormatAnswerResult(int code, std::string_view summary) {
    return "result " + std::to_string(code) + " " + OneLine(summary) + "\n";
}

std::string FormatApplyAnswer(const std::vector<std::string>& messages, bool ok, std::string_view summary) {
    return FormatAnswerMessages(messages) + FormatAnswerResult(ok ? kAnswerOk : kAnswerFailed, summary);
}

}  // namespace kx700
