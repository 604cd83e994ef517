/*
 * Paints two lines of text taken from the roll, which it reaches through the lane; without a lane
 * or a roll only background and bottom line appear.
 */
#include "CToneLeftView.h"

#include "CDC.h"
#include "CDCObjectGuard.h"
#include "CKivSong.h"
#include "CPianoView.h"
#include "CToneBodyView.h"
#include "CToneTrack.h"
#include "DrawHelpers.h"

#include <cstdlib>

IMPLEMENT_DYNCREATE(CToneLeftView)

void CToneLeftView::OnDraw(CDC* dc)
{
    CRect clip;
    if (dc->GetClipBox(&clip) == NULLREGION || clip.IsRectEmpty())
        return;
    dc->FillSolidRect(&clip, CPianoView::kBackground);
    CPianoView* roll = m_pToneLane ? m_pToneLane->GetPianoView() : nullptr;
    if (roll) {
        // The guard puts the old font back at the end of this block, so text must be drawn inside
        // it.
        CDCObjectGuard font(dc, dc->SelectObject(roll->GetTextFont()));
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        const CString caption = roll->GetTrackToneLabel();
        dc->TextOut(2, 2, caption);
        // lfHeight may be negative, hence the absolute value: -12 puts the second line at y 2 + 12
        // + 2 = 16.
        const int lineHeight = std::abs(int(roll->GetTextFont()->LogFont().lfHeight));
        CKivSong* song = roll->GetSong();
        if (song && song->GetToneTrack())
            dc->TextOut(2, 2 + lineHeight + 2, song->GetToneTrack()->GetName());
        dc->SetBkMode(oldMode);
    }
    CRect client;
    GetClientRect(&client);
    DrawLineColor(dc, CPoint(0, client.bottom - 1), CPoint(client.right, client.bottom - 1), RGB(0, 0, 0));
}
