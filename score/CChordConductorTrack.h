#pragma once
// The chord-name lane: the memo lane's in-place editing for chord names (text meta events of the
// chord-name track), with three differences. A name is stored only when it passes the chord-name
// check and is at most 16 bytes as the song keeps it; a bass typed as "on" is stored with "/"
// ("G on B" as "G/B"). Labels stand at the exact tick under the mouse, and Left and Right move
// them one tick. A double click edits the name under the mouse; elsewhere it opens an empty
// editor for a new name at the tick, beside any that stand there. User-interface thread.
#include "CMemoConductorTrack.h"

class CChordConductorTrack : public CMemoConductorTrack {
public:
    static constexpr int kMaxNameBytes = 16;

    using CMemoConductorTrack::CMemoConductorTrack;

    // Names may stand a tick apart: every label that starts up to its widest before the point.
    CMusicEvent* EventAtPoint(CScoreCanvas& dc, CPoint point) override;
    void GetLaneMetrics(CScoreCanvas& dc, CRect& rect) override { CTextConductorTrack::GetLaneMetrics(dc, rect); }
    void NormalizeLabelText(CString& text) override;
    int MoveTargetTick(CScoreCanvas& dc, UINT key, CMusicEvent* event, bool& changed) override;
    int PointToLabelTick(CScoreCanvas& dc, CPoint point) override { return CTextConductorTrack::PointToLabelTick(dc, point); }
    // Message 406 for a name too long, 407 for no chord name (both for a long non-name).
    bool ValidateLabelText(const CString& text) override;
    CMidiEvent* FindLabelEventAt(CScoreCanvas& dc, CPoint point) override;

protected:
    int GetTextMetaType() const override { return 1; }
};
