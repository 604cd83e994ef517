/*
 * Carries out GDI-style drawing calls, with their pens, brushes, fonts, regions and bitmaps, on Qt
 * paint devices. A context binds to a device through BeginOn, which joins or opens the one painter
 * session kept for that device; drawing methods then fetch the painter through Painter(), which
 * reloads clip, transform and text hint when another context used it last. Pen, brush, colours and
 * raster operation live in the context and reach the shared painter at drawing time, so a method
 * that changes the composition mode sets source-over again before it returns. Callers pass logical
 * coordinates, while the clip is kept in device units. A selected bitmap and its context point at
 * each other, and whichever goes first must cut that link. The static tables here have no locks.
 */
#include "CDC.h"

#include "UiSeams.h"
#include "WndBridge.h"

#include "UiResources.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QPaintEngine>
#include <QPrinter>
#include <QRegion>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
// The alpha byte is dropped, so a pixel read from an image compares equal to a plain RGB() value.
COLORREF FromQRgb(QRgb p) { return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p))); }
// A RECT's right and bottom lie outside it, whereas QRect::right() is the last pixel inside.
// Building from width and height bridges the two: left 10, right 15 gives width 5 and
// QRect::right() 14.
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The composition that makes a source pixel combine with the image as the pen's raster
// operation asks. Qt's raster operations keep the image opaque.
QPainter::CompositionMode Rop2Mode(int rop)
{
    switch (rop) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    // An operation not listed above is drawn as plain painting over the destination.
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// A 2 x 2 checkerboard, black where x + y is even and white where it is odd, which a texture brush
// repeats over the area. Under XOR the black pixels leave the destination alone and the white ones
// invert it, which DrawFocusRect and DrawDragRect use.
QImage HalftonePattern()
{
    QImage pattern(2, 2, QImage::Format_RGB32);
    pattern.setPixel(0, 0, 0xFF000000);
    pattern.setPixel(1, 1, 0xFF000000);
    pattern.setPixel(1, 0, 0xFFFFFFFF);
    pattern.setPixel(0, 1, 0xFFFFFFFF);
    return pattern;
}

// Null and halftone are asked about first, because the colour describes solid brushes only.
QBrush ToQBrush(const CBrush& b)
{
    if (b.IsNull())
        return Qt::NoBrush;
    if (b.IsHalftone())
        return QBrush(HalftonePattern());
    return QBrush(ToQColor(b.GetColor()));
}

// Stock objects live as long as the process and are never destroyed: a font's engine must not
// be released after Qt's font caches went at exit.
CPen* const g_stockPens = new CPen[3];
// Indexed directly by the stock constants, so WHITE_BRUSH to NULL_BRUSH must lie within 0 to 5.
CBrush* const g_stockBrushes = new CBrush[6];
// Entry 0 answers SYSTEM_FONT and entry 1 DEFAULT_GUI_FONT; both are built from the same
// description.
CFont* const g_stockFonts = new CFont[2];
bool g_stockReady = false;

// Runs its body once, at the first request for a stock object. The flag is set before the objects
// are built, so a request made during the building would not start it again.
void MakeStock()
{
    if (g_stockReady)
        return;
    g_stockReady = true;
    g_stockBrushes[WHITE_BRUSH].CreateSolidBrush(RGB(255, 255, 255));
    g_stockBrushes[LTGRAY_BRUSH].CreateSolidBrush(RGB(192, 192, 192));
    g_stockBrushes[GRAY_BRUSH].CreateSolidBrush(RGB(128, 128, 128));
    g_stockBrushes[DKGRAY_BRUSH].CreateSolidBrush(RGB(64, 64, 64));
    g_stockBrushes[BLACK_BRUSH].CreateSolidBrush(RGB(0, 0, 0));
    g_stockBrushes[NULL_BRUSH].CreateNullBrush();
    // The order white, black, null must match WHITE_PEN, BLACK_PEN and NULL_PEN, since the lookup
    // subtracts WHITE_PEN from the index.
    g_stockPens[0].CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    g_stockPens[1].CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    g_stockPens[2].CreatePen(PS_NULL, 0, 0);
    LOGFONT lf;
    // Negative, so MakeQFont takes it as an em size of 12 pixels and not as a cell height.
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "Noto Sans CJK SC");
    g_stockFonts[0].CreateFontIndirect(&lf);
    g_stockFonts[1].CreateFontIndirect(&lf);
}

}  // namespace

// Hands out a shared object that stays owned here: callers may select it but must not delete it.
// The range tests rely on the brush constants and the pen constants each being consecutive. An
// unknown index gives null, which SelectStockObject passes on to its caller.
CGdiObject* GetStockGdiObjectPtr(int index)
{
    MakeStock();
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH)
        return &g_stockBrushes[index];
    if (index >= WHITE_PEN && index <= NULL_PEN)
        return &g_stockPens[index - WHITE_PEN];
    if (index == SYSTEM_FONT)
        return &g_stockFonts[0];
    if (index == DEFAULT_GUI_FONT)
        return &g_stockFonts[1];
    return nullptr;
}

namespace {

// The colours of our light scheme, by index; SetSysColors changes them. User-interface thread.
COLORREF& SysColorEntry(int index)
{
    static COLORREF table[] = {
        RGB(0, 0, 0),        RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(240, 240, 240),  RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),  // 4 menu, 5 window
        RGB(0, 0, 0),        RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),  // 8 window text
        RGB(0, 0, 0),        RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),  // 13 highlight, 14 its text, 15 face
        RGB(160, 160, 160),  RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),  // 16 shadow, 17 grey text, 18 button text
        RGB(255, 255, 255),  RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),  // 20 light, 21 dark shadow, 22 3D light
        RGB(255, 255, 225),  RGB(0, 0, 0),                                          // 24 info
    };
    // Stands in for indices outside the table, so that a reference can still be returned. It is
    // set to black again at each such call, so a colour written through a bad index is gone by the
    // next read.
    static COLORREF none = RGB(0, 0, 0);
    if (index < 0 || index >= int(std::size(table))) {
        none = RGB(0, 0, 0);
        return none;
    }
    return table[index];
}

}  // namespace

COLORREF GetSysColor(int index) { return SysColorEntry(index); }

void WndBridge::SetSysColorEntry(int index, COLORREF colour) { SysColorEntry(index) = colour; }

// The colour is read now and kept in the brush as a plain colour; a later SetSysColorEntry does
// not reach brushes made before it.
bool CBrush::CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }

// Turns a font description into a QFont sized in pixels. The sign of the height decides its
// meaning: negative is the em size, positive the cell height, and zero is replaced by -12.
QFont MakeQFont(const LOGFONT& lf)
{
    QFont font;
    // An empty face name leaves the family of Qt's default font in place.
    if (lf.lfFaceName[0])
        font.setFamily(QString::fromUtf8(lf.lfFaceName));
    int height = lf.lfHeight == 0 ? -12 : lf.lfHeight;
    if (height < 0) {
        font.setPixelSize(-height);
    } else {
        // A positive height is the whole cell (ascent + descent); scale the em size to fit it.
        font.setPixelSize(100);
        // Measured at 100 pixels, the cell gives the scale. If it is 150 high there, a requested
        // height of 30 becomes 30 * 100 / 150 = 20 pixels. Both std::max calls guard against a
        // zero divisor and a zero size.
        int cell = QFontMetrics(font).height();
        font.setPixelSize(std::max(1, height * 100 / std::max(1, cell)));
    }
    // Weight 0 means no preference and leaves Qt's default. Other weights collapse to two: 600
    // becomes Normal, 700 becomes Bold.
    if (lf.lfWeight)
        font.setWeight(lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

// A font and its metrics, made together so that measuring and drawing go by the same QFont.
struct CFont::Cache {
    explicit Cache(const QFont& f) : font(f), metrics(f) {}
    QFont font;
    QFontMetrics metrics;  // pixel-sized fonts measure the same on every surface
};

// Copies the description, which must not be null, and builds no QFont yet: Cached() does that at
// the first use.
bool CFont::CreateFontIndirect(const LOGFONT* lf)
{
    m_lf = *lf;
    m_bValid = true;
    // Without this, Cached() would go on serving the font made from the previous description.
    m_cache.reset();
    return true;
}

// Keeps the given QFont itself for drawing and fills the LOGFONT beside it for GetLogFont. The
// description is coarser than the font, for instance in its weight, so rebuilding from it could
// give a different face.
bool CFont::CreateFromQFont(const QFont& font)
{
    LOGFONT lf;
    // QFontInfo gives a pixel size even when the font was specified in points; the minus marks it
    // as an em size.
    lf.lfHeight = -QFontInfo(font).pixelSize();
    lf.lfWeight = font.bold() ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = font.italic();
    lf.lfUnderline = font.underline();
    lf.lfStrikeOut = font.strikeOut();
    std::strncpy(lf.lfFaceName, font.family().toStdString().c_str(), sizeof lf.lfFaceName - 1);
    CreateFontIndirect(&lf);
    // Must follow CreateFontIndirect, which clears the cache.
    m_cache = std::make_shared<const Cache>(font);
    return true;
}

// Marks the font invalid for GetLogFont but keeps description and cache, so a context that still
// has it selected can go on drawing with it.
bool CFont::DeleteObject()
{
    m_bValid = false;
    return true;
}

// Builds the QFont and metrics at the first request and reuses them until the font is created
// anew. The references handed out by GetQFont and GetMetrics last no longer than that.
const CFont::Cache& CFont::Cached() const
{
    if (!m_cache)
        m_cache = std::make_shared<const Cache>(MakeQFont(m_lf));
    return *m_cache;
}

const QFont& CFont::GetQFont() const { return Cached().font; }
const QFontMetrics& CFont::GetMetrics() const { return Cached().metrics; }

bool CFont::CreatePointFont(int pointSizeTenths, const char* faceName, CDC* dc)
{
    LOGFONT lf;
    // In tenths of a point here, not in pixels: CreatePointFontIndirect converts it.
    lf.lfHeight = pointSizeTenths;
    std::strncpy(lf.lfFaceName, faceName ? faceName : "", sizeof lf.lfFaceName - 1);
    return CreatePointFontIndirect(&lf, dc);
}

// Reads lfHeight as tenths of a point and stores a copy of the description with the height in the
// context's logical units. Without a context, 96 dots per inch and no mapping are assumed.
bool CFont::CreatePointFontIndirect(const LOGFONT* lf, CDC* dc)
{
    LOGFONT sized = *lf;
    // Tenths of a point to the device's dots, then to the context's logical units.
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // 720 is 72 points to the inch times ten: 90 tenths at 96 dpi give 90 * 96 / 720 = 12 dots. A
    // context without a device reports 0 dpi, and 96 is used in its place. The product is taken in
    // 64 bits so that it cannot overflow.
    CSize height(0, int(std::int64_t(lf->lfHeight) * (dpi > 0 ? dpi : 96) / 720));
    if (dc)
        dc->DPtoLP(&height);
    // A mapping with a flipped axis can turn the sign of the converted height; taking the absolute
    // value and negating it asks for an em size in every case.
    sized.lfHeight = -std::abs(height.cy);
    return CreateFontIndirect(&sized);
}

// Gathers the arguments into a LOGFONT. MakeQFont reads face, height, weight, italic, underline
// and strike-out; the other values do not affect drawing but come back from GetLogFont.
bool CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const char* faceName)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    std::strncpy(lf.lfFaceName, faceName ? faceName : "", sizeof lf.lfFaceName - 1);
    return CreateFontIndirect(&lf);
}

