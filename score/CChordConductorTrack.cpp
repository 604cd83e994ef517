/*
 * Finds, moves and checks chord-name labels for the inherited in-place editing. EventAtPoint does
 * the hit test, and FindLabelEventAt narrows its answer to a MIDI event. NormalizeLabelText
 * rewrites typed text, while ValidateLabelText only reports whether it may be kept.
 */
#include "CChordConductorTrack.h"

#include "CEventList.h"
#include "CMidiEvent.h"
#include "CMusicTrack.h"
#include "CModalRunner.h"
#include "CStringTable.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"

#include <algorithm>

namespace {

// Wider than any label of 16 bytes: a point further than this right of a tick's x is on no
// label of it.
constexpr int kWidestChordLabel = 300;

}  // namespace

CMusicEvent* CChordConductorTrack::EventAtPoint(CScoreCanvas& dc, CPoint point)
{
    auto* track = dynamic_cast<CMusicTrack*>(m_pTrack);
    const int to = RowXToTick(&dc, point.x);
    if (!track || to < 0)
        return nullptr;
    CEventList found(true);
    // Only labels that start within the widest label's reach can cover the point: a click at x 500
    // collects the names from x 200 to 500, with the lower tick held at 0 or above. Each is then
    // tested against its real rectangle.
    track->CollectEventsIn(found, {std::max(RowXToTick(&dc, point.x - kWidestChordLabel), 0), to});
    for (const auto& [tick, event] : found)
        if (GetLabelRect(dc, event).PtInRect(point))
            return event;
    return nullptr;
}

void CChordConductorTrack::NormalizeLabelText(CString& text) { NormalizeChordSlash(text); }

int CChordConductorTrack::MoveTargetTick(CScoreCanvas&, UINT key, CMusicEvent* event, bool& changed)
{
    changed = false;
    if (key == VK_LEFT)
        return event->GetTick() - 1;
    if (key == VK_RIGHT)
        return event->GetTick() + 1;
    return event->GetTick();
}

bool CChordConductorTrack::ValidateLabelText(const CString& text)
{
    bool fits = true;
    if (StoredLength(text) > kMaxNameBytes) {
        CString message;
        message.Format(kiv::LoadResString(IDS_TEXT_TOO_LONG).c_str(), kMaxNameBytes);
        AfxMessageBox(message, MB_OK);
        fits = false;
    }
    if (!IsValidChordName(text.view())) {
        AfxMessageBox(kiv::LoadResString(IDS_BAD_CHORD_NAME).c_str(), MB_OK);
        return false;
    }
    return fits;
}

CMidiEvent* CChordConductorTrack::FindLabelEventAt(CScoreCanvas& dc, CPoint point)
{
    // Null both for an empty spot and for an event of another class.
    return dynamic_cast<CMidiEvent*>(EventAtPoint(dc, point));
}
