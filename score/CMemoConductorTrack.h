#pragma once
// The memo lane: free-text memos (marker meta events of the memo track), one per bar at the bar's
// first tick; several that a file holds at one tick stand one under another. A double click on a
// memo opens a text editor on it, and anywhere else in a bar on that bar's memo (the one on the
// line under the mouse; an empty editor for a new memo); what it holds is stored in the memo it
// opened on, when it ends by any key but Escape or when it loses the focus, if it changed. Texts
// are at most 32 bytes as the song keeps them (CP936: a Chinese character counts two); an emptied
// memo is removed. Labels move by whole bars (drags and Left and Right). User-interface thread.
#include "CTextConductorTrack.h"

class CMidiTrack;

class CMemoConductorTrack : public CTextConductorTrack {
public:
    static constexpr int kMaxBytes = 32;

    CMemoConductorTrack(CKivMultiTrView* view, CTrack* track);

    // A line for each text the track holds at one tick, the most it holds at any.
    void Recalc(CScoreCanvas& dc) override;
    CPoint GetEventLabelPos(CScoreCanvas& dc, CMusicEvent* event) override;
    CRect GetLabelRect(CScoreCanvas& dc, CMusicEvent* event) override;
    bool OnLButtonDblClk(CScoreCanvas& dc, UINT flags, CPoint point) override;
    void EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice) override;
    CString FormatEventText(CMusicEvent* event) override;
    CMusicEvent* EventAtPoint(CScoreCanvas& dc, CPoint point) override;
    void GetLaneMetrics(CScoreCanvas& dc, CRect& rect) override;
    int PointToLabelTick(CScoreCanvas& dc, CPoint point) override;

    // Whether the text may be stored; message 406 when it is too long.
    virtual bool ValidateLabelText(const CString& text);
    // The label a double click at the point edits: the one under the point, else the memo at
    // the first tick of the bar on the line under the point (the bar's first memo when that line
    // holds none).
    virtual CMidiEvent* FindLabelEventAt(CScoreCanvas& dc, CPoint point);

protected:
    // The meta type of the lane's texts: 6 (marker) for memos.
    virtual int GetTextMetaType() const { return 6; }
};
