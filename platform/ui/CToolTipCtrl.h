#pragma once
// Tooltips of tools (windows). Qt shows an ordinary tool's tip when the mouse rests over it;
// RelayEvent hides a shown tip when a button goes down, as tips do.
//
// A tracking tool (named by its owner window and an id) shows its tip only while it is
// track-activated, at the screen position TrackPosition gave, with the text UpdateTipText gave;
// the owner moves it with the mouse. Its state can be read back (IsTrackActive, GetTrackPosition,
// GetToolText, IsTipShown).
#include "CWnd.h"

#include <memory>

enum : DWORD { TTS_ALWAYSTIP = 0x01 };
enum : UINT { TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3 };

class CToolTipCtrl {
public:
    CToolTipCtrl();
    ~CToolTipCtrl();
    CToolTipCtrl(const CToolTipCtrl&) = delete;
    CToolTipCtrl& operator=(const CToolTipCtrl&) = delete;

    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL IsCreated() const { return m_bCreated; }
    // An inactive control shows no tips.
    void Activate(BOOL active);
    BOOL AddTool(CWnd* tool, const char* text);
    BOOL AddTrackingTool(CWnd* owner, UINT_PTR id = 0);
    void UpdateTipText(const char* text, CWnd* tool, UINT_PTR id = 0);
    CString GetToolText(CWnd* tool, UINT_PTR id = 0) const;
    void TrackActivate(BOOL activate, CWnd* owner, UINT_PTR id = 0);
    void TrackPosition(int x, int y);
    void SetDelayTime(UINT which, int milliseconds);
    int GetDelayTime(UINT which) const;
    void RelayEvent(MSG* msg);

    BOOL IsTrackActive() const;
    CPoint GetTrackPosition() const;
    // A tracking tip is on the screen: active control, track-activated tool, a text to show.
    BOOL IsTipShown() const;

private:
    struct Tracking;
    struct Tool;
    Tool* FindTrackingTool(CWnd* owner, UINT_PTR id) const;
    void ShowTracking();

    BOOL m_bCreated = FALSE;
    BOOL m_bActive = TRUE;
    int m_delays[4] = {500, 100, 5000, 500};
    std::unique_ptr<Tracking> m_tracking;
};
