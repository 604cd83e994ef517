/*
 * Moves port and track settings between an ini file and the port table. Reading yields arrays of
 * texts indexed by slot; applying them resolves each port text to a device, puts it into the table
 * entry of the same index and sets the instrument and reset kind. Both writers start from the
 * loaded file and set only their own keys, which carries the other writer's section along. The
 * track-binding check looks at the devices in entries 0 and 1, so it is meaningful only after the
 * settings have been applied, the order the start-up function follows.
 */
#include "PortSetting.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "CMidiDeviceDX.h"
#include "CMidiDeviceList.h"
#include "CMidiInstList.h"
#include "CPortEntry.h"
#include "CPrivateProfile.h"
#include "Guid.h"
#include "MidiAlert.h"
#include "ProgramDirectory.h"

namespace {

constexpr const char* kIniName = "PortSetting.ini";
constexpr const char* kPortSection = "PORT SETTING";
constexpr const char* kBindingSection = "TRACK BINDING";

constexpr const char* kPortKeys[PORT_SETTING_COUNT] = {"OUTPUT 1", "OUTPUT 2", "INPUT", "THRU"};
constexpr const char* kInstrumentKeys[PORT_SETTING_COUNT] = {"OUTPUT 1 INSTRUMENT", "OUTPUT 2 INSTRUMENT",
                                                             "INPUT INSTRUMENT", "THRU INSTRUMENT"};
// INPUT and THRU are never reset, so they have no key.
constexpr const char* kInitializeKeys[2] = {"OUTPUT 1 INITIALIZE", "OUTPUT 2 INITIALIZE"};

// The longest setting text, and the longest binding number, which thus cannot overflow.
constexpr std::size_t kMaxValueBytes = 1024;
// Nine characters give at most 999999999, below INT_MAX; a longer text is cut, so 1234567890 reads
// as 123456789.
constexpr std::size_t kMaxNumberBytes = 9;

// Resolved on every use, so tests that point the configuration directory elsewhere are obeyed.
std::string IniPath()
{
    return kiv::GetConfigFilePath(kIniName);
}

// The key's value cut to at most maxBytes, never inside a UTF-8 character; empty when missing.
std::string Value(const CPrivateProfile& ini, const char* section, const char* key, std::size_t maxBytes)
{
    std::string value = ini.Get(section, key).value_or(std::string());
    if (value.size() > maxBytes) {
        // value[n] is the first byte dropped; while it is a continuation byte, the cut moves back
        // to its character's start. A three-byte character at 1023 with maxBytes 1024 thus ends
        // the text at 1023 bytes.
        std::size_t n = maxBytes;
        while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80)
            --n;
        value.resize(n);
    }
    return value;
}

// The slot's text, or empty for an array that is too short for it.
const CString& Slot(const std::vector<CString>& texts, int index)
{
    // Static, because the returned reference has to outlive the call.
    static const CString s_empty;
    return size_t(index) < texts.size() ? texts[size_t(index)] : s_empty;
}

// Tested in this order, so a text holding both GM and GS gives RESET_GM.
int ResetKindFromText(const CString& text)
{
    if (text.Find("GM") >= 0)
        return RESET_GM;
    if (text.Find("GS") >= 0)
        return RESET_GS;
    if (text.Find("XG") >= 0)
        return RESET_XG;
    return RESET_NONE;
}

// The machine's port named by a registry GUID text, or null for any other text.
CDirectMusicPort* FindPortByText(const CString& text)
{
    GUID guid;
    return kiv::GuidFromString(text.str(), guid) ? CDirectMusic::FindPort(guid) : nullptr;
}

}  // namespace

void ReadPortSetting(std::vector<CString>& ports, std::vector<CString>& instruments,
                     std::vector<CString>& initializes)
{
    ports.assign(PORT_SETTING_COUNT, CString());
    instruments.assign(PORT_SETTING_COUNT, CString());
    initializes.assign(PORT_SETTING_COUNT, CString());
    CPrivateProfile ini;
    ini.Load(IniPath());
    for (int k = 0; k < PORT_SETTING_COUNT; ++k) {
        ports[size_t(k)] = Value(ini, kPortSection, kPortKeys[k], kMaxValueBytes);
        instruments[size_t(k)] = Value(ini, kPortSection, kInstrumentKeys[k], kMaxValueBytes);
    }
    for (int k = 0; k < 2; ++k)
        initializes[size_t(k)] = Value(ini, kPortSection, kInitializeKeys[k], kMaxValueBytes);
}

void WritePortSetting(const std::vector<CString>& ports, const std::vector<CString>& instruments,
                      const std::vector<CString>& initializes)
{
    // Taken once, so that loading and saving use the same file although IniPath resolves the
    // directory anew on each call.
    const std::string path = IniPath();
    CPrivateProfile ini;
    ini.Load(path);
    // A short array writes empty texts for its missing slots, replacing what the file held there.
    for (int k = 0; k < PORT_SETTING_COUNT; ++k)
        ini.Set(kPortSection, kPortKeys[k], Slot(ports, k).str());
    for (int k = 0; k < PORT_SETTING_COUNT; ++k)
        ini.Set(kPortSection, kInstrumentKeys[k], Slot(instruments, k).str());
    for (int k = 0; k < 2; ++k)
        ini.Set(kPortSection, kInitializeKeys[k], Slot(initializes, k).str());
    ini.Save(path);
}

