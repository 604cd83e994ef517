#pragma once
// An edit that only ever holds a valid text as its behaviour defines it, however the text comes:
// typed (each character is let through to the edit or refused), pasted, cut, cleared or set by
// the program. A change that leaves an invalid text (a paste, a digit typed in the middle of a
// full number) is put right at once, the selection kept where it was.
//
// CMaskedEdit::NumericBehavior keeps an integer of a limited number of digits, with a leading
// sign only where negatives are allowed: the text "-12a3.5" becomes "-123" with three digits and
// negatives allowed, "123" without. The sign and the decimal point are the user's locale's.
// User-interface thread.
#include "CEdit.h"

class CMaskedEdit : public CEdit {
public:
    // The rules an edit keeps.
    class Behavior {
    public:
        explicit Behavior(CMaskedEdit& edit) : m_edit(edit) {}
        virtual ~Behavior() = default;
        // The valid form of a text.
        virtual CString FilterText(const CString& text) const = 0;
        // A typed character: handed to the edit (its Default) or refused.
        virtual void HandleChar(UINT character) = 0;

    protected:
        CMaskedEdit& m_edit;
    };
    class NumericBehavior;

    // Replaces the window text by its valid form when they differ.
    void RefreshText();
    // The valid form of the window text (the text itself without a behaviour).
    CString FilterText() const;
    // The window text read as a decimal integer (its leading part; 0 when there is none).
    int GetValue() const;
    // Sets the window text, which then takes its valid form.
    void SetText(const char* text) { SetWindowText(text); }

protected:
    void SetBehavior(Behavior* behavior) { m_pBehavior = behavior; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Its own EN_CHANGE: whatever changed the text, the valid form follows.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // Sets the valid text, keeping the selection (limited to the new text).
    void SetValidText(const CString& text);

    Behavior* m_pBehavior = nullptr;
};

class CMaskedEdit::NumericBehavior : public CMaskedEdit::Behavior {
public:
    // |digitLimit| digits; negatives allowed when digitLimit is not negative.
    NumericBehavior(CMaskedEdit& edit, int digitLimit);

    // The limit becomes |digits| and negatives allowed (digits >= 0); the text is refiltered when
    // either changes.
    void SetDigitLimit(int digits);
    void SetNegativeAllowed(bool allowed);
    int GetDigitLimit() const { return m_nDigitLimit; }
    bool IsNegativeAllowed() const { return m_bNegativeAllowed; }

    // The sign at the start (when allowed), then digits up to the limit; a decimal point ends
    // the number, anything else is dropped.
    CString FilterText(const CString& text) const override;
    // Control characters (Backspace, the clipboard keys) and digits that fit go to the edit, the
    // sign only at the start of a number without one; everything else is refused.
    void HandleChar(UINT character) override;

private:
    int m_nDigitLimit;
    bool m_bNegativeAllowed;
    char m_cNegativeSign;
    char m_cDecimalPoint;
};
