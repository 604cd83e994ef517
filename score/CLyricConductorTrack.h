#pragma once
// The lyric lane: one text line per verse of the song (one to four), each lyric (a lyric meta
// event of the lyrics track, its verse in the stem byte) at its tick on its verse's line; lyrics
// that a file holds at one tick in one verse stand one under another, every verse's line a text
// line taller for each, as the memo lane's texts do. A double click opens the editor on the
// lyric under the mouse, or elsewhere on a verse's line at the tick there (on the grid when it is
// shown): on the verse's lyric at that tick, else empty for a new lyric. A changed text is stored
// in the lyric the editor opened on when it ends by any key but Escape or loses the focus; an
// emptied lyric is erased. Tab ends a lyric and, a tenth of a second later, opens the
// editor under the next note of the part the lyrics belong to (the MIDI track beside the lyrics
// track in display order); after the part's last note Tab is off.
//
// Left and Right move the selected lyrics a tick, Up and Down a verse; drags move them in time
// and, vertically, between verses, all or none within the verse count. The current verse (the
// line last pressed) is kept within the verse count and handed to the lyrics track.
// User-interface thread.
#include "CTextConductorTrack.h"

class CLyricsTrack;
class CMidiEvent;
class CMidiTrack;

class CLyricConductorTrack : public CTextConductorTrack {
public:
    // The most characters a lyric may have, and the wait before Tab's next editor opens.
    static constexpr int kMaxChars = 40;
    static constexpr UINT kNextEditDelay = 100;

    CLyricConductorTrack(CKivMultiTrView* view, CTrack* track);
    ~CLyricConductorTrack() override;

    void CheckLayout(CScoreCanvas& dc, CPoint origin) override;
    CSize GetExtent() const override;
    // {top, bottom} of the current verse's line.
    CSize GetLabelExtent() const override;
    int GetItemY(int tick, int y) const override;
    void RectToTickRange(CScoreCanvas& dc, CRect& rect, bool wholeMeasures) override;
    void Recalc(CScoreCanvas& dc) override;
    bool OnLButtonDown(CScoreCanvas& dc, UINT flags, CPoint point) override;
    bool OnLButtonDblClk(CScoreCanvas& dc, UINT flags, CPoint point) override;
    void EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice) override;
    void SelectEventsInRange(CScoreCanvas& dc, const CRect& rect) override;
    void Relayout(CScoreCanvas& dc, CPoint origin, bool force) override;
    void DrawBackground(CScoreCanvas& dc) override;
    void DrawEvent(CScoreCanvas& dc, CMidiEvent* event) override;
    void DrawLabel(CScoreCanvas& dc) override;
    void OnRowTimer(CScoreCanvas& dc) override;

    CPoint GetEventLabelPos(CScoreCanvas& dc, CMusicEvent* event) override;
    CRect GetLabelRect(CScoreCanvas& dc, CMusicEvent* event) override;
    CString FormatEventText(CMusicEvent* event) override;
    CMusicEvent* EventAtPoint(CScoreCanvas& dc, CPoint point) override;
    void GetLaneMetrics(CScoreCanvas& dc, CRect& rect) override;
    int MoveTargetTick(CScoreCanvas& dc, UINT key, CMusicEvent* event, bool& changed) override;
    bool MoveEvent(CMusicTrack* track, CMusicEvent* event, int tick) override;
    bool CanMoveEvent(CScoreCanvas& dc, CMusicEvent* event, CPoint point, int target) override;
    bool CanMoveToTick(CMusicEvent* event, int tick) override { return event != nullptr; }
    bool FindCollisions(CMusicEvent* event, CMusicTrack* track, CEventList& out) override;
    bool DropLabel(CScoreCanvas& dc, CMusicEvent* event) override;
    bool DropLabels(CScoreCanvas& dc, CEventList& list) override;
    // Lyrics stack by tick and verse; those of a verse not shown stand nowhere.
    int StackOf(const CMusicEvent* event) const override;

    int GetCurrentVerse() const { return m_nCurrentVerse; }
    int GetVerseCount() const;
    // The verse line under a layout y, 0 to 3.
    int VerseLineAt(int y) const;
    // Opens the editor on the lyric, or without one at the tick (for -1 the one under the point,
    // on the grid when it is shown) on the verse line under the point: on that verse's lyric at
    // the tick when it holds one, else empty for a new lyric. False when none opened, with
    // message 408 past bar 999.
    bool BeginLyricEdit(CScoreCanvas& dc, CMidiEvent* lyric, CPoint point, int tick);
    // Opens the editor under the first note after the tick, on the line at the rectangle's top.
    void EditLyricAt(CScoreCanvas& dc, int tick, const CRect& rect);
    // The first note of the lyrics' part strictly after the tick, or null.
    CMidiEvent* FindNoteAfter(int tick) const;
    // The verse's (first) lyric at exactly the tick, or null.
    CMidiEvent* FindLyricAt(int tick, int verse) const;

private:
    void KeepVerse();
    // Lines under each verse across [left, right] of the layout.
    void DrawVerseLines(CScoreCanvas& dc, int left, int right);
    // The label position of a tick on a verse line.
    CPoint VerseLabelPos(CScoreCanvas& dc, int tick, int verse);
    int VerseOf(const CMusicEvent* event) const;
    // The verse lines a drag has moved the pressed label by.
    int DragVerseDelta() const;
    // A shift changes the verse in the event, not a part's list, which is all the stack count
    // watches: a lyric that shifted is counted again in the stacks of its new verse.
    bool Restack(bool verseShifted);
    CLyricsTrack* GetLyricsTrack() const;

    int m_nCurrentVerse = 0;
    int m_nHeight = 0;
    // The verse count the stacked lines were counted for.
    int m_nStackedVerses = 0;
    // The tick and verse of the last edit: Tab's next editor opens after them.
    int m_nLastEditTick = -1;
};