// On false the caller's structure is left untouched.
bool CFont::GetLogFont(LOGFONT* lf) const
{
    if (!m_bValid)
        return false;
    *lf = m_lf;
    return true;
}

// --- regions -------------------------------------------------------------------------------

CRgn::CRgn() : m_region(std::make_unique<QRegion>()) {}
CRgn::~CRgn() = default;

// The corners may come in either order: left 10 and right 5 cover the pixels 5 to 9.
bool CRgn::CreateRectRgn(int l, int t, int r, int b)
{
    *m_region = QRegion(ToQRect(CRect(l, t, r, b)).normalized());
    m_bValid = true;
    return true;
}

bool CRgn::CreateRectRgnIndirect(const RECT* r) { return CreateRectRgn(r->left, r->top, r->right, r->bottom); }

bool CRgn::CreateFromRegion(const QRegion& region)
{
    *m_region = region;
    m_bValid = true;
    return true;
}

// Fill mode 2 selects the winding rule and other values the odd-even rule; the two differ where
// the outline crosses or overlaps itself.
bool CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    *m_region = QRegion(poly, fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    m_bValid = true;
    return true;
}

// Stores the combination of a and b in this region and answers its kind. The result is computed in
// full before it is stored, so this region may itself be an operand. RGN_COPY does not look at b,
// which may then be null, and an unknown mode leaves the region as it was.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    switch (mode) {
    case RGN_AND: *m_region = a->Region() & b->Region(); break;
    case RGN_OR: *m_region = a->Region() | b->Region(); break;
    case RGN_XOR: *m_region = a->Region() ^ b->Region(); break;
    case RGN_DIFF: *m_region = a->Region() - b->Region(); break;
    case RGN_COPY: *m_region = a->Region(); break;
    default: return RGN_ERROR;
    }
    m_bValid = true;
    // Emptiness is tested first: an empty region has no rectangles, and the count below would call
    // it complex.
    if (m_region->isEmpty())
        return NULLREGION;
    return m_region->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool CRgn::PtInRegion(int x, int y) const { return m_region->contains(QPoint(x, y)); }

int CRgn::GetRgnBox(RECT* r) const
{
    // Left plus width gives the exclusive right edge a RECT needs; QRect::right() would be one
    // short.
    QRect b = m_region->boundingRect();
    *r = CRect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
    if (m_region->isEmpty())
        return NULLREGION;
    return m_region->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void CRgn::OffsetRgn(int dx, int dy) { m_region->translate(dx, dy); }

// Empties the region but keeps the QRegion object, so m_region stays usable and PtInRegion simply
// answers false afterwards.
bool CRgn::DeleteObject()
{
    *m_region = QRegion();
    m_bValid = false;
    return true;
}

// --- bitmaps -------------------------------------------------------------------------------

namespace {
int g_failingCreations = 0;  // user-interface thread only
}

// Makes the next count calls of MakeImage answer false, counting down by one at each, just as if
// no memory for the pixels were left.
void CBitmap::FailNextCreations(int count) { g_failingCreations = count; }

CBitmap::CBitmap() = default;
CBitmap::~CBitmap()
{
    // The context must let go before the image is destroyed: DeselectBitmap ends its painter on
    // the image and moves it to its default bitmap.
    if (m_pSelectedInto)
        m_pSelectedInto->DeselectBitmap(this);
}

// Replaces the image by a new one with undefined pixels, which the caller must fill. The old image
// is deselected first, because a painter may still be open on it, and then dropped. A failure
// therefore leaves an invalid bitmap without an image and not the previous content.
bool CBitmap::MakeImage(int width, int height, double ratio)
{
    if (m_pSelectedInto)
        m_pSelectedInto->DeselectBitmap(this);
    m_image.reset();
    m_bMono = false;
    m_bValid = false;
    if (g_failingCreations > 0) {
        --g_failingCreations;
        return false;
    }
    // Zero or negative sizes become 1, so the image has at least one logical pixel.
    QSize size(std::max(1, width), std::max(1, height));
    // The size is logical and the image holds size times ratio: 10 x 10 at a ratio of 1.5 takes 15
    // x 15 pixels.
    auto image = std::make_unique<QImage>(size * ratio, QImage::Format_RGB32);
    if (image->isNull())
        return false;  // Qt answers a null image when the pixels cannot be had
    image->setDevicePixelRatio(ratio);
    m_image = std::move(image);
    m_bValid = true;
    return true;
}

// The bitmap takes the context's pixel ratio, so a copy between the two needs no scaling. It
// starts out black, since a new QImage is not initialised.
bool CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    if (!MakeImage(width, height, dc ? dc->GetPixelRatio() : 1.0))
        return false;
    m_image->fill(0xFF000000);
    return true;
}

bool CBitmap::CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits)
{
    // The bits describe pixels one for one: such a bitmap has no HiDPI ratio.
    if (!CreateCompatibleBitmap(nullptr, width, height))
        return false;
    // Set after the creation, because MakeImage clears the flag.
    m_bMono = bitsPerPixel == 1;
    if (m_bMono) {
        m_image->fill(0xFFFFFFFF);
        if (bits) {
            // Rows of a monochrome bitmap are padded to 16 bits; a set bit is white.
            const auto* p = static_cast<const BYTE*>(bits);
            // The stride in bytes: a width of 16 gives (31 / 16) * 2 = 2 and a width of 17 gives
            // (32 / 16) * 2 = 4.
            int stride = ((width + 15) / 16) * 2;
            // The highest bit of a byte is its leftmost pixel: x = 10 is found in byte 1 under the
            // mask 0x80 >> 2 = 0x20.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    m_image->setPixel(x, y, (p[y * stride + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFF : 0xFF000000);
        }
    } else if (bits) {
        // The source must hold 4 bytes a pixel in rows of width * 4 bytes without padding. The
        // image's rows are addressed through scanLine, so its own pitch does not matter here.
        for (int y = 0; y < height; ++y)
            std::memcpy(m_image->scanLine(y), static_cast<const BYTE*>(bits) + y * width * 4, size_t(width) * 4);
    }
    return true;
}

// The same image as a compatible bitmap, and GetBits reaches its pixels. With a ratio above 1 the
// rows are longer than width * 4 bytes, so walk them by GetPitch and GetPixelSize.
bool CBitmap::CreateDIBSection32(CDC* dc, int width, int height) { return CreateCompatibleBitmap(dc, width, height); }

// Takes over a picture as opaque 32-bit pixels, the format the monochrome conversions and direct
// pixel access count on. A null picture gives an invalid bitmap and the answer false.
bool CBitmap::LoadFromImage(const QImage& image)
{
    if (m_pSelectedInto)
        m_pSelectedInto->DeselectBitmap(this);
    m_image = std::make_unique<QImage>(image.convertToFormat(QImage::Format_RGB32));
    m_bMono = false;
    m_bValid = !m_image->isNull();
    return m_bValid;
}

bool CBitmap::LoadBitmap(UINT resourceId) { return LoadBitmap(resourceId, 1.0); }

// Renders the resource's SVG at the pixel size for the given ratio, so it stays sharp on dense
// screens: 16 x 16 at ratio 2 gives 32 x 32 pixels that still measure 16 x 16 in GetSize. If the
// resource is missing or unreadable, the bitmap keeps what it held.
bool CBitmap::LoadBitmap(UINT resourceId, double pixelRatio)
{
    const SBitmapResource* res = kiv::FindBitmap(resourceId);
    if (!res || pixelRatio <= 0)
        return false;
    QSvgRenderer svg(QByteArray(res->svg));
    if (!svg.isValid())
        return false;
    const QSize size = QSize(std::max(1, res->width), std::max(1, res->height)) * pixelRatio;
    QImage image(size, QImage::Format_RGB32);
    // The format has no transparency, so parts the SVG leaves open show this white.
    image.fill(Qt::white);
    QPainter p(&image);
    svg.render(&p);
    // Drawing must be finished before the image is handed on.
    p.end();
    if (!LoadFromImage(image))
        return false;
    // Set last, because the picture was rendered pixel for pixel; from here on GetSize divides by
    // the ratio.
    m_image->setDevicePixelRatio(pixelRatio);
    return true;
}

// The pointer lasts until the image is replaced or deleted; without an image it is null.
std::uint32_t* CBitmap::GetBits() { return m_image ? reinterpret_cast<std::uint32_t*>(m_image->bits()) : nullptr; }
int CBitmap::GetPitch() const { return m_image ? int(m_image->bytesPerLine()) : 0; }
double CBitmap::GetPixelRatio() const { return m_image ? m_image->devicePixelRatio() : 1.0; }
CSize CBitmap::GetPixelSize() const { return m_image ? CSize(m_image->width(), m_image->height()) : CSize(); }

// The size in logical units, rounded to the nearest: 15 pixels at a ratio of 1.5 are 10.
// GetPixelSize gives the undivided count.
CSize CBitmap::GetSize() const
{
    if (!m_image)
        return CSize();
    QSizeF size = m_image->deviceIndependentSize();
    return CSize(int(size.width() + 0.5), int(size.height() + 0.5));
}

