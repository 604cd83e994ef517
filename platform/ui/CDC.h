#pragma once
// A device context draws into an image (a window's client image, a bitmap selected into a memory
// context) or a printer through QPainter. Coordinates are logical units: device = (logical - window
// origin) x viewport extent / window extent + viewport origin, the extents being 1 : 1 unless the
// mapping mode is MM_ANISOTROPIC; the clip region is kept in device units (the surface's logical
// pixels, before any HiDPI ratio; a printer's dots). Shapes are drawn without antialiasing so that
// the raster operations (XOR bands, inverted rectangles) undo themselves pixel for pixel when drawn
// twice.
//
// Any number of contexts may draw on one surface at once (a client DC made inside OnPaint, two
// client DCs): they share one painter on the surface, and each call brings the painter to its own
// context's clip and origin before it draws. Changing the clip or origin never restarts the
// painter.
#include "CBitmap.h"
#include "CBrush.h"
#include "CFont.h"
#include "CPen.h"
#include "CRect.h"
#include "CRgn.h"
#include "CString.h"
#include "WinUi.h"

#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QImage;
class QFont;
class QFontMetrics;
class QRegion;
class QTransform;
struct CDCPaintSession;

// Mapping modes and device capabilities.
enum : int { MM_TEXT = 1, MM_ANISOTROPIC = 8 };
enum : int {
    HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90,
    PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113,
};

class CDC {
public:
    CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    // A memory context: draws into the bitmap selected into it (a 1 x 1 monochrome one at first).
    // It takes the reference's pixel ratio, which bitmaps made compatible with it take in turn.
    bool CreateCompatibleDC(CDC* reference);
    // Draws into an image the caller owns (a window's client image, a print page).
    void AttachDevice(QPaintDevice* device, bool printing = false);
    // False when the surface could not be finished (a print job's file not written).
    bool ReleaseDevice();
    bool DeleteDC();
    bool IsPrinting() const { return m_bPrinting; }
    // Image pixels per logical pixel of the surface (2 on a screen scaled by two).
    double GetPixelRatio() const;
    // The bitmap goes away: a memory context falls back to its own 1 x 1 bitmap.
    void DeselectBitmap(CBitmap* bitmap);