BOOL ApplyPortSetting(const std::vector<CString>& ports, const std::vector<CString>& instruments,
                      const std::vector<CString>& initializes, BOOL sendReset)
{
    // Checked before anything is closed, and only for ports, which the loop indexes directly; the
    // other arrays go through Slot.
    if (ports.size() != PORT_SETTING_COUNT) {
        ShowMidiAlert("无效的端口设置。端口数必须为 4!", EMidiAlert::Error);
        return FALSE;
    }
    // Closing everything first lets a port move between slots: entry 0 has let go of it before
    // entry 1 takes it.
    for (int index = 0; index < PORT_TABLE_SIZE; ++index) {
        if (CPortEntry* entry = GetPortEntry(index))
            entry->SetDevice(nullptr);
    }
    for (int k = 0; k < PORT_SETTING_COUNT; ++k) {
        CPortEntry* entry = GetPortEntry(k);
        if (!entry)
            return FALSE;
        const CString& portText = ports[size_t(k)];
        if (CDirectMusicPort* port = FindPortByText(portText)) {
            CMidiDeviceList* devices = GetMidiDeviceList();
            // Looked up first, so that a repeated apply or a second slot with the same text reuses
            // the listed device.
            CMidiDevice* device = devices->FindByName(portText);
            if (!device)
                device = devices->AddUnique(std::make_unique<CMidiDeviceDX>(portText, port));
            entry->SetFlags(port->GetPortInfo().bInput ? MIDI_DEVICE_OUTPUT | MIDI_DEVICE_INPUT : MIDI_DEVICE_OUTPUT);
            entry->SetDevice(device);
            // The entry is asked what it holds, as that shows whether the device was taken.
            // Returning here also skips the instrument and reset kind of this entry and of the
            // later ones.
            if (entry->GetDevice() != device)
                return FALSE;  // the device has shown why it did not open
        }
        entry->SetInstrument(GetMidiInstList()->FindByName(Slot(instruments, k)));
        const int kind = ResetKindFromText(Slot(initializes, k));
        entry->SetResetKind(kind);
        if (sendReset) {
            if (kind == RESET_GM)
                entry->ResetGM();
            else if (kind == RESET_GS)
                entry->ResetGS();
            else if (kind == RESET_XG)
                entry->ResetXG();
        }
    }
    // INPUT and THRU do not count. Neither entry needs a null check, because the loop has already
    // returned if one was missing.
    return GetPortEntry(0)->GetDevice() || GetPortEntry(1)->GetDevice();
}

void ReadTrackBinding(TrackBinding& values)
{
    CPrivateProfile ini;
    ini.Load(IniPath());
    for (int track = 0; track < TRACK_BINDING_COUNT; ++track) {
        // Track index 2, written Tr:3 in the file, has its port in values[2] and its channel in
        // values[18].
        int& port = values[size_t(track)];
        int& channel = values[size_t(TRACK_BINDING_COUNT + track)];
        port = 0;
        channel = track;
        CString key;
        key.Format("Tr:%d Port", track + 1);
        std::string text = Value(ini, kBindingSection, key, kMaxNumberBytes);
        if (!text.empty())
            port = std::atoi(text.c_str());
        key.Format("Tr:%d Channel", track + 1);
        text = Value(ini, kBindingSection, key, kMaxNumberBytes);
        if (!text.empty()) {
            // Tested before it replaces the default: 16 or -1 for Tr:3 leaves channel 2.
            const int value = std::atoi(text.c_str());
            if (value >= 0 && value < MIDI_CHANNEL_COUNT)
                channel = value;
        }
    }
}

void WriteTrackBinding(const TrackBinding& values)
{
    const std::string path = IniPath();
    CPrivateProfile ini;
    ini.Load(path);
    for (int track = 0; track < TRACK_BINDING_COUNT; ++track) {
        CString key;
        key.Format("Tr:%d Port", track + 1);
        ini.Set(kBindingSection, key.str(), std::to_string(values[size_t(track)]));
        key.Format("Tr:%d Channel", track + 1);
        ini.Set(kBindingSection, key.str(), std::to_string(values[size_t(TRACK_BINDING_COUNT + track)]));
    }
    ini.Save(path);
}

BOOL IsTrackBindingValid()
{
    return TracksWithoutOutput().empty();
}

std::vector<int> TracksWithoutOutput()
{
    TrackBinding values;
    // Read from the file on each call, while the devices below come from the live port table.
    ReadTrackBinding(values);
    std::vector<int> tracks;
    for (int track = 0; track < TRACK_BINDING_COUNT; ++track) {
        const int port = values[size_t(track)];
        const CPortEntry* entry = port == 0 || port == 1 ? GetPortEntry(port) : nullptr;
        if (!entry || !entry->GetDevice())
            tracks.push_back(track + 1);
    }
    return tracks;
}

UINT ApplyPortSettingAtStartup(std::vector<CString>& instruments,
                               const std::function<void(const char*)>& status, bool openPorts)
{
    std::vector<CString> ports, initializes;
    ReadPortSetting(ports, instruments, initializes);
    if (instruments[0].IsEmpty()) {
        if (status)
            status("未发现 MIDI 输出 [1] 的设置。正在使用默认定义...");
        instruments[0] = "GM";
        WritePortSetting(ports, instruments, initializes);
    }
    if (!openPorts) {
        // As many empty texts as there were ports pass the size check but name no port, so the
        // table is closed and the FALSE answer carries no news.
        ApplyPortSetting(std::vector<CString>(ports.size()), instruments, initializes, FALSE);
        return 0;
    }
    if (!ApplyPortSetting(ports, instruments, initializes, FALSE)) {
        // Without any output the user must hear why nothing plays; an output named but absent
        // (unplugged, or a hand-edited id) is as silent as none configured.
        return ports[0].IsEmpty() && ports[1].IsEmpty() ? 410 : 413;
    }
    // The outputs are there: what is unset is the output of some tracks, which the user finds
    // by their numbers in the per-track dialog.
    return IsTrackBindingValid() ? 0 : 446;
}
