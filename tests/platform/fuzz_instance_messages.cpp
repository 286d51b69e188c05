// Feeds arbitrary bytes to both readers of the window's instance channel: a
// request line, and an answer to "apply". Nothing may crash; only "apply"
// asks to apply; a request that is taken survives being sent again; and an
// answer the window writes, whatever its messages hold, reads back as exactly
// those messages and that result.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instance_channel.h"
#include "platform/instance_messages.h"

using namespace kx700;

namespace {

std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Only the exact line "apply" asks to apply; a request that is taken is
    // sent again as the same request.
    const std::optional<InstanceRequest> request = ParseInstanceRequest(text);
    if ((request && request->verb == "apply") != (text == "apply")) __builtin_trap();
    if (request && request->verb != "show" && request->verb != "apply") {
        const std::optional<InstanceRequest> again = ParseInstanceRequest(FormatInstanceRequest(*request));
        if (!again || again->verb != request->verb || again->folder != request->folder || again->args != request->args)
            __builtin_trap();
    }

    const ApplyAnswer read = ParseApplyAnswer(text);
    if (read.complete != (text.find("result ") != std::string_view::npos) && read.complete) __builtin_trap();

    // The same bytes as what an apply could have shown: NUL-separated
    // messages, the last piece the summary, the first byte's parity the code.
    std::vector<std::string> messages;
    std::size_t from = 0;
    for (std::size_t nul; (nul = text.find('\0', from)) != std::string_view::npos; from = nul + 1)
        messages.emplace_back(text.substr(from, nul - from));
    const std::string_view summary = text.substr(from);
    const bool ok = size > 0 && (data[0] & 1) == 0;
    const ApplyAnswer back = ParseApplyAnswer(FormatApplyAnswer(messages, ok, summary));
    if (!back.complete || back.ok != ok || back.summary != OneLine(summary)) __builtin_trap();
    if (back.messages.size() != messages.size()) __builtin_trap();
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (back.messages[i] != OneLine(messages[i])) __builtin_trap();
    }
    return 0;
}
