#pragma once
// A tempo change: the start of one section of the tempo map. The section's start tick is the
// event's time; SetTick moves the position's tick with it.
#include "CMusicEvent.h"

class CTempoEvent : public CMusicEvent {
public:
    CTempoEvent();
    CTempoEvent(int tempo, int startTick);
    CTempoEvent(const CTempoEvent& other) = default;

    EEventType GetType() const override { return EET_TEMPO; }
    CTempoEvent* Clone() const override { return new CTempoEvent(*this); }
    // Tempo changes are never copied by range.
    CMusicEvent* CloneIfInRange(const CPos&, const CPos&) const override { return nullptr; }
    int ReadXml(CXmlLexer& lexer) override;
    void WriteXml(int level, CXmlWriter& writer, int at) const override;

    int GetTick() const override { return m_nStartTick; }
    void SetTick(int tick) override;

    // Microseconds per quarter note (500000 = 120 quarter notes a minute); always positive in a map.
    int GetTempo() const { return m_nTempo; }
    void SetTempo(int tempo) { m_nTempo = tempo; }
    // Seconds at the start tick, kept by the tempo map; not stored.
    double GetStartSeconds() const { return m_dStartSeconds; }
    void SetStartSeconds(double seconds) { m_dStartSeconds = seconds; }

    // The slowest tempo a file can name: three bytes of a tempo meta event.
    static constexpr int kMaxTempo = 0xFFFFFF;
    static constexpr bool IsTempo(int tempo) { return tempo > 0 && tempo <= kMaxTempo; }

    void Store(CArchive& ar) const override;
    // A tempo outside 1..kMaxTempo, a start outside the tick limit, or an owner other than the
    // tempo track is a format error.
    void Load(CArchive& ar) override;

private:
    int m_nTempo;
    int m_nStartTick;
    double m_dStartSeconds = 0;
};
