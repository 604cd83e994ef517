/*
 * Lays out, hit-tests and paints a column of 128 keys whose row heights come from bitmap resources
 * scaled by the zoom. A key maps to a slot by its remainder modulo twelve, and its rectangle is
 * computed once into a cache that a change of zoom, slot count or picture table discards.
 * Rectangles stay relative to the column; the origin is added for drawing and subtracted from
 * points being tested. A picture table has to be set first: with an empty one the rows have no
 * size and Draw skips them. Labels come from the loaded drum names, or from the key number where a
 * name is empty.
 */
#include "CDrumDrawer.h"

#include "CBitmap.h"
#include "CDC.h"
#include "CDCObjectGuard.h"
#include "CFont.h"
#include "CInstrument.h"
#include "CModalRunner.h"
#include "Cp936.h"
#include "DrawHelpers.h"
#include "KivResourceIds.h"
#include "ToneFiles.h"
#include "UiResources.h"

#include <algorithm>

const int CDrumDrawer::kPictureIds[2] = {IDB_DRUM_ROW, IDB_DRUM_ROW_PRESSED};

CDrumDrawer::CDrumDrawer() : m_slots(kSlots) {}

CDrumDrawer::~CDrumDrawer() = default;

// ---- Geometry ----

CSize CDrumDrawer::PictureSize(int pictureIndex) const
{
    if (pictureIndex < 0 || pictureIndex >= int(m_patterns.size()))
        return CSize();
    // The size comes from the resource record, so geometry can be worked out before a bitmap is
    // loaded. An id without a record gives an empty size.
    const SBitmapResource* res = kiv::FindBitmap(UINT(m_patterns[size_t(pictureIndex)]));
    return res ? CSize(res->width, res->height) : CSize();
}

CSize CDrumDrawer::GetSlotSize(int slot) const
{
    // The slot number doubles as the picture index here. Only the height follows the zoom; the
    // width stays as the picture has it.
    const CSize size = PictureSize(slot);
    return CSize(size.cx, ScaleHeight(size.cy));
}

int CDrumDrawer::SetZoom(int percent)
{
    m_nZoom = percent;
    ForgetGeometry();
    return GetSize().cy;
}

// Every drum row is as high as the normal picture.
CSize CDrumDrawer::GetSize() const
{
    const CSize row = GetSlotSize(0);
    // Multiplies the row height after truncation, so the total matches the stacked rows: a
    // 15-pixel picture at 110% gives rows of 16 and a column of 2048, not 2112.
    return CSize(row.cx, kKeys * row.cy);
}

CSize CDrumDrawer::GetOctaveSize() const
{
    const CSize row = GetSlotSize(0);
    return CSize(row.cx, kSlots * row.cy);
}

bool CDrumDrawer::GetSlotRect(int slot, CRect& r) const
{
    if (!IsValidSlot(slot))
        return false;
    const CSize row = GetSlotSize(0);
    const int octave = GetOctaveSize().cy;
    // Slot 0 is at the bottom of the octave. With rows 10 high the octave is 120, slot 0 spans 110
    // to 120 and slot 11 spans 0 to 10.
    r = CRect(0, octave - (slot + 1) * row.cy, row.cx, octave - slot * row.cy);
    return true;
}

bool CDrumDrawer::ComputeKeyRect(int key, CRect& r) const
{
    const int slot = SlotOfKey(key);
    // Negative keys need their own test because -12 % 12 is 0, which would pass as a valid slot.
    if (key < 0 || !GetSlotRect(slot, r))
        return false;
    // Octave n (keys 12n..12n+11) lies n + 1 octaves above the column's bottom.
    r.OffsetRect(0, GetSize().cy - (key / 12 + 1) * GetOctaveSize().cy);
    // With rows 10 high the column is 1280. Key 0 moves down by 1160 to 1270..1280; key 127
    // (octave 10, slot 7) moves by -40 from 40..50 to 0..10.
    return true;
}

void CDrumDrawer::EnsureGeometry() const
{
    if (m_bGeometry)
        return;
    // An empty rectangle replaces whatever an earlier geometry left for a key whose slot is
    // invalid.
    for (int key = 0; key < kKeys; ++key)
        if (!ComputeKeyRect(key, m_keyRects[size_t(key)]))
            m_keyRects[size_t(key)] = CRect();
    for (int key = 0; key < kKeys; ++key) {
        CRect& row = m_rowRects[size_t(key)];
        row = m_keyRects[size_t(key)];
        if (GetKeyColor(key) != KEY_WHITE)
            continue;
        // Neighbours by position: above key 127 lies the place of a key 128.
        CRect neighbour;
        // Neighbours are taken from ComputeKeyRect, not GetKeyRect: the cache is not marked ready
        // yet, so GetKeyRect would call back into this method without end. A white key at 100..120
        // below a black one at 90..106 gets a row starting at 106.
        if (GetKeyColor(key + 1) == KEY_BLACK && ComputeKeyRect(key + 1, neighbour))
            row.top = neighbour.bottom;
        if (GetKeyColor(key - 1) == KEY_BLACK && ComputeKeyRect(key - 1, neighbour))
            row.bottom = neighbour.top;
    }
    m_bGeometry = true;
}

