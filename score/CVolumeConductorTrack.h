#pragma once
// The master-volume lane: one label per master-volume event of the volume track's parts (0 to 127).
// A double click opens a numeric editor on a label, or beside the labels on the event at the
// nearest 240-tick step, or where none stands there with "100" for a new event at that step; any
// exit key stores what it holds, as does a changed text when the editor merely loses the focus;
// Escape never stores. An emptied label removes its event. Labels move by drags (on 240-tick steps)
// and by Left and Right (240 ticks a key); the song's first master volume (tick 0) never moves and
// nothing lands on tick 0. User-interface thread.
#include "CTextConductorTrack.h"

class CVolumeTrack;

class CVolumeConductorTrack : public CTextConductorTrack {
public:
    static constexpr int kStep = 240;

    CVolumeConductorTrack(CKivMultiTrView* view, CTrack* track);

    bool OnLButtonDblClk(CScoreCanvas& dc, UINT flags, CPoint point) override;
    void EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice) override;
    bool GetToolTipText(CScoreCanvas& dc, UINT flags, CPoint point, CString& text) override;
    CString FormatEventText(CMusicEvent* event) override;
    CMusicEvent* EventAtPoint(CScoreCanvas& dc, CPoint point) override;
    void GetLaneMetrics(CScoreCanvas& dc, CRect& rect) override;
    int MoveTargetTick(CScoreCanvas& dc, UINT key, CMusicEvent* event, bool& changed) override;
    bool CanMoveEvent(CScoreCanvas& dc, CMusicEvent* event, CPoint point, int target) override;
    bool CollectSelectedEvents(CMusicTrack* track) override;

private:
    CVolumeTrack* GetVolumeTrack() const;
};
