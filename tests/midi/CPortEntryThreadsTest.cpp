// Three threads send through one port-table entry, as the user-interface thread, the MIDI thread
// and the timer do. Replaying what reached the device must give exactly the sent record, and no
// controller message may repeat the value the device already held.
#include "PortTableFixture.h"

#include <array>
#include <map>
#include <thread>

#include "CMidiEvent.h"

namespace {

using CPortEntryThreadsTest = PortTableFixture;

// Few channels and controllers make the threads collide on the same record slots often.
constexpr int kChannels = 4;
constexpr int kPerThread = 2000;
const int kControllers[] = {7, 10, 91};

// What the device holds, rebuilt from the messages it received.
struct DeviceState {
    std::array<std::array<int, 128>, 16> controllers;
    std::array<int, 16> programs;

    DeviceState() { Reset(); }
    // These values must equal the sent record after a GM reset, or the replay would misjudge the
    // first change after each reset.
    void Reset()
    {
        for (std::array<int, 128>& channel : controllers) {
            channel.fill(-1);
            channel[0] = channel[32] = 0;
            channel[7] = 100;
            channel[10] = 64;
            channel[91] = 40;
        }
        programs.fill(0);
    }
};

TEST_F(CPortEntryThreadsTest, TheSentRecordMatchesWhatReachedTheDevice)
{
    // Sets the sent programs to 0 instead of unknown, which is where DeviceState starts.
    m_pEntry->ResetGM();
    Captured();
    // Gives 90, 100 or 110. Because i also picks the controller, each thread keeps one value per
    // controller: for controller 7 the timer thread sends 90 and the MIDI thread 110, so a change
    // goes out only after another thread's change or a reset.
    auto value = [](int i, int thread) { return 90 + 10 * ((i * 7 + thread) % 3); };
    std::thread timer([&] {
        for (int i = 0; i < kPerThread; ++i)
            m_pEntry->Send(CMidiEvent(0, i % kChannels, 0, MEK_CONTROL_CHANGE, kControllers[i % 3], value(i, 0), 0, 0));
    });
    std::thread midi([&] {
        for (int i = 0; i < kPerThread; ++i)
            m_pEntry->SetController((i + 1) % kChannels, kControllers[(i + 2) % 3], value(i, 1));
    });
    std::thread ui([&] {
        for (int i = 0; i < kPerThread; ++i) {
            // Resets at 0, 250 and so on up to 1750, eight in all, among the bank and program
            // changes.
            if (i % 250 == 0)
                m_pEntry->ResetGM();
            else
                m_pEntry->SetBankProgram(i % kChannels, i % 2, i % 3, i % 5);
        }
    });
    // All three must have ended before the capture and the record are compared.
    timer.join();
    midi.join();
    ui.join();

    DeviceState device;
    int controlChanges = 0;
    for (const Bytes& message : Captured()) {
        ASSERT_FALSE(message.empty());
        if (message[0] == 0xF0) {
            device.Reset();
            continue;
        }
        const int channel = message[0] & 0x0F;
        if ((message[0] & 0xF0) == 0xC0) {
            device.programs[channel] = message[1];
            continue;
        }
        ASSERT_EQ(message[0] & 0xF0, 0xB0);
        const int controller = message[1];
        // Bank selects may repeat a value: a new MSB makes the entry forget the LSB, so going from
        // 0:1 to 1:1 sends LSB 1 again.
        if (controller != 0 && controller != 32) {
            EXPECT_NE(device.controllers[channel][controller], message[2]) << "a redundant control change was sent";
            ++controlChanges;
        }
        device.controllers[channel][controller] = message[2];
    }
    // Keeps the test from passing without having checked a single control change.
    EXPECT_GT(controlChanges, 0);
    for (int channel = 0; channel < kChannels; ++channel) {
        const SChannelState sent = m_pEntry->GetSentState(channel);
        EXPECT_EQ(sent.program, device.programs[channel]) << channel;
        for (int controller : {0, 32, 7, 10, 91})
            EXPECT_EQ(sent.controllers[controller], device.controllers[channel][controller]) << channel << " " << controller;
    }
}

}  // namespace
