#pragma once

// The channel of the running window: a local socket in the user's runtime
// folder on which the window takes one-line requests. A second start of the
// window sends "show"; kx700ctl sends "apply" when the window owns the mouse
// and reads the window's answer. The window's side is Qt's; this is the
// plain client, so kx700ctl needs no Qt.
//
// Answer lines to "apply": "message TEXT" for every message the apply showed,
// then "result CODE SUMMARY" (CODE 0 success, 1 failure) as the last line.
//
// kx700ctl's commands that write the settings or macro files are handed to a
// running window the same way, so that the window's record follows them and
// its next apply keeps them: one line of tab-separated fields, the verb, the
// user folder kx700ctl would write, then the command's arguments. The answer
// is as apply's ("result 2 ..." for a refused value), or the single line
// "elsewhere" when the window keeps another user folder.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx700 {

// The one-line requests the window acts on; anything else is ignored.
struct InstanceRequest {
    std::string verb;               // "show", "apply", or one of the writing verbs below
    std::filesystem::path folder;   // writing verbs: the user folder they write
    std::vector<std::string> args;  // writing verbs: "set" NAME=VALUE..., the file of an import
};
// The writing verbs: "set" takes one or more NAME=VALUE, the imports the
// absolute path of their file, the resets nothing.
inline constexpr std::string_view kWriteVerbs[] = {"set", "profile-import", "profile-reset", "macro-import",
                                                   "macro-reset"};
// The request line without its line end; nullopt unless it is exactly one of
// the requests above (a known verb, the right number of fields, absolute
// paths, no empty argument).
std::optional<InstanceRequest> ParseInstanceRequest(std::string_view line);
// The line of a request (without the line end); empty when a field cannot be
// carried (a tab or a line break in it).
std::string FormatInstanceRequest(const InstanceRequest& request);

// `name`: the single-instance name with the user's name added.
std::filesystem::path InstanceSocketPath(std::string_view name);

// The user's name for instance and lock names: $USER, else the user id.
std::string InstanceUserName();

// Sends one request line and returns everything the window answered until it
// closed the connection; nullopt when no window listens or it did not answer
// within `timeout`. `reached` (when given) says whether a window took the
// connection at all.
std::optional<std::string> SendInstanceRequest(const std::filesystem::path& socket, std::string_view request,
                                               std::chrono::milliseconds timeout, bool* reached = nullptr);

}  // namespace kx700
