#pragma once
// A sizing bar of the main frame: a pane (CDockPaneBar: docked at a side or floating, with the
// title bar whose close button hides it) that keeps a size and a least size of its own for the
// places it can be in: docked at the top or bottom, docked at the left or right, and floating.
// The user drags its edges (docked) or its frame (floating), never below the least size of where
// it is. The View menu shows and hides it through the frame (ShowControlBar), and the frame's bar
// state keeps its place and size between runs.
#include "CDockPaneBar.h"
#include "CSize.h"

class CResizableBar : public CDockPaneBar {
public:
    // The pane with the sizes and least sizes the bar holds at the time.
    BOOL Create(const char* title, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_LEFT) override;

protected:
    // Width x height docked at the top or bottom and at the left or right: the size a first
    // docking gives (a floating pane keeps the size it was torn off with).
    CSize m_szHorz{200, 200};
    CSize m_szVert{200, 200};
    // The least sizes: docked at the top or bottom, at the left or right, floating.
    CSize m_szMinHorz{33, 32};
    CSize m_szMinVert{33, 32};
    CSize m_szMinFloat{37, 32};
};
