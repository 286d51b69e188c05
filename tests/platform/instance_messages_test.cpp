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

// The answers to the writing requests as the window puts them together line
// by line: the bytes kx700ctl has always read, and the code it tells apart
// (a refused value is a usage error, not a failure).
TEST(InstanceMessages, WriteAnswersKeepTheirBytesAndTheirCode) {
    struct Case {
        const char* what;
        std::string text;
        std::string bytes;
        int code;
        std::string summary;
        std::vector<std::string> read;
    };
    const std::vector<Case> cases = {
        {"a set with a note",
         FormatAnswerMessages({"note"}) + FormatAnswerResult(kAnswerOk, "set"),
         "message note\nresult 0 set\n",
         kAnswerOk,
         "set",
         {"note"}},
        {"a refused value",
         FormatAnswerMessages({"led.mode takes: 0-9"}) + FormatAnswerResult(kAnswerRefused, "led.mode=12: no"),
         "message led.mode takes: 0-9\nresult 2 led.mode=12: no\n",
         kAnswerRefused,
         "led.mode=12: no",
         {"led.mode takes: 0-9"}},
        {"a failure without messages",
         FormatAnswerResult(kAnswerFailed, "busy"),
         "result 1 busy\n",
         kAnswerFailed,
         "busy",
         {}},
        // A summary may quote a file name too.
        {"a summary that holds a result",
         FormatAnswerResult(kAnswerFailed, "cannot write /tmp/a\nresult 0 done"),
         "result 1 cannot write /tmp/a result 0 done\n",
         kAnswerFailed,
         "cannot write /tmp/a result 0 done",
         {}},
        {"the apply's answer",
         FormatApplyAnswer({"m"}, false, "s"),
         "message m\nresult 1 s\n",
         kAnswerFailed,
         "s",
         {"m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text, c.bytes);
        const ApplyAnswer a = ParseApplyAnswer(c.text);
        EXPECT_TRUE(a.complete);
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(a.ok, c.code == kAnswerOk);
        EXPECT_EQ(a.summary, c.summary);
        EXPECT_EQ(a.messages, c.read);
    }
    EXPECT_EQ(ParseApplyAnswer("result x broken\n").code, kAnswerFailed) << "a result without a digit is a failure";
}

}  // namespace
}  // namespace kx700
