// The port list, the ports and the error texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "DirectMusicStrings.h"
#include "FluidSynthPort.h"
#include "MemoryMidiPorts.h"
#include "MidiPorts.h"
#include "MidiResult.h"
#include "sync/CSyncEvent.h"

namespace {

// CDirectMusic is reached through static calls, so its port list and settings outlive a single
// test; TearDown gives both back. SetUp is not used, because each test calls Initialize itself and
// one of them needs another SoundFont.
class CDirectMusicTest : public ::testing::Test {
protected:
    // The settings go in before CDirectMusic::Initialize, so the synthesizer port is made under
    // the path given here. The function returns void because ASSERT_EQ needs that, and a failed
    // ASSERT_EQ leaves only this function, not the test that called it.
    void Initialize(std::string soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2")
    {
        kiv::SetMidiPortSettings({soundFont, false, true});
        ASSERT_EQ(CDirectMusic::Initialize(), 0);
    }
    void TearDown() override
    {
        CDirectMusic::Terminate();
        kiv::SetMidiPortSettings({});
    }
};

TEST_F(CDirectMusicTest, WithoutTheSequencerTheListHoldsTheSynthesizerAndTheTestPorts)
{
    Initialize();
    // Three is the synthesizer plus the two memory ports. Where the ALSA sequencer device exists,
    // the count depends on the machine and is not checked.
    if (access("/dev/snd/seq", F_OK) != 0) {
        ASSERT_EQ(CDirectMusic::GetPortCount(), 3);
    }
    const CDirectMusicPort::SPortInfo& synth = CDirectMusic::GetPort(0)->GetPortInfo();
    EXPECT_EQ(synth.guidPort, kiv::FluidSynthPort::kPortId);
    EXPECT_TRUE(synth.bDLS);
    EXPECT_FALSE(synth.bInput);
    EXPECT_FALSE(synth.strDescription.IsEmpty());

    EXPECT_EQ(CDirectMusic::FindPort(kiv::FluidSynthPort::kPortId), CDirectMusic::GetPort(0));
    CDirectMusicPort* capture = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kCapturePortId);
    CDirectMusicPort* input = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kInputPortId);
    ASSERT_NE(capture, nullptr);
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(capture->GetPortInfo().bInput);
    EXPECT_TRUE(input->GetPortInfo().bInput);
    EXPECT_EQ(CDirectMusic::FindPort(GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}), nullptr);
    // The count is one past the last index, and such an index answers null.
    EXPECT_EQ(CDirectMusic::GetPort(CDirectMusic::GetPortCount()), nullptr);
}

TEST_F(CDirectMusicTest, APortSendsOnlyWhileOpen)
{
    Initialize();
    CDirectMusicPort* capture = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kCapturePortId);
    // Drops whatever earlier tests left in the shared capture record, so the count of two below
    // covers this test alone.
    kiv::MemoryMidiPorts::TakeCaptured();
    const BYTE reset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // A short message is packed with its status in the lowest byte: 0x00643C90 goes out as 90 3C
    // 64. A closed port answers 1, which is not a failure code to the FAILED macro, so callers
    // must compare with S_OK.
    EXPECT_EQ(capture->SendShort(0x00643C90), 1);
    EXPECT_EQ(capture->SendLong(reset, sizeof reset), 1);
    ASSERT_EQ(capture->Open(), S_OK);
    EXPECT_TRUE(capture->IsOpen());
    // The second Open is refused but leaves the port open, as the sends after it show.
    EXPECT_EQ(capture->Open(), kiv::MIDI_E_ALREADY_OPEN);
    EXPECT_EQ(capture->SendShort(0x00643C90), S_OK);
    EXPECT_EQ(capture->SendLong(reset, sizeof reset), S_OK);
    capture->Close();
    EXPECT_EQ(capture->SendShort(0x00003C80), 1);
    const std::vector<kiv::CapturedMidiMessage> captured = kiv::MemoryMidiPorts::TakeCaptured();
    // Of five sends only the two made while open are recorded; those before Open and after Close
    // leave no trace.
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].bytes, (std::vector<BYTE>{0x90, 0x3C, 0x64}));
    EXPECT_EQ(captured[1].bytes, std::vector<BYTE>(std::begin(reset), std::end(reset)));
}

// Callback for ReadInput, called once for each waiting message; the context is the test's int
// counter.
void CountInput(const BYTE*, DWORD, void* context)
{
    ++*static_cast<int*>(context);
}

