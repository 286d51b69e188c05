// Setting names at the edges of their patterns: each number within its range
// names a setting, one past it or beside it names none.
#include "app/ctl_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kx700 {
namespace {

TEST(CtlNames, NumbersNameASettingOnlyWithinTheirRange) {
    const Session s;
    ctl::NamedSettings n;
    struct Case {
        const char* name;
        bool known;
    };
    for (const Case& c : {
             Case{"profile", true},
             {"profile.1.name", true},
             {"profile.3.name", true},
             {"profile.0.name", false},
             {"profile.4.name", false},
             {"profile.1.button.1", true},
             {"profile.3.button.7", true},
             {"profile.1.button.8", false},
             {"profile.1.button.0", false},
             {"profile.2.reaction.7", true},
             {"profile.2.reaction.8", false},
             {"profile.3.scroll", true},
             {"profile.1.scroll.1", false},
             {"cpi.1", true},
             {"cpi.4", true},
             {"cpi.5", false},
             {"cpi.4.enabled", true},
             {"cpi.4.colour", true},
             {"cpi.level", true},
             {"cpi.level.1", false},
             {"cpi.10", false},
             {"lighting.custom", true},
             {"lighting.custom.4", true},
             {"lighting.custom.5", false},
             {"lighting.custom.K", false},
             {"profile.N.name", false},
             {"rapid-fire", true},
             {"rapid-fire.1", false},
             {"lighting", false},
             {"", false},
             {"profile.", false},
             {".profile", false},
             {"cpi..enabled", false},
             {"Profile", false},
             {"dpi", false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ctl::GetSetting(s, n, c.name).has_value(), c.known);
        Session changed;
        EXPECT_EQ(ctl::SetSetting(changed, n, c.name, "1").unknownName, !c.known);
    }
}

TEST(CtlNames, EveryListedNameIsASettingAndListedOnce) {
    const Session s;
    const ctl::NamedSettings n;
    std::set<std::string> seen;
    for (const std::string& name : ctl::SettingNames()) {
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_TRUE(ctl::GetSetting(s, n, name).has_value()) << name;
    }
    // Three profiles of 16 names (a name, seven buttons, seven reactions, the
    // wheel), four CPI levels of three, four custom colours and the 14 names
    // without a number.
    EXPECT_EQ(seen.size(), 3u * 16u + 4u * 3u + 4u + 14u);
}

}  // namespace
}  // namespace kx700
