// Feeds arbitrary memory images to the reader that describes them (the bytes
// come from state files and from the mouse itself): nothing may crash, every
// image of any length must be described in both languages, and what the
// summary says must lie in the ranges its fields promise.
#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>

#include "device/memory_description.h"

using namespace kx700::device;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> memory(data, size);
    const MemorySummary s = SummariseMemory(memory);
    if (s.activeProfile < 0 || s.activeProfile > 3) __builtin_trap();
    for (const auto& profile : s.profiles) {
        for (const auto& b : profile) {
            if (b.button < 0 || b.button > 6) __builtin_trap();
        }
    }
    bool anySet = false;
    for (std::uint8_t byte : memory) anySet = anySet || byte != 0;
    if (anySet == s.blank) __builtin_trap();
    for (const bool english : {true, false}) {
        std::ostringstream out;
        DescribeMemory(out, memory, english);
        if (out.str().empty()) __builtin_trap();
    }
    return 0;
}
