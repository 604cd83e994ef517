#include "FontResources.h"

#include "CDC.h"
#include "CWnd.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Qt removes application fonts by id, the callers by path: the ids of each path, latest last.
std::map<std::string, std::vector<int>>& InstalledFonts()
{
    static std::map<std::string, std::vector<int>> fonts;
    return fonts;
}

bool IsIdentity(const MAT2* m)
{
    return m && m->eM11.value == 1 && m->eM11.fract == 0 && m->eM22.value == 1 && m->eM22.fract == 0 &&
           m->eM12.value == 0 && m->eM12.fract == 0 && m->eM21.value == 0 && m->eM21.fract == 0;
}

// The last glyph rendered for GetGlyphOutlineA and the raw font it came from. Callers ask twice
// for each glyph (its size, then its bits), and a cache fills its glyphs one after another from
// one font: the second call and the next glyph then neither render again nor look the font up.
// Forgotten when the application's fonts change. User-interface thread only.
struct SRenderedGlyph {
    QFont qfont;
    QRawFont font;
    UINT ch = 0;
    bool valid = false;  // ch's rendering below is in font
    DWORD result = 0;
    GLYPHMETRICS gm{};
    std::vector<BYTE> bits;
};

void ForgetRenderedGlyph();

SRenderedGlyph& LastRenderedGlyph()
{
    static SRenderedGlyph last;
    // The raw font goes with the application object, not after it at the program's exit.
    static const bool forgottenAtTheEnd = [] {
        qAddPostRoutine(ForgetRenderedGlyph);
        return true;
    }();
    (void)forgottenAtTheEnd;
    return last;
}

void ForgetRenderedGlyph() { LastRenderedGlyph() = SRenderedGlyph{}; }

std::function<void(UINT)>& GlyphRenderHook()
{
    static std::function<void(UINT)> hook;
    return hook;
}

// Renders the glyph of ch in font as GetGlyphOutlineA hands it out: its metrics and its ink as
// rows of bits padded to 32, the result the call returns. The font engine rasterises the glyph
// itself: a painter would hand the fills of a tall glyph to Qt's thread pool, a cost each glyph
// of a cache would pay.
void RenderGlyph(const QRawFont& font, UINT ch, SRenderedGlyph& out)
{
    out.result = GDI_ERROR;
    out.gm = GLYPHMETRICS{};
    out.bits.clear();
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(char16_t(ch))));
    if (!font.isValid() || glyphs.isEmpty() || glyphs.front() == 0)
        return;
    const quint32 glyph = glyphs.front();
    if (GlyphRenderHook())
        GlyphRenderHook()(ch);
    GLYPHMETRICS& gm = out.gm;
    gm.gmCellIncX = short(std::lround(font.advancesForGlyphIndexes(QList<quint32>{glyph}).front().x()));
    out.result = 0;
    if (font.pathForGlyph(glyph).isEmpty())
        return;
    // The coverage of each pixel, a byte a pixel (the image's top-left corner at the glyph's
    // box, from the origin on the baseline, y down), as text is drawn with the origin on a whole
    // pixel.
    const QImage image = font.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
    const QRectF box = font.boundingRect(glyph);
    if (image.isNull() || image.depth() != 8)
        return;
    const int left = int(std::lround(box.left())), top = int(std::lround(box.top()));
    auto isInk = [&image](int x, int y) { return image.constScanLine(y)[x] >= 128; };
    int x0 = image.width(), x1 = -1, y0 = image.height(), y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return;
    gm.gmBlackBoxX = UINT(x1 - x0 + 1);
    gm.gmBlackBoxY = UINT(y1 - y0 + 1);
    gm.gmptGlyphOrigin = POINT{x0 + left, -(y0 + top)};

    const DWORD stride = (gm.gmBlackBoxX + 31) / 32 * 4;
    out.result = stride * gm.gmBlackBoxY;
    out.bits.assign(out.result, 0);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (isInk(x, y))
                out.bits[DWORD(y - y0) * stride + DWORD(x - x0) / 8] |= BYTE(0x80 >> ((x - x0) % 8));
}

}  // namespace