bool CDrumDrawer::GetKeyRect(int key, CRect& r) const
{
    // Keys outside the cache are computed directly and must not index the arrays. Keys above 127
    // get a place above the column; negative ones fail.
    if (key < 0 || key >= kKeys)
        return ComputeKeyRect(key, r);
    EnsureGeometry();
    r = m_keyRects[size_t(key)];
    return GetKeyColor(key) != KEY_INVALID;
}

int CDrumDrawer::GetKeyColor(int key) const
{
    const int slot = SlotOfKey(key);
    // Keys above 127 are accepted on purpose, since EnsureGeometry asks for the colour of key 128.
    if (key < 0 || !IsValidSlot(slot))
        return KEY_INVALID;
    return m_slots[size_t(slot)].black ? KEY_BLACK : KEY_WHITE;
}

int CDrumDrawer::GetRowRect(int key, CRect& r) const
{
    if (key < 0 || key >= kKeys || GetKeyColor(key) == KEY_INVALID)
        return KEY_INVALID;
    EnsureGeometry();
    r = m_rowRects[size_t(key)];
    return GetKeyColor(key);
}

int CDrumDrawer::KeyFromPoint(CPoint p, int* colour) const
{
    p -= m_origin;
    for (int key = 0; key < kKeys; ++key) {
        CRect r;
        if (GetKeyRect(key, r) && r.PtInRect(p)) {
            if (colour)
                *colour = KEY_WHITE;
            return key;
        }
    }
    if (colour)
        *colour = KEY_INVALID;
    return -1;
}

int CDrumDrawer::KeyFromY(CPoint p, int* colour) const
{
    p -= m_origin;
    for (int key = 0; key < kKeys; ++key) {
        CRect r;
        // Both edges count, so a shared edge goes to the lower key. With rows 10 high, y 1280
        // still finds key 0, whereas KeyFromPoint finds nothing there.
        if (GetKeyRect(key, r) && p.y >= r.top && p.y <= r.bottom) {
            if (colour)
                *colour = GetKeyColor(key);
            return key;
        }
    }
    if (colour)
        *colour = KEY_INVALID;
    return -1;
}

// ---- Pressed keys ----

int CDrumDrawer::SetKeyPressed(int key, bool pressed)
{
    // Does no range check: the key must be 0..127, which MarkKey ensures. Returning the key itself
    // makes MarkKey's union add nothing.
    m_pressed[size_t(key)] = pressed ? 1 : 0;
    return key;
}

bool CDrumDrawer::MarkKey(int key, bool pressed, CRect& r)
{
    if (key < 0 || key >= kKeys)
        return false;
    const int second = SetKeyPressed(key, pressed);
    GetKeyRect(key, r);
    CRect other;
    if (second >= 0 && GetKeyRect(second, other))
        r.UnionRect(r, other);
    r.OffsetRect(m_origin);
    return true;
}

bool CDrumDrawer::PressKey(int key, CRect& r) { return MarkKey(key, true, r); }

bool CDrumDrawer::ReleaseKey(int key, CRect& r) { return MarkKey(key, false, r); }

// ---- Pictures ----

void CDrumDrawer::SetSlotCount(int n)
{
    m_nSlotCount = std::max(n, 0);
    // The vector and m_nSlotCount must change together, because IsValidSlot checks the count
    // before m_slots is indexed.
    m_slots.resize(size_t(m_nSlotCount));
    ForgetGeometry();
}

void CDrumDrawer::SetPatternTable(const int* ids, int count)
{
    if (!ids || count <= 0)
        return;
    // Slots keep their present pictures. The next load compares resource ids and swaps those that
    // differ.
    m_patterns.assign(ids, ids + count);
    ForgetGeometry();
}

void CDrumDrawer::DeletePatternBitmaps()
{
    // Slots hold raw pointers into the cache, so they must be cleared along with it. A zero
    // loadedId makes the next draw load again.
    for (SSlot& slot : m_slots) {
        slot.picture = nullptr;
        slot.mask = nullptr;
        slot.loadedId = 0;
    }
    m_pictureCache.clear();
}

UINT CDrumDrawer::GetLoadedPicture(int slot) const { return IsValidSlot(slot) ? m_slots[size_t(slot)].loadedId : 0; }

