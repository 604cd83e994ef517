// The input parser: byte streams, whole or in pieces, and the messages they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CMidiInputRender.h"
#include "CString.h"

namespace {

using Bytes = std::vector<BYTE>;
using Log = std::vector<std::string>;

// Writes every handler call as one line.
class LoggingRender : public CMidiInputRender {
public:
    LoggingRender() : CMidiInputRender(2) {}
    Log log;

protected:
    // Status bytes are logged in hex and data values in decimal, so 0x90 0x3C 0x64 appears as "90
    // 60 100" in the tables below.
    void OnRealtime(BYTE byte) override { Add("rt %02X", byte); }
    void OnQuarterFrame(BYTE byte) override { Add("qf %02X", byte); }
    void OnSongPosition(int value) override { Add("spp %d", value); }
    void OnShortMessage(int status, int data1, int data2) override { Add("%02X %d %d", status, data1, data2); }
    // The bytes come without the 0xF0 and 0xF7 around them, so an empty message has length 0 and
    // logs just "sysex". They are turned into text during the call because the parser reuses its
    // buffer.
    void OnSysEx(const BYTE* bytes, int length) override
    {
        std::string line = "sysex";
        for (int i = 0; i < length; ++i) {
            CString hex;
            hex.Format(" %02X", bytes[i]);
            line += hex.c_str();
        }
        log.push_back(line);
    }

private:
    // The arguments go to a printf-style Format, so their types must fit the format string.
    template <class... Args>
    void Add(const char* format, Args... args)
    {
        CString line;
        line.Format(format, args...);
        log.push_back(line.c_str());
    }
};

struct ParseCase {
    const char* name;
    Bytes bytes;
    Log expected;
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

// Uses a new parser each time, so no running status leaks from one stream into the next.
Log ParseWhole(const Bytes& bytes)
{
    LoggingRender render;
    render.Parse(bytes.data(), bytes.size());
    return render.log;
}

TEST_P(ParseTable, GivesTheMessagesWholeAndByteByByte)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(ParseWhole(c.bytes), c.expected);

