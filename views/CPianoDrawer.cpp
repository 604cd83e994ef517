#include "CPianoDrawer.h"

#include "CBitmap.h"
#include "CDC.h"
#include "CDCObjectGuard.h"
#include "DrawHelpers.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"

#include <vector>

namespace {

struct SSlotShape {
    int black;
    int advance;
};

// C, C#, D, D#, E, F, F#, G, G#, A, A#, B.
constexpr SSlotShape kShapes[CDrumDrawer::kSlots] = {
    {0, 4}, {1, 3}, {0, 15}, {1, 7}, {0, 11}, {0, 18}, {1, 3}, {0, 15}, {1, 6}, {0, 12}, {1, 7}, {0, 11},
};

constexpr int P = IDB_KEY_PRESSED_OFFSET;

}  // namespace

const int CPianoDrawer::kPictureIds[24] = {
    IDB_KEY_WHITE_TOP7, IDB_KEY_BLACK, IDB_KEY_WHITE_TOP3_BOTTOM3, IDB_KEY_BLACK,
    IDB_KEY_WHITE_BOTTOM7, IDB_KEY_WHITE_TOP7, IDB_KEY_BLACK, IDB_KEY_WHITE_TOP5_BOTTOM3,
    IDB_KEY_BLACK, IDB_KEY_WHITE_TOP3_BOTTOM5, IDB_KEY_BLACK, IDB_KEY_WHITE_BOTTOM7,
    IDB_KEY_WHITE_TOP7 + P, IDB_KEY_BLACK + P, IDB_KEY_WHITE_TOP3_BOTTOM3 + P, IDB_KEY_BLACK + P,
    IDB_KEY_WHITE_BOTTOM7 + P, IDB_KEY_WHITE_TOP7 + P, IDB_KEY_BLACK + P, IDB_KEY_WHITE_TOP5_BOTTOM3 + P,
    IDB_KEY_BLACK + P, IDB_KEY_WHITE_TOP3_BOTTOM5 + P, IDB_KEY_BLACK + P, IDB_KEY_WHITE_BOTTOM7 + P,
};

CPianoDrawer::CPianoDrawer()
{
    for (int s = 0; s < kSlots; ++s) {
        m_slots[size_t(s)].black = kShapes[s].black;
        m_slots[size_t(s)].advance = kShapes[s].advance;
    }
}

// ---- Geometry ----

bool CPianoDrawer::GetSlotRect(int slot, CRect& r) const
{
    if (!IsValidSlot(slot))
        return false;
    // Slot 11 at the octave's top; each lower slot one scaled advance further down.
    int top = 0;
    for (int above = m_nSlotCount - 1; above > slot; --above)
        top += ScaleHeight(m_slots[size_t(above)].advance);
    const CSize size = GetSlotSize(slot);
    r = CRect(0, top, size.cx, top + size.cy);
    return true;
}

CSize CPianoDrawer::GetOctaveSize() const
{
    CRect c;
    GetSlotRect(0, c);
    return CSize(c.Width(), c.bottom);
}

CSize CPianoDrawer::GetSize() const
{
    // Ten whole octaves and the top one from G (slot 7) down.
    CRect g;
    GetSlotRect(7, g);
    return CSize(GetSlotSize(0).cx, 11 * GetOctaveSize().cy - g.top);
}

int CPianoDrawer::KeyFromPoint(CPoint p, int* colour) const
{
    const CPoint local = p - m_origin;
    for (int key = 0; key < kKeys; ++key) {
        CRect r;
        if (!GetKeyRect(key, r) || !r.PtInRect(local))
            continue;
        int found = key;
        if (GetKeyColor(key) == KEY_WHITE) {
            // A black key lies over the white one it shares the point with.
            for (int neighbour : {key - 1, key + 1}) {
                CRect b;
                if (neighbour < kKeys && GetKeyColor(neighbour) == KEY_BLACK && GetKeyRect(neighbour, b) && b.PtInRect(local)) {
                    found = neighbour;
                    break;
                }
            }
        }
        if (colour)
            *colour = GetKeyColor(found);
        return found;
    }
    if (colour)
        *colour = KEY_INVALID;
    return -1;
}

// ---- Pictures ----

int CPianoDrawer::SetKeyPressed(int key, bool pressed)
{
    m_pressed[size_t(key)] = pressed ? 1 : 0;
    return -1;
}

void CPianoDrawer::LoadPicture(int slot, int pictureIndex)
{
    LoadSlotPicture(slot, pictureIndex, "Piano pattern no invalid.", true);
}

void CPianoDrawer::DrawKey(CDC* dc, const CRect& r, int key)
{
    if (key < 0 || key >= kKeys)
        return;
    const int slot = SlotOfKey(key);
    LoadPicture(slot, slot + (IsKeyPressed(key) ? kSlots : 0));
    const SSlot& s = m_slots[size_t(slot)];
    if (!s.picture || !s.mask)
        return;
    const CSize size = s.picture->GetSize();
    CDC image;
    image.CreateCompatibleDC(dc);
    CDCObjectGuard guard(&image, image.SelectObject(s.picture));
    const CRect source(0, 0, size.cx, size.cy);
    StretchTransparentBitmap(dc, &r, &image, s.mask, &source);
}

void CPianoDrawer::Draw(CDC* dc)
{
    CRect clip;
    dc->GetClipBox(&clip);
    CDCObjectGuard font(dc, dc->SelectObject(LabelFont()));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    struct SKey {
        int key;
        CRect r;
    };
    std::vector<SKey> keys;
    for (int key = kKeys - 1; key >= 0; --key) {
        CRect r, meet;
        if (!GetKeyRect(key, r))
            continue;
        r.OffsetRect(m_origin);
        if (meet.IntersectRect(r, clip))
            keys.push_back({key, r});
    }
    for (const SKey& k : keys) {
        if (k.key != kKeys - 1)
            continue;
        // Above key 127's row lies the room of a key 128 that does not exist.
        CRect row;
        GetRowRect(k.key, row);
        if (row.top != 0) {
            CRect above(0, 0, k.r.right, row.bottom);
            above.OffsetRect(m_origin + dc->GetDrawOffset());
            dc->FillSolidRect(&above, RGB(255, 255, 255));
        }
    }
    // The white keys first, from the bottom up: a key's picture may reach a pixel into the one
    // above at some zooms, and the upper key's edge line stays on top. Then the black keys over
    // them whole.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        if (GetKeyColor(it->key) == KEY_WHITE)
            DrawKey(dc, it->r, it->key);
    for (const SKey& k : keys)
        if (GetKeyColor(k.key) == KEY_BLACK)
            DrawKey(dc, k.r, k.key);
    for (const SKey& k : keys)
        if (k.key % 12 == 0)
            DrawLabel(dc, k.r, GetNoteName(k.key, true), RGB(0, 0, 0), DT_RIGHT);
    dc->SetBkMode(oldMode);
}
