/*
 * Fits the parent frame around the view once, at the initial update, and from then on paints from
 * nothing but the client rectangle and fixed text.
 */
#include "CTitleView.h"

#include "CBrush.h"
#include "CDC.h"
#include "CFrameWnd.h"
#include <algorithm>

IMPLEMENT_DYNCREATE(CTitleView)

void CTitleView::OnInitialUpdate()
{
    CRect client;
    GetClientRect(&client);
    SetScrollSizes(MM_TEXT, client.Size());
    // The frame shrinks to the view, never grows.
    CFrameWnd* frame = GetParentFrame();
    if (!frame || static_cast<CWnd*>(frame) == this)
        return;
    CRect outer;
    frame->GetWindowRect(&outer);
    CRect mine;
    GetWindowRect(&mine);
    // The frame keeps room for its own borders: 400 outer, 380 view window and 300 client give 400
    // - 380 + 300 = 320. std::min holds the result at 400 should the client be the larger.
    const int width = std::min(outer.Width(), outer.Width() - mine.Width() + client.Width());
    const int height = std::min(outer.Height(), outer.Height() - mine.Height() + client.Height());
    frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTitleView::OnDraw(CDC* dc)
{
    CRect clip;
    if (dc->GetClipBox(&clip) == NULLREGION || clip.IsRectEmpty())
        return;
    CRect client;
    GetClientRect(&client);
    const int mode = dc->SetBkMode(TRANSPARENT);
    dc->TextOut(0, 0, "CTitleView");
    dc->SetBkMode(mode);
    CBrush green(kFrameColour);
    dc->FrameRect(&client, &green);
}