    // A port may hand the stream over in any pieces.
    LoggingRender render;
    // With one byte per call, the status, the first data byte and a half-read system exclusive
    // message all have to survive between calls; the log must still match that of the whole
    // stream.
    for (BYTE byte : c.bytes)
        render.Parse(&byte, 1);
    EXPECT_EQ(render.log, c.expected);
}

// Two data bytes form a 14-bit value, low seven bits first: song position 0x01 0x02 is 1 + 2 * 128
// = 257, and pitch bend 0x7F 0x7F is 16383 - 8192 = 8191. Realtime bytes may fall anywhere and
// leave running status alone, while 0xF0, 0xF6 and 0xF7 end it, so data after those is skipped
// until a new status. Song select is consumed without a handler call.
INSTANTIATE_TEST_SUITE_P(
    Streams, ParseTable,
    ::testing::Values(
        ParseCase{"RunningStatusNoteOnThenVelocityZero", {0x90, 0x3C, 0x64, 0x3C, 0x00}, {"90 60 100", "90 60 0"}},
        ParseCase{"NoteOff", {0x83, 0x40, 0x20}, {"83 64 32"}},
        ParseCase{"RunningStatusAcrossManyMessages",
                  {0xB1, 0x07, 0x64, 0x0A, 0x40, 0x5B, 0x00},
                  {"B1 7 100", "B1 10 64", "B1 91 0"}},
        ParseCase{"OneDataByteMessagesWithRunningStatus",
                  {0xC2, 0x05, 0x06, 0xD3, 0x7F, 0x10},
                  {"C2 5 0", "C2 6 0", "D3 127 0", "D3 16 0"}},
        ParseCase{"PitchBendIsSignedAroundTheCentre",
                  {0xE0, 0x00, 0x40, 0x7F, 0x7F, 0x00, 0x00},
                  {"E0 0 0", "E0 8191 0", "E0 -8192 0"}},
        ParseCase{"ClockBytesInsideAMessageLeaveItWhole",
                  {0xF8, 0x90, 0xF8, 0x3C, 0xFA, 0x64, 0xF8, 0x3C, 0xFE, 0x00},
                  {"rt F8", "rt F8", "rt FA", "90 60 100", "rt F8", "rt FE", "90 60 0"}},
        ParseCase{"GarbageBeforeTheFirstStatusIsSkipped", {0x3C, 0x64, 0x00, 0x91, 0x30, 0x50}, {"91 48 80"}},
        ParseCase{"NewStatusDropsAnIncompleteMessage", {0x90, 0x3C, 0x80, 0x3C, 0x00}, {"80 60 0"}},
        ParseCase{"SysExWhole", {0xF0, 0x41, 0x10, 0x42, 0xF7}, {"sysex 41 10 42"}},
        ParseCase{"EmptySysEx", {0xF0, 0xF7}, {"sysex"}},
        ParseCase{"ClockInsideSysExStaysOutOfIt", {0xF0, 0x7D, 0xF8, 0x01, 0xF7}, {"rt F8", "sysex 7D 01"}},
        ParseCase{"UnterminatedSysExIsDroppedAndTheStatusRead",
                  {0xF0, 0x7D, 0x01, 0x02, 0x90, 0x3C, 0x64},
                  {"90 60 100"}},
        ParseCase{"SysExInterruptedBySysExKeepsOnlyTheSecond",
                  {0xF0, 0x7D, 0x01, 0xF0, 0x7D, 0x02, 0xF7},
                  {"sysex 7D 02"}},
        ParseCase{"SysExEndsRunningStatus", {0x90, 0x3C, 0x64, 0xF0, 0x7D, 0xF7, 0x3C, 0x00}, {"90 60 100", "sysex 7D"}},
        ParseCase{"StrayEndOfSysExEndsRunningStatus", {0x90, 0x3C, 0x64, 0xF7, 0x3C, 0x00}, {"90 60 100"}},
        ParseCase{"TuneRequestEndsRunningStatus", {0xB0, 0x07, 0x64, 0xF6, 0x07, 0x00}, {"B0 7 100"}},
        ParseCase{"QuarterFrameAndSongPositionAndSongSelect",
                  {0xF1, 0x23, 0xF2, 0x01, 0x02, 0xF3, 0x05, 0x90, 0x3C, 0x64},
                  {"qf 23", "spp 257", "90 60 100"}},
        ParseCase{"DataAfterSystemCommonIsNotANote", {0xF1, 0x23, 0x3C, 0x64, 0xF3, 0x01, 0x3C}, {"qf 23"}},
        ParseCase{"StatusInsideSongPositionIsNotTakenAsItsData",
                  {0xF2, 0x01, 0x90, 0x3C, 0x64},
                  {"90 60 100"}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(CMidiInputRenderTest, SysExOfAnyLengthIsDeliveredWholeAndTheBufferIsReused)
{
    // The lengths step across 512 one byte at a time and go on to 70000, more than 16 bits can
    // count.
    for (int length : {511, 512, 513, 600, 1024, 70000}) {
        Bytes stream{0xF0};
        // The remainder keeps every payload byte below 0x80; a higher one would be read as a
        // status and break off the message.
        for (int i = 0; i < length; ++i)
            stream.push_back(BYTE(i % 128));
        stream.push_back(0xF7);

        struct Capture : CMidiInputRender {
            Capture() : CMidiInputRender(0) {}
            std::vector<Bytes> messages;
            // Copies the bytes, since the pointer refers to the parser's buffer, which the next
            // message overwrites.
            void OnSysEx(const BYTE* bytes, int count) override { messages.emplace_back(bytes, bytes + count); }
        } render;
        // Twice, split at an odd place the second time: the grown buffer must not keep old bytes.
        render.Parse(stream.data(), stream.size());
        // The first piece holds 0xF0 and payload bytes 0 to 5, and the next call goes on with byte
        // 6.
        render.Parse(stream.data(), 7);
        render.Parse(stream.data() + 7, stream.size() - 7);
        // Must stop the test on failure, because the lines below index both messages.
        ASSERT_EQ(render.messages.size(), 2u) << length;
        const Bytes expected(stream.begin() + 1, stream.end() - 1);
        EXPECT_EQ(render.messages[0], expected) << length;
        EXPECT_EQ(render.messages[1], expected) << length;
    }
}

TEST(CMidiInputRenderTest, KeepsItsPortIndexAndIgnoresANullStream)
{
    LoggingRender render;
    EXPECT_EQ(render.GetPortIndex(), 2);
    // The length of 5 is deliberately not zero: the null pointer alone must make Parse return
    // without a handler call.
    render.Parse(nullptr, 5);
    EXPECT_TRUE(render.log.empty());
}

}  // namespace
