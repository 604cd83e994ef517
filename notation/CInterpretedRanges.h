#pragma once
// Which measures of a staff hold their symbols, for a staff that interprets what is shown (and
// what a print job or an edit asks for) rather than the whole song.
//
// A range is interpreted from seam to seam: a seam is a bar line that nothing of the track
// reaches across (no note or its tie, no stored rest, slur or hairpin), so that what lies on
// either side is interpreted the same whether the other side is interpreted or not. Every
// interpreted range starts and ends at seams; the seams are found anew from the events after
// each change of the track.
//
// User-interface thread only.
#include <map>
#include <utility>
#include <vector>

class CMidiTrack;

class CInterpretedRanges {
public:
    // Nothing is interpreted; the seams are found again.
    void Clear();
    // [from, to] lies wholly within one interpreted range.
    bool Covers(int from, int to) const;
    // Some interpreted tick lies in [from, to].
    bool Meets(int from, int to) const;
    // The parts of [from, to] not interpreted yet, in tick order.
    std::vector<std::pair<int, int>> Gaps(int from, int to) const;
    // [from, to] is interpreted: joined with the ranges it meets or touches.
    void Add(int from, int to);
    const std::map<int, int>& GetRanges() const { return m_ranges; }

    // The track's events changed: the seams are found again when next asked for.
    void SetSeamsStale() { m_bSeamsStale = true; }
    // The range grown to whole measures, from the seam at or before its start to the seam after
    // its end, over the track's events as they are now (bar lines up to the song's end).
    std::pair<int, int> WidenToSeams(const CMidiTrack& track, int songEnd, std::pair<int, int> range);

private:
    // Marks the bar lines that something of the track crosses.
    void FindSeams(const CMidiTrack& track, int songEnd);

    // First tick -> last tick of each interpreted range; the ranges neither meet nor touch.
    std::map<int, int> m_ranges;
    // By measure index: whether something crosses the bar line at the measure's start.
    std::vector<char> m_crossed;
    bool m_bSeamsStale = true;
};
