#pragma once
// The device context of OnPaint: draws into the client image, clipped to the invalid region,
// which it validates.
#include "CDC.h"

class CWnd;

struct PAINTSTRUCT {
    BOOL fErase = FALSE;
    RECT rcPaint;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

private:
    CWnd* m_pWnd;
};
