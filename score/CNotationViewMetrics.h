#pragma once
// The editor views' layout numbers from the notation font: the score font made by
// CreateNotationFont, glyph widths measured on the context given in the font it holds (without
// one, the widths measured when the font was loaded), the font's cell as loaded, and a key
// signature's width as the score draws it. The application installs one (SetViewMetrics) once the font is loaded.
// User-interface thread.
#include "CViewMetrics.h"

class CNotationViewMetrics : public CViewMetrics {
public:
    // Measures the installed notation font and makes the one process-wide source the views'.
    static void Install();

    void CreateScoreFont(CFont& font, int height) override;
    int GetGlyphWidth(CDC* dc, UINT code) override;
    int GetCellHeight() override;
    int GetKeySignatureWidth(CDC* dc, const CScale& scale) override;
};