void kiv::SetGlyphRenderHook(std::function<void(UINT)> hook) { GlyphRenderHook() = std::move(hook); }

int AddFontResourceA(const char* path)
{
    if (!path)
        return 0;
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(path));
    if (id < 0)
        return 0;
    const int faces = int(QFontDatabase::applicationFontFamilies(id).size());
    if (faces == 0) {
        QFontDatabase::removeApplicationFont(id);
        return 0;
    }
    InstalledFonts()[path].push_back(id);
    ForgetRenderedGlyph();
    return faces;
}

BOOL RemoveFontResourceA(const char* path)
{
    if (!path)
        return FALSE;
    auto it = InstalledFonts().find(path);
    if (it == InstalledFonts().end())
        return FALSE;
    QFontDatabase::removeApplicationFont(it->second.back());
    ForgetRenderedGlyph();
    it->second.pop_back();
    if (it->second.empty())
        InstalledFonts().erase(it);
    return TRUE;
}

void BroadcastFontChange()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Handles first: a window that closes while it handles the message drops out, not the loop.
    std::vector<HWND> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (CWnd* wnd = CWnd::FromWidget(widget))
            windows.push_back(wnd->m_hWnd);
    for (HWND hwnd : windows)
        if (CWnd* wnd = CWnd::FromHandle(hwnd))
            wnd->SendMessage(WM_FONTCHANGE);
}

DWORD GetGlyphOutlineA(CDC* dc, UINT ch, UINT format, GLYPHMETRICS* gm, DWORD bufferSize, void* buffer,
                       const MAT2* transform)
{
    if (!dc || !gm || format != GGO_BITMAP || !IsIdentity(transform) || !dc->GetCurrentFont() || ch > 0xFFFF)
        return GDI_ERROR;
    const QFont& qfont = dc->GetCurrentFont()->GetQFont();
    SRenderedGlyph& last = LastRenderedGlyph();
    if (!last.font.isValid() || !(qfont == last.qfont)) {
        last.font = QRawFont::fromFont(qfont);
        last.qfont = qfont;
        last.valid = false;
    }
    if (!last.valid || last.ch != ch) {
        RenderGlyph(last.font, ch, last);
        last.ch = ch;
        last.valid = true;
    }
    if (last.result == GDI_ERROR)
        return GDI_ERROR;
    *gm = last.gm;
    if (last.result == 0 || !buffer || bufferSize == 0)
        return last.result;
    if (bufferSize < last.result)
        return GDI_ERROR;
    std::memcpy(buffer, last.bits.data(), last.result);
    return last.result;
}

std::vector<SGlyphOutlineInk> GetGlyphOutlineInk(CDC* dc, const std::vector<UINT>& codes, double cell)
{
    std::vector<SGlyphOutlineInk> inks;
    if (!dc || !dc->GetCurrentFont())
        return inks;
    const QFont& requested = dc->GetCurrentFont()->GetQFont();
    QRawFont font = QRawFont::fromFont(requested);
    // Another face standing in for one not installed has glyphs of its own.
    if (!font.isValid() || font.familyName().compare(requested.family(), Qt::CaseInsensitive) != 0)
        return inks;
    // At a pixel an em unit the outline is the font's design, neither hinted nor rounded.
    font.setPixelSize(font.unitsPerEm());
    const qreal fontCell = font.ascent() + font.descent();
    if (fontCell <= 0)
        return inks;
    const double scale = cell / fontCell;
    inks.resize(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] > 0xFFFF)
            continue;
        const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(char16_t(codes[i]))));
        if (glyphs.isEmpty() || glyphs.front() == 0)
            continue;
        SGlyphOutlineInk& ink = inks[i];
        ink.found = true;
        ink.advance = font.advancesForGlyphIndexes(QList<quint32>{glyphs.front()}).front().x() * scale;
        const QRectF box = font.pathForGlyph(glyphs.front()).boundingRect();
        if (box.isEmpty())
            continue;
        ink.left = box.left() * scale;
        ink.right = box.right() * scale;
        ink.bottom = -box.bottom() * scale;
        ink.top = -box.top() * scale;
    }
    return inks;
}
