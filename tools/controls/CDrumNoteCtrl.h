#pragma once
// The key preview with one drum note at a drum-staff position (-3 to 11; kNoNote: none), between
// two magenta guide lines that mark the range of the positions.
#include "CKeyNoteCtrl.h"

class CDrumNoteCtrl : public CKeyNoteCtrl {
public:
    static constexpr int kNoNote = 99;

    void SetDrumPosition(int pos);
    int GetDrumPosition() const { return m_nPosition; }

    void DrawContent(CNoteCanvas& canvas, const RECT& content) override;

private:
    // The guide lines across the client width and the head, with the note font selected.
    void DrawDrumNote(CNoteCanvas& canvas, int pos, const RECT& client) const;

    int m_nPosition = 1;
};
