#pragma once

// Another local user, for what a neighbour on the same machine can do to
// this one (plant links, take folders). Only root can make one and act as it;
// elsewhere the caller skips with the reason.
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kx700::testing {

struct SecondUser {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;

    // The test user, made when missing; nullopt with `why` when that cannot be.
    static std::optional<SecondUser> Get(std::string& why) {
        static const char* const kName = "kx700-neighbour";
        if (::geteuid() != 0) {
            why = "acting as a second user needs root";
            return std::nullopt;
        }
        if (::getpwnam(kName) == nullptr) {
            const std::string add = std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") +
                                    kName + " >/dev/null 2>&1";
            // Two test programs may race to make it; whoever loses finds it made.
            if (std::system(add.c_str()) != 0 && ::getpwnam(kName) == nullptr) {
                why = std::string("cannot make the test user ") + kName;
                return std::nullopt;
            }
        }
        const passwd* pw = ::getpwnam(kName);
        if (pw == nullptr) {
            why = std::string("no test user ") + kName;
            return std::nullopt;
        }
        return SecondUser{kName, pw->pw_uid, pw->pw_gid};
    }

    // Whether this user may write into `folder` (the test's own folder may
    // lie where only its owner can reach, under a private TMPDIR say).
    bool mayWrite(const std::string& folder) const { return run("test -w '" + folder + "'") == 0; }

    // Runs a shell command as this user; its exit code (-1 when it did not end normally).
    int run(const std::string& command) const {
        std::string quoted = "'";
        for (char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        quoted += "'";
        const std::string line = "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(gid) +
                                 " --clear-groups sh -c " + quoted;
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace kx700::testing
