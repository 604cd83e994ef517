#pragma once
// The repeat-mark lane (id -8): the song's repeat marks (CRepeatEvent) in one counting list keyed
// by tick; marks at one tick keep the order in which they were filed. It has no parts, and its
// record is the mark list alone.
//
// Every mark keeps the measure it stands in (CRepeatEvent::GetMeasure): the song puts marks back
// on that measure after a time-signature change (CSong::SnapRepeatMarks), so whatever moves a mark
// refreshes it (UpdateMeasure).
//
// A copy carries a new counter id, not the special id, and holds the same marks (each taking one
// more reference).
//
// Threads: user-interface thread, song lock held for every change.
#include <optional>
#include <utility>

#include "CEventList.h"
#include "CTrack.h"

class CRepeatEvent;

class CRepeatTrack : public CTrack {
public:
    // The type argument of the queries that may look at every type.
    static constexpr int kAnyType = -1;
    // The most marks of one type (fine: one).
    static constexpr int kMaxMarksOfType = 4;

    CRepeatTrack();
    CRepeatTrack(const CRepeatTrack& other);

    CRepeatTrack* CreateEmpty() const override { return new CRepeatTrack; }
    CRepeatTrack* Clone() const override { return new CRepeatTrack(*this); }

    CEventList& GetMarks() { return m_marks; }
    const CEventList& GetMarks() const { return m_marks; }

    // Files the mark under its tick, taking a reference.
    void AddEvent(CRepeatEvent* mark);
    // Removes the last-filed mark exactly at the tick; nothing when there is none.
    void RemoveEvent(int tick);
    // Removes the first mark exactly at the tick (if any), then adds the mark.
    void ReplaceAt(int tick, CRepeatEvent* mark);
    // The first mark at or after the tick, or null.
    CRepeatEvent* FindAt(int tick) const;
    // The first mark at or after the tick (of the type, CRepeatEvent::IsType), or end().
    CEventList::const_iterator FindFrom(int tick, int type = kAnyType) const;

    // Each query below empties the out list, adds the marks it finds under their ticks and
    // returns whether it found any.
    // The marks exactly at the tick (of the type).
    bool GetEvents(CEventList& out, int tick, int type = kAnyType) const;
    bool GetMarksByNumber(CEventList& out, int type, int number) const;
    // The marks of the type whose tick lies in [range.first, range.second].
    bool GetMarksInRange(CEventList& out, int type, std::pair<int, int> range) const;
    // The marks of the type whose measure is the 0-based measure.
    bool FindMark(CEventList& out, int type, int measure) const;

    // The marks of exactly the type; with a range only those whose tick span overlaps it.
    int CountType(int type, std::optional<std::pair<int, int>> range = std::nullopt) const;
    // The lowest pairing number 1..4 no mark of exactly the type uses; 4 when all are used.
    int GetFreeNumber(int type) const;
    // True when no further mark of the type may be added.
    bool IsTypeFull(int type) const;
    // The mark that opens the passage the mark closes: a repeat end's repeat start, a dal segno's
    // segno, a to coda's coda, for other types the nearest earlier mark of the same type; null
    // for a da capo and when there is none.
    CRepeatEvent* FindOpening(const CRepeatEvent* mark) const;
    // The mark that closes the passage the mark opens, at a greater tick: the next ending after
    // an ending, the repeat end after a repeat start, the dal segno after a segno, the coda after
    // a to coda; null for every other type.
    CRepeatEvent* FindClosing(const CRepeatEvent* mark) const;
    // The first measure boundary at or after the end of the last mark; 0 without marks.
    int GetMarksEnd() const;

    // Measure insertion (from < to) or deletion (from > to): a deletion drops the marks in
    // [to, from); the marks at or after from move by to - from; then every mark goes to the
    // first tick of its measure, or the last for a bar-end type, and takes that measure.
    void ShiftMarks(int from, int to);
    // Gives the mark the measure of its tick on the beat map (ticks before 0 count as 0).
    static void UpdateMeasure(CRepeatEvent& mark);
    // Moves the mark to the first tick of the measure that holds it, or to the measure's last
    // tick for a bar-end type, and gives it that measure (ticks before 0 count as 0). True when
    // its tick changed; a mark in a list must then be filed again.
    static bool SnapToMeasure(CRepeatEvent& mark);

    // As on a music track: the (selected) marks whose tick lies in the range, added under their
    // ticks.
    bool HasSelectedIn(std::pair<int, int> range) const;
    bool CollectSelectedIn(CEventList& out, std::pair<int, int> range) const;

    // Only the mark list. Load then gives every mark the measure of its tick; an event of another
    // class, or more marks of a type than IsTypeFull allows, is a format error.
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

private:
    // The list position of the mark, or end().
    CEventList::const_iterator Locate(const CRepeatEvent* mark) const;

    CEventList m_marks;
};
