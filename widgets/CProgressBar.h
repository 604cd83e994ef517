#pragma once
// A progress bar inside a pane of the main window's status bar, to the right of a text that
// the pane shows meanwhile; Clear gives the pane its text back. It lays itself out again
// whenever its pane's rectangle changes (the status bar resized), never while painting.
#include "CProgressCtrl.h"

class CStatusBar;

class CProgressBar : public CProgressCtrl {
public:
    // Creates at once when a status bar exists, quietly nothing otherwise.
    CProgressBar(const char* text, int sizePercent, int maximum, BOOL smooth, int pane);
    ~CProgressBar() override;
    BOOL Create(const char* text, int sizePercent, int maximum, BOOL smooth, int pane);
    int SetPos(int pos);
    int StepIt();
    void Clear();
    // Lays the bar out in its pane again (the pane's size or text changed).
    void Resize();

private:
    LRESULT OnPaneLayout(WPARAM pane, LPARAM);
    CStatusBar* GetStatusBar() const;
    int m_nSize = 100;     // percent of the pane's free width
    int m_nPane = 0;
    CString m_strText;     // shown in the pane before the bar
    CString m_strPrevText; // the pane's text at creation
    CRect m_rcLast;
};
