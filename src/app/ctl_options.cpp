/*
 * Splits kx700ctl's command line into global options and a command with its arguments. TakeValue
 * and TakeFlag remove each match from the list, so ParseOptions can take the global options from
 * any position and leave only the command and its own arguments. LocateFolders reports a failed
 * folder search on the given stream.
 */
#include "app/ctl_options.h"

#include <algorithm>

namespace kx700::ctl {

bool TakeValue(std::vector<std::string>& args, const std::string& name, std::optional<std::string>& value,
               std::string& error) {
    // Only the first occurrence is taken; a later copy is left in `args` for the caller to find.
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (*it == name) {
            if (std::next(it) == args.end()) {
                error = name + " needs a value";
                return false;
            }
            value = *std::next(it);
            // Removes both the name and the value after it, so neither reaches the command.
            args.erase(it, it + 2);
            return true;
        }
        // "--name=" yields an empty value; for --sim-state that is refused further down.
        if (it->rfind(name + "=", 0) == 0) {
            value = it->substr(name.size() + 1);
            args.erase(it);
            return true;
        }
    }
    // An absent option is not an error, and `value` keeps whatever it held.
    return true;
}

bool TakeFlag(std::vector<std::string>& args, const std::string& name) {
    const auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

Parsed ParseOptions(const std::vector<std::string>& argv) {
    Parsed out;
    std::vector<std::string> rest = argv;
    Options& o = out.options;
    // A flag said twice says no more than once; none may be left for the command.
    const auto takeEvery = [&rest](const char* flag) {
        bool found = false;
        while (TakeFlag(rest, flag)) found = true;
        return found;
    };
    const bool shortHelp = takeEvery("-h");  // both spellings leave the arguments
    const bool longHelp = takeEvery("--help");
    o.help = shortHelp || longHelp;
    o.simulate = takeEvery("--simulate");
    std::optional<std::string> simState, dataDir;
    // The first pass has already removed one copy of each option, so a second pass that finds
    // another means it was given twice.
    if (!TakeValue(rest, "--sim-state", simState, out.error) || !TakeValue(rest, "--data-dir", dataDir, out.error))
        return out;
    // Two files would leave one of them unused without a word.
    for (const char* name : {"--sim-state", "--data-dir"}) {
        std::optional<std::string> again;
        if (!TakeValue(rest, name, again, out.error)) return out;
        if (again) {
            out.error = std::string(name) + " is given twice";
            return out;
        }
    }
    if (simState) {
        if (simState->empty()) {
            out.error = "--sim-state needs a file";
            return out;
        }
        o.simState = *simState;
        o.simulate = true;
    }
    if (dataDir) o.dataDir = *dataDir;
    // For ["--simulate", "get", "x"], the command is "get" and its args are ["x"].
    if (!rest.empty()) {
        o.command = rest.front();
        o.args.assign(rest.begin() + 1, rest.end());
    }
    return out;
}

bool LocateFolders(const std::optional<std::filesystem::path>& dataDir, Folders& out, std::ostream* err) {
    const Status found = FindFolders(dataDir, out);
    // A null `err` stays silent but still returns the result.
    if (!found.ok() && err != nullptr) *err << "kx700ctl: " << found.message() << "\n";
    return found.ok();
}

}  // namespace kx700::ctl