    // Selecting returns the object selected before, so that it can be selected back.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    int SelectObject(CRgn* region) { return SelectClipRgn(region); }
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const { return m_pPen; }
    CBrush* GetCurrentBrush() const { return m_pBrush; }
    CFont* GetCurrentFont() const { return m_pFont; }
    CBitmap* GetCurrentBitmap() const { return m_pBitmap; }

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColour; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bkColour; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_nBkMode; }
    int SetROP2(int rop);
    int GetROP2() const { return m_nRop2; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return m_nTextAlign; }

    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint GetViewportOrg() const { return m_viewportOrg; }
    // The logical point that lands on the viewport origin.
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint OffsetWindowOrg(int dx, int dy);
    CPoint GetWindowOrg() const { return m_windowOrg; }
    // The offset the program's drawing helpers add to the coordinates they are given (layout
    // coordinates drawn into an off-screen bitmap of part of a view). The context keeps it and does
    // not apply it itself; it belongs to this context alone, so drawing into another one (a bitmap,
    // a print page) leaves it as it is. Answers the offset before.
    CPoint SetDrawOffset(CPoint offset);
    CPoint GetDrawOffset() const { return m_drawOffset; }
    // MM_TEXT (one logical unit a device unit, extents 1 : 1) or MM_ANISOTROPIC (the window extent
    // in logical units spans the viewport extent in device units, each axis on its own; the
    // extents stay as they were). Answers the mode before, 0 for a mode not supported.
    int SetMapMode(int mode);
    int GetMapMode() const { return m_nMapMode; }
    // Take effect in MM_ANISOTROPIC only; a zero extent is refused. Answer the extent before.
    CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
    CSize GetWindowExt() const { return m_windowExt; }
    CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
    CSize GetViewportExt() const { return m_viewportExt; }
    // Conversions round to the nearest unit. Sizes convert as distances, without the origins.
    void LPtoDP(POINT* p, int count = 1) const;
    void DPtoLP(POINT* p, int count = 1) const;
    void LPtoDP(RECT* r) const;
    void DPtoLP(RECT* r) const;
    void LPtoDP(SIZE* s) const;
    void DPtoLP(SIZE* s) const;
    // Hundredths of a millimetre to device units at the device's resolution, and on to logical.
    void HIMETRICtoDP(SIZE* s) const;
    void HIMETRICtoLP(SIZE* s) const;
    // HORZRES, VERTRES: the printable area (a window's or bitmap's surface) in device units;
    // LOGPIXELSX/Y: device units an inch (96 for screens and bitmaps); PHYSICALWIDTH/HEIGHT: the
    // paper in device units; PHYSICALOFFSETX/Y: where the printable area begins on the paper
    // (0 off paper). 0 without a device or for another index.
    int GetDeviceCaps(int index) const;

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // Draws from the current position up to, not including, the end point. An alternate pen
    // (PS_ALTERNATE, one pixel) sets every other pixel, starting with the first after a MoveTo
    // and continuing from line to line after that (so along a polyline).
    bool LineTo(int x, int y);
    bool LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return m_currentPos; }
    bool Polyline(const POINT* points, int count);
    bool Polygon(const POINT* points, int count);
    // Cubic Bézier curves: the start point, then three points (two controls and an end) per curve.
    bool PolyBezier(const POINT* points, int count);
    bool Rectangle(int l, int t, int r, int b);
    bool Rectangle(const RECT* r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    bool Ellipse(int l, int t, int r, int b);
    void FillRect(const RECT* r, CBrush* brush);
    void FillSolidRect(const RECT* r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void FrameRect(const RECT* r, CBrush* brush);
    void InvertRect(const RECT* r);
    bool InvertRgn(CRgn* region);
    void Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight);
    void DrawFocusRect(const RECT* r);
    // Three-dimensional edges in the system colours (EDGE_*, BDR_* with BF_* sides); BF_ADJUST
    // leaves the rectangle inside what was drawn.
    bool DrawEdge(RECT* r, UINT edge, UINT flags);
    // The frame of a push button (DFC_BUTTON with DFCS_BUTTONPUSH), raised or pushed; FALSE for
    // other kinds.
    bool DrawFrameControl(RECT* r, UINT type, UINT state);
    // The tracker of a dragged rectangle: erases the last frame and draws the new one, each a band
    // of the given thickness in the (halftone) brush, XORed onto the image.
    void DrawDragRect(const RECT* r, SIZE size, const RECT* last, SIZE lastSize, CBrush* brush = nullptr,
                      CBrush* lastBrush = nullptr);
    COLORREF SetPixel(int x, int y, COLORREF c);
    COLORREF GetPixel(int x, int y) const;

    bool TextOut(int x, int y, const CString& text);
    // Answers the height of the text drawn (or measured with DT_CALCRECT, which also sets r).
    int DrawText(const CString& text, RECT* r, UINT format);
    CSize GetTextExtent(const CString& text) const;
    bool GetTextMetrics(TEXTMETRIC* tm) const;
    bool GetCharWidth(UINT first, UINT last, int* widths) const;

    bool BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop);
    bool StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop);
    bool PatBlt(int x, int y, int w, int h, DWORD rop);
    // A whole bitmap blitted with its top-left at (x, y) without a context of its own: what a
    // cache of small images draws thousands of times a paint. Only between bitmaps of one kind
    // (both colour or both monochrome); false, drawing nothing, otherwise.
    bool DrawBitmap(int x, int y, CBitmap& bitmap, DWORD rop);
    // Draws a picture of the window layer (an image list's image) over what is there, keeping its
    // transparency: the part given (logical pixels of the picture) or all of it, at x, y.
    bool DrawImage(int x, int y, const QImage& image, const RECT* part = nullptr);

    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(const RECT* r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int l, int t, int r, int b);
    // The region is in device pixels; null removes the clipping.
    int SelectClipRgn(CRgn* region);
    // The clip box in logical coordinates (the whole surface when nothing clips).
    int GetClipBox(RECT* r) const;
    bool RectVisible(const RECT* r) const;

    int SaveDC();
    bool RestoreDC(int saved);  // -1 restores the last save

