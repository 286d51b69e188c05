// The words of the instance channel: what a request asks for, and the answer
// to "apply" as the window writes it and kx700ctl reads it.
#include "platform/instance_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instance_channel.h"

namespace kx700 {
namespace {

TEST(InstanceMessages, OnlyApplyAsksToApply) {
    const auto asksToApply = [](std::string_view line) {
        const std::optional<InstanceRequest> r = ParseInstanceRequest(line);
        return r && r->verb == "apply";
    };
    EXPECT_TRUE(asksToApply("apply"));
    for (const char* line : {" apply\r", "\tapply  ", "show", "", "applyx", "apply now", "APPLY", "a pply"})
        EXPECT_FALSE(asksToApply(line)) << line;
}

TEST(InstanceMessages, AnswersReadBackAsWritten) {
    struct Case {
        const char* what;
        std::vector<std::string> messages;
        bool ok;
        std::string summary;
        std::vector<std::string> read;  // the messages as kx700ctl prints them
    };
    const std::vector<Case> cases = {
        {"a success", {}, true, "applied: 97 transactions", {}},
        {"a failure with its messages",
         {"Error!", "找不到配置文件"},
         false,
         "the apply did not succeed",
         {"Error!", "找不到配置文件"}},
        // A file name may hold a line break; it must not become a line of its own.
        {"a message that looks like a result",
         {"cannot write /tmp/a\nresult 0 applied\r\nx"},
         false,
         "failed",
         {"cannot write /tmp/a result 0 applied  x"}},
        {"an empty summary", {""}, true, "", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ApplyAnswer a = ParseApplyAnswer(FormatApplyAnswer(c.messages, c.ok, c.summary));
        EXPECT_TRUE(a.complete);
        EXPECT_EQ(a.ok, c.ok);
        EXPECT_EQ(a.summary, c.summary);
        EXPECT_EQ(a.messages, c.read);
    }

    // What the window sends besides: lines after the result, or no result at all.
    const ApplyAnswer early = ParseApplyAnswer("message one\nnoise\nresult 1 closing\nmessage late\n");
    EXPECT_EQ(early.messages, std::vector<std::string>{"one"});
    EXPECT_FALSE(early.ok);
    EXPECT_EQ(early.summary, "closing");
    EXPECT_FALSE(ParseApplyAnswer("message cut off").complete);
    EXPECT_FALSE(ParseApplyAnswer("").complete);
}

}  // namespace
}  // namespace kx700
