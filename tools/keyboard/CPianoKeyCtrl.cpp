/*
 * Draws twenty piano keys and turns mouse and computer keyboard input into messages posted to the
 * parent window. A press is resolved to a key, then to a note under the current octave; the note's
 * flag changes, the message is posted and the key is invalidated. Painting and hit testing both
 * rely on LayoutKeys, which loads the picture matching each note's flag and places the keys by
 * picture size. The pictures sit in static slots shared by all instances, so a layout must run
 * before a slot is read.
 */
#include "CPianoKeyCtrl.h"

#include "CBitmap.h"
#include "CPaintDC.h"
#include "DrawHelpers.h"

#include <memory>

namespace {

constexpr COLORREF kTransparent = RGB(255, 0, 255);

// How far each key's picture reaches under its left and right neighbours.
struct SKeyShape {
    bool black;
    int left;
    int right;
};
// Pixel overlaps in key order. Neighbouring values add up: key 0 reaches 1 to the right and key 1
// reaches 5 to the left, so their rectangles share 6 pixels.
constexpr SKeyShape kShapes[CPianoKeyCtrl::kKeys] = {
    {true, 0, 1}, {false, 5, 3}, {true, 1, 1}, {false, 8, 0}, {false, 1, 7}, {true, 1, 1}, {false, 4, 3},
    {true, 1, 1}, {false, 8, 0}, {false, 1, 7}, {true, 1, 1}, {false, 4, 3}, {true, 3, 1}, {false, 6, 3},
    {true, 1, 1}, {false, 8, 0}, {false, 1, 7}, {true, 1, 1}, {false, 4, 3}, {true, 1, 1},
};

// A key's current picture and its mask, shared by every keyboard of the program.
struct SKeySlot {
    std::unique_ptr<CBitmap> bitmap;
    std::unique_ptr<CBitmap> mask;
    int loadedId = 0;
};
std::array<SKeySlot, CPianoKeyCtrl::kKeys>& Slots()
{
    static std::array<SKeySlot, CPianoKeyCtrl::kKeys> slots;
    return slots;
}
std::array<int, 24>& PictureIds()
{
    static std::array<int, 24> ids{};
    return ids;
}

// Key 0 is a G sharp, pitch class 8; key 4 gives (4 + 8) % 12 = 0, a C.
int PitchClassOfKey(int key) { return (key + 8) % 12; }

}  // namespace

CPianoKeyCtrl::CPianoKeyCtrl() = default;

// Empties the slots for every instance; another keyboard still alive loads its pictures again at
// its next layout.
CPianoKeyCtrl::~CPianoKeyCtrl()
{
    for (SKeySlot& slot : Slots())
        slot = SKeySlot{};
}

void CPianoKeyCtrl::SetKeyBitmapIds(const int ids[24]) { std::copy(ids, ids + 24, PictureIds().begin()); }

bool CPianoKeyCtrl::IsBlackKey(int key) { return key >= 0 && key < kKeys && kShapes[key].black; }

// In octave 5, key 0 is 0 + 60 - 4 = 56 and key 4 is 60. Octave 0 uses the key number itself, and
// the clamp keeps the result a valid index into the note flags.
int CPianoKeyCtrl::NoteOfKey(int key) const
{
    const int note = m_nOctave != 0 ? key + m_nOctave * 12 - 4 : key;
    return std::clamp(note, 0, 127);
}

// Key 0 in octave 5 takes picture 8 while note 56 is up and picture 20 while it is down.
int CPianoKeyCtrl::PictureOfKey(int key) const
{
    return PitchClassOfKey(key) + (IsNoteDown(NoteOfKey(key)) ? 12 : 0);
}

bool CPianoKeyCtrl::LoadKeyPattern(int key, int picture)
{
    if (picture < 0 || picture >= 24) {
        MessageBox("Piano pattern no invalid.");
        return false;
    }
    SKeySlot& slot = Slots()[std::size_t(key)];
    const int id = PictureIds()[std::size_t(picture)];
    if (slot.bitmap && slot.loadedId == id)
        return true;
    // The slot is emptied before loading, so a failed load leaves a null bitmap, which layout
    // treats as a key of zero size.
    slot = SKeySlot{};
    auto bitmap = std::make_unique<CBitmap>();
    if (!bitmap->LoadBitmap(UINT(id)))
        return false;
    auto mask = std::make_unique<CBitmap>();
    MakeMaskBitmap(*bitmap, *mask, kTransparent, 0, 0);
    slot.bitmap = std::move(bitmap);
    slot.mask = std::move(mask);
    slot.loadedId = id;
    return true;
}

