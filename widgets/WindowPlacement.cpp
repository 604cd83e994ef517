#include "WindowPlacement.h"

#include "CWinApp.h"
#include "CWnd.h"
#include "Desktop.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace {
constexpr const char* kMainSection = "WindowState-Summary";
constexpr const char* kEntry = "WindowPlacement";
// An X server places windows at 16-bit coordinates and sizes them up to its largest 16-bit
// coordinate: the program never stores a place beyond them.
constexpr LONG kLowestCoordinate = -32768;
constexpr LONG kHighestCoordinate = 32767;

bool IsPlaceOfAWindow(const RECT& r)
{
    for (LONG edge : {r.left, r.top, r.right, r.bottom})
        if (edge < kLowestCoordinate || edge > kHighestCoordinate)
            return false;
    return r.right > r.left && r.bottom > r.top && r.right - r.left <= kHighestCoordinate &&
           r.bottom - r.top <= kHighestCoordinate;
}
}  // namespace

bool ReadPlacement(const char* section, WINDOWPLACEMENT& wp, std::size_t* storedSize)
{
    std::vector<BYTE> bytes;
    CWinApp* app = AfxGetApp();
    bool found = app && app->GetProfileBinary(section, kEntry, bytes);
    if (storedSize)
        *storedSize = found ? bytes.size() : 0;
    if (!found || bytes.size() != sizeof(WINDOWPLACEMENT))
        return false;
    WINDOWPLACEMENT stored;
    std::memcpy(&stored, bytes.data(), sizeof stored);
    // A damaged or edited settings file's place, which nothing may add to or move a window to, is
    // no place, as a record of the wrong size is not.
    if (!IsPlaceOfAWindow(stored.rcNormalPosition))
        return false;
    for (POINT* point : {&stored.ptMinPosition, &stored.ptMaxPosition}) {
        point->x = std::clamp(point->x, kLowestCoordinate, kHighestCoordinate);
        point->y = std::clamp(point->y, kLowestCoordinate, kHighestCoordinate);
    }
    wp = stored;
    return true;
}

bool WritePlacement(const char* section, const WINDOWPLACEMENT& wp)
{
    CWinApp* app = AfxGetApp();
    return app && app->WriteProfileBinary(section, kEntry, &wp, sizeof wp);
}

CRect GetWorkArea() { return GetDesktopWorkArea(); }

void SaveMainWindowPlacement(CWnd* wnd)
{
    WINDOWPLACEMENT wp;
    if (wnd && wnd->GetWindowPlacement(&wp))
        WritePlacement(kMainSection, wp);
}

BOOL HasMainWindowPlacement()
{
    std::size_t size = 0;
    WINDOWPLACEMENT wp;
    ReadPlacement(kMainSection, wp, &size);
    return size > 0;
}

int RestoreMainWindowPlacement(CWnd* wnd)
{
    WINDOWPLACEMENT wp;
    std::size_t size = 0;
    bool ok = ReadPlacement(kMainSection, wp, &size);
    if (size == 0)
        return SW_SHOWMAXIMIZED;
    if (!ok)
        return SW_SHOWNORMAL;
    if (wnd)
        wnd->MoveWindow(&wp.rcNormalPosition, FALSE);
    return wp.showCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
}

void ResetBarState(const char* name)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    const CString summary = FormatString("%s-Summary", name);
    const int bars = int(app->GetProfileInt(summary, "Bars", 0));
    // The count is whatever the file holds: the sections that are there are the ones looked at,
    // never every number below the count (2^31 of them in a damaged file), and they go in one
    // write of the file.
    std::vector<CString> doomed{summary};
    const CString prefix = FormatString("%s-Bar", name);
    for (const CString& section : app->GetProfileSectionNames()) {
        if (section.Left(prefix.GetLength()) != prefix)
            continue;
        const CString number = section.Mid(prefix.GetLength());
        int bar = -1;
        std::from_chars(number.c_str(), number.c_str() + number.GetLength(), bar);
        // Only the names the count spells: "Bar7", not "Bar07" or "Bar+7".
        if (bar >= 0 && bar < bars && FormatString("%s%d", prefix.c_str(), bar) == section)
            doomed.push_back(section);
    }
    app->DeleteProfileSections(doomed);
}

BOOL KeepWindowOnScreen(CWnd* wnd)
{
    if (!wnd || !wnd->m_hWnd)
        return FALSE;
    CRect r;
    wnd->GetWindowRect(&r);
    if (IsOnAnyMonitor(r))
        return FALSE;
    CRect work = GetWorkArea();
    int dx = 0, dy = 0;
    if (r.right <= work.left)
        dx = work.left - r.left;
    else if (r.right > work.right)
        dx = work.right - r.right;
    if (r.bottom <= work.top)
        dy = work.top - r.top;
    else if (r.bottom > work.bottom)
        dy = work.bottom - r.bottom;
    if (dx == 0 && dy == 0)
        return FALSE;
    // Moved by the same distance in the coordinates MoveWindow takes (a child window's parent's).
    WINDOWPLACEMENT wp;
    wnd->GetWindowPlacement(&wp);
    CRect moved(wp.rcNormalPosition);
    moved.OffsetRect(dx, dy);
    wnd->MoveWindow(&moved, TRUE);
    return TRUE;
}
