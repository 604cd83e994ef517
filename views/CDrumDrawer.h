#pragma once
// The vertical geometry of the piano roll and the picture of its keyboard column. The base draws
// the drum track's column: 128 equal rows, key 127 at the top, labelled with the drum names of the
// track's drum set; CPianoDrawer draws a keyboard on its side from key pictures and gives the roll
// its rows (a white key's row is its picture less what its black neighbours cover).
//
// The 128 keys share twelve slots, one per semitone of the octave (key % 12); each slot keeps the
// picture last drawn for it and swaps it in place when a key of the slot is drawn pressed or not.
// Heights are the pictures' heights scaled by the vertical zoom, one value at a time with integer
// truncation, so the rows of a zoom are the same wherever they are asked for. Rectangles handed
// out for drawing are moved by the origin, points asked about are moved back by it. Not a window:
// the piano roll owns one and lends it to its keyboard pane. User-interface thread.
#include "CRect.h"
#include "CString.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

class CBitmap;
class CFont;
class CDC;

class CDrumDrawer {
public:
    static constexpr int kKeys = 128;
    static constexpr int kSlots = 12;
    // The picture colour that lets what lies below show through.
    static constexpr COLORREF kTransparent = RGB(255, 0, 255);
    // Key colours.
    enum EKeyColor { KEY_WHITE = 0, KEY_BLACK = 1, KEY_INVALID = 2 };
    // The drum rows' pictures: normal, pressed.
    static const int kPictureIds[2];

    CDrumDrawer();
    virtual ~CDrumDrawer();
    CDrumDrawer(const CDrumDrawer&) = delete;
    CDrumDrawer& operator=(const CDrumDrawer&) = delete;

    // The column's keys that meet the context's clip box, with their labels.
    virtual void Draw(CDC* dc);
    int ScaleHeight(int h) const { return h * m_nZoom / 100; }
    // Answers the new total height.
    virtual int SetZoom(int percent);
    int GetZoom() const { return m_nZoom; }
    // (column width, total height).
    virtual CSize GetSize() const;
    // (column width, height of one octave).
    virtual CSize GetOctaveSize() const;
    // The width and scaled height of the picture of the slot's index in the picture table;
    // nothing for an index outside it.
    virtual CSize GetSlotSize(int slot) const;
    // The key under the point, -1 when none; colour receives its key colour (KEY_INVALID for
    // none). Rectangles count with their left and top edges, not their right and bottom.
    virtual int KeyFromPoint(CPoint p, int* colour) const;
    // The first key from 0 up whose picture spans the y (both edges included); x is not looked
    // at. Where pictures overlap the lower key wins.
    virtual int KeyFromY(CPoint p, int* colour) const;
    // Mark the key pressed or released and answer the rectangle to repaint (with the origin);
    // false for a key outside 0..127.
    virtual bool PressKey(int key, CRect& r);
    virtual bool ReleaseKey(int key, CRect& r);
    virtual int GetKeyColor(int key) const;
    // The key's picture (without the origin); false for a key whose slot is invalid.
    virtual bool GetKeyRect(int key, CRect& r) const;
    // The key's row of the roll; answers its key colour.
    virtual int GetRowRect(int key, CRect& r) const;
    virtual void SetSlotCount(int n);
    // Loads the picture of the table index into the slot (nothing when it holds it already).
    virtual void LoadPicture(int slot, int pictureIndex);
    // Stretches the key's picture, normal or pressed, into the rectangle (moved by the global
    // drawing offset).
    virtual void DrawKey(CDC* dc, const CRect& r, int key);
    // The slot's place within an octave (the top octave's slot 11 at y 0).
    virtual bool GetSlotRect(int slot, CRect& r) const;
    virtual int SlotOfKey(int key) const { return key % 12; }
    bool IsValidSlot(int slot) const { return slot >= 0 && slot < m_nSlotCount; }
    // Sets the flag; answers a second key to repaint with it, or -1.
    virtual int SetKeyPressed(int key, bool pressed);

    void SetOrigin(int x, int y) { m_origin = CPoint(x, y); }
    CPoint GetOrigin() const { return m_origin; }
    // A copy of the table of bitmap ids; ignored when count <= 0.
    void SetPatternTable(const int* ids, int count);
    // Every slot lets its picture go.
    void DeletePatternBitmaps();
    // The names of the 128 drum keys of the drum set (bank: MSB high, LSB low byte) from the tone
    // definition of the port; none without one.
    void LoadDrumNames(int port, int program, int bank);
    const CString& GetDrumName(int key) const;
    bool IsKeyPressed(int key) const { return key >= 0 && key < kKeys && m_pressed[size_t(key)] != 0; }
    // The resource id the slot's picture was loaded from, 0 for none.
    UINT GetLoadedPicture(int slot) const;

protected:
    struct SSlot {
        int black = 0;
        int advance = 0;  // unscaled, from this slot's top to the next lower slot's top
        int reserved = 0;
        CBitmap* picture = nullptr;  // owned by the picture cache
        CBitmap* mask = nullptr;
        UINT loadedId = 0;
    };
    struct SPicture {
        std::unique_ptr<CBitmap> bitmap;
        std::unique_ptr<CBitmap> mask;
    };

    // The picture table's entry made ready for a slot: a bad index shows the message (a
    // programming error); withMask builds the transparency mask.
    void LoadSlotPicture(int slot, int pictureIndex, const char* badIndexText, bool withMask);
    // The unscaled size of the table entry's picture; empty for an index outside the table.
    CSize PictureSize(int pictureIndex) const;
    // Press or release: the flag, and the rectangles to repaint.
    bool MarkKey(int key, bool pressed, CRect& r);
    // The label font, made once.
    CFont* LabelFont();
    // The keys' pictures and rows change only with the zoom and the slots: they are worked out
    // once for all 128 keys and looked up while painting and hit-testing.
    void ForgetGeometry() { m_bGeometry = false; }
    void EnsureGeometry() const;
    bool ComputeKeyRect(int key, CRect& r) const;
    // The row's label, key pressed or not, written inside the rectangle.
    void DrawLabel(CDC* dc, const CRect& r, const CString& text, COLORREF colour, UINT align);

    CPoint m_origin;
    std::array<BYTE, kKeys> m_pressed{};
    std::vector<int> m_patterns;
    std::vector<SSlot> m_slots;
    int m_nSlotCount = kSlots;
    int m_nZoom = 100;
    std::vector<CString> m_drumNames;
    // Each picture is drawn from its SVG once per drawer; slots point into here.
    std::map<UINT, SPicture> m_pictureCache;
    std::unique_ptr<CFont> m_pLabelFont;
    mutable bool m_bGeometry = false;
    mutable std::array<CRect, kKeys> m_keyRects{};
    mutable std::array<CRect, kKeys> m_rowRects{};
};
