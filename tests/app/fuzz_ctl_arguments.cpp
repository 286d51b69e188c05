// Feeds arbitrary command lines to kx700ctl's parsers: the global options,
// a command's own options, and `set`'s NAME=VALUE words taken into a record
// in memory. Nothing may crash; global options never reach the command's
// arguments; and a value that was taken reads back, and is taken again as
// `get` spells it without changing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/ctl_names.h"
#include "app/ctl_options.h"

using namespace kx700;
using namespace kx700::ctl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // NUL-separated words, as the program gets its argv.
    std::vector<std::string> argv;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t from = 0;
    for (std::size_t nul; (nul = text.find('\0', from)) != std::string::npos; from = nul + 1)
        argv.push_back(text.substr(from, nul - from));
    argv.push_back(text.substr(from));

    Parsed parsed = ParseOptions(argv);
    if (parsed.error.empty()) {
        const Options& o = parsed.options;
        for (const std::string& a : o.args) {
            if (a == "--simulate" || a == "--help" || a == "-h" || a == "--sim-state" || a == "--data-dir" ||
                a.starts_with("--sim-state=") || a.starts_with("--data-dir="))
                __builtin_trap();
        }
        if (o.simState && (o.simState->empty() || !o.simulate)) __builtin_trap();
    }

    std::vector<std::string> args = parsed.options.args;
    std::optional<std::string> value;
    std::string error;
    const std::size_t before = args.size();
    if (TakeValue(args, "--bank", value, error) && value && args.size() >= before) __builtin_trap();
    TakeFlag(args, "--apply");

    static const NamedSettings names = [] {
        NamedSettings n;
        for (int k = 1; k < kFunctionNameCount; ++k) {
            n.functionNamesEn[static_cast<std::size_t>(k)] = "Function " + std::to_string(k);
            n.functionNamesCn[static_cast<std::size_t>(k)] = "功能" + std::to_string(k);
        }
        n.profileNamesEn = {"Default", "Shooter", "Media"};
        n.profileNamesCn = {"默认", "射击", "影音"};
        return n;
    }();
    // One session for every run (a fresh one clears its macro tables, which
    // costs more than the parsing): what a set may change is reset instead.
    static Session s;
    static const MouseSettings freshSettings = s.settings;
    static const auto freshNames = s.profileNames;
    s.settings = freshSettings;
    s.profileNames = freshNames;
    s.currentProfile = 0;
    s.englishInterface = false;
    NamedSettings n = names;
    for (const std::string& a : args) {
        const std::size_t eq = a.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        const std::string name = a.substr(0, eq), v = a.substr(eq + 1);
        const SetOutcome r = SetSetting(s, n, name, v);
        if (!r.ok()) continue;
        const std::optional<NamedValue> got = GetSetting(s, n, name);
        if (!got) __builtin_trap();
        const SetOutcome again = SetSetting(s, n, name, got->text);
        if (!again.ok()) __builtin_trap();
        const std::optional<NamedValue> still = GetSetting(s, n, name);
        if (!still || still->text != got->text) __builtin_trap();
    }
    return 0;
}