bool CBitmap::DeleteObject()
{
    if (m_pSelectedInto)
        m_pSelectedInto->DeselectBitmap(this);
    m_image.reset();
    m_bValid = false;
    return true;
}

// --- device context ------------------------------------------------------------------------

struct CDC::State {
    // Pen, brush and font are saved as pointers, so an object selected at SaveDC must still exist
    // when RestoreDC selects it again.
    CPen* pen;
    CBrush* brush;
    CFont* font;
    COLORREF text, bk;
    int bkMode, rop2;
    UINT align;
    CPoint vp;
    CPoint wo;
    int mapMode;
    CSize windowExt, viewportExt;
    // No value means no clip was set, which is different from an empty region, where nothing
    // shows.
    std::optional<QRegion> clip;
};

// The one painter of a surface, shared by every context drawing there. Qt allows one active
// painter per paint device; sharing it lets a client DC draw while OnPaint's context lives.
struct CDCPaintSession {
    QPainter painter;
    // The contexts attached to this session; when the last one leaves, ReleaseDevice ends the
    // painter and removes the entry.
    int users = 0;
    const CDC* owner = nullptr;  // the context whose clip and origin the painter holds
};

namespace {

// Open sessions by device address. The contexts hold plain pointers to the sessions, whose
// addresses stay put when the table grows because each is allocated on its own.
std::unordered_map<const QPaintDevice*, std::unique_ptr<CDCPaintSession>>& Sessions()
{
    static std::unordered_map<const QPaintDevice*, std::unique_ptr<CDCPaintSession>> sessions;  // UI thread only
    return sessions;
}

}  // namespace

// Starting with stock objects keeps the three pointers from being null, which the drawing methods
// count on without testing. SelectObject keeps that rule by ignoring null.
CDC::CDC()
{
    m_pPen = static_cast<CPen*>(GetStockGdiObjectPtr(BLACK_PEN));
    m_pBrush = static_cast<CBrush*>(GetStockGdiObjectPtr(WHITE_BRUSH));
    m_pFont = static_cast<CFont*>(GetStockGdiObjectPtr(DEFAULT_GUI_FONT));
}

CDC::~CDC()
{
    // The painter has to end before the bitmap link is cut and before the default bitmap, a
    // member, is destroyed along with its image.
    ReleaseDevice();
    if (m_pBitmap)
        m_pBitmap->m_pSelectedInto = nullptr;
}

// Called when a selected bitmap is about to lose its image or is wanted by another context. The
// context falls back to its default bitmap, so it still has something to draw on.
void CDC::DeselectBitmap(CBitmap* bitmap)
{
    if (m_pBitmap != bitmap)
        return;
    bitmap->m_pSelectedInto = nullptr;
    m_pBitmap = m_defaultBitmap.get();
    // Moving to the other image releases the painter on the old one, which the caller may be about
    // to destroy.
    BeginOn(m_pBitmap ? m_pBitmap->Image() : nullptr);
}

// Binds the context to a device, sharing the session if the device already has one. With a null
// device, or when the painter cannot begin, the context stays detached: Painter() answers null and
// drawing does nothing.
void CDC::BeginOn(QPaintDevice* device)
{
    if (m_session && m_pDevice == device)
        return;
    ReleaseDevice();
    if (!device)
        return;
    auto& slot = Sessions()[device];
    if (!slot) {
        slot = std::make_unique<CDCPaintSession>();
        if (!slot->painter.begin(device)) {
            // The slot was just added for this device; left behind, it would make the next context
            // join a painter that is not active.
            Sessions().erase(device);
            return;
        }
        slot->painter.setRenderHint(QPainter::Antialiasing, false);
    }
    // Ownership is not taken here; the first Painter() call sees another owner and loads this
    // context's state.
    m_session = slot.get();
    ++m_session->users;
    m_pDevice = device;
}

void CDC::ApplyClipAndOrigin(QPainter& p) const
{
    // The clip is in device units, and setClipRegion reads it through the current transform, so
    // the transform is reset first and set last. With a viewport origin of x = 10 still in force,
    // a clip from 0 to 50 would land on 10 to 60.
    p.resetTransform();
    if (m_clip)
        p.setClipRegion(*m_clip);
    else
        p.setClipping(false);
    p.setTransform(DeviceTransform());
    // A monochrome bitmap holds black and white only: text drawn into it is not smoothed.
    p.setRenderHint(QPainter::TextAntialiasing, !(m_pBitmap && m_pBitmap->IsMonochrome()));
}

// The way for drawing methods to reach the painter. It hands over clip, transform and text hint
// when another context drew last, but not pen, brush or font, so a method has to set those it
// uses. Null means there is no open painter.
QPainter* CDC::Painter()
{
    if (!m_session)
        return nullptr;
    if (m_session->owner != this) {
        ApplyClipAndOrigin(m_session->painter);
        m_session->owner = this;
    }
    return &m_session->painter;
}

// Nothing is needed while another context owns the painter: Painter() loads the new clip when this
// one draws again.
void CDC::ClipChanged()
{
    if (m_session && m_session->owner == this)
        ApplyClipAndOrigin(m_session->painter);
}

// The printing flag makes Metrics measure against the device and lets LineTo add its hairlines.
void CDC::AttachDevice(QPaintDevice* device, bool printing)
{
    m_bPrinting = printing;
    BeginOn(device);
}

// Sets the device without opening a painter: capabilities and text sizes can be asked for, while
// drawing calls find no painter and fail.
void CDC::AttachForMeasuring(QPaintDevice* device)
{
    ReleaseDevice();
    m_bPrinting = true;
    m_pDevice = device;
}

// Leaves the session and, as its last user, ends the painter. The answer is that of
// QPainter::end(), or true when other contexts still draw there or none was open.
bool CDC::ReleaseDevice()
{
    bool finished = true;
    if (m_session) {
        // Cleared so that a later context at the same address is not taken for the one whose state
        // the painter holds.
        if (m_session->owner == this)
            m_session->owner = nullptr;
        if (--m_session->users == 0) {
            finished = m_session->painter.end();
            // Looks the session up by m_pDevice, so it must come before that pointer is cleared;
            // m_session dangles from here until it is reset below.
            Sessions().erase(m_pDevice);
        }
        m_session = nullptr;
    }
    m_pDevice = nullptr;
    return finished;
}

// A memory context answers with the ratio of the context it was made for, not that of its bitmap.
// Its default bitmap has ratio 1, and bitmaps created from it would otherwise lose the screen's
// density.
double CDC::GetPixelRatio() const
{
    if (m_bMemory)
        return m_memoryRatio;
    return m_pDevice ? m_pDevice->devicePixelRatio() : 1.0;
}

// Starts the context on a monochrome bitmap of 1 x 1. It is a real selected bitmap, so the first
// SelectObject returns it and the caller can put it back later.
bool CDC::CreateCompatibleDC(CDC* reference)
{
    m_bMemory = true;
    m_memoryRatio = reference ? reference->GetPixelRatio() : 1.0;
    m_defaultBitmap = std::make_unique<CBitmap>();
    m_defaultBitmap->CreateBitmap(1, 1, 1, 1, nullptr);
    m_pBitmap = m_defaultBitmap.get();
    m_pBitmap->m_pSelectedInto = this;
    BeginOn(m_pBitmap->Image());
    return true;
}

bool CDC::DeleteDC()
{
    ReleaseDevice();
    return true;
}

// The device type is tested before the cast; widgets and printers give null, and callers take that
// as having no pixels to reach directly.
QImage* CDC::TargetImage() const
{
    if (!m_pDevice || m_pDevice->devType() != QInternal::Image)
        return nullptr;
    return static_cast<QImage*>(m_pDevice);
}

// Keeps the pointer only, so the pen must outlive its selection. Null changes nothing and returns
// the current pen; the brush and font versions follow the same rules.
CPen* CDC::SelectObject(CPen* pen)
{
    CPen* old = m_pPen;
    if (pen)
        m_pPen = pen;
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    CBrush* old = m_pBrush;
    if (brush)
        m_pBrush = brush;
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    CFont* old = m_pFont;
    if (font)
        m_pFont = font;
    return old;
}

// Works on memory contexts alone and needs a bitmap that has an image; otherwise it answers null
// and changes nothing. On success the previous bitmap comes back with its link to this context
// cut.
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    if (!m_bMemory || !bitmap || !bitmap->Image())
        return nullptr;
    CBitmap* old = m_pBitmap;
    if (old)
        old->m_pSelectedInto = nullptr;
    if (bitmap->m_pSelectedInto && bitmap->m_pSelectedInto != this)
        bitmap->m_pSelectedInto->DeselectBitmap(bitmap);  // one context at a time, as classic bitmaps are
    m_pBitmap = bitmap;
    bitmap->m_pSelectedInto = this;
    if (m_session && m_session->owner == this)
        m_session->owner = nullptr;  // the render hints depend on the bitmap
    BeginOn(bitmap->Image());
    return old;
}

// GetKind tells the real type, which makes the casts valid; the answer is the object that was
// selected before.
CGdiObject* CDC::SelectStockObject(int index)
{
    CGdiObject* obj = GetStockGdiObjectPtr(index);
    if (!obj)
        return nullptr;
    switch (obj->GetKind()) {
    case CGdiObject::Kind::Pen: return SelectObject(static_cast<CPen*>(obj));
    case CGdiObject::Kind::Brush: return SelectObject(static_cast<CBrush*>(obj));
    case CGdiObject::Kind::Font: return SelectObject(static_cast<CFont*>(obj));
    default: return nullptr;
    }
}

// This setter and those below it only store the value and return the old one. The painter learns
// of it at the next drawing call that needs it.
COLORREF CDC::SetTextColor(COLORREF c) { return std::exchange(m_textColour, c); }
COLORREF CDC::SetBkColor(COLORREF c) { return std::exchange(m_bkColour, c); }
int CDC::SetBkMode(int mode) { return std::exchange(m_nBkMode, mode); }
int CDC::SetROP2(int rop) { return std::exchange(m_nRop2, rop); }
UINT CDC::SetTextAlign(UINT align) { return std::exchange(m_nTextAlign, align); }

