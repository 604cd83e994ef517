#pragma once
// A time-signature change: the start of one section of the beat map. The section's start tick is
// the event's time (GetTick), kept apart from the position's own tick, which is only carried.
#include "CMusicEvent.h"

class CBeatEvent : public CMusicEvent {
public:
    CBeatEvent();
    CBeatEvent(int numerator, int denominator, int startTick);
    CBeatEvent(const CBeatEvent& other) = default;

    EEventType GetType() const override { return EET_BEAT; }
    CBeatEvent* Clone() const override { return new CBeatEvent(*this); }
    // Time signatures are never copied by range.
    CMusicEvent* CloneIfInRange(const CPos&, const CPos&) const override { return nullptr; }
    int ReadXml(CXmlLexer& lexer) override;
    void WriteXml(int level, CXmlWriter& writer, int at) const override;

    int GetTick() const override { return m_nStartTick; }
    void SetTick(int tick) override { m_nStartTick = tick; }

    int GetNumerator() const { return m_nNumerator; }
    void SetNumerator(int numerator) { m_nNumerator = numerator; }
    // 1, 2, 4, ... 128; another value counts as a quarter in every conversion.
    int GetDenominator() const { return m_nDenominator; }
    void SetDenominator(int denominator) { m_nDenominator = denominator; }
    // 0-based index of the section's first measure; kept by the beat map, not stored.
    int GetMeasureIndex() const { return m_nMeasureIndex; }
    void SetMeasureIndex(int index) { m_nMeasureIndex = index; }

    void Store(CArchive& ar) const override;
    // A numerator outside 1..255 (the dialogs give up to 24, the import a byte), a denominator
    // that is not a power of two from 1 to 128 (what the dialogs and the import give), a start
    // outside the tick limit, or an owner other than the time-signature track is a format error.
    void Load(CArchive& ar) override;

private:
    int m_nNumerator;
    int m_nDenominator;
    int m_nStartTick;
    int m_nMeasureIndex = 0;
};
