#pragma once
// What the editor views' bar layout needs of the notation font, which the score subsystem owns:
// the score font at a cell height, the height and widths of its glyphs, its cell as loaded, and
// the width of a key signature. The score installs its source over the real font at start-up
// (SetViewMetrics); until then the built-in source stands for a font whose glyphs take no room,
// so that views without notation (the piano roll) lay their bars out alone. Tests give a view
// their own source (CKivView::SetMetrics). User-interface thread.
#include "WinTypes.h"

class CDC;
class CFont;
class CScale;

class CViewMetrics {
public:
    virtual ~CViewMetrics() = default;
    // Makes font the score font whose cell (ascent + descent) is height pixels.
    virtual void CreateScoreFont(CFont& font, int height);
    // The height (ascent + descent) of a glyph of the score font selected into dc.
    virtual int MeasureGlyphHeight(CDC* dc, UINT code);
    // A glyph's advance: on screen as measured when the notation font was loaded, on a printer
    // measured on dc with its font (device units).
    virtual int GetGlyphWidth(CDC* dc, UINT code);
    // The notation font's cell height as measured when it was loaded.
    virtual int GetCellHeight();
    // The room a key signature takes in the header of a bar, on dc with the score font selected.
    virtual int GetKeySignatureWidth(CDC* dc, const CScale& scale);
};

// The installed source (the built-in one when none is).
CViewMetrics& GetViewMetrics();
// Installs the source, which must outlive its use; null restores the built-in one.
void SetViewMetrics(CViewMetrics* metrics);
