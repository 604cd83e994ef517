#pragma once
// One note of a preview: its head with stem or flags in the notation font, its sharp or flat, and
// a ledger line at its own height. Positions are staff steps: 0 is E4 (the treble staff's bottom
// line), even steps lie on lines.
#include "CScoreItem.h"

class CNoteCanvas;

class CNoteItem : public CScoreItem {
public:
    // The flat choice: a note of a sharp pitch class is written as the flat of the next step.
    static constexpr int kFlatChoice = -2;

    CNoteItem(int size, int note, int length) : CScoreItem(size), m_nNote(note), m_nLength(length) {}

    // The staff step of a note number: the diatonic step of its pitch class (the sharps share
    // the step below them) plus seven an octave, 0 at note 64.
    static int StaffPosition(int note);
    static bool IsSharpPitchClass(int note);

    int GetNote() const { return m_nNote; }
    int GetLength() const { return m_nLength; }
    void SetLength(int ticks) { m_nLength = ticks; }
    bool IsHeadDisplaced() const { return m_bHeadDisplaced; }
    void SetHeadDisplaced(bool displaced) { m_bHeadDisplaced = displaced; }
    bool IsStemDown() const { return m_bStemDown; }
    void SetStemDown(bool down) { m_bStemDown = down; }
    int GetFlatChoice() const { return m_nFlatChoice; }
    void SetFlatChoice(int choice) { m_nFlatChoice = choice; }
    // The note as written: one higher when a sharp pitch class is spelt as a flat.
    int GetWrittenNote() const;
    // Set: the note belongs to a chord whose flags another note draws; the stem value goes with
    // it. Both change only when the flag does.
    void SetStem(bool chordMember, int value);
    bool IsChordMember() const { return m_bChordMember; }
    int GetStemValue() const { return m_nStemValue; }

    // The note's glyph code: its note value's glyph (a chord member's flags left out) with the
    // stem and head variant; 0 for a length no note value holds.
    int GetGlyph() const;
    // Draws the note at the anchor with the selected notation font.
    virtual void Draw(CNoteCanvas& canvas) const;

private:
    int m_nNote;
    int m_nLength;
    bool m_bHeadDisplaced = false;
    bool m_bStemDown = false;
    int m_nFlatChoice = 0;
    bool m_bChordMember = false;
    int m_nStemValue = 0;
};
