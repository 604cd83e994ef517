#pragma once
// The tiles of the piano window in three bands, each with a 108-pixel header column: the
// conductor lanes on top (as high as their lanes and ruler), the tone lane (32 pixels open, 16
// closed) and at the bottom the keyboard column beside the piano roll. The conductor tiles belong
// to the editors' level above this one: they are made by class name and reached through the view
// bases (CKivView::LinkPianoView, SetHeaderView, ShowMeasureSelection; CKivMultiTrView's lane
// edit); without those classes in the program the band stays empty. The tiles share the
// window's horizontal bar and their form's vertical bar: vertical requests and the wheel move the
// keyboard and the roll together, horizontal ones go to the roll, which moves the lanes with it.
// User-interface thread.
#include "CBarLayout.h"
#include "CTilingView.h"

class CKivMultiTrView;
class CMidiTrack;
class CPianoLeftView;
class CPianoView;
class CToneBodyView;
class CToneLeftView;

class CPianoTilingView : public CTilingView, public CBarLayoutHost {
    DECLARE_DYNCREATE(CPianoTilingView)
public:
    static constexpr int kHeaderWidth = 108;
    static constexpr int kToneBandOpen = 32;
    static constexpr int kToneBandClosed = 16;
    static constexpr UINT kConductorHeaderId = 0xE900;
    static constexpr UINT kConductorLanesId = 0xE901;
    static constexpr UINT kToneHeaderId = 0xE902;
    static constexpr UINT kToneLaneId = 0xE903;
    static constexpr UINT kKeyboardId = 0xE904;
    static constexpr UINT kPianoRollId = 0xE905;
    static constexpr const char* kConductorLanesClass = "CConductorView";
    static constexpr const char* kConductorHeaderClass = "CConductorLeftView";

    // The roll shows the track; the other tiles are repainted at once.
    void SetTrack(CMidiTrack* track);
    CMidiTrack* GetTrack() const;
    // The tone band's height: the header takes it at once, the window is laid out by the caller.
    void SetToneLaneOpen(bool open);
    // Lays the tiles out again for the present size (a size message).
    void LayOutAgain();
    bool IsToneLaneOpen() const { return m_bToneLaneOpen; }
    // The roll's zoom pair ((40, 100) before it exists).
    virtual CSize GetZoom() const;
    virtual void SetZoom(CSize zoom);

    CPianoView* GetPianoView() const { return m_pPianoView; }
    // The one bar layout of the window's tiles (the roll lays it out).
    CBarLayout& GetSharedBarLayout() override { return m_barLayout; }
    CPianoLeftView* GetKeyboard() const { return m_pKeyboard; }
    CToneBodyView* GetToneLane() const { return m_pToneLane; }
    CToneLeftView* GetToneHeader() const { return m_pToneHeader; }
    CKivMultiTrView* GetConductorLanes() const { return m_pConductor; }
    CView* GetConductorHeader() const { return m_pConductorHeader; }
    // The conductor band's height: the lanes' total height (0 without them).
    int GetConductorHeight() const;

    void OnInitialUpdate() override;

protected:
    CWnd* GetArrowKeyTarget(CWnd* addressed) const override;
    // A lane's in-place edit ends before the window scrolls sideways.
    void EndPendingEdit() override;
    int OnCreate(void* createStruct) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override;
    // The vertical zoom to the roll; the horizontal one to the roll, the conductor lanes, then the
    // tone lane.
    void OnZoom(UINT id) override;

private:
    // The bands of a client of the size.
    void LayOutTiles(int cx, int cy);

    CToneLeftView* m_pToneHeader = nullptr;
    CToneBodyView* m_pToneLane = nullptr;
    CPianoLeftView* m_pKeyboard = nullptr;
    CPianoView* m_pPianoView = nullptr;
    CView* m_pConductorHeader = nullptr;
    CKivMultiTrView* m_pConductor = nullptr;
    CBarLayout m_barLayout;
    bool m_bToneLaneOpen = true;
};