namespace {

// a x b / c rounded to the nearest integer, halves away from zero, without overflow on the way.
int ScaleRounded(std::int64_t a, std::int64_t b, std::int64_t c)
{
    // The product is taken in 64 bits. c must not be zero, which holds because SetWindowExt and
    // SetViewportExt refuse zero extents.
    const std::int64_t n = a * b;
    // Half the divisor is added to the magnitudes and the sign is put back afterwards: 7 * 1 / 2
    // gives (7 + 1) / 2 = 4, and -7 gives -4.
    const std::int64_t q = (std::llabs(n) + std::llabs(c) / 2) / std::llabs(c);
    return int((n < 0) != (c < 0) ? -q : q);
}

}  // namespace

// Builds the mapping device = (logical - window origin) * viewport extent / window extent +
// viewport origin. In MM_TEXT the extents play no part and only the shift remains.
QTransform CDC::DeviceTransform() const
{
    if (m_nMapMode == MM_TEXT)
        return QTransform::fromTranslate(m_viewportOrg.x - m_windowOrg.x, m_viewportOrg.y - m_windowOrg.y);
    // Window extent 100 and viewport extent 200 give a scale of 2. With window origin 10 and
    // viewport origin 5 the shift is 5 - 10 * 2 = -15, which puts logical 10 on device 5.
    const double sx = double(m_viewportExt.cx) / m_windowExt.cx;
    const double sy = double(m_viewportExt.cy) / m_windowExt.cy;
    return QTransform(sx, 0, 0, sy, m_viewportOrg.x - m_windowOrg.x * sx, m_viewportOrg.y - m_windowOrg.y * sy);
}

// The mapping of DeviceTransform in whole numbers, rounded to the nearest. Widening before the
// subtraction keeps far-apart coordinates from overflowing.
CPoint CDC::ToDevice(int x, int y) const
{
    return CPoint(ScaleRounded(std::int64_t(x) - m_windowOrg.x, m_viewportExt.cx, m_windowExt.cx) + m_viewportOrg.x,
                  ScaleRounded(std::int64_t(y) - m_windowOrg.y, m_viewportExt.cy, m_windowExt.cy) + m_viewportOrg.y);
}

// The inverse of ToDevice up to rounding. With a window extent of 1, a viewport extent of 2 and
// both origins 0, device 1 becomes logical 1, which maps back to device 2.
CPoint CDC::ToLogical(int x, int y) const
{
    return CPoint(ScaleRounded(std::int64_t(x) - m_viewportOrg.x, m_windowExt.cx, m_viewportExt.cx) + m_windowOrg.x,
                  ScaleRounded(std::int64_t(y) - m_viewportOrg.y, m_windowExt.cy, m_viewportExt.cy) + m_windowOrg.y);
}

// Changes the transform alone: a clip already set on the painter stays where it is on the device.
void CDC::ApplyOrigin()
{
    if (m_session && m_session->owner == this)
        m_session->painter.setTransform(DeviceTransform());
}

// Two modes are supported; others are refused with 0. Going back to MM_TEXT resets the extents to
// 1, so that ToDevice and ToLogical shift without scaling there.
int CDC::SetMapMode(int mode)
{
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC)
        return 0;
    const int old = std::exchange(m_nMapMode, mode);
    if (mode == MM_TEXT) {
        m_windowExt = CSize(1, 1);
        m_viewportExt = CSize(1, 1);
    }
    ApplyOrigin();
    return old;
}

// The new extent counts only in MM_ANISOTROPIC and when neither side is zero, as both become
// divisors. The current value is returned even when the new one is refused. A negative extent is
// allowed and flips its axis.
CSize CDC::SetWindowExt(int cx, int cy)
{
    const CSize old = m_windowExt;
    if (m_nMapMode == MM_ANISOTROPIC && cx != 0 && cy != 0) {
        m_windowExt = CSize(cx, cy);
        ApplyOrigin();
    }
    return old;
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    const CSize old = m_viewportExt;
    if (m_nMapMode == MM_ANISOTROPIC && cx != 0 && cy != 0) {
        m_viewportExt = CSize(cx, cy);
        ApplyOrigin();
    }
    return old;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    CPoint old = m_viewportOrg;
    m_viewportOrg = CPoint(x, y);
    ApplyOrigin();
    return old;
}

CPoint CDC::SetDrawOffset(CPoint offset)
{
    const CPoint old = m_drawOffset;
    m_drawOffset = offset;
    return old;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    CPoint old = m_windowOrg;
    m_windowOrg = CPoint(x, y);
    ApplyOrigin();
    return old;
}

CPoint CDC::OffsetWindowOrg(int dx, int dy)
{
    return SetWindowOrg(m_windowOrg.x + dx, m_windowOrg.y + dy);
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    return SetViewportOrg(m_viewportOrg.x + dx, m_viewportOrg.y + dy);
}

void CDC::LPtoDP(POINT* p, int count) const
{
    for (int i = 0; i < count; ++i)
        p[i] = ToDevice(p[i].x, p[i].y);
}

void CDC::DPtoLP(POINT* p, int count) const
{
    for (int i = 0; i < count; ++i)
        p[i] = ToLogical(p[i].x, p[i].y);
}

