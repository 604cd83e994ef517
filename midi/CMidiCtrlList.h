#pragma once
// The controller definitions the editors name controllers by. The process-wide list starts empty
// and nothing in the program fills it yet, so its names all answer "???". User-interface thread.
#include <memory>
#include <vector>

#include "CMidiCtrl.h"

// Controller kinds, the index of GetKindName.
enum EMidiCtrlKind : int {
    MIDI_CTRL_CONTROL7 = 0,
    MIDI_CTRL_CONTROL14 = 1,
    MIDI_CTRL_RPN = 2,
    MIDI_CTRL_NRPN = 3,
    MIDI_CTRL_XG_SYSEX = 4,
    MIDI_CTRL_SYSEX = 5,
};

class CMidiCtrlList {
public:
    // "Control7", "Control14", "RPN", "NRPN", "XG-SysEx", "SysEx"; the empty text for another
    // index.
    static const char* GetKindName(int index);

    void Add(std::unique_ptr<CMidiCtrl> definition);
    // The name of the first 14-bit controller (kind 1) with both numbers; "???" when none.
    CString FindName(int firstNumber, int secondNumber) const;

private:
    std::vector<std::unique_ptr<CMidiCtrl>> m_definitions;
};

CMidiCtrlList& GetMidiCtrlList();
