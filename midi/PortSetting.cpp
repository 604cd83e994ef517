#include "PortSetting.h"

#include <cstdlib>
#include <memory>

#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "CIniFile.h"
#include "CMidiDeviceDX.h"
#include "CMidiDeviceList.h"
#include "CMidiInstList.h"
#include "CModalRunner.h"
#include "CPortEntry.h"
#include "Guid.h"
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

// Bytes of a setting text with its terminator, and of a binding number's.
constexpr int kValueBufferSize = 1024 + 1;
constexpr int kNumberBufferSize = 10;

// Resolved on every use, so tests that point the configuration directory elsewhere are obeyed.
CIniFile OpenIni()
{
    return CIniFile(kiv::GetConfigFilePath(kIniName).c_str(), TRUE);
}

CString ReadValue(CIniFile& ini, const char* key)
{
    char buffer[kValueBufferSize];
    ini.GetString(kPortSection, key, buffer, kValueBufferSize, "");
    return CString(buffer);
}

// The slot's text, or empty for an array that is too short for it.
const CString& Slot(const std::vector<CString>& texts, int index)
{
    static const CString s_empty;
    return size_t(index) < texts.size() ? texts[size_t(index)] : s_empty;
}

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
    CIniFile ini = OpenIni();
    for (int k = 0; k < PORT_SETTING_COUNT; ++k) {
        ports[size_t(k)] = ReadValue(ini, kPortKeys[k]);
        instruments[size_t(k)] = ReadValue(ini, kInstrumentKeys[k]);
    }
    for (int k = 0; k < 2; ++k)
        initializes[size_t(k)] = ReadValue(ini, kInitializeKeys[k]);
}

void WritePortSetting(const std::vector<CString>& ports, const std::vector<CString>& instruments,
                      const std::vector<CString>& initializes)
{
    CIniFile ini = OpenIni();
    for (int k = 0; k < PORT_SETTING_COUNT; ++k)
        ini.WriteString(kPortSection, kPortKeys[k], Slot(ports, k));
    for (int k = 0; k < PORT_SETTING_COUNT; ++k)
        ini.WriteString(kPortSection, kInstrumentKeys[k], Slot(instruments, k));
    for (int k = 0; k < 2; ++k)
        ini.WriteString(kPortSection, kInitializeKeys[k], Slot(initializes, k));
}

BOOL ApplyPortSetting(const std::vector<CString>& ports, const std::vector<CString>& instruments,
                      const std::vector<CString>& initializes, BOOL sendReset)
{
    if (ports.size() != PORT_SETTING_COUNT) {
        AfxMessageBox("无效的端口设置。端口数必须为 4!");
        return FALSE;
    }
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
            CMidiDevice* device = devices->FindByName(portText);
            if (!device)
                device = devices->AddUnique(std::make_unique<CMidiDeviceDX>(portText, port));
            entry->SetFlags(port->GetPortInfo().bInput ? MIDI_DEVICE_OUTPUT | MIDI_DEVICE_INPUT : MIDI_DEVICE_OUTPUT);
            entry->SetDevice(device);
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
    return GetPortEntry(0)->GetDevice() || GetPortEntry(1)->GetDevice();
}

void ReadTrackBinding(TrackBinding& values)
{
    CIniFile ini = OpenIni();
    for (int track = 0; track < TRACK_BINDING_COUNT; ++track) {
        int& port = values[size_t(track)];
        int& channel = values[size_t(TRACK_BINDING_COUNT + track)];
        port = 0;
        channel = track;
        // Nine characters at most, so the number cannot overflow.
        char buffer[kNumberBufferSize];
        CString key;
        key.Format("Tr:%d Port", track + 1);
        if (ini.GetString(kBindingSection, key, buffer, kNumberBufferSize, ""))
            port = std::atoi(buffer);
        key.Format("Tr:%d Channel", track + 1);
        if (ini.GetString(kBindingSection, key, buffer, kNumberBufferSize, "")) {
            const int value = std::atoi(buffer);
            if (value >= 0 && value < MIDI_CHANNEL_COUNT)
                channel = value;
        }
    }
}

void WriteTrackBinding(const TrackBinding& values)
{
    CIniFile ini = OpenIni();
    for (int track = 0; track < TRACK_BINDING_COUNT; ++track) {
        CString key, value;
        key.Format("Tr:%d Port", track + 1);
        value.Format("%d", values[size_t(track)]);
        ini.WriteString(kBindingSection, key, value);
        key.Format("Tr:%d Channel", track + 1);
        value.Format("%d", values[size_t(TRACK_BINDING_COUNT + track)]);
        ini.WriteString(kBindingSection, key, value);
    }
}

BOOL IsTrackBindingValid()
{
    TrackBinding values;
    ReadTrackBinding(values);
    for (int track = 0; track < TRACK_BINDING_COUNT; ++track) {
        const int port = values[size_t(track)];
        if (port != 0 && port != 1)
            return FALSE;
        const CPortEntry* entry = GetPortEntry(port);
        if (!entry || !entry->GetDevice())
            return FALSE;
    }
    return TRUE;
}

UINT ApplyPortSettingAtStartup(std::vector<CString>& instruments,
                               const std::function<void(const char*)>& status)
{
    std::vector<CString> ports, initializes;
    ReadPortSetting(ports, instruments, initializes);
    if (instruments[0].IsEmpty()) {
        if (status)
            status("未发现 MIDI 输出 [1] 的设置。正在使用默认定义...");
        instruments[0] = "GM";
        WritePortSetting(ports, instruments, initializes);
    }
    if (!ApplyPortSetting(ports, instruments, initializes, FALSE)) {
        // Without any output the user must hear why nothing plays; an output named but absent
        // (unplugged, or a hand-edited id) is as silent as none configured.
        return ports[0].IsEmpty() && ports[1].IsEmpty() ? 410 : 413;
    }
    return IsTrackBindingValid() ? 0 : 413;
}
