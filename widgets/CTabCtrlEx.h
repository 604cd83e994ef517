#pragma once
// The tab control of a property sheet whose tabs can be disabled. A disabled tab draws engraved
// and cannot be chosen by click, arrow key or program; arrows skip it. Before the selection
// leaves a page, the parent is asked with PSN_KILLACTIVE (a property sheet forwards it to its
// active page; a non-zero answer keeps the page).
#include "CPropertySheet.h"
#include "CTabCtrl.h"

#include <vector>

class CTabCtrlEx : public CTabCtrl {
public:
    CTabCtrlEx();
    // Takes over an existing tab control (unless it is this one) and makes it owner-drawn.
    BOOL Install(CTabCtrl* tab);
    BOOL EnableTab(int index, BOOL enable);
    // FALSE for an index outside the tabs and for a disabled tab (whose place in the disabled
    // list is then given).
    BOOL IsTabEnabled(int index, int* place = nullptr) const;
    // The next enabled tab from start in the direction, wrapping; -1 when none is enabled.
    int FindNextEnabledTab(int start, bool forward) const;
    const std::vector<DWORD>& GetDisabledTabs() const { return m_disabled; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(DRAWITEMSTRUCT* dis) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    BOOL OnSelChanging(NMHDR* hdr, LRESULT* result);

private:
    BOOL ActivePageAllowsLeave();
    void SendSelChange();

    std::vector<DWORD> m_disabled;  // in the order the tabs were disabled
};
