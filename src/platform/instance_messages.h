#pragma once

// The words of the window's instance channel both programs use: its name,
// and the answer to "apply" and to the writing requests, as the window
// writes it and kx700ctl reads it (the requests are in instance_channel.h).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kx700 {

// The window's channel; the user's name is added, so each user has their own.
inline constexpr std::string_view kWindowInstanceName = "Q7N3_ZOvizaApp";

// Where this user's window listens, as kx700ctl reaches it.
std::filesystem::path WindowInstanceSocket();

// CODE of the "result" line.
inline constexpr int kAnswerOk = 0;
inline constexpr int kAnswerFailed = 1;
inline constexpr int kAnswerRefused = 2;  // a value or argument kx700ctl was given is not taken

// The whole answer to a writing request when the window keeps another user folder.
inline constexpr std::string_view kElsewhereAnswer = "elsewhere\n";

struct ApplyAnswer {
    std::vector<std::string> messages;  // each "message TEXT" line before the result, TEXT only
    bool complete = false;              // a "result" line came
    bool ok = false;                    // its code was 0
    int code = kAnswerFailed;           // its code; kAnswerFailed when it is not a digit
    std::string summary;                // what followed the code
};

// Reads an answer up to its first "result CODE SUMMARY" line; lines that are
// neither a message nor a result are passed over.
ApplyAnswer ParseApplyAnswer(std::string_view answer);

// "message TEXT" lines, then "result CODE SUMMARY". A line break inside a
// text becomes a blank: a message (which may quote a file name) can never
// pose as a line of its own, such as a result the apply did not have.
std::string FormatApplyAnswer(const std::vector<std::string>& messages, bool ok, std::string_view summary);
// The two parts of it, for answers put together as they go.
std::string FormatAnswerMessages(const std::vector<std::string>& messages);
std::string FormatAnswerResult(int code, std::string_view summary);

}  // namespace kx700