void CDrumDrawer::LoadSlotPicture(int slot, int pictureIndex, const char* badIndexText, bool withMask)
{
    if (!IsValidSlot(slot))
        return;
    if (pictureIndex < 0 || pictureIndex >= int(m_patterns.size())) {
        AfxMessageBox(badIndexText, MB_OK);
        return;
    }
    SSlot& target = m_slots[size_t(slot)];
    const UINT id = UINT(m_patterns[size_t(pictureIndex)]);
    if (target.loadedId == id && target.picture)
        return;
    // A new id gets an entry even if its bitmap then fails to load, so the load is not tried again
    // until the cache is cleared. Adding entries leaves the slots' pointers valid, as the bitmaps
    // are held by unique_ptr.
    auto [it, made] = m_pictureCache.try_emplace(id);
    SPicture& picture = it->second;
    if (made) {
        picture.bitmap = std::make_unique<CBitmap>();
        if (!picture.bitmap->LoadBitmap(id))
            picture.bitmap.reset();
        // The mask is built only when the entry is created, so the first request for an id decides
        // whether later slots find one.
        if (picture.bitmap && withMask) {
            picture.mask = std::make_unique<CBitmap>();
            MakeMaskBitmap(*picture.bitmap, *picture.mask, kTransparent, 0, 0);
        }
    }
    target.picture = picture.bitmap.get();
    target.mask = picture.mask.get();
    target.loadedId = target.picture ? id : 0;
}

void CDrumDrawer::LoadPicture(int slot, int pictureIndex)
{
    LoadSlotPicture(slot, pictureIndex, "Drum pattern no invalid.", false);
}

void CDrumDrawer::DrawKey(CDC* dc, const CRect& r, int key)
{
    if (key < 0 || key >= kKeys)
        return;
    const int slot = SlotOfKey(key);
    // Keys an octave apart share a slot, so the right picture has to be chosen before each draw:
    // table index 0 for released, 1 for pressed.
    LoadPicture(slot, IsKeyPressed(key) ? 1 : 0);
    if (!IsValidSlot(slot) || !m_slots[size_t(slot)].picture)
        return;
    CBitmap* picture = m_slots[size_t(slot)].picture;
    const CSize size = picture->GetSize();
    CDC image;
    image.CreateCompatibleDC(dc);
    // Declared after the memory context, so it is destroyed while that context still exists.
    CDCObjectGuard guard(&image, image.SelectObject(picture));
    const CPoint offset = dc->GetDrawOffset();
    dc->StretchBlt(r.left + offset.x, r.top + offset.y, r.Width(), r.Height(), &image, 0, 0, size.cx,
                   size.cy, SRCCOPY);
}

// ---- Names and drawing ----

void CDrumDrawer::LoadDrumNames(int port, int program, int bank)
{
    // Cleared before the checks, so a port without an instrument does not keep the previous names.
    m_drumNames.clear();
    auto it = g_portInstruments.find(WORD(port));
    if (port < 0 || it == g_portInstruments.end() || !it->second)
        return;
    m_drumNames.reserve(kKeys);
    for (int key = 0; key < kKeys; ++key)
        m_drumNames.emplace_back(kiv::Cp936ToUtf8(it->second->GetDrumToneName(WORD(bank), program, key).c_str()));
}

const CString& CDrumDrawer::GetDrumName(int key) const
{
    // The result is a reference, so the empty answer has to outlive the call.
    static const CString none;
    return key >= 0 && key < int(m_drumNames.size()) ? m_drumNames[size_t(key)] : none;
}

CFont* CDrumDrawer::LabelFont()
{
    if (!m_pLabelFont) {
        m_pLabelFont = std::make_unique<CFont>();
        // The size is in tenths of a point: 90 is 9 points.
        m_pLabelFont->CreatePointFont(90, "宋体");
    }
    return m_pLabelFont.get();
}

void CDrumDrawer::DrawLabel(CDC* dc, const CRect& r, const CString& text, COLORREF colour, UINT align)
{
    // Measures with the font selected in the context, so the caller must select the label font
    // first, as Draw does.
    const int inset = dc->GetTextExtent("0").cx;
    const int height = dc->GetTextExtent(text.IsEmpty() ? CString("0") : text).cy;
    // Centres the line by hand: text 12 high in a row of 20 starts 4 below its top. Taller text
    // starts above the row and still shows because of DT_NOCLIP.
    CRect at(r.left + inset, r.top + (r.Height() - height) / 2, r.right - inset, r.bottom);
    at.OffsetRect(dc->GetDrawOffset());
    const COLORREF old = dc->SetTextColor(colour);
    dc->DrawText(text, &at, align | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    dc->SetTextColor(old);
}

void CDrumDrawer::Draw(CDC* dc)
{
    CRect clip;
    dc->GetClipBox(&clip);
    CDCObjectGuard font(dc, dc->SelectObject(LabelFont()));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    for (int key = 0; key < kKeys; ++key) {
        CRect r;
        if (!GetKeyRect(key, r))
            continue;
        r.OffsetRect(m_origin);
        CRect meet;
        if (!meet.IntersectRect(r, clip))
            continue;
        DrawKey(dc, r, key);
        const bool pressed = IsKeyPressed(key);
        // The frame comes after the picture, which would otherwise cover it.
        if (pressed)
            FrameRectColor(dc, &r, RGB(255, 0, 0));
        CString label = GetDrumName(key);
        if (label.IsEmpty())
            label.Format("%03d:", key);
        DrawLabel(dc, r, label, pressed ? RGB(255, 0, 0) : RGB(0, 0, 0), DT_LEFT);
    }
    dc->SetBkMode(oldMode);
}
