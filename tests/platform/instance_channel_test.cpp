// The instance channel's requests: only exact ones are taken, and what
// kx700ctl sends is read back as it was meant.
#include "platform/instance_channel.h"

#include <gtest/gtest.h>

namespace kx700 {
namespace {

TEST(InstanceRequest, OnlyExactRequestsAreTaken) {
    struct Case {
        std::string line;
        bool taken;
    };
    const Case cases[] = {
        {"show", true},
        {"apply", true},
        {"set\t/home/u/.local/share/kx700\tpointer-speed=9\tprofile.2.button.4=Volume up", true},
        {"profile-import\t/data\t/tmp/backup.ini", true},
        {"profile-reset\t/data", true},
        {"macro-import\t/data\t/tmp/Extra.dat", true},
        {"macro-reset\t/data", true},
        {"", false},
        {"Show", false},
        {"show ", false},
        {" apply", false},
        {"showwhatever", false},
        {"apply\t/data", false},
        {"set\t/data", false},                           // nothing to set
        {"set\tdata\tpointer-speed=9", false},           // a folder relative to whom?
        {"profile-import\t/data\trelative.ini", false},  // the same for the file
        {"profile-import\t/data", false},                // no file
        {"profile-reset\t/data\t/extra", false},         // one field too many
        {"macro-reset\t/data\t", false},                 // an empty field
        {"set\t/data\t\tpointer-speed=9", false},        // an empty field
        {"delete\t/data", false},                        // no such verb
        {std::string("set\t/data\tpointer\0-speed=9", 24), false},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseInstanceRequest(c.line).has_value(), c.taken) << c.line;

    const auto r = ParseInstanceRequest("set\t/data\tpointer-speed=9\tprofile.2.button.4=Volume up");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->verb, "set");
    EXPECT_EQ(r->folder, "/data");
    EXPECT_EQ(r->args, (std::vector<std::string>{"pointer-speed=9", "profile.2.button.4=Volume up"}));
}

TEST(InstanceRequest, WhatIsSentIsReadBackOrNotSentAtAll) {
    const InstanceRequest sent{"profile-import", "/home/u/kx700 data", {"/tmp/my settings.ini"}};
    const std::string line = FormatInstanceRequest(sent);
    const auto read = ParseInstanceRequest(line);
    ASSERT_TRUE(read) << line;
    EXPECT_EQ(read->verb, sent.verb);
    EXPECT_EQ(read->folder, sent.folder);
    EXPECT_EQ(read->args, sent.args);

    // A field that would split or end the line cannot be carried.
    EXPECT_EQ(FormatInstanceRequest({"set", "/data", {"profile.1.name=a\tb"}}), "");
    EXPECT_EQ(FormatInstanceRequest({"macro-import", "/data", {"/tmp/a\nshow.dat"}}), "");
    EXPECT_EQ(FormatInstanceRequest({"set", "/data", {}}), "");
}

}  // namespace
}  // namespace kx700
