#pragma once
// A staff's key signature: the accidental count (sharps positive, flats negative) with the mode
// and two drawing choices, and its layout for a clef. Only the count is stored, and whether the
// key is the staff's own.
//
// Threads: user-interface thread only.
#include "WinTypes.h"

class CArchive;
class CGlyphCanvas;
class CXmlLexer;
class CXmlWriter;

class CScale {
public:
    static constexpr int kMaxAccidentals = 7;
    // Clef codes with a row of staff positions.
    static constexpr int kClefCodes = 14;

    CScale() = default;
    virtual ~CScale() = default;

    int GetAccidentals() const { return m_nAccidentals; }
    void SetAccidentals(int accidentals) { m_nAccidentals = accidentals; }
    bool IsMinor() const { return m_bMinor; }
    void SetMinor(bool minor) { m_bMinor = minor; }
    // Natural signs in place of the sharps or flats (the cancellation of the previous key).
    bool GetNaturals() const { return m_bNaturals; }
    void SetNaturals(bool naturals) { m_bNaturals = naturals; }
    bool GetPlainDrawing() const { return m_bPlainDrawing; }
    void SetPlainDrawing(bool plain) { m_bPlainDrawing = plain; }
    // The staff shows this key from the song's start up to its first key change, whatever key the
    // song starts in (a file gave the track a key of its own); otherwise the song's key holds.
    bool IsOwnKey() const { return m_bOwnKey; }
    void SetOwnKey(bool own) { m_bOwnKey = own; }

    // Lays the signature out for the clef from the point, drawing it when draw is set; returns
    // its width. The width does not depend on the clef. A count beyond seven draws seven; a clef
    // code without a row (it came from a file) draws nothing but keeps the width.
    int Draw(CGlyphCanvas& canvas, int clef, POINT point, bool draw) const;
    int GetWidth(CGlyphCanvas& canvas, int clef) const;
    // The width the signature takes in the score header.
    int GetMaxWidth(CGlyphCanvas& canvas) const;

    // One int32: the accidentals, an own key raised by kOwnKeyMark (so that the files written
    // before a staff could have its own key read as they did). Load refuses (format error) more
    // than seven sharps or flats, as no key has.
    virtual void Store(CArchive& ar) const;
    virtual void Load(CArchive& ar);
    // The text form: the integer element "scale" holding the accidentals as stored; ReadXml reads
    // the content of that element after its start tag.
    void WriteXml(int level, CXmlWriter& writer) const;
    void ReadXml(CXmlLexer& lexer);

private:
    int StoredValue() const;
    void TakeStoredValue(int value);

    int m_nAccidentals = 0;
    bool m_bMinor = false;
    bool m_bNaturals = false;
    bool m_bPlainDrawing = false;
    bool m_bOwnKey = false;
};