// The corners are mapped one by one and not put in order: on a flipped axis left may come out
// greater than right, and the clip methods normalise for that reason.
void CDC::LPtoDP(RECT* r) const
{
    const CPoint topLeft = ToDevice(r->left, r->top), bottomRight = ToDevice(r->right, r->bottom);
    *r = CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void CDC::DPtoLP(RECT* r) const
{
    const CPoint topLeft = ToLogical(r->left, r->top), bottomRight = ToLogical(r->right, r->bottom);
    *r = CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

// A size has no position, so only the extents apply and the origins are left out.
void CDC::LPtoDP(SIZE* s) const
{
    s->cx = ScaleRounded(s->cx, m_viewportExt.cx, m_windowExt.cx);
    s->cy = ScaleRounded(s->cy, m_viewportExt.cy, m_windowExt.cy);
}

void CDC::DPtoLP(SIZE* s) const
{
    s->cx = ScaleRounded(s->cx, m_windowExt.cx, m_viewportExt.cx);
    s->cy = ScaleRounded(s->cy, m_windowExt.cy, m_viewportExt.cy);
}

// 2540 units make an inch, so at 96 dpi a length of 1000 becomes 1000 * 96 / 2540 = 37.8, rounded
// to 38. Without a device the dpi is 0 and so is the result.
void CDC::HIMETRICtoDP(SIZE* s) const
{
    constexpr int kHimetricInch = 2540;
    s->cx = ScaleRounded(s->cx, GetDeviceCaps(LOGPIXELSX), kHimetricInch);
    s->cy = ScaleRounded(s->cy, GetDeviceCaps(LOGPIXELSY), kHimetricInch);
}

void CDC::HIMETRICtoLP(SIZE* s) const
{
    HIMETRICtoDP(s);
    DPtoLP(s);
}

// Without a device the answer is 0, and callers that divide by it or scale with it must allow for
// that. A printer answers in its own dots; other devices report 96 dpi whatever their pixel ratio,
// which keeps point sizes in logical pixels.
int CDC::GetDeviceCaps(int index) const
{
    if (!m_pDevice)
        return 0;
    constexpr int kScreenDpi = 96;  // the unit our screen fonts and point sizes are made for
    const auto* printer = dynamic_cast<const QPrinter*>(m_pDevice);
    const double ratio = m_pDevice->devicePixelRatio();
    const int width = printer ? m_pDevice->width() : int(m_pDevice->width() / ratio + 0.5);
    const int height = printer ? m_pDevice->height() : int(m_pDevice->height() / ratio + 0.5);
    // The paper and the printable area on it, in the printer's dots.
    auto paper = [&] { return printer->pageLayout().fullRectPixels(printer->resolution()); };
    auto printable = [&] { return printer->pageLayout().paintRectPixels(printer->resolution()); };
    switch (index) {
    case HORZRES: return width;
    case VERTRES: return height;
    case LOGPIXELSX: return printer ? printer->resolution() : kScreenDpi;
    case LOGPIXELSY: return printer ? printer->resolution() : kScreenDpi;
    case PHYSICALWIDTH: return printer ? paper().width() : width;
    case PHYSICALHEIGHT: return printer ? paper().height() : height;
    // How far the printable area lies inside the paper's edge; outside printing there is no such
    // margin.
    case PHYSICALOFFSETX: return printer ? printable().left() - paper().left() : 0;
    case PHYSICALOFFSETY: return printer ? printable().top() - paper().top() : 0;
    default: return 0;
    }
}

// Sets the whole pen anew at every call, since the shared painter may still hold one from another
// method or context.
void CDC::ApplyPen(QPainter& p)
{
    if (m_pPen->GetStyle() == PS_NULL) {
        p.setPen(Qt::NoPen);
        return;
    }
    QPen pen(ToQColor(m_pPen->GetColor()));
    // Width 0 is Qt's cosmetic pen, one device pixel wide under any scaling; widths 0 and 1 both
    // end up there.
    pen.setWidth(m_pPen->GetWidth() <= 1 ? 0 : m_pPen->GetWidth());
    // A flat cap leaves the last pixel of a one-pixel line out, as LineTo must.
    pen.setCapStyle(m_pPen->GetWidth() <= 1 ? Qt::FlatCap : Qt::RoundCap);
    switch (m_pPen->GetStyle()) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    // One unit on and one off.
    case PS_ALTERNATE: pen.setDashPattern({1, 1}); break;
    default: break;
    }
    p.setPen(pen);
}

void CDC::ApplyBrush(QPainter& p) { p.setBrush(ToQBrush(*m_pBrush)); }
void CDC::ApplyRop2(QPainter& p) { p.setCompositionMode(Rop2Mode(m_nRop2)); }

// Restarts the alternate pattern, so a new line begins with a set pixel; successive LineTo calls
// carry the phase on.
CPoint CDC::MoveTo(int x, int y)
{
    m_nStylePhase = 0;
    return std::exchange(m_currentPos, CPoint(x, y));
}

namespace {

// A strip of alternating logical pixels (the first set, the second clear ...) in the colour, at a
// whole pixel ratio: a line of the alternate pen is one unscaled blit of part of it, and lands on
// whole logical pixels at any screen scale.
const QImage& AlternateStrip(QRgb colour, bool vertical, int ratio)
{
    // Longer lines are put together from several blits in AlternateLine.
    static constexpr int kLength = 4096;  // logical pixels
    struct Strip {
        QRgb colour;
        bool vertical;
        int ratio;
        QImage image;
    };
    // Up to 16 strips are kept, and a new one then pushes out the oldest. The returned reference
    // lasts until a later call adds a strip, because the vector may move its elements.
    static std::vector<Strip> strips;  // user-interface thread only
    for (const Strip& s : strips)
        if (s.colour == colour && s.vertical == vertical && s.ratio == ratio)
            return s.image;
    if (strips.size() >= 16)
        strips.erase(strips.begin());
    // One logical pixel more than kLength, so that a piece of full length can also start at the
    // clear pixel 1.
    const int along = (kLength + 1) * ratio;
    QImage image(vertical ? ratio : along, vertical ? along : ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // i / ratio is the logical pixel: at a ratio of 2, columns 0 and 1 are set, 2 and 3 stay
    // clear, 4 and 5 are set.
    for (int i = 0; i < along; ++i)
        if ((i / ratio) % 2 == 0)
            for (int j = 0; j < ratio; ++j)
                image.setPixel(vertical ? j : i, vertical ? i : j, colour);
    image.setDevicePixelRatio(ratio);
    strips.push_back({colour, vertical, ratio, std::move(image)});
    return strips.back().image;
}

}  // namespace

// QPainter's fill costs about a fifth of a microsecond a call before it sets a pixel, and its
// drawing of the alternate pen's strip at a screen scale of 2 goes through its scaling path: a roll
// of thousands of notes and a grid of a hundred dotted lines spent most of a repaint there.
bool CDC::FillPixels(const CRect& logical, COLORREF colour, int parity)
{
    // Writes straight into the target image when the result equals that of the painter; otherwise
    // it answers false with nothing drawn, and the caller must draw another way. A negative parity
    // fills the rectangle, while 0 or 1 sets the pixels whose logical x + y has that parity.
    // Painter() must have been called first, so that this context owns the session and the
    // composition mode read below is meant for it.
    QImage* image = TargetImage();
    if (!image || !m_session || m_session->owner != this || m_nMapMode != MM_TEXT ||
        (m_pBitmap && m_pBitmap->IsMonochrome()) || logical.right < logical.left || logical.bottom < logical.top)
        return false;
    // These formats keep a pixel as one 32-bit word of alpha, red, green and blue, so one value
    // serves for all three.
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    // Only whole ratios put a logical pixel on whole image pixels; at 1.5 the painter has to do
    // it.
    const qreal exactRatio = image->devicePixelRatio();
    const int ratio = int(std::lround(exactRatio));
    // With an opaque colour, source-over and source both simply replace the pixel; other modes
    // need the destination's value.
    const QPainter::CompositionMode mode = m_session->painter.compositionMode();
    if (ratio < 1 || std::abs(exactRatio - ratio) > 1e-9 ||
        (mode != QPainter::CompositionMode_SourceOver && mode != QPainter::CompositionMode_Source))
        return false;
    // In MM_TEXT the mapping is a pure shift, which brings the rectangle into the device units the
    // clip uses.
    const QPoint shift(m_viewportOrg.x - m_windowOrg.x, m_viewportOrg.y - m_windowOrg.y);
    const QRect device = ToQRect(logical).translated(shift);
    // Full alpha makes the word valid for the premultiplied format too.
    const QRgb pixel = 0xFF000000u | (QRgb(GetRValue(colour)) << 16) | (QRgb(GetGValue(colour)) << 8) | GetBValue(colour);
    // The painter draws into the image's pixels as they were when it began: write those, never a
    // detached copy.
    uchar* bits = const_cast<uchar*>(image->constBits());
    const qsizetype pitch = image->bytesPerLine();
    auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + qsizetype(y) * pitch); };
    auto write = [&](const QRect& part) {
        // Device units become image pixels here, cut to the image so that no write leaves the
        // buffer.
        const QRect pixels = QRect(part.topLeft() * ratio, part.size() * ratio) & image->rect();
        if (pixels.isEmpty())
            return;
        const size_t bytes = size_t(pixels.width()) * sizeof(QRgb);
        if (parity < 0) {
            // One row filled, the others copied from it: a copy runs at memory speed, a fill
            // loop of ours does not.
            QRgb* first = row(pixels.top()) + pixels.left();
            std::fill_n(first, pixels.width(), pixel);
            for (int y = pixels.top() + 1; y <= pixels.bottom(); ++y)
                std::memcpy(row(y) + pixels.left(), first, bytes);
            return;
        }
        // Logical pixel by logical pixel (in device units here), each ratio x ratio image pixels.
        const QRect whole = part & QRect(QPoint(0, 0), image->size() / ratio);
        for (int dy = whole.top(); dy <= whole.bottom(); ++dy)
            for (int dx = whole.left(); dx <= whole.right(); ++dx) {
                // The shift is taken out again, so the pattern hangs on logical coordinates and
                // moves with the content when the origin changes by an odd amount.
                if (((dx - shift.x() + dy - shift.y()) & 1) != parity)
                    continue;
                for (int y = dy * ratio; y < (dy + 1) * ratio; ++y)
                    std::fill_n(row(y) + dx * ratio, ratio, pixel);
            }
    };
    // Writing past the painter also bypasses its clip, so the clip's rectangles are applied by
    // hand.
    if (!m_clip) {
        write(device);
    } else {
        for (const QRect& r : *m_clip)
            if (const QRect part = device & r; !part.isEmpty())
                write(part);
    }
    // True also when the clip or the image's edge left nothing to write: the request is dealt with
    // and needs no second attempt.
    return true;
}

// Draws a one-pixel line that sets every second pixel, by the fastest of three ways that fits:
// pixels written directly, a ready-made strip copied by the painter, or single pixels. The start
// is included and the end left out; the phase kept in m_nStylePhase lets the next segment continue
// the pattern without a doubled or missing dot at the joint.
void CDC::AlternateLine(QPainter& p, CPoint from, CPoint to)
{
    const QColor colour = ToQColor(m_pPen->GetColor());
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int count = std::max(std::abs(dx), std::abs(dy));  // pixels drawn, the end one left out
    if (count == 0)
        return;
    const double exactRatio = m_pDevice ? m_pDevice->devicePixelRatioF() : 1.0;
    const int ratio = std::max(1, int(std::lround(exactRatio)));
    // R2_NOT inverts what is there and cannot use a coloured strip, so it goes pixel by pixel
    // below.
    if ((dx == 0 || dy == 0) && m_nRop2 != R2_NOT) {
        // The pixels from the current position on are numbered 0, 1, ... along the line; those
        // whose number plus the pattern's phase is even are set, whichever way the line runs.
        const int lowX = dx >= 0 ? from.x : from.x - count + 1;
        // A line running up from y = 10 to 5 draws the pixels 10 to 6, so its low end is 10 - 5 +
        // 1 = 6.
        const int lowY = dy >= 0 ? from.y : from.y - count + 1;
        const CRect line = dy == 0 ? CRect(lowX, from.y, lowX + count, from.y + 1) : CRect(from.x, lowY, from.x + 1, lowY + count);
        // Turns the phase into the parity of x + y: from (3, 0) with phase 1 it is (3 - 1) & 1 =
        // 0, so x = 4, 6 and so on are set, the pixels numbered 1 and 3 from the start.
        if (FillPixels(line, m_pPen->GetColor(), (from.x + from.y - m_nStylePhase) & 1)) {
            m_nStylePhase = (m_nStylePhase + count) & 1;
            return;
        }
    }
    if ((dx == 0 || dy == 0) && m_nRop2 != R2_NOT && std::abs(exactRatio - ratio) < 0.01) {
        const bool vertical = dx == 0;
        const QImage& strip = AlternateStrip(colour.rgb(), vertical, ratio);
        const int step = vertical ? (dy > 0 ? 1 : -1) : (dx > 0 ? 1 : -1);
        // The spare pixel is taken off, so a piece starting at phase 1 still fits inside the
        // strip.
        const int length = (vertical ? strip.height() : strip.width()) / ratio - 1;
        int done = 0;
        while (done < count) {
            // The strip's pixel 0 is set: start it at the pattern's phase.
            const int phase = (m_nStylePhase + done) & 1;
            const int n = std::min(count - done, length);
            const int first = (vertical ? from.y : from.x) + step * done;
            const int low = step > 0 ? first : first - n + 1;
            // Walking backwards, the pattern at the low end is that of the last pixel.
            const int lowPhase = step > 0 ? phase : (phase + n - 1) & 1;
            // The source rectangle counts the strip's image pixels, hence the factor ratio; the
            // target point is in logical units.
            if (vertical)
                p.drawImage(QPointF(from.x, low), strip, QRectF(0, lowPhase * ratio, ratio, n * ratio));
            else
                p.drawImage(QPointF(low, from.y), strip, QRectF(lowPhase * ratio, 0, n * ratio, ratio));
            done += n;
        }
    } else {
        // Any other slope, pixel by pixel along the line.
        for (int i = 0; i < count; ++i) {
            // Pixels where number plus phase is odd are the gaps.
            if (((m_nStylePhase + i) & 1) != 0)
                continue;
            // The longer axis advances one pixel a step and the other is rounded: for dx = 4, dy =
            // 2 and phase 0, steps 0 and 2 set (0, 0) and (2, 1) relative to the start.
            const int px = from.x + int(std::lround(double(dx) * i / count));
            const int py = from.y + int(std::lround(double(dy) * i / count));
            p.fillRect(QRect(px, py, 1, 1), m_nRop2 == R2_NOT ? QColor(Qt::black) : colour);
        }
    }
    m_nStylePhase = (m_nStylePhase + count) & 1;
}

namespace {

// A strip one logical unit wide on a page is thinner than a pixel where the print preview shows
// the page small, and a fill that covers no pixel centre sets none: a hairline (one device pixel
// wherever the page is shown) through the strip's middle keeps every line of the page in sight.
// A page written as PDF needs none: its strips keep their width, and its readers draw them.
void DrawHairlineAlong(QPainter& p, const QColor& colour, const QRect& strip, bool vertical)
{
    QPen hair(colour);
    hair.setWidth(0);
    hair.setCosmetic(true);
    hair.setCapStyle(Qt::FlatCap);
    p.setPen(hair);
    // As a QRectF, a strip one unit wide at x = 10 has its centre at 10.5, the middle that the
    // hairline follows.
    const QRectF r(strip);
    if (vertical)
        p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    else
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
}

}  // namespace

