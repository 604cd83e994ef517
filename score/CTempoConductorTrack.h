#pragma once
// The tempo lane: one label per tempo change of the song's tempo map, in beats per minute (20 to
// 300; the map keeps microseconds per quarter note, 60000000 / BPM). A double click opens a numeric
// editor on a label, or beside the labels on the change at the nearest 240-tick step, or where none
// stands there with "120" for a new change at that step; Enter, Tab and the other exit keys store
// what it holds, as does a changed text when the editor merely loses the focus; Escape never
// stores. An emptied label removes its change.
//
// Labels move by drags (on 240-tick steps) and by Left and Right (240 ticks a key); the song's
// first tempo (tick 0) never moves and nothing lands on tick 0. A change that lands on another
// displaces it from the map at once; the displaced one is still drawn, blinks and goes when the
// edit request ends. User-interface thread.
#include "CDisplacingConductorTrack.h"

class CEventList;
class CTempoEvent;
class CTempoMap;
class CTempoTrack;

class CTempoConductorTrack : public CDisplacingConductorTrack {
public:
    static constexpr int kMinBpm = 20;
    static constexpr int kMaxBpm = 300;
    static constexpr int kStep = 240;  // the ticks of a key move and of the drag's snapping

    CTempoConductorTrack(CKivMultiTrView* view, CTrack* track);
    ~CTempoConductorTrack() override;

    // The label of a tempo in microseconds per quarter note.
    static CString FormatTempo(int microseconds);

    bool OnLButtonDblClk(CScoreCanvas& dc, UINT flags, CPoint point) override;
    void EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice) override;
    bool GetToolTipText(CScoreCanvas& dc, UINT flags, CPoint point, CString& text) override;
    void OnSettingsChanged() override;
    void DrawEvents(CScoreCanvas& dc) override;
    CString FormatEventText(CMusicEvent* event) override;
    CMusicEvent* EventAtPoint(CScoreCanvas& dc, CPoint point) override;
    void GetLaneMetrics(CScoreCanvas& dc, CRect& rect) override;
    int MoveTargetTick(CScoreCanvas& dc, UINT key, CMusicEvent* event, bool& changed) override;
    bool MoveEvent(CMusicTrack* track, CMusicEvent* event, int tick) override;
    bool MoveEventInTrack(CScoreCanvas& dc, CMusicEvent* event, int tick, const CRect& rect) override;
    void CommitEventChange(CKivDoc* doc, std::unique_ptr<CEventList> moved, std::unique_ptr<CEventList> colliding,
                           STickRange span) override;

private:
    CTempoTrack* m_pTempoTrack;
    CTempoMap* m_pTempos;
};