TEST_F(CDirectMusicTest, OnlyAnOpenInputPortTakesAReadNotificationAndGivesInput)
{
    Initialize();
    CDirectMusicPort* capture = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kCapturePortId);
    CDirectMusicPort* input = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kInputPortId);
    CSyncEvent event(false, false);
    ASSERT_EQ(capture->Open(), S_OK);
    EXPECT_EQ(capture->SetReadNotification(event.GetHandle()), kiv::MIDI_E_PORT_NOT_INPUT);
    // The same 1 that a closed port gives for a send, while an open output port gets a real error
    // code.
    EXPECT_EQ(input->SetReadNotification(event.GetHandle()), 1);
    // Fed while the port is closed, so it is lost: the read finds nothing, and the count after
    // opening is 1, not 2.
    kiv::MemoryMidiPorts::FeedInput({0x90, 0x3C, 0x40});
    int count = 0;
    input->ReadInput(CountInput, &count);
    EXPECT_EQ(count, 0);

    ASSERT_EQ(input->Open(), S_OK);
    ASSERT_EQ(input->SetReadNotification(event.GetHandle()), S_OK);
    kiv::MemoryMidiPorts::FeedInput({0x90, 0x3C, 0x40});
    // A wait of 0 does not block, so the event must be set by the time FeedInput returns. It must
    // also use the signal up, as nothing resets the event before the wait that expects a timeout.
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    input->ReadInput(CountInput, &count);
    EXPECT_EQ(count, 1);
    // Closing forgets the notification: input of a reopened port signals nothing until it is set again.
    input->Close();
    ASSERT_EQ(input->Open(), S_OK);
    kiv::MemoryMidiPorts::FeedInput({0x90, 0x3C, 0x40});
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

TEST_F(CDirectMusicTest, TheSynthesizerOpensWithItsInstrumentsOrFailsWithAResultThatHasAText)
{
    Initialize();
    CDirectMusicPort* synth = CDirectMusic::FindPort(kiv::FluidSynthPort::kPortId);
    // Needs the default SoundFont to be installed at the fixture's path.
    ASSERT_EQ(synth->Open(), S_OK);
    EXPECT_EQ(synth->SendShort(0x00643C90), S_OK);
    CDirectMusic::Terminate();

    // A missing SoundFont does not stop the program: only the synthesizer will not open.
    Initialize("/nonexistent/none.sf2");
    // The lookup is repeated because the port list was torn down and built again; the earlier
    // pointer belongs to the old list.
    synth = CDirectMusic::FindPort(kiv::FluidSynthPort::kPortId);
    const HRESULT result = synth->Open();
    EXPECT_EQ(result, kiv::MIDI_E_OBJECT_NOT_FOUND);
    EXPECT_FALSE(synth->IsOpen());
    EXPECT_EQ(synth->SendShort(0x00643C90), 1);
    CString text;
    CDirectMusic::FormatDirectMusicError(result, text);
    EXPECT_EQ(text, "0x88781185 : 找不到要载入的文件或音色库。");
}

TEST(FormatDirectMusicErrorTest, TheResultInHexadecimalAndItsText)
{
    // The expected text is the code as eight lower-case hexadecimal digits, a separator and the
    // message. Different codes may share a message, and a code without one, even -1, gets the
    // general text.
    struct Case {
        HRESULT result;
        const char* text;
    } cases[] = {
        {HRESULT(0x88781130u), "0x88781130 : 无法打开端口。"},
        {HRESULT(0x88781103u), "0x88781103 : 因为设备已经被其它应用程序打开所以无法被打开。"},
        {HRESULT(0x8007000Eu), "0x8007000e : 因为内存不足的原因,无法完成任务。"},
        {HRESULT(0x8878112Fu), "0x8878112f : 端口已被打开。"},
        {0, "0x00000000 : 动作完成，成功。"},
        {HRESULT(0x80070057u), "0x80070057 : 参数无效。"},
        {HRESULT(0x88781111u), "0x88781111 : 无法载入所需的对象。"},
        {HRESULT(0x88781159u), "0x88781159 : 无法载入所需的对象。"},
        {HRESULT(0x88781210u), "0x88781210 : 读取文件中的数据块失败。"},
        {HRESULT(0x12345678u), "0x12345678 : DirectMusic Error."},
        {HRESULT(0x88781205u), "0x88781205 : DirectMusic Error."},
        {-1, "0xffffffff : DirectMusic Error."},
    };
    for (const Case& c : cases) {
        CString text;
        CDirectMusic::FormatDirectMusicError(c.result, text);
        EXPECT_EQ(text, c.text);
    }
}

TEST(FormatDirectMusicErrorTest, EveryStringIdOfTheTableHasAText)
{
    // One hundred ids, of which three have no text and answer null; the ids just outside the range
    // answer null too.
    for (UINT id = 9000; id <= 9099; ++id) {
        const bool unused = id == 9008 || id == 9022 || id == 9050;
        EXPECT_EQ(LoadDirectMusicString(id) == nullptr, unused) << id;
    }
    EXPECT_EQ(LoadDirectMusicString(8999), nullptr);
    EXPECT_EQ(LoadDirectMusicString(9100), nullptr);
}

}  // namespace
