#pragma once
// A device the program talks to, known by its name. The MIDI devices are the only kind.
#include "CString.h"

class CDevice {
public:
    // kind: 0 for every MIDI device.
    CDevice(CString name, int kind) : m_strName(std::move(name)), m_nKind(kind) {}
    virtual ~CDevice() = default;
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    // Answers the status text: "OK" when the device is ready.
    virtual CString Open(int flags) = 0;
    virtual void Close() = 0;

    const CString& GetName() const { return m_strName; }
    int GetKind() const { return m_nKind; }

private:
    CString m_strName;
    int m_nKind;
};
