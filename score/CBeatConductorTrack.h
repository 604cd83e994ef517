#pragma once
// The time-signature lane: one label per time signature of the song's beat map
// ("numerator/denominator"). A double click asks the view for the time-signature dialog, on a
// label for that signature, elsewhere for a 4/4 at the start of the bar under the mouse. Labels
// move by drags and by Left and Right a bar at a time, always to the start of a bar; the song's
// first signature (tick 0) never moves and nothing lands on tick 0. A signature that lands on
// another displaces it from the map at once; the displaced one is still drawn and blinks until
// the edit request ends. Only the conductor-track editor shows this lane (it enables it in its
// row set). User-interface thread.
#include "CDisplacingConductorTrack.h"

class CBeatMap;
class CBeatTrack;

class CBeatConductorTrack : public CDisplacingConductorTrack {
public:
    CBeatConductorTrack(CKivMultiTrView* view, CTrack* track);
    ~CBeatConductorTrack() override;

    bool OnLButtonDblClk(CScoreCanvas& dc, UINT flags, CPoint point) override;
    void SelectEventsInRange(CScoreCanvas& dc, const CRect& rect) override;
    bool GetToolTipText(CScoreCanvas& dc, UINT flags, CPoint point, CString& text) override;
    void OnSettingsChanged() override;
    void DrawEvents(CScoreCanvas& dc) override;
    CString FormatEventText(CMusicEvent* event) override;
    CMusicEvent* EventAtPoint(CScoreCanvas& dc, CPoint point) override;
    void GetLaneMetrics(CScoreCanvas& dc, CRect& rect) override;
    int MoveTargetTick(CScoreCanvas& dc, UINT key, CMusicEvent* event, bool& changed) override;
    bool MoveEvent(CMusicTrack* track, CMusicEvent* event, int tick) override;
    // Bars changed: code 13.
    void NotifyChange(CKivDoc* doc, int trackId, STickRange range) override;
    void CommitEventChange(CKivDoc* doc, std::unique_ptr<CEventList> moved, std::unique_ptr<CEventList> colliding,
                           STickRange span) override;

private:
    CBeatTrack* m_pBeatTrack;
    CBeatMap* m_pBeats;
};
