#pragma once
// A small read-only preview of a clef and key signature, on one staff or on a grand staff
// (treble over bass), drawn in the notation font at a size that follows the control's height. A
// dialog attaches it to a blank custom window of its template (DDX_Control or
// SubclassDlgItem); it takes no input. CChordNoteCtrl and CDrumNoteCtrl add notes to it.
#include "CStatic.h"

#include <memory>

class CNoteCanvas;
class CScoreLabel;

class CKeyNoteCtrl : public CStatic {
public:
    CKeyNoteCtrl();
    ~CKeyNoteCtrl() override;

    // One staff: the staff takes the clef. A grand staff keeps treble over bass whatever is asked.
    void SetClef(int clef);
    void SetGrandStaff(BOOL grand);
    // A grand staff: both staves; one staff: its only staff.
    void SetKeySignature(int accidentals);
    int GetKeySignature() const;
    BOOL IsGrandStaff() const;

    // The whole picture for a client rectangle: the staff font for its height selected, the
    // content drawn, the font restored. Painting calls it on a white client image.
    void Render(CNoteCanvas& canvas, const RECT& client);
    // The staves (and what subclasses add) inside the rectangle, with the staff font selected.
    virtual void DrawContent(CNoteCanvas& canvas, const RECT& content);
    // The notation font's cell height for a staff area of the height (the staff glyph is 96 of
    // the cell's 244 units).
    static int StaffFontHeight(int height);

protected:
    void OnPaint() override;
    // Shows the change at once; nothing while the control has no window.
    void Repaint();
    const CScoreLabel& Upper() const { return *m_pUpper; }

private:
    std::unique_ptr<CScoreLabel> m_pUpper;  // treble (clef 0) unless set otherwise
    std::unique_ptr<CScoreLabel> m_pLower;  // bass (clef 3), shown on a grand staff
};
