#include "FluidSynthPort.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include "AlsaSeqPorts.h"
#include "MidiBytes.h"

namespace kiv {

const GUID FluidSynthPort::kPortId = {0x5B1C7E02, 0x3D94, 0x4F61, {0x9A, 0x27, 0x6E, 0x0B, 0x81, 0xC4, 0xF2, 0x53}};

namespace {

constexpr int kChannels = 16;
constexpr int kReverbController = 91;
// The reverb send the engine assumes after any reset (FluidSynth's own default is 0).
constexpr int kResetReverb = 40;

// FluidSynth reports through its log; the port reports through its results only.
void SilenceFluidSynthLog()
{
    static const bool silenced = [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    (void)silenced;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool StartsWith(const BYTE* data, size_t length, std::initializer_list<int> pattern)
{
    if (length < pattern.size())
        return false;
    size_t i = 0;
    for (const int b : pattern) {
        if (b >= 0 && data[i] != b)
            return false;
        ++i;
    }
    return true;
}

}  // namespace

struct FluidSynthPort::Synth {
    ~Synth()
    {
        // The driver pulls from the synthesizer: it goes first.
        if (driver)
            delete_fluid_audio_driver(driver);
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }

    // Every channel to the state the engine's channel cache assumes after a GM or GS reset.
    void ResetGm()
    {
        fluid_synth_system_reset(synth);
        for (int channel = 0; channel < kChannels; ++channel)
            fluid_synth_cc(synth, channel, kReverbController, kResetReverb);
        fluid_synth_set_gain(synth, float(baseGain));
    }

    // An XG reset resets the controllers but, as the engine's cache expects, keeps the programs.
    void ResetXg()
    {
        struct Controller {
            int number, value;
        };
        static constexpr Controller kControllers[] = {
            {0, 0}, {1, 0}, {5, 0}, {32, 0}, {64, 0}, {65, 0}, {66, 0}, {67, 0}, {93, 0}, {94, 0},
            {7, 100}, {10, 64}, {11, 127}, {71, 64}, {72, 64}, {73, 64}, {74, 64}, {91, 40},
        };
        fluid_synth_all_sounds_off(synth, -1);
        for (int channel = 0; channel < kChannels; ++channel) {
            fluid_synth_cc(synth, channel, 121, 0);  // reset all controllers: bend, pressure, RPN
            for (const Controller& c : kControllers)
                fluid_synth_cc(synth, channel, c.number, c.value);
        }
        fluid_synth_set_gain(synth, float(baseGain));
    }

    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    double baseGain = 0.2;  // the gain at full master volume
};

FluidSynthPort::FluidSynthPort(Options options)
    : MidiPortBackend(MidiPortDescription{kPortId, "FluidSynth 软件合成器", false, true, true, true, false, false}),
      m_options(std::move(options))
{
    SilenceFluidSynthLog();
}

FluidSynthPort::~FluidSynthPort() = default;

std::string FluidSynthPort::FindSoundFont(const std::string& configured)
{
    if (!configured.empty())
        return FileExists(configured) ? configured : std::string();
    std::string fluidDefault;
    if (fluid_settings_t* settings = new_fluid_settings()) {
        char* path = nullptr;
        if (fluid_settings_dupstr(settings, "synth.default-soundfont", &path) == FLUID_OK && path) {
            fluidDefault = path;
            fluid_free(path);
        }
        delete_fluid_settings(settings);
    }
    for (const std::string& candidate : {std::string("/usr/share/sounds/sf2/default-GM.sf2"), fluidDefault,
                                         std::string("/usr/share/soundfonts/default.sf2"),
                                         std::string("/usr/share/sounds/sf2/FluidR3_GM.sf2"),
                                         std::string("/usr/share/sounds/sf2/TimGM6mb.sf2")}) {
        if (FileExists(candidate))
            return candidate;
    }
    return std::string();
}

HRESULT FluidSynthPort::Open()
{
    if (m_pSynth)
        return MIDI_E_ALREADY_OPEN;
    auto synth = std::make_unique<Synth>();
    synth->settings = new_fluid_settings();
    if (!synth->settings)
        return MIDI_E_OUT_OF_MEMORY;
    synth->synth = new_fluid_synth(synth->settings);
    if (!synth->synth)
        return MIDI_E_CANNOT_OPEN_PORT;
    synth->baseGain = fluid_synth_get_gain(synth->synth);
    if (m_options.audioOutput) {
        SilenceAlsaLibErrors();
        synth->driver = new_fluid_audio_driver(synth->settings, synth->synth);
    }
    m_pSynth = std::move(synth);
    return S_OK;
}

HRESULT FluidSynthPort::DownloadGMInstruments()
{
    if (!m_pSynth)
        return MIDI_S_NOT_OPEN;
    const std::string path = FindSoundFont(m_options.soundFont);
    if (path.empty())
        return MIDI_E_OBJECT_NOT_FOUND;
    if (fluid_synth_sfload(m_pSynth->synth, path.c_str(), 1) == FLUID_FAILED)
        return MIDI_E_NOT_A_COLLECTION;
    return S_OK;
}

void FluidSynthPort::Close()
{
    m_pSynth.reset();
}

HRESULT FluidSynthPort::SendShort(DWORD message)
{
    if (!m_pSynth)
        return MIDI_S_NOT_OPEN;
    fluid_synth_t* synth = m_pSynth->synth;
    const int status = int(message & 0xFF);
    const int channel = status & 0x0F;
    const int data1 = int((message >> 8) & 0x7F);
    const int data2 = int((message >> 16) & 0x7F);
    if (ShortMessageLength(BYTE(status)) == 0)
        return MIDI_E_INVALID_ARG;
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0x90:
        fluid_synth_noteon(synth, channel, data1, data2);  // velocity 0 is a note-off
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, data1, data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, data1, data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
        break;
    default:
        if (status == 0xFF)
            m_pSynth->ResetGm();
        break;
    }
    return S_OK;
}

HRESULT FluidSynthPort::SendLong(const BYTE* data, size_t length)
{
    if (!m_pSynth)
        return MIDI_S_NOT_OPEN;
    if (!data || length < 2 || data[0] != 0xF0 || data[length - 1] != 0xF7)
        return MIDI_E_INVALID_ARG;
    const BYTE* body = data + 1;
    const size_t bodyLength = length - 2;
    // FluidSynth resets on the GM message itself but ignores GS and XG resets and master volume;
    // all four are handled here so the synthesizer ends where the engine's channel cache says.
    if (bodyLength == 4 && StartsWith(body, bodyLength, {0x7E, -1, 0x09, 0x01})) {
        m_pSynth->ResetGm();
    } else if (bodyLength == 9 && StartsWith(body, bodyLength, {0x41, -1, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41})) {
        m_pSynth->ResetGm();
    } else if (bodyLength == 7 && StartsWith(body, bodyLength, {0x43, -1, 0x4C, 0x00, 0x00, 0x7E, 0x00})) {
        m_pSynth->ResetXg();
    } else if (bodyLength == 6 && StartsWith(body, bodyLength, {0x7F, -1, 0x04, 0x01})) {
        const int volume = (body[4] & 0x7F) | ((body[5] & 0x7F) << 7);
        fluid_synth_set_gain(m_pSynth->synth, float(m_pSynth->baseGain * volume / 0x3FFF));
    } else {
        fluid_synth_sysex(m_pSynth->synth, reinterpret_cast<const char*>(body), int(bodyLength), nullptr, nullptr,
                          nullptr, 0);
    }
    return S_OK;
}

bool FluidSynthPort::Render(float* interleavedStereo, int frames)
{
    if (!m_pSynth || m_pSynth->driver)
        return false;
    return fluid_synth_write_float(m_pSynth->synth, frames, interleavedStereo, 0, 2, interleavedStereo, 1, 2) ==
           FLUID_OK;
}

int FluidSynthPort::SampleRate() const
{
    double rate = 44100;
    if (m_pSynth)
        fluid_settings_getnum(m_pSynth->settings, "synth.sample-rate", &rate);
    return int(rate);
}

}  // namespace kiv
