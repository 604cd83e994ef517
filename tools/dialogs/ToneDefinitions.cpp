/*
 * Turns a port's module name into a loaded instrument and finds the program and bank in force at a
 * tick. The name from the port settings is the key for LoadToneDefinition, which reads the file
 * when the instrument is not loaded yet.
 */
#include "ToneDefinitions.h"

#include "CException.h"
#include "CInstrument.h"
#include "CMidiEvent.h"
#include "CMusicTrack.h"
#include "CPart.h"
#include "CStringTable.h"
#include "CWaitCursor.h"
#include "CWnd.h"
#include "Cp936.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"
#include "PortSetting.h"
#include "ToneFiles.h"

CString GetPortToneName(int port)
{
    if (port < 0 || port >= PORT_SETTING_COUNT)
        return {};
    std::vector<CString> ports, modules, resets;
    ReadPortSetting(ports, modules, resets);
    return modules[std::size_t(port)];
}

CInstrument* LoadToneDefinition(const CString& name, CWnd* owner)
{
    // An empty name is not looked up and counts as no instrument.
    CInstrument* instrument = name.IsEmpty() ? nullptr : FindInstrument(name);
    if (!instrument || instrument->IsLoaded())
        return instrument;
    try {
        CWaitCursor wait;
        LoadInstrument(instrument);
    } catch (const CFileException& e) {
        CString text = kiv::LoadResString(IDS_FILE_ACCESS_READ);
        text.Replace("%1", e.m_strFileName.c_str());
        if (owner)
            owner->MessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return instrument;
}

CString ToneText(const CString& cp936) { return kiv::Cp936ToUtf8(cp936.view()); }

SToneChoice FindToneChoiceAt(const CMusicTrack& track, int tick, SToneChoice before)
{
    const CMidiEvent* last = nullptr;
    int lastTick = 0;
    for (const auto& [start, part] : track.GetParts()) {
        if (start > tick)
            break;
        const CEventList& events = part->GetEvents();
        for (auto it = events.begin(); it != events.end() && it->first <= tick; ++it) {
            const auto* midi = it->second->GetType() == EET_MIDI ? static_cast<const CMidiEvent*>(it->second) : nullptr;
            // Parts may overlap, so a later part can hold an earlier event. With a change at 960
            // in the first part and one at 720 in a part starting at 480, the one at 960 stays; at
            // equal ticks the one met later wins.
            if (midi && midi->GetKind() == MEK_PROGRAM_CHANGE && (!last || it->first >= lastTick)) {
                last = midi;
                lastTick = it->first;
            }
        }
    }
    if (!last)
        return before;
    SToneChoice choice;
    choice.program = last->GetA();
    FindBankSelect(&track, last, choice.bankMsb, choice.bankLsb, nullptr, nullptr);
    return choice;
}
