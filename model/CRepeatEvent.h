#pragma once
// A repeat mark (repeat sign, ending, segno, coda, da capo, dal segno, fine) on the repeat track.
#include "CMidiEvent.h"

enum ERepeatMarkType : int {
    RMT_REPEAT_START = 1,
    RMT_REPEAT_END = 2,
    RMT_DAL_SEGNO = 3,
    RMT_SEGNO = 4,
    RMT_DA_CAPO = 5,
    RMT_CODA = 6,
    RMT_TO_CODA = 7,
    RMT_FIRST_ENDING = 8,
    RMT_FOURTH_ENDING = 11,
    RMT_FINE = 12,
    // A query value only: any of the four endings.
    RMT_ANY_ENDING = 14,
};

class CRepeatEvent : public CMidiEvent {
public:
    // 1 repeat start, 2 repeat end, 3 dal segno, 4 segno, 5 da capo, 6 coda, 7 to coda,
    // 8-11 first to fourth ending, 12 fine.
    explicit CRepeatEvent(int markType = 0) : m_nMarkType(markType) {}
    CRepeatEvent(const CRepeatEvent& other) = default;

    EEventType GetType() const override { return EET_REPEAT; }
    CRepeatEvent* Clone() const override { return new CRepeatEvent(*this); }
    // Type and number only; the value stands for the mark on the element's open line.
    int ReadXml(CXmlLexer& lexer) override;
    void WriteXml(int level, CXmlWriter& writer, int value) const override;

    int GetMarkType() const { return m_nMarkType; }
    void SetMarkType(int markType) { m_nMarkType = markType; }
    // True when the mark is of the type; RMT_ANY_ENDING matches every ending.
    bool IsType(int type) const;
    // The marks that close a passage stand on the last tick of their measure, the others on the
    // first.
    bool IsBarEndType() const;
    // The largest number the editors give: the repeat count of a repeat end goes up to it.
    static constexpr int kMaxNumber = 7;

    // Repeat count of a repeat end or fine; pairing number 1-4 of dal segno/segno, to coda/coda.
    int GetNumber() const { return m_nNumber; }
    void SetNumber(int number) { m_nNumber = number; }
    // 0-based measure of the mark, kept by the repeat track; -1 until it is set. Not stored.
    int GetMeasure() const { return m_nMeasure; }
    void SetMeasure(int measure) { m_nMeasure = measure; }

    void Store(CArchive& ar) const override;
    // A mark type outside 1..12, or an owner other than none or the repeat-mark track, is a
    // format error; the number is taken into 1..kMaxNumber.
    void Load(CArchive& ar) override;

private:
    int m_nMarkType;
    int m_nNumber = 1;
    int m_nMeasure = -1;
};
