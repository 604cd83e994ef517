#pragma once
// The key preview with the tones of a chord as notes on it: the owner picks the chord
// (SetChord, InvertChord) and then builds the notes (RebuildNotes). The stems of the chord point
// the way most of its notes ask for, the upper note of a second sits on the other side of the
// stem, and only the outermost note draws the flags.
#include "CKeyNoteCtrl.h"
#include "ChordToneTable.h"

#include <memory>
#include <vector>

class CNoteItem;

class CChordNoteCtrl : public CKeyNoteCtrl {
public:
    // C major (60, 64, 67), whole notes, no inversion.
    CChordNoteCtrl();
    ~CChordNoteCtrl() override;

    // The tones of the type's row, no inversion. The notes stay as they are until RebuildNotes.
    BOOL SetChord(int root, int type);
    // Moves the lowest tone up an octave (+1) or the highest down (-1). FALSE, with nothing
    // changed, when a note would leave 0..127. The notes stay until RebuildNotes.
    BOOL InvertChord(int root, int type, int direction);
    // The notes of the tones on the root (semitones from C), and a repaint.
    void RebuildNotes(int root, int type);
    void SetNoteLength(int ticks);
    // The note numbers of the notes, ascending after a rebuild.
    void GetChordNotes(std::vector<int>& notes) const;
    int GetLowestNote() const { return m_nLowestNote; }
    int GetInversionCount() const { return m_nInversion; }
    const ChordTones& GetTones() const { return m_tones; }
    const std::vector<std::unique_ptr<CNoteItem>>& GetItems() const { return m_items; }

    void DrawContent(CNoteCanvas& canvas, const RECT& content) override;

private:
    std::vector<std::unique_ptr<CNoteItem>> m_items;
    int m_nInversion = 0;
    ChordTones m_tones;
    int m_nLength = 1920;
    int m_nLowestNote = 60;
};
