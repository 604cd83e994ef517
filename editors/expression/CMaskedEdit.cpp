/*
 * Routes the messages that change an edit's text through a behaviour object that decides what is
 * valid. Typed characters are judged one at a time before they reach the edit, while pasted text
 * and text set by the program are filtered as a whole. What still gets past that, such as a digit
 * typed in front of the sign, is repaired by RefreshText on the edit's own change notification.
 * The behaviour is held by a plain pointer and calls back into the same edit, so it has to live as
 * long as messages arrive.
 */
#include "CMaskedEdit.h"

#include "Clipboard.h"
#include "LocaleNumbers.h"

#include <algorithm>
#include <cstdlib>
#include <string>

// ---- CMaskedEdit ----

CString CMaskedEdit::FilterText() const
{
    const CString text = GetText();
    return m_pBehavior ? m_pBehavior->FilterText(text) : text;
}

void CMaskedEdit::RefreshText()
{
    if (!m_hWnd)
        return;
    const CString valid = FilterText();
    // Setting the text can raise another EN_CHANGE and so come back here; the comparison ends
    // that, provided FilterText leaves its own result unchanged.
    if (valid != GetText())
        SetValidText(valid);
}

int CMaskedEdit::GetValue() const
{
    const CString text = GetText();
    return int(std::strtol(text.c_str(), nullptr, 10));
}

void CMaskedEdit::SetValidText(const CString& text)
{
    int start = 0, end = 0;
    // Read before SetWindowText, which resets the selection.
    GetSel(start, end);
    SetWindowText(text);
    const int size = text.GetLength();
    SetSel(std::min(start, size), std::min(end, size));
}

LRESULT CMaskedEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_pBehavior)
        return CEdit::WindowProc(message, wParam, lParam);
    switch (message) {
    // The base class is bypassed: a character reaches the edit only if HandleChar calls Default.
    case WM_CHAR: m_pBehavior->HandleChar(UINT(wParam)); return 0;
    case WM_PASTE: {
        // The clipboard's text goes in whole in place of the selection, as a classic edit pastes
        // (its typing rules would refuse a text with a letter in it); then it takes its valid
        // form, the caret after what came in.
        int start = 0, end = 0;
        GetSel(start, end);
        const std::string text = GetText().c_str();
        const std::string pasted = kiv::GetClipboardText().c_str();
        const std::string joined = text.substr(0, size_t(start)) + pasted + text.substr(std::min(text.size(), size_t(end)));
        SetWindowText(joined.c_str());
        // The caret goes after the filtered form of what now stands before it. With three digits
        // allowed, pasting "4x5" after the 1 of "123" joins to "14x523", which is filtered to
        // "145" with the caret at 3.
        const int caret = std::min(m_pBehavior->FilterText(CString(text.substr(0, size_t(start)) + pasted)).GetLength(), GetText().GetLength());
        SetSel(caret, caret);
        return 0;
    }
    case WM_CUT:
    case WM_CLEAR: {
        int start = 0, end = 0;
        GetSel(start, end);
        // The Delete key with no selection would remove the character after the caret, so cut and
        // clear stop here.
        if (start == end)
            return 0;
        if (message == WM_CUT)
            SendMessage(WM_COPY);
        SendMessage(WM_KEYDOWN, VK_DELETE);
        return 0;
    }
    case WM_SETTEXT: {
        const CString given(lParam ? reinterpret_cast<const char*>(lParam) : "");
        const CString valid = m_pBehavior->FilterText(given);
        return CEdit::WindowProc(message, wParam, LPARAM(valid.c_str()));
    }
    default: return CEdit::WindowProc(message, wParam, lParam);
    }
}

BOOL CMaskedEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE)
        RefreshText();
    return CEdit::OnChildNotify(message, wParam, lParam, result);
}

// ---- NumericBehavior ----

CMaskedEdit::NumericBehavior::NumericBehavior(CMaskedEdit& edit, int digitLimit)
    : Behavior(edit),
      m_nDigitLimit(std::abs(digitLimit)),
      m_bNegativeAllowed(digitLimit >= 0),
      m_cNegativeSign(kiv::LocaleNegativeSign()),
      m_cDecimalPoint(kiv::LocaleDecimalPoint())
{
}

void CMaskedEdit::NumericBehavior::SetDigitLimit(int digits)
{
    const int limit = std::abs(digits);
    const bool negative = digits >= 0;
    if (limit == m_nDigitLimit && negative == m_bNegativeAllowed)
        return;
    m_nDigitLimit = limit;
    m_bNegativeAllowed = negative;
    m_edit.RefreshText();
}

void CMaskedEdit::NumericBehavior::SetNegativeAllowed(bool allowed)
{
    if (allowed == m_bNegativeAllowed)
        return;
    m_bNegativeAllowed = allowed;
    m_edit.RefreshText();
}

CString CMaskedEdit::NumericBehavior::FilterText(const CString& text) const
{
    std::string valid;
    int digits = 0;
    const char* chars = text.c_str();
    for (size_t i = 0; chars[i]; ++i) {
        const char c = chars[i];
        // The position counts in the raw text: in " -5" the sign is at 1 and is dropped, leaving
        // "5".
        if (c == m_cNegativeSign && i == 0) {
            if (m_bNegativeAllowed)
                valid += c;
        } else if (c >= '0' && c <= '9') {
            if (digits < m_nDigitLimit) {
                valid += c;
                ++digits;
            }
        } else if (c == m_cDecimalPoint) {
            break;  // no decimal places
        }
    }
    return CString(valid);
}

void CMaskedEdit::NumericBehavior::HandleChar(UINT character)
{
    if (character < 0x20) {
        m_edit.Default();
        return;
    }
    const CString text = m_edit.GetText();
    int start = 0, end = 0;
    m_edit.GetSel(start, end);
    const char* chars = text.c_str();
    if (character == UINT(BYTE(m_cNegativeSign))) {
        // A caret before an existing sign would give two signs, but a selection that covers the
        // sign replaces it and is let through.
        const bool signed_ = chars[0] == m_cNegativeSign && end == 0;
        if (m_bNegativeAllowed && start == 0 && !signed_)
            m_edit.Default();
        return;
    }
    if (character < '0' || character > '9')
        return;
    // The digits that stay beside the one typed (it replaces the selection).
    int digits = 0;
    // With a limit of three and the 2 of "123" selected, two digits stay and the new one fits.
    for (int i = 0; chars[i]; ++i)
        if (chars[i] >= '0' && chars[i] <= '9' && (i < start || i >= end))
            ++digits;
    if (digits < m_nDigitLimit)
        m_edit.Default();
}
