#pragma once
// The keyboard column left of the piano roll: it draws the roll's key-column drawer, scrolls
// vertically with the roll (never sideways), shows the keys that sound, and plays a key while the
// user holds it down: sliding over the column plays each key in turn. The roll sounds the keys of
// notes the user presses, drags or enters through it as well. User-interface thread.
#include "CRuntimeClass.h"
#include "CTiledView.h"

class CDrumDrawer;
class CPianoView;

class CPianoLeftView : public CTiledView {
    DECLARE_DYNCREATE(CPianoLeftView)
public:
    // Becomes the view's keyboard pane and takes its drawer and its track's port and channel.
    void SetPianoView(CPianoView* view);
    CPianoView* GetPianoView() const { return m_pPianoView; }
    // The roll's total height changed; the width stays.
    void SetTotalHeight(int height);
    // Sounds the key and shows it pressed (-1: nothing); a key sounding before is released.
    void PressKey(CDC* dc, int key);
    // Stops the sounding key and shows it released; answers -1 when none sounded.
    int ReleaseKey(CDC* dc);
    int GetSoundingKey() const { return m_nSoundingKey; }

    // Only the vertical bar is shared: the column never scrolls sideways.
    CScrollBar* GetScrollBarCtrl(int bar) const override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;

protected:
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnCaptureChanged(CWnd* newHolder) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }

private:
    // The key under a client point, -1 for none.
    int KeyAt(CPoint client) const;
    void Sound(int key);
    void Silence();
    // Repaints the drawer's rectangle (layout) now.
    void RepaintKey(const CRect& layout);

    CPianoView* m_pPianoView = nullptr;
    CDrumDrawer* m_pDrawer = nullptr;
    int m_nSoundingKey = -1;
    int m_nPort = -1;
    int m_nChannel = -1;
};
