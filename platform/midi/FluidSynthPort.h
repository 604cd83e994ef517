#pragma once
// The software synthesizer port over FluidSynth, present on every machine. Opening it creates the
// synthesizer and, unless told otherwise, an audio driver of FluidSynth's choice (a machine without
// a sound device keeps a silent synthesizer); downloading the GM instruments loads a GM SoundFont.
// Besides plain MIDI it understands the GM, GS and XG resets and the master-volume message.
//
// A message plays at the stamp it carries (CurrentMidiStamp()): it waits in a queue that the audio
// rendering drains, and takes effect from the first of FluidSynth's own 64-frame blocks (counted
// from Open) that begins at or after the frame of its stamp; FluidSynth starts nothing between
// two. A stamp in the past, or none, plays from the next block. A message never overtakes one
// sent before it: one whose stamp is earlier than that of a message still waiting plays right
// after it. Closing drops what waits, and the sound with the synthesizer.
//
// The audio driver's thread asks for real-time scheduling where the user may have it.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "MidiPortBackend.h"
#include "MidiStamp.h"

namespace kiv {

class FluidSynthPort : public MidiPortBackend {
public:
    struct Options {
        Options(std::string soundFont = {}, bool audioOutput = true, std::string wavFile = {},
                bool loadInBackground = false)
            : soundFont(std::move(soundFont)), audioOutput(audioOutput), wavFile(std::move(wavFile)),
              loadInBackground(loadInBackground)
        {
        }
        // The SoundFont to load; empty: the first GM SoundFont of the system's places.
        std::string soundFont;
        // False: no audio driver; the synthesizer renders only through Render (tests).
        bool audioOutput;
        // Not empty: the sound goes, in real time, to this WAV file in place of a sound device
        // (checking what the program plays without a sound card). Messages then play at once.
        std::string wavFile;
        // True: DownloadGMInstruments checks the SoundFont, then makes the synthesizer, loads the
        // SoundFont and opens the audio driver on a thread of its own, so that a large one does
        // not hold up the caller. Until then the port is silent and its sends return at once;
        // what they sent goes out once the SoundFont is in: every setting, reset and controller
        // in the order sent, and the notes still held (a note that ended meanwhile stays unheard
        // rather than sounding late).
        bool loadInBackground;
        // Tests: called on the loading thread before anything is made, so that a test can hold
        // the load.
        std::function<void()> beforeLoad;
    };

    static const GUID kPortId;
    // The real-time priority the audio driver's thread asks for (FluidSynth's own default).
    static constexpr int kRendererRealtimePriority = 60;

    explicit FluidSynthPort(Options options);
    ~FluidSynthPort() override;

    HRESULT Open() override;
    // MIDI_E_OBJECT_NOT_FOUND without a SoundFont file, MIDI_E_NOT_A_COLLECTION for a file that
    // is not a SoundFont.
    HRESULT DownloadGMInstruments() override;
    void Close() override;
    HRESULT SendShort(DWORD message) override;
    HRESULT SendLong(const BYTE* data, size_t length) override;

    // A message as the synthesizer played it.
    struct PlayedMessage {
        const BYTE* data;
        size_t length;
        MidiStamp stamp;   // as sent; 0: at once
        MidiStamp played;  // the steady time of the frame from which it sounds
        // It reached the port after the frames of its stamp had been rendered.
        bool late;
    };
    using PlayedCallback = std::function<void(const PlayedMessage&)>;

    // Open without audio driver: renders frames of interleaved stereo samples (silence while the
    // SoundFont loads in the background); false otherwise.
    // The first frame sounds at firstFrame on the steady clock (0: at the time of the call), so a
    // message stamped later lands that far into the frames; played, when given, hears of every
    // message the frames play, on this thread. One thread at a time; sends may come from others
    // meanwhile.
    bool Render(float* interleavedStereo, int frames, MidiStamp firstFrame = 0, const PlayedCallback& played = {});
    int SampleRate() const;

    // The SoundFont that DownloadGMInstruments loads for these options; empty when none exists.
    static std::string FindSoundFont(const std::string& configured);

private:
    struct Synth;
    Options m_options;
    std::unique_ptr<Synth> m_pSynth;
};

}  // namespace kiv
