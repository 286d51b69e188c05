/*
 * Turns a macro record into the byte image the mouse stores and sends it in blocks.
 * MeasureMacroImage sizes the image as an element area (a 2-byte repeat count, then one element
 * per event) rounded up to 8 bytes, followed by an 8-aligned block for each counted sequence.
 * EncodeMacroImage receives that size and writes the elements through an ImageCursor. It places
 * each LED event's sequence block after the element area and points the event at that block's
 * address. WriteImage then sends the bytes in kMemoryBlock chunks. UnrollShortMacro and
 * CorrectMoves adjust a record before it is encoded.
 */
#include "macro/upload.h"

#include <algorithm>

#include "platform/index.h"

namespace kx700::macro {
namespace {

// Example: 14 gives 16, while 16 stays 16.
std::size_t RoundUp8(std::size_t n) { return (n + 7) / 8 * 8; }

// A file may claim more steps or sequences than the tables hold.
int StepsOf(const LedSequence& s) { return std::min<int>(s.stepCount, kLedSteps); }
int SlotsInUse(std::uint8_t count) { return std::min<int>(count, kLedSlots); }
// Four header bytes, then four bytes per step.
std::size_t BlockBytes(int steps) { return 4 + 4 * static_cast<std::size_t>(steps); }

// Appends bytes to the image, never past its end.
class ImageCursor {
public:
    ImageCursor(std::vector<std::uint8_t>& bytes, std::size_t at) : bytes_(bytes), at_(at) {}
    // Writes past the end are dropped but still advance the cursor, so an undersized image is cut
    // short rather than overrun.
    void put(std::uint8_t b) {
        if (at_ < bytes_.size()) bytes_[at_] = b;
        ++at_;
    }
    void put16(std::uint16_t v) {
        put(static_cast<std::uint8_t>(v & 0xFF));
        put(static_cast<std::uint8_t>(v >> 8));
    }

private:
    std::vector<std::uint8_t>& bytes_;
    std::size_t at_;
};

// Two's complement in 16 bits: -5 gives 0xFFFB.
std::uint16_t Signed16(int v) { return static_cast<std::uint16_t>(v & 0xFFFF); }

void PutMove(ImageCursor& c, std::uint8_t d, std::uint8_t type, EventParam p) {
    // Parameters hold magnitudes and the type carries the signs. Example: XNEG_YPOS with x=3 and
    // y=7 writes 0xFFFD, then 0x0007, each little-endian after the pause and code bytes.
    const bool xNegative = type == TY_MOVE_XNEG_YNEG || type == TY_MOVE_XNEG_YPOS;
    const bool yNegative = type == TY_MOVE_XNEG_YNEG || type == TY_MOVE_XPOS_YNEG;
    c.put(d);
    c.put(EV_MOVE);
    c.put16(Signed16(xNegative ? -int{p.x} : int{p.x}));
    c.put16(Signed16(yNegative ? -int{p.y} : int{p.y}));
}

}  // namespace

MacroRecord UnrollShortMacro(const MacroRecord& r) {
    if (r.runMode != RUN_MODE2) return r;
    const int n = EventsInUse(r);
    unsigned long total = 0;
    for (int i = 0; i < n; ++i) total += r.eventDelay[U(i)];
    // The events are repeated k times in all, with a zero total counted as 1. A total of 12 gives
    // k=3 (two extra copies), while 25 gives k=1 and returns the record unchanged.
    const unsigned long k = 40 / std::max(total, 1UL);
    if (k < 2 || n == 0) return r;

    MacroRecord out = r;
    int count = n;
    for (unsigned long copy = 1; copy < k && count < kMaxEvents; ++copy) {
        for (int i = 0; i < n && count < kMaxEvents; ++i, ++count) {
            const std::uint8_t code = r.eventCode[U(i)];
            out.eventType[U(count)] = r.eventType[U(i)];
            // Codes above EV_MOVE are copied as EV_DELAY, so the copies need no sequence table
            // entries or special counters; only moveCount grows.
            out.eventCode[U(count)] = code <= EV_MOVE ? code : EV_DELAY;
            out.eventParam[U(count)] = r.eventParam[U(i)];
            out.eventDelay[U(count)] = r.eventDelay[U(i)];
            if (code == EV_MOVE) ++out.moveCount;
        }
    }
    out.eventCount = static_cast<std::uint16_t>(count);
    return out;
}

std::size_t MeasureMacroImage(const MacroRecord& r) {
    // Each event takes 2 bytes, each move 4 more (6 in all), and each counted special 2 more (4).
    // Example: three key events and one move give 2+8+4=14, rounded to 16.
    std::size_t size = RoundUp8(2 + 2 * std::size_t{r.eventCount} + 4 * std::size_t{r.moveCount} +
                                2 * (std::size_t{r.countF7} + r.cpiCount + r.countFA + r.ledCount + r.countFB));
    for (int s = 0; s < SlotsInUse(r.ledCount); ++s) size += RoundUp8(BlockBytes(StepsOf(r.ledTable[U(s)])));
    for (int s = 0; s < SlotsInUse(r.countFB); ++s) size += RoundUp8(BlockBytes(StepsOf(r.auxTable[U(s)])));
    return size;
}

std::uint8_t PauseIntervals(std::uint16_t delayMs, int pollIntervalMs) {
    // The pause is counted in poll intervals and clamped to 1..127, leaving the high bit free for
    // the down and CPI-set flags. Example: 50 ms at an 8 ms interval gives 6, and 0 ms gives 1.
    const int d = delayMs / std::max(pollIntervalMs, 1);
    return static_cast<std::uint8_t>(std::clamp(d, 1, 127));
}

EncodedImage EncodeMacroImage(const MacroRecord& r, std::uint32_t address, std::size_t size, int pollIntervalMs,
                              MessageSink& sink) {
    EncodedImage image;
    image.bytes.assign(size, 0);
    const int mode = r.runMode & 0x03;
    ImageCursor element(image.bytes, 0);
    // The repeat count takes the first two bytes; run modes 1 and 2 always write 1.
    element.put16(mode == RUN_MODE1 || mode == RUN_MODE2 ? std::uint16_t{1} : r.repeatCount);

    // LED blocks follow the element area as the measure counts it.
    std::size_t ledOffset = RoundUp8(2 + 2 * std::size_t{r.eventCount} + 4 * std::size_t{r.moveCount} +
                                     2 * (std::size_t{r.countF7} + r.cpiCount + r.countFA + r.ledCount + r.countFB));

    for (int i = 0; i < EventsInUse(r); ++i) {
        const std::uint8_t code = r.eventCode[U(i)];
        const std::uint8_t type = r.eventType[U(i)];
        const EventParam p = r.eventParam[U(i)];
        const std::uint16_t delay =
            i == 0 && r.runMode == RUN_MODE2 ? std::max<std::uint16_t>(r.eventDelay[0], 8) : r.eventDelay[U(i)];
        const std::uint8_t d = PauseIntervals(delay, pollIntervalMs);
        switch (code) {
            case EV_DELAY:
                element.put(d);
                element.put(0);
                break;
            case EV_CPI:
                // A CPI-set event carries its pause with the high bit set, a restore event carries
                // the plain pause, and any other type writes 0.
                element.put(type == TY_CPI_SET ? static_cast<std::uint8_t>(d | 0x80) : type == TY_CPI_RESTORE ? d : 0);
                element.put(EV_CPI);
                element.put(static_cast<std::uint8_t>(p.x & 0xFF));
                element.put(0);
                break;
            case EV_MOVE: PutMove(element, d, type, p); break;
            case EV_LED: {
                if (r.ledCount == 0) {
                    sink.show("Error!");
                    break;
                }
                // A sequence without steps would make a block whose step
                // byte reads 0xFF; such an event is left out.
                if (p.x >= kLedSlots || r.ledTable[p.x].stepCount == 0) break;
                int channel = type - TY_LED0;
                if (type < TY_LED0 || type > TY_LED2) {
                    sink.show("Error!");
                    channel = 0;
                }
                const auto a = static_cast<std::uint32_t>(address + ledOffset);
                element.put(d);
                element.put(EV_LED);
                element.put(static_cast<std::uint8_t>(a & 0xFF));
                // The second address byte holds address bits 8-13 in its low six bits and the
                // channel in its top two. Example: a=0x1234 with channel 2 gives 0x34, then 0x92.
                element.put(static_cast<std::uint8_t>(((a >> 8) & 0x3F) | static_cast<std::uint32_t>(channel << 6)));

                const LedSequence& seq = r.ledTable[p.x];
                const int steps = StepsOf(seq);
                ImageCursor block(image.bytes, ledOffset);
                // The first byte stores the step count minus one; steps is at least 1 here,
                // because a zero stepCount was skipped above.
                block.put(static_cast<std::uint8_t>(steps - 1));
                for (int b = 1; b < static_cast<int>(BlockBytes(steps)); ++b) block.put(seq.byteAt(b));
                // The next sequence starts at the following 8-byte boundary.
                ledOffset += RoundUp8(BlockBytes(steps));
                // Encoding stops once the block's last byte would lie beyond kLedAddressLimit, and
                // the image is marked so that applying it does not go on.
                if (address + ledOffset - 1 > kLedAddressLimit) {
                    sink.show("Error!");
                    image.applyMayContinue = false;
                    return image;
                }
                break;
            }
            default:
                // Other codes produce an element only for down and up types; anything else writes
                // nothing.
                if (type == TY_DOWN || type == TY_UP) {
                    element.put(type == TY_DOWN ? static_cast<std::uint8_t>(d | 0x80) : d);
                    element.put(code);
                }
                break;
        }
    }
    return image;
}

void WriteImage(MemoryWriter& writer, std::uint16_t address, std::span<const std::uint8_t> image) {
    for (std::size_t at = 0; at < image.size(); at += kMemoryBlock) {
        const std::size_t device = std::size_t{address} + at;
        // Chunks that would start beyond the 16-bit address space are not sent.
        if (device > 0xFFFF) return;
        const std::size_t n = std::min(kMemoryBlock, image.size() - at);
        writer.writeMemory(static_cast<std::uint16_t>(device), image.subspan(at, n));
    }
}

void CorrectMoves(MacroRecord& r, bool up) {
    for (int i = 0; i < EventsInUse(r); ++i) {
        if (r.eventCode[U(i)] != EV_MOVE) continue;
        std::uint16_t& y = r.eventParam[U(i)].y;
        // Each move's y changes by one step and stays within 0..30.
        if (up && y < 30) ++y;
        if (!up && y > 0) --y;
    }
}

}  // namespace kx700::macro
