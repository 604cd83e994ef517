#pragma once
#include "CGdiObject.h"
#include "WinUi.h"

class CDC;

class CFont : public CGdiObject {
public:
    bool CreateFontIndirect(const LOGFONT* lf);
    // Height in tenths of a point at the screen's 96 dots per inch.
    bool CreatePointFont(int pointSizeTenths, const char* faceName, CDC* dc = nullptr);
    bool CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, const char* faceName);
    bool GetLogFont(LOGFONT* lf) const;
    bool DeleteObject() override { m_bValid = false; return true; }
    Kind GetKind() const override { return Kind::Font; }
    const LOGFONT& LogFont() const { return m_lf; }

private:
    LOGFONT m_lf;
};