void CPianoKeyCtrl::LayoutKeys(std::array<CRect, kKeys>& rects)
{
    int x = 0;
    for (int key = 0; key < kKeys; ++key) {
        LoadKeyPattern(key, PictureOfKey(key));
        const CBitmap* bitmap = Slots()[std::size_t(key)].bitmap.get();
        const CSize size = bitmap ? bitmap->GetSize() : CSize(0, 0);
        // Stepping back by the left reach and later advancing by the width less the right reach
        // produces the overlaps.
        x -= kShapes[key].left;
        rects[std::size_t(key)] = CRect(x, 0, x + size.cx, size.cy);
        x += size.cx - kShapes[key].right;
    }
}

CRect CPianoKeyCtrl::GetKeyRect(int key)
{
    if (key < 0 || key >= kKeys)
        return CRect();
    std::array<CRect, kKeys> rects;
    LayoutKeys(rects);
    return rects[std::size_t(key)];
}

int CPianoKeyCtrl::HitTestKey(CPoint point)
{
    std::array<CRect, kKeys> rects;
    LayoutKeys(rects);
    int white = -1;
    for (int key = 0; key < kKeys; ++key) {
        if (!rects[std::size_t(key)].PtInRect(point))
            continue;
        if (kShapes[key].black)
            return key;
        // The search goes on after a white key, because a black key further right may also hold
        // the point and takes precedence.
        white = key;
    }
    return white;
}

void CPianoKeyCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The background is filled here because OnEraseBkgnd paints nothing.
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    dc.SetBkMode(TRANSPARENT);
    std::array<CRect, kKeys> rects;
    LayoutKeys(rects);
    CDC image;
    image.CreateCompatibleDC(&dc);
    for (int key = 0; key < kKeys; ++key) {
        SKeySlot& slot = Slots()[std::size_t(key)];
        CRect r = rects[std::size_t(key)];
        // Invalidating one key also redraws the neighbours whose rectangles overlap it, since they
        // meet the clip region too.
        if (!slot.bitmap || !dc.RectVisible(&r))
            continue;
        // A mask blitted into a colour context takes its text and background colours.
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkColor(RGB(255, 255, 255));
        CBitmap* old = image.SelectObject(slot.bitmap.get());
        DrawTransparentBitmap(&dc, r.left, r.top, r.Width(), r.Height(), &image, slot.mask.get(), 0, 0);
        // GDI cannot delete a bitmap still selected into a device context, and a later load may
        // replace this one.
        image.SelectObject(old);
        dc.SetTextColor(RGB(255, 0, 0));
        dc.DrawText(CString(kLabels[key]), &r, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    }
}

void CPianoKeyCtrl::PostKey(UINT message, WPARAM note)
{
    if (CWnd* parent = GetParent())
        parent->PostMessage(message, note, LPARAM(this));
}

void CPianoKeyCtrl::Repaint()
{
    if (!m_hWnd)
        return;
    Invalidate(TRUE);
    UpdateWindow();
}

void CPianoKeyCtrl::InvalidateKey(int key, BOOL updateNow)
{
    if (!m_hWnd || key < 0)
        return;
    const CRect r = GetKeyRect(key);
    InvalidateRect(&r, FALSE);
    if (updateNow)
        UpdateWindow();
}

void CPianoKeyCtrl::ReleaseAllKeys()
{
    // Scans notes rather than keys, so notes held from another octave are released as well.
    for (int note = 0; note < 128; ++note)
        if (IsNoteDown(note))
            PostKey(WM_KIV_PIANOKEY_UP, WPARAM(note));
    m_keyState.fill(0);
    Repaint();
}

void CPianoKeyCtrl::SetOctave(int octave)
{
    if (octave == m_nOctave)
        return;
    // Must precede the octave change: a key pressed as note 56 would otherwise be released as 68
    // one octave up, leaving 56 down. In hold mode the chord stays, because flags belong to notes.
    if (!m_bHold)
        ReleaseAllKeys();
    m_nOctave = octave;
    Repaint();
}

void CPianoKeyCtrl::SetHoldMode(BOOL hold)
{
    ReleaseAllKeys();
    m_bHold = hold;
}