// Draws from the current position up to, but not including, the given point, which then becomes
// the current position. Alternate pens, straight solid hairlines and all other lines take separate
// paths. Without a painter the position stays as it was.
bool CDC::LineTo(int x, int y)
{
    QPainter* p = Painter();
    if (!p)
        return false;
    ApplyRop2(*p);
    if (m_pPen->GetWidth() <= 1 && m_pPen->GetStyle() == PS_ALTERNATE) {
        AlternateLine(*p, m_currentPos, CPoint(x, y));
    } else if (m_pPen->GetWidth() <= 1 && m_pPen->GetStyle() == PS_SOLID && (x == m_currentPos.x || y == m_currentPos.y)) {
        // Straight one-pixel lines as filled strips, exact at both ends.
        CRect r(std::min(m_currentPos.x, x), std::min(m_currentPos.y, y), std::max(m_currentPos.x, x),
                std::max(m_currentPos.y, y));
        // A zero-length line comes this way too: its height is 0, the rectangle is empty and
        // nothing is drawn.
        if (x == m_currentPos.x) {
            r.right = r.left + 1;
            // Upwards the start pixel counts and the end one does not, so the strip moves down by
            // one: from y = 10 to 5 it covers 6 to 10. The branch below does the same for lines
            // running left.
            if (y < m_currentPos.y) r.OffsetRect(0, 1), r.bottom = m_currentPos.y + 1;
        } else {
            r.bottom = r.top + 1;
            if (x < m_currentPos.x) r.OffsetRect(1, 0), r.right = m_currentPos.x + 1;
        }
        // FillPixels refuses targets that are not images, so pages reach the painter's fill and,
        // unless they are written as PDF, the hairline.
        if (!r.IsRectEmpty() && !FillPixels(r, m_pPen->GetColor())) {
            p->fillRect(ToQRect(r), ToQColor(m_pPen->GetColor()));
            if (m_bPrinting && p->paintEngine() && p->paintEngine()->type() != QPaintEngine::Pdf)
                DrawHairlineAlong(*p, ToQColor(m_pPen->GetColor()), ToQRect(r), x == m_currentPos.x);
        }
    } else {
        ApplyPen(*p);
        p->drawLine(m_currentPos.x, m_currentPos.y, x, y);
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_currentPos = CPoint(x, y);
    return true;
}

// Joins the points by LineTo, so the alternate pattern runs on across the corners and the last
// point is left out. Current position and phase are restored afterwards, as if no line had been
// drawn.
bool CDC::Polyline(const POINT* points, int count)
{
    if (count < 1)
        return false;
    CPoint saved = m_currentPos;
    int savedPhase = m_nStylePhase;
    MoveTo(points[0]);
    for (int i = 1; i < count; ++i)
        LineTo(points[i]);
    m_currentPos = saved;
    m_nStylePhase = savedPhase;
    return true;
}

// Needs a start point and three more for each curve, two control points and an end: 4, 7 or 10
// points pass, 5 or 6 are refused.
bool CDC::PolyBezier(const POINT* points, int count)
{
    QPainter* p = Painter();
    if (!p || count < 4 || (count - 1) % 3 != 0)
        return false;
    QPainterPath path(QPointF(points[0].x, points[0].y));
    for (int i = 1; i + 2 < count; i += 3)
        path.cubicTo(QPointF(points[i].x, points[i].y), QPointF(points[i + 1].x, points[i + 1].y),
                     QPointF(points[i + 2].x, points[i + 2].y));
    ApplyPen(*p);
    ApplyRop2(*p);
    // The painter may still hold a brush from an earlier shape, which would fill the curve.
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// The last point is joined to the first, and the inside is filled with the context's brush.
bool CDC::Polygon(const POINT* points, int count)
{
    QPainter* p = Painter();
    if (!p || count < 2)
        return false;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    ApplyPen(*p);
    ApplyBrush(*p);
    ApplyRop2(*p);
    p->drawPolygon(poly);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

namespace {

// A one-pixel frame as four strips that never overlap, so that it also XORs exactly.
template <class Fill>
void FrameStrips(const CRect& rc, Fill fill)
{
    if (rc.IsRectEmpty())
        return;
    // At a width or height of up to 2 the frame has no inside, so one fill covers it; separate
    // strips would overlap or have no length.
    if (rc.Width() <= 2 || rc.Height() <= 2) {
        fill(ToQRect(rc));
        return;
    }
    // Top and bottom take the corners, and the sides fill the rows between: a 5 x 4 frame is 5 + 5
    // + 2 + 2 = 14 pixels, each touched once.
    fill(QRect(rc.left, rc.top, rc.Width(), 1));
    fill(QRect(rc.left, rc.bottom - 1, rc.Width(), 1));
    fill(QRect(rc.left, rc.top + 1, 1, rc.Height() - 2));
    fill(QRect(rc.right - 1, rc.top + 1, 1, rc.Height() - 2));
}

}  // namespace

// The corners may come in either order, and right and bottom lie outside the figure. Solid
// one-pixel outlines are made of filled strips for exact pixels; wider or patterned pens go
// through Qt's outline drawing.
bool CDC::Rectangle(int l, int t, int r, int b)
{
    QPainter* p = Painter();
    if (!p)
        return false;
    CRect rc(l, t, r, b);
    rc.NormalizeRect();
    ApplyRop2(*p);
    bool nullPen = m_pPen->GetStyle() == PS_NULL;
    if (nullPen) {
        // Without an outline the filled area is one pixel smaller on the right and bottom.
        if (!m_pBrush->IsNull() && rc.Width() > 1 && rc.Height() > 1)
            p->fillRect(QRect(rc.left, rc.top, rc.Width() - 1, rc.Height() - 1), ToQBrush(*m_pBrush));
    } else if (m_pPen->GetWidth() <= 1 && m_pPen->GetStyle() == PS_SOLID) {
        // Only the inside is filled, clear of the frame, because under an XOR operation a pixel
        // drawn twice would change back.
        if (!m_pBrush->IsNull() && rc.Width() > 2 && rc.Height() > 2)
            p->fillRect(QRect(rc.left + 1, rc.top + 1, rc.Width() - 2, rc.Height() - 2), ToQBrush(*m_pBrush));
        QColor outline = ToQColor(m_pPen->GetColor());
        FrameStrips(rc, [&](const QRect& part) { p->fillRect(part, outline); });
    } else {
        ApplyPen(*p);
        ApplyBrush(*p);
        // Qt's outline reaches one pixel past the rectangle's width and height, so both are
        // reduced by one to stay inside r and b.
        p->drawRect(QRect(rc.left, rc.top, rc.Width() - 1, rc.Height() - 1));
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// The box excludes r and b; one more is taken off because Qt draws the outline at the far edge
// itself.
bool CDC::Ellipse(int l, int t, int r, int b)
{
    QPainter* p = Painter();
    if (!p)
        return false;
    ApplyPen(*p);
    ApplyBrush(*p);
    ApplyRop2(*p);
    p->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// Paints plainly, without regard to the context's raster operation; a null brush leaves the area
// alone.
void CDC::FillRect(const RECT* r, CBrush* brush)
{
    if (!brush || brush->IsNull())
        return;
    if (QPainter* p = Painter())
        p->fillRect(ToQRect(*r), ToQBrush(*brush));
}

void CDC::FillSolidRect(const RECT* r, COLORREF c)
{
    // Painter() has to come first, because FillPixels works only for the context that owns the
    // session.
    if (QPainter* p = Painter(); p && !FillPixels(CRect(*r), c))
        p->fillRect(ToQRect(*r), ToQColor(c));
    m_bkColour = c;  // the familiar side effect callers of FillSolidRect rely on
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c)
{
    CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, c);
}

void CDC::FrameRect(const RECT* r, CBrush* brush)
{
    QPainter* p = brush ? Painter() : nullptr;
    if (!p)
        return;
    // A halftone brush has a pattern in place of one colour, so it needs a QBrush of its own.
    if (brush->IsHalftone()) {
        QBrush pattern = ToQBrush(*brush);
        FrameStrips(CRect(*r), [&](const QRect& part) { p->fillRect(part, pattern); });
    } else {
        QColor colour = ToQColor(brush->GetColor());
        FrameStrips(CRect(*r), [&](const QRect& part) { p->fillRect(part, colour); });
    }
}

// Inverting the same rectangle twice brings back the original pixels. The fill colour plays no
// part in this mode.
void CDC::InvertRect(const RECT* r)
{
    QPainter* p = Painter();
    if (!p)
        return;
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    p->fillRect(ToQRect(*r), Qt::black);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool CDC::InvertRgn(CRgn* region)
{
    QPainter* p = region ? Painter() : nullptr;
    if (!p)
        return false;
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    // The rectangles of a QRegion do not overlap, so no pixel is inverted twice.
    for (const QRect& part : region->Region())
        p->fillRect(part, Qt::black);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// The light strips stop one pixel short, which leaves the top right and bottom left corners to the
// bottomRight colour. FillSolidRect also leaves that colour behind as the background colour.
void CDC::Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight)
{
    CRect rc(*r);
    FillSolidRect(rc.left, rc.top, rc.Width() - 1, 1, topLeft);
    FillSolidRect(rc.left, rc.top, 1, rc.Height() - 1, topLeft);
    FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), bottomRight);
    FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, bottomRight);
}

// Drawing the same frame a second time removes it, since XOR with the same pattern cancels itself.
void CDC::DrawFocusRect(const RECT* r)
{
    QPainter* p = Painter();
    if (!p)
        return;
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QBrush pattern(HalftonePattern());
    FrameStrips(CRect(*r), [&](const QRect& part) { p->fillRect(part, pattern); });
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

namespace {

// The colours of one border of an edge: top-left, bottom-right.
std::pair<COLORREF, COLORREF> BorderColours(UINT border, bool soft)
{
    // The soft style swaps the two light shades between the outer and inner raised borders, and
    // the two dark ones between the sunken borders; the bottom-right colours stay the same. The
    // default covers the sunken inner border.
    switch (border) {
    case BDR_RAISEDOUTER: return {GetSysColor(soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW)};
    case BDR_RAISEDINNER: return {GetSysColor(soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW)};
    case BDR_SUNKENOUTER: return {GetSysColor(soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)};
    default: return {GetSysColor(soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT)};
    }
}

}  // namespace

// Draws up to two rings, first the outer and then the inner, working on a copy that shrinks as it
// goes. The caller's rectangle changes only with BF_ADJUST, when it receives what is left inside.
bool CDC::DrawEdge(RECT* r, UINT edge, UINT flags)
{
    if (!r)
        return false;
    CRect rc(*r);
    const bool soft = flags & BF_SOFT;
    for (UINT border : {edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER), edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)}) {
        if (!border || rc.IsRectEmpty())
            continue;
        auto [topLeft, bottomRight] = BorderColours(border, soft);
        if (flags & BF_FLAT)
            topLeft = bottomRight = GetSysColor(COLOR_BTNSHADOW);
        if (flags & BF_TOP)
            FillSolidRect(rc.left, rc.top, rc.Width(), 1, topLeft);
        if (flags & BF_LEFT)
            FillSolidRect(rc.left, rc.top, 1, rc.Height(), topLeft);
        // Drawn after top and left, the bottom and right strips win the corners they share with
        // them.
        if (flags & BF_BOTTOM)
            FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, bottomRight);
        if (flags & BF_RIGHT)
            FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), bottomRight);
        // Only the sides that were drawn move inwards. A 10 x 10 rectangle with both rings on all
        // four sides leaves 6 x 6.
        rc.left += (flags & BF_LEFT) ? 1 : 0;
        rc.top += (flags & BF_TOP) ? 1 : 0;
        rc.right -= (flags & BF_RIGHT) ? 1 : 0;
        rc.bottom -= (flags & BF_BOTTOM) ? 1 : 0;
    }
    if ((flags & BF_MIDDLE) && !rc.IsRectEmpty())
        FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    if (flags & BF_ADJUST)
        *r = rc;
    return true;
}