protected:
    void BeginOn(QPaintDevice* device);
    // A printer context answers its capabilities and measures text before its first page starts
    // the job (BeginOn), and after the job's end.
    void AttachForMeasuring(QPaintDevice* device);
    bool HasPainter() const { return m_session != nullptr; }
    QImage* TargetImage() const;

private:
    struct State;
    // The shared painter brought to this context's clip and origin; null without a surface.
    QPainter* Painter();
    void ApplyClipAndOrigin(QPainter& p) const;
    void ClipChanged();
    void ApplyPen(QPainter& p);
    void ApplyBrush(QPainter& p);
    void ApplyRop2(QPainter& p);
    QFontMetrics Metrics() const;
    int ClipType() const;

    CDCPaintSession* m_session = nullptr;
    QPaintDevice* m_pDevice = nullptr;
    CPoint m_drawOffset{0, 0};
    double m_memoryRatio = 1;  // a memory context's ratio, taken from its reference
    bool m_bPrinting = false;
    bool m_bMemory = false;
    std::unique_ptr<CBitmap> m_defaultBitmap;
    CPen* m_pPen;
    CBrush* m_pBrush;
    CFont* m_pFont;
    CBitmap* m_pBitmap = nullptr;
    COLORREF m_textColour = RGB(0, 0, 0);
    COLORREF m_bkColour = RGB(255, 255, 255);
    int m_nBkMode = OPAQUE;
    int m_nRop2 = R2_COPYPEN;
    UINT m_nTextAlign = TA_LEFT | TA_TOP;
    CPoint ToDevice(int x, int y) const;
    CPoint ToLogical(int x, int y) const;
    // The painter's transform from logical units to device units.
    QTransform DeviceTransform() const;
    void ApplyOrigin();
    void AlternateLine(QPainter& p, CPoint from, CPoint to);
    // Opaque pixels written straight into an image of 32-bit pixels, clipped as the painter clips:
    // the whole rectangle, or with parity 0 or 1 only the logical pixels whose x + y has that
    // parity (the alternate pen). False, and nothing drawn, where the painter must draw it: not an
    // image, a scaling mapping mode, a pixel ratio that is not whole, a raster operation other
    // than copying, a monochrome bitmap, a turned rectangle.
    bool FillPixels(const CRect& logical, COLORREF colour, int parity = -1);

    CPoint m_viewportOrg;
    CPoint m_windowOrg;
    int m_nMapMode = MM_TEXT;
    CSize m_windowExt{1, 1};
    CSize m_viewportExt{1, 1};
    CPoint m_currentPos;
    int m_nStylePhase = 0;  // pixels of the alternate pen's pattern drawn since the last MoveTo
    std::unique_ptr<QRegion> m_clip;  // device pixels; null when nothing clips
    std::vector<State> m_saved;
};

// DrawEdge's edges and sides, DrawFrameControl's kinds and states.
enum : UINT {
    BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER, EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
};
enum : UINT {
    BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF, BF_MIDDLE = 0x800,
    BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000,
};
enum : UINT { DFC_BUTTON = 4 };
enum : UINT { DFCS_BUTTONPUSH = 0x10, DFCS_INACTIVE = 0x100, DFCS_PUSHED = 0x200, DFCS_CHECKED = 0x400, DFCS_TRANSPARENT = 0x800 };

// The stock objects every context starts with and SelectStockObject hands out.
CGdiObject* GetStockGdiObjectPtr(int index);
// The colours of the system palette, our fixed light scheme.
COLORREF GetSysColor(int index);
// Converts a font description to the Qt font our contexts draw with.
QFont MakeQFont(const LOGFONT& lf);
