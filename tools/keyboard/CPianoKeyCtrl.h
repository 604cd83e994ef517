#pragma once
// Twenty clickable piano keys (G♯ to the D♯ an octave and a half above), drawn from the key
// pictures with the computer key that plays each printed on it. The control only keeps which notes
// are down and shows them: every key pressed or let go is posted to the parent as
// WM_KIV_PIANOKEY_DOWN / WM_KIV_PIANOKEY_UP (wParam the note, lParam the control), and the parent
// makes the sound. In hold mode a press toggles its key; the up message of a key let go that stays
// held carries a non-zero high word (the mouse: note - 0x10000, the computer keyboard: note +
// 0x80000000). User-interface thread.
#include "CRect.h"
#include "CWnd.h"

#include <array>

constexpr UINT WM_KIV_PIANOKEY_DOWN = WM_APP + 300;
constexpr UINT WM_KIV_PIANOKEY_UP = WM_APP + 301;

class CPianoKeyCtrl : public CWnd {
public:
    static constexpr int kKeys = 20;
    static constexpr int kDefaultOctave = 5;
    // The printed letters, key by key.
    static constexpr char kLabels[kKeys + 1] = "AZSXCFVGBNJMK<L>?*-}";

    CPianoKeyCtrl();
    ~CPianoKeyCtrl() override;

    // Released pictures of the pitch classes C to B, then the pressed ones (class-level).
    static void SetKeyBitmapIds(const int ids[24]);
    static bool IsBlackKey(int key);

    // Outside hold mode the keys that are down are let go first (up messages).
    void SetOctave(int octave);
    int GetOctave() const { return m_nOctave; }
    void SetHoldMode(BOOL hold);
    BOOL GetHoldMode() const { return m_bHold; }
    void ReleaseAllKeys();
    // Forgets the note's key state without a message or repaint.
    void ClearKeyState(int note) { if (note >= 0 && note < 128) m_keyState[note] = 0; }
    bool IsNoteDown(int note) const { return note >= 0 && note < 128 && (m_keyState[note] & 1) != 0; }
    // The computer keyboard's press and release of key 0-19; updateNow paints at once.
    void KeyDown(int key, BOOL updateNow);
    void KeyUp(int key, BOOL updateNow);
    int NoteOfKey(int key) const;
    // The key's place in the control (empty when the key or its picture is not there).
    CRect GetKeyRect(int key);
    // Black keys first, then the last white key holding the point; -1 when none does.
    int HitTestKey(CPoint point);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnRButtonDown(UINT flags, CPoint p) override;

private:
    // Makes the picture current in the key's slot (loaded only when another one is there).
    bool LoadKeyPattern(int key, int picture);
    int PictureOfKey(int key) const;
    void LayoutKeys(std::array<CRect, kKeys>& rects);
    void PostKey(UINT message, WPARAM note);
    void Repaint();
    void InvalidateKey(int key, BOOL updateNow);

    std::array<BYTE, 128> m_keyState{};
    int m_nCurrentKey = -1;
    int m_nOctave = kDefaultOctave;
    BOOL m_bHold = FALSE;
};
