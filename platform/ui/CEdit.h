#pragma once
// A one-line edit. Every change of its text (typed or set by the program) sends EN_CHANGE to the
// parent, taking and losing the focus EN_SETFOCUS and EN_KILLFOCUS.
//
// The text limit counts bytes of the program's multibyte text (CP936, as the song file stores
// it: a Chinese character counts two), as classic edits count their text: typing or pasting
// stops at the limit (what does not fit is left out), while a
// longer text set by the program is shown whole and kept. With ES_NUMBER only the digits 0-9 can
// be typed. Selection positions count characters.
#include "CWnd.h"

class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetWindowText(const char* text) override;
    CString GetText() const;
    CString GetWindowText() const override { return GetText(); }
    // 0: the default limit, which is in practice none.
    void LimitText(int maxBytes = 0);
    int GetLimitText() const;
    void SetSel(int start, int end);
    void GetSel(int& start, int& end) const;
    // Replaces the selection (or inserts at the caret) as typing would, within the limit.
    void ReplaceSel(const char* text);
    CString GetClassName() const override { return "Edit"; }
};
