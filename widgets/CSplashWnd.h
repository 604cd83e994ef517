#pragma once
// The start-up picture: a borderless window owned by the main window showing "about.bmp" from the
// data directory and one line of status text that the loading steps update. It closes at its
// first timer tick (750 ms after it opened; timers tick once the message loop runs) or at the
// first key or mouse press, which it swallows. One at a time. User-interface thread.
#include "CDib.h"
#include "CFont.h"
#include "CWnd.h"

class CSplashWnd : public CWnd {
public:
    // Whether Show may open the window (the command line can ask for none).
    static void Enable(BOOL enable);
    // Opens the window over the parent when enabled and none is open; without a readable
    // picture there is none.
    static void Show(CWnd* parent);
    // The open window, or null.
    static CSplashWnd* GetInstance() { return s_pInstance; }
    // Closes the window at a key or button press and answers TRUE (the press is swallowed);
    // FALSE for every other message, and always without a window.
    static BOOL FilterMessage(MSG* msg);
    // Shows the text at once (when a window is open).
    static void SetStatusText(const char* text);

    const CString& GetStatusText() const { return m_strStatus; }
    // The strip the status text is drawn in, client coordinates.
    CRect GetStatusRect();

protected:
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void PostNcDestroy() override;

private:
    CSplashWnd() = default;
    BOOL Open(CWnd* parent);
    void Hide();

    static CSplashWnd* s_pInstance;
    static BOOL s_bEnabled;
    CDib m_dib;
    CString m_strStatus;
    CFont m_font;
    // The status line's height in its font, measured once: a line shown at every loading step
    // need not ask the font again.
    int m_nStatusHeight = -1;
};
