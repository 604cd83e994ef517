#pragma once
#include "CWnd.h"

enum : DWORD { PBS_SMOOTH = 0x01 };

/* A progress bar whose step lives here, since QProgressBar has none; SetStep can precede Create. */
class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange32(int lower, int upper);
    int SetPos(int pos);
    int GetPos() const;
    int SetStep(int step);
    int StepIt();

private:
    int m_nStep = 10;
};
