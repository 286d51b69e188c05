/*
 * Checks the host side of the mouse protocol against a simulated mouse: the exact feature reports
 * of each command, zero padding to a longer report length, where memory writes land, which
 * arguments are refused before anything is sent, how status replies are read, how refusals,
 * retries and an unplug are tallied, the pauses between reports, and that concurrent senders
 * cannot break into a memory write. Most tests build a SimLink, take a mark in the mouse's log,
 * run commands and compare only the host-to-mouse entries after that mark. Many also expect the
 * simulated firmware to have recorded no protocol violation.
 */
#include "device/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <thread>

#include "sim_link.h"

namespace kx700::device {
namespace {

using testing::Bytes;
using testing::SimLink;

// One command and the reports it must send. `before` runs first so the command starts from a
// shared buffer an earlier command filled; the consumer and exit-notice cases depend on that.
struct GoldenCase {
    std::string name;
    std::function<void(DeviceLink&)> before;  // leaves bytes in the shared buffer; not checked
    std::function<Status(DeviceLink&)> command;
    std::vector<Bytes> expected;
};

// A full block of eight distinct bytes, so a byte written at the wrong index shows up as a wrong
// value.
const std::array<std::uint8_t, 8> kEight = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// Both golden tests use this table; the lambdas hold no state and get the link as an argument. In
// the CPI case level 2 goes out as 2 and 0x42, and the mask 0xFB keeps only its low four bits,
// 0x0B. The consumer usage 0x0223 goes out high byte first as 02 23, followed by the 34 12 00 00
// that afterWrite left.
std::vector<GoldenCase> GoldenCases() {
    const auto nothing = [](DeviceLink&) {};
    // A memory write at 0x1234 leaves 34 12 00 00 in bytes 4 to 7.
    const auto afterWrite = [](DeviceLink& l) {
        const std::uint8_t b = 0xEE;
        // ASSERT inside a void lambda returns only from the lambda, so a failed setup is reported
        // and the command under test still runs.
        ASSERT_TRUE(WriteDeviceMemory(l, 0x1234, std::span(&b, 1)));
    };
    // A memory write sends one report per data byte, with the index in byte 3. It then sends an
    // end-of-block report and an idle report. All of them carry the address low byte first in
    // bytes 4 and 5, so 0x0258 becomes 58 02. Byte 7 is 0 for one byte and 7 for eight. Finish and
    // its idle report send zeros in bytes 4 to 7 even after afterWrite.
    return {
        {"one byte: count byte 0 in data and end reports, idle carries the address",
         nothing,
         [](DeviceLink& l) {
             const std::uint8_t b = 0x62;
             return WriteDeviceMemory(l, 0x0001, std::span(&b, 1));
         },
         {{7, 0x18, 3, 0, 0x01, 0, 0x62, 0}, {7, 0x18, 9, 0, 0x01, 0, 0, 0}, {7, 0x18, 0, 0, 0x01, 0, 0, 0}}},
        {"eight bytes above 0xFF: high address byte in byte 5 of all three kinds",
         nothing,
         [](DeviceLink& l) { return WriteDeviceMemory(l, 0x0258, kEight); },
         {{7, 0x18, 3, 0, 0x58, 0x02, 0x11, 7},
          {7, 0x18, 3, 1, 0x58, 0x02, 0x22, 7},
          {7, 0x18, 3, 2, 0x58, 0x02, 0x33, 7},
          {7, 0x18, 3, 3, 0x58, 0x02, 0x44, 7},
          {7, 0x18, 3, 4, 0x58, 0x02, 0x55, 7},
          {7, 0x18, 3, 5, 0x58, 0x02, 0x66, 7},
          {7, 0x18, 3, 6, 0x58, 0x02, 0x77, 7},
          {7, 0x18, 3, 7, 0x58, 0x02, 0x88, 7},
          {7, 0x18, 9, 0, 0x58, 0x02, 0, 7},
          {7, 0x18, 0, 0, 0x58, 0x02, 0, 0}}},
        {"finish",
         afterWrite,
         [](DeviceLink& l) { return FinishProgramming(l); },
         {{7, 0x18, 0x10, 0, 0, 0, 0, 0}, {7, 0x18, 0, 0, 0, 0, 0, 0}}},
        {"CPI state: level, level + 0x40, four-bit mask",
         afterWrite,
         [](DeviceLink& l) { return SendDpiState(l, 2, 0xFB); },
         {{7, 0x49, 2, 0x42, 0x0B, 0, 0, 0}}},
        {"hold down", afterWrite, [](DeviceLink& l) { return SendHoldState(l, true); }, {{7, 0x11, 2, 0, 0, 0, 0, 0}}},
        {"hold up", afterWrite, [](DeviceLink& l) { return SendHoldState(l, false); }, {{7, 0x11, 0, 0, 0, 0, 0, 0}}},
        {"consumer usage keeps bytes 4-7 of the previous report",
         afterWrite,
         [](DeviceLink& l) { return SendConsumerUsage(l, 0x0223); },
         {{7, 0x17, 0x02, 0x23, 0x34, 0x12, 0, 0}}},
        {"exit notice keeps bytes 4-7 of the status reply",
         [](DeviceLink& l) {
             // With setStatus(1, 3, 5) the reply ends in 0x0E (bank bit 0x02 plus profile 3 at
             // 0x0C) and 0x05, and the exit notice repeats the reply's bytes 4 to 7.
             const std::uint8_t b = 0xEE;
             ASSERT_TRUE(WriteDeviceMemory(l, 0x1234, std::span(&b, 1)));
             ASSERT_TRUE(ReadDeviceStatus(l).has_value());
         },
         [](DeviceLink& l) { return SendExitNotice(l); },
         {{7, 0x20, 0, 0, 0x03, 0x00, 0x0E, 0x05}}},
    };
}

TEST(Protocol, EveryCommandSendsItsExactBytes) {
    for (const GoldenCase& c : GoldenCases()) {
        SCOPED_TRACE(c.name);
        // A fresh SimLink per case, so no buffer contents or log entries carry over from the
        // previous case.
        SimLink sim;
        // Only the exit-notice case reads this status; the other cases ignore it.
        sim.mouse->setStatus(1, 3, 5);
        c.before(sim.link);
        // Taken after before() so the setup's reports stay out of the comparison.
        const std::size_t mark = sim.mark();
        EXPECT_TRUE(c.command(sim.link));
        EXPECT_EQ(sim.sent(mark), c.expected);
        EXPECT_EQ(sim.mouse->violations(), SimViolations{});
    }
}

// A mouse whose descriptor gives a longer feature report gets reports of
// that length: the eight bytes of the command, then zeros (the firmware takes
// no report of another length).
TEST(Protocol, ALongerFeatureReportIsSentWholeAndZeroPadded) {
    for (std::size_t length : {9u, 16u, 64u}) {
        for (const GoldenCase& c : GoldenCases()) {
            SCOPED_TRACE(c.name + ", " + std::to_string(length) + " bytes");
            auto mouse = std::make_shared<SimulatedMouse>();
            // Set before discovery; the assert below checks that the link picked this length up
            // during DiscoverDevice.
            mouse->setFeatureReportLength(length);
            mouse->setStatus(1, 3, 5);
            SimulatedBackend backend(mouse);
            DeviceLink link;
            ASSERT_EQ(DiscoverDevice(link, backend).result, DiscoveryResult::Ready);
            ASSERT_EQ(link.featureReportLength, length);
            c.before(link);
            // This test builds its own link rather than a SimLink, so the mark and the filtering
            // below repeat what SimLink::mark and sent do.
            const std::size_t mark = mouse->log().size();
            EXPECT_TRUE(c.command(link));
            std::vector<Bytes> expected = c.expected;
            // The same bytes as the eight-byte golden reports, then zeros up to the report length.
            for (Bytes& b : expected) b.resize(length, 0);
            std::vector<Bytes> sent;
            const auto log = mouse->log();
            for (std::size_t i = mark; i < log.size(); ++i)
                if (log[i].direction == SimDirection::HostToMouse) sent.push_back(log[i].bytes);
            EXPECT_EQ(sent, expected);
            EXPECT_EQ(mouse->violations(), SimViolations{});
        }
    }

    // A status reply at length 16 still has its fields at the same bytes: setStatus(0, 2, 9) reads
    // back as profile 2 and nibble 9.
    auto mouse = std::make_shared<SimulatedMouse>();
    mouse->setFeatureReportLength(16);
    mouse->setStatus(0, 2, 9);
    SimulatedBackend backend(mouse);
    DeviceLink link;
    ASSERT_EQ(DiscoverDevice(link, backend).result, DiscoveryResult::Ready);
    const auto status = ReadDeviceStatus(link);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->currentProfile(), 2);
    EXPECT_EQ(status->deviceNibble(), 9);
    EXPECT_EQ(mouse->log().back().bytes.size(), 16u) << "the reply is the whole feature report";
}

TEST(Protocol, MemoryWritesLandInTheMouseMemory) {
    SimLink sim;
    const std::uint8_t one = 0x62;
    ASSERT_TRUE(WriteDeviceMemory(sim.link, 0x0001, std::span(&one, 1)));
    // 0x3FF8 + 8 is 0x4000, so this block ends exactly at the 16 KiB limit.
    ASSERT_TRUE(WriteDeviceMemory(sim.link, 0x3FF8, kEight));  // the last block of memory
    const auto memory = sim.mouse->memory();
    EXPECT_EQ(memory[0x0001], 0x62);
    EXPECT_EQ(memory[0x0000], 0);
    EXPECT_TRUE(std::equal(kEight.begin(), kEight.end(), memory.begin() + 0x3FF8));
    // Each call is one block, whether it carried one byte or eight.
    EXPECT_EQ(sim.mouse->firmware().blocksWritten, 2u);
}

TEST(Protocol, RefusesBadArgumentsWithoutSendingAnything) {
    SimLink sim;
    const std::array<std::uint8_t, 9> nine{};
    // Refused here are an empty span, nine bytes (one more than a block), a block that would end
    // at 0x3FFC + 8 = 0x4004, and CPI levels 4 and -1.
    EXPECT_FALSE(WriteDeviceMemory(sim.link, 0x100, std::span(nine).first(0)));
    EXPECT_FALSE(WriteDeviceMemory(sim.link, 0x100, nine));
    EXPECT_FALSE(WriteDeviceMemory(sim.link, 0x3FFC, kEight));  // would reach past 16 KiB
    EXPECT_FALSE(SendDpiState(sim.link, 4, 0x0F));
    EXPECT_FALSE(SendDpiState(sim.link, -1, 0x0F));
    // No report at all shows that the checks run before the first send.
    EXPECT_TRUE(sim.sent().empty());
}

TEST(Protocol, StatusReplyGivesBankProfileAndNibble) {
    // 0x0E holds bank bit 0x02 and profile 3 in bits 2 and 3; the low nibble of 0xA5 is 5.
    const DeviceStatus example{0x0E, 0xA5};
    EXPECT_EQ(example.memoryBankBit(), 1);
    EXPECT_EQ(example.currentProfile(), 3);
    EXPECT_EQ(example.deviceNibble(), 5);

    SimLink sim;
    sim.mouse->setStatus(0, 2, 9);
    const auto status = ReadDeviceStatus(sim.link);
    ASSERT_TRUE(status.has_value());
    // Profile 2 shifted into bits 2 and 3 with bank 0 gives 0x08.
    EXPECT_EQ(status->byte6, 0x08);
    EXPECT_EQ(status->memoryBankBit(), 0);
    EXPECT_EQ(status->currentProfile(), 2);
    EXPECT_EQ(status->deviceNibble(), 9);
    // The status read sends only the report ID.
    EXPECT_EQ(sim.sent(), std::vector<Bytes>{{7}});
}

TEST(Protocol, WithoutAMouseNothingIsSentAndOnlyTheExitNoticeSucceeds) {
    DeviceLink link;  // discovery never found anything
    // The exit notice reports success with no mouse at all, while every other command fails.
    EXPECT_TRUE(SendExitNotice(link));
    EXPECT_FALSE(SendHoldState(link, true));
    EXPECT_FALSE(ReadDeviceStatus(link).has_value());
    const std::uint8_t b = 1;
    EXPECT_FALSE(WriteDeviceMemory(link, 0x10, std::span(&b, 1)));
}

TEST(Protocol, AReportRefusedTwiceIsReportedAndTheTransactionStillEndsIdle) {
    SimLink sim;
    sim.mouse->dropFeatureReports(2);  // the first data byte and its second try are lost
    ReportTally tally;
    const Status s = WriteDeviceMemory(sim.link, 0x40, kEight, &tally);
    EXPECT_FALSE(s);
    const auto sent = sim.sent();
    ASSERT_FALSE(sent.empty());
    // Even after the refusal the transaction ends with the idle report for address 0x40.
    EXPECT_EQ(sent.back(), (Bytes{7, 0x18, 0, 0, 0x40, 0, 0, 0}));
    // The firmware refuses the torn block: memory stays as it was.
    EXPECT_EQ(sim.mouse->memory()[0x41], 0);
    EXPECT_EQ(sim.mouse->violations().incompleteBlocks, 1u);
    EXPECT_EQ(tally.sent, 10u) << "eight data bytes, end of block, idle; the retry is not a report of its own";
    ASSERT_EQ(tally.refused.size(), 1u);
    EXPECT_EQ(tally.refused[0], (ReportTally::Report{7, 0x18, 3, 0, 0x40, 0, 0x11, 7}));
    EXPECT_FALSE(tally.disconnected);
    // Refused reports are spelled out as uppercase hex bytes separated by spaces, after the
    // refused and sent counts.
    EXPECT_EQ(tally.describeRefusals(), "the mouse refused 1 of 10 reports: 07 18 03 00 40 00 11 07");
}

TEST(Protocol, AReportRefusedOnceIsTakenOnItsSecondTry) {
    SimLink sim;
    // A single drop is absorbed by the retry, so the block lands whole and nothing is tallied as
    // refused.
    sim.mouse->dropFeatureReports(1);
    ReportTally tally;
    EXPECT_TRUE(WriteDeviceMemory(sim.link, 0x40, kEight, &tally));
    EXPECT_TRUE(std::equal(kEight.begin(), kEight.end(), sim.mouse->memory().begin() + 0x40));
    EXPECT_EQ(sim.mouse->violations().total(), 0u);
    EXPECT_TRUE(tally.refused.empty());
    EXPECT_EQ(tally.describeRefusals(), "");
}

TEST(Protocol, RefusalsAreNamedAFewAtATime) {
    ReportTally tally;
    tally.sent = 97;
    // `sent` is set directly, so the "of 97" in the text comes from it and not from the refused
    // list.
    for (std::uint8_t i = 0; i < 5; ++i) tally.refused.push_back({7, 0x18, 3, i, 1, 0, 2, 0xAB});
    // Only the first three refused reports are spelled out; the rest are counted as "and 2 more".
    EXPECT_EQ(tally.describeRefusals(),
              "the mouse refused 5 of 97 reports: 07 18 03 00 01 00 02 AB, 07 18 03 01 01 00 02 AB, "
              "07 18 03 02 01 00 02 AB and 2 more");
}

TEST(Protocol, UnpluggedMouseStopsTheTransaction) {
    SimLink sim;
    // Three reports get through. The fourth finds the mouse gone and the write stops there,
    // without a retry or an idle report.
    sim.mouse->disconnectAfter(3);
    ReportTally tally;
    EXPECT_FALSE(WriteDeviceMemory(sim.link, 0x40, kEight, &tally));
    EXPECT_EQ(sim.sent().size(), 3u);
    EXPECT_TRUE(tally.disconnected);
    EXPECT_TRUE(tally.refused.empty()) << "a mouse that is gone refused nothing";
    // The link also stays unusable for later commands after the unplug.
    EXPECT_FALSE(ReadDeviceStatus(sim.link).has_value());
}

// Time between consecutive reports the mouse received, in the order received.
struct Gap {
    Bytes before;
    Bytes after;
    // Difference of the two receive timestamps.
    std::chrono::steady_clock::duration length;
};

// Pairs each entry with the one before it; fewer than two entries give no gaps.
std::vector<Gap> Gaps(const std::vector<SimLogEntry>& received) {
    std::vector<Gap> out;
    for (std::size_t i = 1; i < received.size(); ++i)
        out.push_back({received[i - 1].bytes, received[i].bytes, received[i].at - received[i - 1].at});
    return out;
}

TEST(Protocol, PausesAreNeverShorterThanTheMouseNeeds) {
    SimLink sim;
    // Five eight-byte blocks at 0x240 to 0x260 and a one-byte write, then CPI state, finish and
    // hold.
    for (std::uint16_t a = 0x240; a < 0x240 + 5 * 8; a += 8) ASSERT_TRUE(WriteDeviceMemory(sim.link, a, kEight));
    const std::uint8_t one = 0x02;
    ASSERT_TRUE(WriteDeviceMemory(sim.link, 0x01, std::span(&one, 1)));
    ASSERT_TRUE(SendDpiState(sim.link, 1, 0x0F));
    ASSERT_TRUE(FinishProgramming(sim.link));
    ASSERT_TRUE(SendHoldState(sim.link, true));

    int checked = 0;
    for (const Gap& g : Gaps(sim.entries(SimDirection::HostToMouse))) {
        std::chrono::milliseconds floor{0};
        // When a gap matches more than one rule, the later assignment decides its floor.
        if (g.after[1] == CMD_MEMORY && g.after[2] == MEM_END_BLOCK) floor = kPauseBeforeEndBlock;
        if (g.before[1] == CMD_MEMORY && g.before[2] == MEM_END_BLOCK) floor = kPauseAfterEndBlock;
        if (g.before[1] == CMD_MEMORY && g.before[2] == MEM_FINISH) floor = kPauseAfterFinish;
        if (g.before[1] == CMD_DPI_STATE) floor = kPauseAfterDpiState;
        if (floor.count() == 0) continue;
        ++checked;
        EXPECT_GE(g.length, floor);
    }
    // Six memory writes each give a gap before and a gap after their end-of-block report (12). The
    // CPI state and finish give one gap each after them.
    EXPECT_EQ(checked, 6 * 2 + 2);
    EXPECT_EQ(sim.mouse->violations(), SimViolations{});
}

TEST(Protocol, ConcurrentSendersNeverInterleaveWithAMemoryWrite) {
    SimLink sim;
    std::atomic<bool> writing{true};
    std::vector<std::thread> senders;
    // Copied into each thread below, while `writing` is shared by reference and stops the loops.
    const std::array<std::function<void()>, 3> jobs = {
        [&] { (void)SendHoldState(sim.link, true); },
        [&] { (void)SendConsumerUsage(sim.link, 0x00E9); },
        [&] { (void)ReadDeviceStatus(sim.link); },
    };
    for (const auto& job : jobs)
        senders.emplace_back([&writing, job] {
            while (writing.load()) job();
        });
    for (std::uint16_t a = 0x240; a < 0x240 + 16 * 8; a += 8) ASSERT_TRUE(WriteDeviceMemory(sim.link, a, kEight));
    writing = false;
    for (auto& t : senders) t.join();

    // The test relies on the simulated firmware's violation count to catch any report that broke
    // into a block.
    EXPECT_EQ(sim.mouse->violations(), SimViolations{});
    EXPECT_EQ(sim.mouse->firmware().blocksWritten, 16u);
    // At least one consumer report shows the senders really competed for the link.
    EXPECT_GT(sim.mouse->firmware().consumerReports, 0u);
    const auto memory = sim.mouse->memory();
    // The last block, at 0x240 + 15 * 8 = 0x2B8, still holds the full eight bytes.
    EXPECT_TRUE(std::equal(kEight.begin(), kEight.end(), memory.begin() + 0x240 + 15 * 8));
}

}  // namespace
}  // namespace kx700::device