void CPianoKeyCtrl::KeyDown(int key, BOOL updateNow)
{
    if (key < 0 || key >= kKeys || GetKeyRect(key).IsRectEmpty())
        return;
    const int note = NoteOfKey(key);
    if (IsNoteDown(note)) {
        if (!m_bHold)
            return;  // the key's auto-repeat
        m_keyState[std::size_t(note)] = 0;
        PostKey(WM_KIV_PIANOKEY_UP, WPARAM(note));
    } else {
        m_keyState[std::size_t(note)] = 1;
        PostKey(WM_KIV_PIANOKEY_DOWN, WPARAM(note));
    }
    // Comes after the flag change, since an immediate paint picks the picture from the flag.
    InvalidateKey(key, updateNow);
}

void CPianoKeyCtrl::KeyUp(int key, BOOL updateNow)
{
    if (key < 0 || key >= kKeys)
        return;
    const int note = NoteOfKey(key);
    if (!IsNoteDown(note))
        return;
    if (m_bHold) {
        // The note stays down; note 56 is sent as 0x80000038, whose low word is still 56. A press
        // that toggled the note off never gets here, as its plain up message was already posted.
        PostKey(WM_KIV_PIANOKEY_UP, WPARAM(DWORD(note) + 0x80000000u));
        return;
    }
    m_keyState[std::size_t(note)] = 0;
    PostKey(WM_KIV_PIANOKEY_UP, WPARAM(note));
    InvalidateKey(key, updateNow);
}

void CPianoKeyCtrl::OnLButtonDown(UINT, CPoint p)
{
    const int key = HitTestKey(p);
    if (m_bHold) {
        if (key < 0)
            return;
        const int note = NoteOfKey(key);
        if (IsNoteDown(note)) {
            m_keyState[std::size_t(note)] = 0;
            PostKey(WM_KIV_PIANOKEY_UP, WPARAM(note));
        } else {
            m_keyState[std::size_t(note)] = 1;
            PostKey(WM_KIV_PIANOKEY_DOWN, WPARAM(note));
        }
        m_nCurrentKey = key;
        InvalidateKey(key, FALSE);
        return;
    }
    // Capture keeps moves and the button release coming here when the pointer leaves the control,
    // even if the press missed every key.
    SetCapture();
    m_nCurrentKey = key;
    if (key < 0)
        return;
    m_keyState[std::size_t(NoteOfKey(key))] = 1;
    PostKey(WM_KIV_PIANOKEY_DOWN, WPARAM(NoteOfKey(key)));
    InvalidateKey(key, FALSE);
}

void CPianoKeyCtrl::OnMouseMove(UINT, CPoint p)
{
    if (m_bHold || GetCapture() != this)
        return;
    const int key = HitTestKey(p);
    if (key == m_nCurrentKey)
        return;
    // Dragging plays a glissando: the key left is released before the one entered is pressed.
    if (m_nCurrentKey >= 0 && IsNoteDown(NoteOfKey(m_nCurrentKey))) {
        m_keyState[std::size_t(NoteOfKey(m_nCurrentKey))] = 0;
        PostKey(WM_KIV_PIANOKEY_UP, WPARAM(NoteOfKey(m_nCurrentKey)));
        InvalidateKey(m_nCurrentKey, FALSE);
    }
    if (key >= 0 && !IsNoteDown(NoteOfKey(key))) {
        m_nCurrentKey = key;
        m_keyState[std::size_t(NoteOfKey(key))] = 1;
        PostKey(WM_KIV_PIANOKEY_DOWN, WPARAM(NoteOfKey(key)));
        InvalidateKey(key, FALSE);
    } else if (key < 0) {
        m_nCurrentKey = -1;
    }
}

void CPianoKeyCtrl::OnLButtonUp(UINT, CPoint p)
{
    if (m_bHold) {
        // Note 56 becomes 0xFFFF0038, keeping the note in the low word.
        if (m_nCurrentKey >= 0)
            PostKey(WM_KIV_PIANOKEY_UP, WPARAM(DWORD(NoteOfKey(m_nCurrentKey)) - 0x10000u));
        return;
    }
    const int key = HitTestKey(p);
    if (key >= 0 && IsNoteDown(NoteOfKey(key)))
        m_nCurrentKey = key;
    else if (!(key < 0 && GetCapture() == this))
        m_nCurrentKey = -1;
    if (m_nCurrentKey >= 0 && IsNoteDown(NoteOfKey(m_nCurrentKey))) {
        m_keyState[std::size_t(NoteOfKey(m_nCurrentKey))] = 0;
        PostKey(WM_KIV_PIANOKEY_UP, WPARAM(NoteOfKey(m_nCurrentKey)));
        InvalidateKey(m_nCurrentKey, FALSE);
    }
    if (GetCapture() == this)
        ReleaseCapture();
}

void CPianoKeyCtrl::OnRButtonDown(UINT, CPoint) { ReleaseAllKeys(); }