// Handles push buttons and answers false for other controls. A checked button looks like a pressed
// one, and the caller's rectangle is not changed.
bool CDC::DrawFrameControl(RECT* r, UINT type, UINT state)
{
    if (!r || type != DFC_BUTTON || !(state & DFCS_BUTTONPUSH))
        return false;
    CRect rc(*r);
    UINT flags = BF_RECT | BF_SOFT | ((state & DFCS_TRANSPARENT) ? 0u : UINT(BF_MIDDLE));
    DrawEdge(&rc, (state & (DFCS_PUSHED | DFCS_CHECKED)) ? UINT(EDGE_SUNKEN) : UINT(EDGE_RAISED), flags);
    return true;
}

// Moves a drag outline by XOR: the old band is drawn again to erase it, and the new one is drawn.
// A null last starts the outline, and a null r removes it. For the erasing to work, the old
// rectangle, size and brush must be those of the previous call.
void CDC::DrawDragRect(const RECT* r, SIZE size, const RECT* last, SIZE lastSize, CBrush* brush, CBrush* lastBrush)
{
    QPainter* p = Painter();
    if (!p)
        return;
    auto band = [](const RECT* rc, SIZE sz) {
        CRect outer(*rc);
        CRect inner(outer.left + sz.cx, outer.top + sz.cy, outer.right - sz.cx, outer.bottom - sz.cy);
        QRegion region(ToQRect(outer));
        // Where the size leaves no inside, the band is the whole rectangle.
        if (!inner.IsRectEmpty())
            region -= QRegion(ToQRect(inner));
        return region;
    };
    CBrush halftone;
    halftone.CreateHalftoneBrush();
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // Where the old and the new band share a brush, XOR the two regions' difference only, so the
    // shared part does not flicker.
    QRegion newBand = r ? band(r, size) : QRegion();
    QRegion oldBand = last ? band(last, lastSize) : QRegion();
    // A missing new brush means halftone, and a missing old one means the same as the new.
    CBrush* newBrush = brush ? brush : &halftone;
    CBrush* oldBrush = lastBrush ? lastBrush : newBrush;
    if (oldBrush == newBrush || (!brush && !lastBrush)) {
        for (const QRect& part : newBand ^ oldBand)
            p->fillRect(part, ToQBrush(*newBrush));
    } else {
        // With different brushes the shared part does not cancel out, so the old band is erased in
        // full before the new one is drawn.
        for (const QRect& part : oldBand)
            p->fillRect(part, ToQBrush(*oldBrush));
        for (const QRect& part : newBand)
            p->fillRect(part, ToQBrush(*newBrush));
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Sets one logical pixel, which is 2 x 2 image pixels at a ratio of 2, and answers the colour
// asked for; COLORREF(-1) tells that there was no painter.
COLORREF CDC::SetPixel(int x, int y, COLORREF c)
{
    QPainter* p = Painter();
    if (!p)
        return COLORREF(-1);
    p->fillRect(QRect(x, y, 1, 1), ToQColor(c));
    return c;
}

// Reads images only. The point goes through the mapping and then the pixel ratio, so the first
// image pixel of the logical one is read. COLORREF(-1) means no image or a point outside it.
COLORREF CDC::GetPixel(int x, int y) const
{
    QImage* image = TargetImage();
    if (!image)
        return COLORREF(-1);
    qreal dpr = image->devicePixelRatio();
    const CPoint at = ToDevice(x, y);
    int px = int(at.x * dpr), py = int(at.y * dpr);
    if (!image->valid(px, py))
        return COLORREF(-1);
    return FromQRgb(image->pixel(px, py));
}

bool CDC::TextOut(int x, int y, const CString& text)
{
    QPainter* p = Painter();
    if (!p)
        return false;
    p->setFont(m_pFont->GetQFont());
    QString s = QString::fromUtf8(text.c_str());
    const QFontMetrics fm = Metrics();
    int width = fm.horizontalAdvance(s);
    int left = x;
    // TA_CENTER contains the bit of TA_RIGHT, so it is compared in full and tested first;
    // TA_BASELINE and TA_BOTTOM below are related in the same way.
    if ((m_nTextAlign & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (m_nTextAlign & TA_RIGHT)
        left = x - width;
    int top = y;
    if ((m_nTextAlign & TA_BASELINE) == TA_BASELINE)
        top = y - fm.ascent();
    else if (m_nTextAlign & TA_BOTTOM)
        top = y - fm.height();
    if (m_nBkMode == OPAQUE)
        p->fillRect(QRect(left, top, width, fm.height()), ToQColor(m_bkColour));
    p->setPen(ToQColor(m_textColour));
    // Qt places text by its baseline, so the ascent is added to the cell's top.
    p->drawText(QPoint(left, top + fm.ascent()), s);
    return true;
}

// Lays text out in a rectangle and returns its height, or 0 when it should draw but has no
// painter. With DT_CALCRECT it only measures and works without a painter.
int CDC::DrawText(const CString& text, RECT* r, UINT format)
{
    QString s = QString::fromUtf8(text.c_str());
    // A doubled ampersand is parked as a private-use character while single ones are removed, then
    // comes back as one: "&Save && Quit" becomes "Save & Quit". The marked letter is not
    // underlined.
    if (!(format & DT_NOPREFIX))
        s.replace(QLatin1String("&&"), QString(QChar(0xE000))).remove(QLatin1Char('&')).replace(QChar(0xE000), QLatin1Char('&'));
    int flags = 0;
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical centring and bottom alignment count for single-line text only; other text starts at
    // the top.
    if (format & DT_SINGLELINE)
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    QRect rect = ToQRect(*r);
    const QFontMetrics fm = Metrics();
    if (format & DT_END_ELLIPSIS)
        s = fm.elidedText(s, Qt::ElideRight, rect.width());
    // The rectangle's width limits the measurement only when words wrap; otherwise a zero-size box
    // lets the text take its natural extent.
    QRect bound = fm.boundingRect(rect.width() > 0 && (format & DT_WORDBREAK) ? rect : QRect(rect.topLeft(), QSize(0, 0)),
                                  flags | Qt::TextDontClip, s);
    if (format & DT_CALCRECT) {
        // Left and top stay as they are; only the far edges follow the text.
        r->right = r->left + bound.width();
        r->bottom = r->top + bound.height();
        return bound.height();
    }
    QPainter* p = Painter();
    if (!p)
        return 0;
    p->setFont(m_pFont->GetQFont());
    if (m_nBkMode == OPAQUE)
        p->fillRect(fm.boundingRect(rect, flags, s), ToQColor(m_bkColour));
    p->setPen(ToQColor(m_textColour));
    p->drawText(rect, flags, s);
    return bound.height();
}

QFontMetrics CDC::Metrics() const
{
    // A printer measures at its own resolution; screens and images share the font's metrics.
    if (m_bPrinting && m_pDevice)
        return QFontMetrics(m_pFont->GetQFont(), m_pDevice);
    return m_pFont->GetMetrics();
}

namespace {

std::function<void()>& TextMeasureHook()
{
    static std::function<void()> hook;
    return hook;
}

// Called by GetTextExtent, GetTextMetrics and GetCharWidth, one count a call; text measured inside
// TextOut and DrawText is not counted.
void CountTextMeasure()
{
    if (TextMeasureHook())
        TextMeasureHook()();
}

}  // namespace

// Replaces the previous hook; an empty function switches the counting off.
void kiv::SetTextMeasureHook(std::function<void()> hook) { TextMeasureHook() = std::move(hook); }

// The width is the pen's advance and the height that of a whole line, so an empty text has width 0
// but full height.
CSize CDC::GetTextExtent(const CString& text) const
{
    CountTextMeasure();
    const QFontMetrics fm = Metrics();
    return CSize(fm.horizontalAdvance(QString::fromUtf8(text.c_str())), fm.height());
}

bool CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
    CountTextMeasure();
    const QFontMetrics fm = Metrics();
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmExternalLeading = fm.leading();
    return true;
}

// Both ends are included, so widths needs room for last - first + 1 values. Each code is taken as
// one UTF-16 unit.
bool CDC::GetCharWidth(UINT first, UINT last, int* widths) const
{
    CountTextMeasure();
    const QFontMetrics fm = Metrics();
    for (UINT c = first; c <= last; ++c)
        *widths++ = fm.horizontalAdvance(QChar(char16_t(c)));
    return true;
}

namespace {

QPainter::CompositionMode BlitMode(DWORD rop)
{
    switch (rop) {
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    // Other codes are treated as a plain copy, which replaces the destination.
    default: return QPainter::CompositionMode_Source;
    }
}

}  // namespace

// Draws an image, or a part of it given in the image's logical units, at (x, y) without scaling
// its logical size. The part is cut to the image, and the first pixel that remains lands on (x,
// y). Nothing left to draw still counts as success.
bool CDC::DrawImage(int x, int y, const QImage& image, const RECT* part)
{
    QPainter* p = Painter();
    if (!p || image.isNull())
        return false;
    const qreal ratio = image.devicePixelRatio();
    QRect from(QPoint(0, 0), (QSizeF(image.size()) / ratio).toSize());
    if (part)
        from &= ToQRect(*part);
    if (from.isEmpty())
        return true;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The source rectangle is in image pixels: for an image of ratio 2, a part of 16 x 16 reads 32
    // x 32 pixels.
    p->drawImage(QRect(QPoint(x, y), from.size()), image,
                 QRectF(QPointF(from.topLeft()) * ratio, QSizeF(from.size()) * ratio));
    return true;
}

bool CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop)
{
    return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

// Copies from another context's image, scaling when the sizes differ and converting between
// monochrome and colour where only one side is monochrome. BitBlt is the case of equal sizes.
bool CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop)
{
    QPainter* p = Painter();
    if (!p)
        return false;
    // These operations read no source, so they are settled before src is looked at, and it may be
    // null.
    if (rop == DSTINVERT || rop == PATCOPY || rop == PATINVERT || rop == BLACKNESS || rop == WHITENESS)
        return PatBlt(x, y, w, h, rop);
    QImage* source = src ? src->TargetImage() : nullptr;
    if (!source)
        return false;
    const qreal ratio = source->devicePixelRatio();
    CRect fromDevice(sx, sy, sx + sw, sy + sh);
    src->LPtoDP(&fromDevice);
    // Source coordinates go through the source context's mapping and then its pixel ratio: sx = 10
    // and sw = 20 at ratio 2 read the pixels from 20 up to 60.
    const QRect from(QPoint(fromDevice.left, fromDevice.top) * ratio, QSize(fromDevice.Width(), fromDevice.Height()) * ratio);
    const QRect to(x, y, w, h);
    bool srcMono = src->m_pBitmap && src->m_pBitmap->IsMonochrome();
    bool dstMono = m_pBitmap && m_pBitmap->IsMonochrome();
    p->setCompositionMode(BlitMode(rop));
    // When source and target are the same image, as in scrolling, the copy below is needed, so
    // that overlapping pixels are read before they are overwritten.
    if (srcMono == dstMono && source != TargetImage()) {
        p->drawImage(to, *source, from);  // straight from the source: no copy of its pixels
    } else {
        QImage part = source->copy(from);
        if (dstMono && !srcMono) {
            // Colour to monochrome: the source context's background colour becomes white, all else black.
            QRgb key = ToQColor(src->m_bkColour).rgb();
            // The top byte of an RGB32 pixel carries no meaning, so it is set before the
            // comparison; the key has full alpha.
            for (int py = 0; py < part.height(); ++py) {
                auto* line = reinterpret_cast<QRgb*>(part.scanLine(py));
                for (int px = 0; px < part.width(); ++px)
                    line[px] = (line[px] | 0xFF000000) == key ? 0xFFFFFFFF : 0xFF000000;
            }
        } else if (srcMono && !dstMono) {
            // Monochrome to colour: white becomes this context's background colour, black its text colour.
            QRgb white = ToQColor(m_bkColour).rgb(), black = ToQColor(m_textColour).rgb();
            for (int py = 0; py < part.height(); ++py) {
                auto* line = reinterpret_cast<QRgb*>(part.scanLine(py));
                for (int px = 0; px < part.width(); ++px)
                    line[px] = (line[px] & 0xFFFFFF) ? white : black;
            }
        }
        p->drawImage(to, part);
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// Draws a bitmap without selecting it into a context. Mixed monochrome and colour is refused,
// because the conversion is done in StretchBlt, and so is drawing the target onto itself.
bool CDC::DrawBitmap(int x, int y, CBitmap& bitmap, DWORD rop)
{
    QPainter* p = Painter();
    QImage* image = bitmap.Image();
    const bool targetMono = m_pBitmap && m_pBitmap->IsMonochrome();
    if (!p || !image || bitmap.IsMonochrome() != targetMono || image == TargetImage())
        return false;
    if (rop == DSTINVERT || rop == PATCOPY || rop == PATINVERT || rop == BLACKNESS || rop == WHITENESS)
        return PatBlt(x, y, bitmap.GetSize().cx, bitmap.GetSize().cy, rop);
    p->setCompositionMode(BlitMode(rop));
    // The target size is logical, so a bitmap of ratio 2 lands pixel for pixel on a surface of
    // ratio 2.
    p->drawImage(QRect(QPoint(x, y), QSize(bitmap.GetSize().cx, bitmap.GetSize().cy)), *image);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// Fills without a source. Negative sizes reach back from the start: x = 10 with w = -4 covers 6 to
// 9.
bool CDC::PatBlt(int x, int y, int w, int h, DWORD rop)
{
    QPainter* p = Painter();
    if (!p)
        return false;
    QRect rect = QRect(x, y, w, h).normalized();
    switch (rop) {
    case DSTINVERT:
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(rect, Qt::black);
        break;
    case PATINVERT:
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->fillRect(rect, ToQBrush(*m_pBrush));
        break;
    // Black and white rely on the painter standing at source-over, which the methods that change
    // the mode restore.
    case BLACKNESS: p->fillRect(rect, Qt::black); break;
    case WHITENESS: p->fillRect(rect, Qt::white); break;
    default:
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(rect, ToQBrush(*m_pBrush));
        break;
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// A context without a clip counts as a simple region. Empty is tested before the rectangle count,
// which would be 0.
int CDC::ClipType() const
{
    if (!m_clip)
        return SIMPLEREGION;
    if (m_clip->isEmpty())
        return NULLREGION;
    return m_clip->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

namespace {

QRect Surface(const QPaintDevice* device)
{
    if (!device)
        return QRect();
    const qreal ratio = device->devicePixelRatio();
    return QRect(0, 0, int(device->width() / ratio + 0.5), int(device->height() / ratio + 0.5));
}

}  // namespace

// The rectangle is converted once and kept in device units, so later changes of origin or extent
// do not move the clip.
int CDC::IntersectClipRect(int l, int t, int r, int b)
{
    CRect rc(l, t, r, b);
    LPtoDP(&rc);
    rc.NormalizeRect();  // a turned axis turns the rectangle
    QRect device = ToQRect(rc);
    if (m_clip)
        *m_clip &= QRegion(device);
    else
        m_clip = std::make_unique<QRegion>(device);
    ClipChanged();
    return ClipType();
}

int CDC::ExcludeClipRect(int l, int t, int r, int b)
{
    CRect rc(l, t, r, b);
    LPtoDP(&rc);
    rc.NormalizeRect();  // a turned axis turns the rectangle
    QRect device = ToQRect(rc);
    // There must be something to cut from, so a context without a clip starts from its whole
    // surface.
    if (!m_clip)
        m_clip = std::make_unique<QRegion>(Surface(m_pDevice));
    *m_clip -= QRegion(device);
    ClipChanged();
    return ClipType();
}

// Copies the region and takes its coordinates as device units, without the mapping. Null removes
// the clip, and changing the region afterwards has no effect here.
int CDC::SelectClipRgn(CRgn* region)
{
    if (region)
        m_clip = std::make_unique<QRegion>(region->Region());
    else
        m_clip.reset();
    ClipChanged();
    return ClipType();
}

// The clip's bounding box within the surface, converted back to logical units. The answer is
// NULLREGION also when a clip exists but lies wholly outside the surface.
int CDC::GetClipBox(RECT* r) const
{
    QRect surface = Surface(m_pDevice);
    QRect box = m_clip ? (m_clip->boundingRect() & surface) : surface;
    CRect logical(box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
    DPtoLP(&logical);
    logical.NormalizeRect();
    *r = logical;
    if (box.isEmpty())
        return NULLREGION;
    return ClipType();
}

// Tested against the clip's bounding box, so with a complex clip true can also be answered for a
// rectangle lying in a gap between its parts.
bool CDC::RectVisible(const RECT* r) const
{
    CRect box;
    GetClipBox(&box);
    CRect inter;
    return inter.IntersectRect(box, *r);
}

// Pushes the drawing state and answers its level, counted from 1. The selected bitmap, the current
// position and the phase of the alternate pen are not part of it.
int CDC::SaveDC()
{
    State s{m_pPen, m_pBrush, m_pFont, m_textColour, m_bkColour, m_nBkMode, m_nRop2, m_nTextAlign,
            m_viewportOrg, m_windowOrg, m_nMapMode, m_windowExt, m_viewportExt, {}};
    if (m_clip)
        s.clip = *m_clip;
    m_saved.push_back(std::move(s));
    return int(m_saved.size());
}

// A positive number names a level and a negative one counts back from the newest: with 3 saved, -1
// gives 3 + 1 - 1 = 3 and -3 gives 1. The restored level and those above it are dropped; an
// unknown level changes nothing.
bool CDC::RestoreDC(int saved)
{
    if (saved < 0)
        saved = int(m_saved.size()) + 1 + saved;
    if (saved < 1 || saved > int(m_saved.size()))
        return false;
    // Copied out first, because the shrinking below destroys the saved entry.
    State s = m_saved[size_t(saved - 1)];
    m_saved.resize(size_t(saved - 1));
    m_pPen = s.pen;
    m_pBrush = s.brush;
    m_pFont = s.font;
    m_textColour = s.text;
    m_bkColour = s.bk;
    m_nBkMode = s.bkMode;
    m_nRop2 = s.rop2;
    m_nTextAlign = s.align;
    m_viewportOrg = s.vp;
    m_windowOrg = s.wo;
    // Mode and extents are assigned directly; SetWindowExt and SetViewportExt would refuse the
    // extents outside MM_ANISOTROPIC.
    m_nMapMode = s.mapMode;
    m_windowExt = s.windowExt;
    m_viewportExt = s.viewportExt;
    ApplyOrigin();
    if (s.clip)
        m_clip = std::make_unique<QRegion>(*s.clip);
    else
        m_clip.reset();
    ClipChanged();
    return true;
}
