#pragma once
// The MIDI port settings: the machine's port for MIDI output 1, output 2 and input, the sound
// module (tone definition) on each output, and the reset each output gets when playback starts.
// OK writes section "PORT SETTING" of PortSetting.ini, loads the modules' tone definitions and
// applies the ports at once (message 413 when no output can be used, or a track is bound to an
// output without a device), then tells the document's views (hint 28). The same real device for
// both outputs is refused ("设备重复") and nothing is written.
//
// The document may be null (no document open).
#include "CDialog.h"

class CKivDoc;

class CDlgMidiPort : public CDialog {
public:
    enum : UINT {
        IDD = 161,
        IDC_OUTPUT1 = 2031, IDC_OUTPUT2 = 2032, IDC_INPUT = 2033,
        IDC_MODULE2 = 2035, IDC_MODULE1 = 2036,
        IDC_RESET1 = 2037, IDC_RESET2 = 2038,
    };
    // The first entry of every device list, and of the reset lists.
    static constexpr const char* kNotSet = "未设置";

    explicit CDlgMidiPort(CKivDoc* document, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CKivDoc* m_pDocument;
};
