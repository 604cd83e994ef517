#pragma once
#include "CGdiObject.h"
#include "WinUi.h"

#include <memory>

class CDC;
class QFont;
class QFontMetrics;

class CFont : public CGdiObject {
public:
    bool CreateFontIndirect(const LOGFONT* lf);
    // Height in tenths of a point at the device's resolution (a printer's, 96 dots an inch for
    // screens, bitmaps and without a context), in the context's logical units.
    bool CreatePointFont(int pointSizeTenths, const char* faceName, CDC* dc = nullptr);
    // The description with lfHeight in tenths of a point, sized as CreatePointFont does.
    bool CreatePointFontIndirect(const LOGFONT* lf, CDC* dc = nullptr);
    bool CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, const char* faceName);
    // Exactly the Qt font given (a widget's font), described as well as a LOGFONT can.
    bool CreateFromQFont(const QFont& font);
    bool GetLogFont(LOGFONT* lf) const;
    bool DeleteObject() override;
    Kind GetKind() const override { return Kind::Font; }
    const LOGFONT& LogFont() const { return m_lf; }

    // The Qt font and its metrics, made once for the description and kept until it changes:
    // drawing and measuring text does not rebuild them. User-interface thread only.
    const QFont& GetQFont() const;
    const QFontMetrics& GetMetrics() const;

private:
    struct Cache;
    const Cache& Cached() const;
    LOGFONT m_lf;
    mutable std::shared_ptr<const Cache> m_cache;  // shared by copies; replaced, never changed
};
