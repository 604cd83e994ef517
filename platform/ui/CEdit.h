#pragma once
// A one-line edit. Every change of its text (typed or set by the program) sends EN_CHANGE to the
// parent, taking and losing the focus EN_SETFOCUS and EN_KILLFOCUS.
//
// The text limit counts bytes of the program's multibyte text (CP936, as the song file stores
// it: a Chinese character counts two), as classic edits count their text: typing or pasting
// stops at the limit (what does not fit is left out), while a
// longer text set by the program is shown whole and kept. With ES_NUMBER only the digits 0-9 can
// be typed. Selection positions count characters. ES_CENTER and ES_RIGHT align the text.
//
// WM_CHAR and WM_KEYDOWN that the program sends or posts (rather than the user's typing) are
// taken as typed when they reach the default processing: a character goes in at the caret within
// the limit (Backspace deletes before it), a key moves the caret or deletes as it would.
//
// The clipboard and the program's text pass through the window's messages, so that a class that
// takes an edit over sees each of them and decides with Default: the clipboard keys (Ctrl+X,
// Ctrl+C, Ctrl+V and their Shift+Delete, Ctrl+Insert, Shift+Insert twins) and the context menu's
// Cut, Copy, Paste and Delete send WM_CUT, WM_COPY, WM_PASTE and WM_CLEAR, SetWindowText sends
// WM_SETTEXT. Their default processing cuts, copies, pastes (through the typing rules, as the
// user's paste), deletes the selection (nothing without one) and sets the text.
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
    // The clipboard's text: the selection copied (and, cutting, taken out); pasting puts the
    // clipboard's text in place of the selection as typing would (limit, digits only).
    void Copy();
    void Cut();
    void Paste();
    // Pixels between the text and the edit's sides, added to its own inner spacing
    // (EM_SETMARGINS with EC_LEFTMARGIN | EC_RIGHTMARGIN).
    void SetMargins(UINT left, UINT right);
    // The left margin in the low word, the right in the high word.
    DWORD GetMargins() const;
    // The text caret stops showing (while the edit has the focus) until ShowCaret; a hidden caret
    // is not hidden twice.
    BOOL HideCaret();
    BOOL ShowCaret();
    bool IsCaretHidden() const;
    CString GetClassName() const override { return "Edit"; }

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Characters, arrow keys, and selection by the program: a dialog still takes Enter and Esc.
    UINT OnGetDlgCode() override { return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL; }
};
