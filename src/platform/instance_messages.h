#pragma once

// The answer to "apply" on the window's instance channel, as the window
// writes it and kx700ctl reads it (the requests are in instance_channel.h).

#include <string>
#include <string_view>
#include <vector>

namespace kx700 {

struct ApplyAnswer {
    std::vector<std::string> messages;  // each "message TEXT" line before the result, TEXT only
    bool complete = false;              // a "result" line came
    bool ok = false;                    // its code was 0
    std::string summary;                // what followed the code
};

// Reads an answer up to its first "result CODE SUMMARY" line; lines that are
// neither a message nor a result are passed over.
ApplyAnswer ParseApplyAnswer(std::string_view answer);

// "message TEXT" lines, then "result CODE SUMMARY". A line break inside a
// text becomes a blank: a message (which may quote a file name) can never
// pose as a line of its own, such as a result the apply did not have.
std::string FormatApplyAnswer(const std::vector<std::string>& messages, bool ok, std::string_view summary);

}  // namespace kx700
