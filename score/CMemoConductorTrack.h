#pragma once
// The memo lane: free-text memos (marker meta events of the memo track), one per bar at the bar's
// first tick. A double click anywhere in a bar opens a text editor on that bar's memo (an empty
// one for a new memo); what it holds is stored when it ends by any key but Escape or when it
// loses the focus, if it changed. Texts are at most 32 bytes as the song keeps them (CP936: a
// Chinese character counts two); an emptied memo is removed. Labels move by whole bars (drags
// and Left and Right). User-interface thread.
#include "CMusicTrack.h"
#include "CTextConductorTrack.h"

class CMidiTrack;

class CMemoConductorTrack : public CTextConductorTrack {
public:
    static constexpr int kMaxBytes = 32;

    CMemoConductorTrack(CKivMultiTrView* view, CTrack* track);

    // A line for each text the track holds at one tick, the most it holds at any: texts at one
    // tick stand one under another, each where it can be read.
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
    // The label a double click at the point edits: the memo at the first tick of the bar.
    virtual CMidiEvent* FindLabelEventAt(CScoreCanvas& dc, CPoint point);

protected:
    // The meta type of the lane's texts: 6 (marker) for memos.
    virtual int GetTextMetaType() const { return 6; }

private:
    // How many texts of the track stand at the event's tick before it (0 for one the track does
    // not hold: a dragged copy).
    int LineOf(const CMusicEvent* event);
    // The most texts the track holds at one tick, at least 1; counted again only when a part's
    // list changed, since every layout of the view asks.
    int CountLines();

    CPartListsWatch m_linesWatch;
    int m_nLines = 1;
};
