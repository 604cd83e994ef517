#include "CDrumNotationTrack.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>

#include "CDrumAssign.h"
#include "CDrumNoteItem.h"
#include "CDrumPitchMap.h"
#include "CDrumStaffInterpretee.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CMusicKey.h"
#include "CRestItem.h"
#include "CScoreItemArray.h"
#include "CStaffInsertTracker.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "EKivHint.h"
#include "ScoreTime.h"

namespace {

constexpr const char* kDrumsLabel = "Drums";
// The steps NoteToYTop and NoteToYBottom stand for: the staff's symbols never reach beyond them.
constexpr int kDrumTopStep = 40;
constexpr int kDrumBottomStep = -4;
constexpr COLORREF kDrumLabelInk = RGB(0, 0, 0);

int DrumStepFloor(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

// The assignment's staff positions, laid out on this row.
class CDrumNotationTrack::CRowDrumMap : public CDrumPitchMap {
public:
    CRowDrumMap(const CDrumAssign& assign, CDrumNotationTrack& row) : CDrumPitchMap(assign), m_row(row) {}
    CScoreRowLayout* GetRowLayout() const override { return &m_row; }

private:
    CDrumNotationTrack& m_row;
};

// The two voices' symbols; the row forgets the symbols a rebuild deletes.
class CDrumNotationTrack::CDrumRowInterpretee : public CDrumStaffInterpretee {
public:
    CDrumRowInterpretee(CDrumNotationTrack& row, CSong& song, CMidiTrack& track, const CDrumPitchMap& map)
        : CDrumStaffInterpretee(song, track, map), m_row(row)
    {
    }

protected:
    void OnItemRemoving(CAbstractScoreItem* item) override { m_row.ForgetItem(item); }

private:
    CDrumNotationTrack& m_row;
};

CDrumNotationTrack::CDrumNotationTrack(CKivMultiTrView* view, CTrack* track) : CStaveNotationTrack(view, track)
{
    // The steps follow the assignment, which a new one from the dialog may change.
    SetStepTablesUsed(false);
    if (m_pSong)
        m_pAssign = dynamic_cast<const CDrumAssign*>(m_pSong->GetDrumAssign());
    if (!m_pAssign) {
        m_pOwnAssign = std::make_unique<CDrumAssign>();
        m_pAssign = m_pOwnAssign.get();
    }
    m_pMap = std::make_unique<CRowDrumMap>(*m_pAssign, *this);
    SetClefs(0, -1);
}

// The symbols point at the map: they go first.
CDrumNotationTrack::~CDrumNotationTrack() { ReleaseSymbols(); }

std::unique_ptr<CStaffInterpretee> CDrumNotationTrack::CreateInterpretee()
{
    auto interpretee = std::make_unique<CDrumRowInterpretee>(*this, *m_pSong, *m_pMidiTrack, *m_pMap);
    interpretee->SetOnDemand(true);
    return interpretee;
}

// ---- Staff positions ----

int CDrumNotationTrack::NoteToStep(int note, bool* sharp) const { return m_pMap->NoteToStep(note, sharp); }

int CDrumNotationTrack::StepToNote(int step) const { return m_pMap->StepToNote(step); }

bool CDrumNotationTrack::IsStemDown(int note) const { return m_pMap->IsStemDown(note); }

bool CDrumNotationTrack::NeedsLedgerLines(int note) const { return m_pMap->NeedsLedgerLines(note); }

int CDrumNotationTrack::ApplyKeySignature(int note, int tick, bool* changed) const
{
    return m_pMap->ApplyKeySignature(note, tick, changed);
}

int CDrumNotationTrack::SpellNoteInKey(int note, int tick, bool* natural, bool* changed) const
{
    return m_pMap->SpellNoteInKey(note, tick, natural, changed);
}

void CDrumNotationTrack::TakeSettings(const CMidiTrack&)
{
    // The drum staff's own: one staff at the treble's steps, no octave sign.
    SetClefs(0, -1);
    SetOctaveShift(0);
}

int CDrumNotationTrack::NoteToYTop(int) const { return StepToY(kDrumTopStep); }

int CDrumNotationTrack::NoteToYBottom(int) const { return StepToY(kDrumBottomStep); }

int CDrumNotationTrack::VoiceOfStep(int step)
{
    if (step >= 4 && step <= 11)
        return kUpperVoice;
    if (step >= -3 && step <= 3)
        return kLowerVoice;
    return 0;
}

int CDrumNotationTrack::HitVoice(CPoint point) const
{
    // The point's step counted on the staff, not through the assignment: an empty position
    // still has its voice.
    const int step = DrumStepFloor(GetStaffLineHeight() + GetStaffOrigin(0).y - point.y, GetStepHeight());
    return VoiceOfStep(step);
}

// ---- Symbols ----

CScoreItemArray* CDrumNotationTrack::LowerItems() const
{
    CStaffInterpretee* interpretee = GetInterpretee();
    return interpretee ? &interpretee->GetStaffItems(CDrumStaffInterpretee::kLowerVoice) : nullptr;
}

CScoreItemArray* CDrumNotationTrack::GetStaffItems(int voice) const
{
    return voice == kLowerVoice ? LowerItems() : GetItemArray();
}

void CDrumNotationTrack::DrawLabel(CScoreCanvas& dc)
{
    CStaveNotationTrack::DrawLabel(dc);
    if (!m_pMidiTrack)
        return;
    CScoreFontScope text(dc, CScoreCanvas::EFont::Text);
    dc.DrawText(0, GetStaffOrigin(0).y - dc.GetFontHeight(), kDrumsLabel, kDrumLabelInk);
}

void CDrumNotationTrack::DrawClef(CScoreCanvas& dc, int, CPoint origin)
{
    CMusicKey(kDrumClef).Draw(dc, CPoint(origin.x, origin.y + GetStaffLineHeight() - dc.GetFontAscent()));
}

void CDrumNotationTrack::SelectEventsInRange(CScoreCanvas& dc, const CRect& rect)
{
    if (!m_pSong || m_pSong->GetPosition(CSong::POS_RANGE_START) >= m_pSong->GetPosition(CSong::POS_RANGE_END))
        return;
    for (int voice : {kUpperVoice, kLowerVoice})
        if (const CScoreItemArray* items = GetStaffItems(voice))
            RubberBandSelect(dc, rect, *items);
    if (CKivDoc* doc = m_pView->GetKivDoc())
        doc->GetFrame().PaletteSelectionChanged(m_pSong);
}

bool CDrumNotationTrack::FindItemsOfEvent(const CMidiEvent* event, CScoreItemArray& out) const
{
    if (CStaveNotationTrack::FindItemsOfEvent(event, out))
        return true;
    const CScoreItemArray* lower = LowerItems();
    return lower && lower->CollectItemsOfEvent(event, out);
}

CAbstractScoreItem* CDrumNotationTrack::FindItemOfEvent(const CMidiEvent* event) const
{
    if (CAbstractScoreItem* item = CStaveNotationTrack::FindItemOfEvent(event))
        return item;
    const CScoreItemArray* lower = LowerItems();
    return lower ? lower->FindItemOfEvent(event) : nullptr;
}

CAbstractScoreItem* CDrumNotationTrack::ItemAtPoint(CScoreCanvas& dc, CPoint point, int* tickOut)
{
    int tick = 0;
    CAbstractScoreItem* upper = CStaveNotationTrack::ItemAtPoint(dc, point, &tick);
    if (tickOut)
        *tickOut = tick;
    // Rests of both voices lie over the notes of the other: a note of either voice comes first.
    if ((upper && upper->IsNoteKind()) || GetUserValue() == 2 || point.x < 0)
        return upper;
    const CPoint at(point.x - GetOrigin().x, point.y - GetOrigin().y);
    const int last = GetMeasureAt(tick).Last();
    CAbstractScoreItem* other = upper;
    for (const CScoreItemArray* items : {GetItemArray(), LowerItems()}) {
        if (!items)
            continue;
        // A note that starts a little earlier may reach under the point.
        auto first = items->lower_bound(tick);
        if (first != items->begin())
            first = items->lower_bound(std::prev(first)->first);
        for (auto it = first; it != items->end() && it->first <= last; ++it)
            if (it->second->HitTest(dc, at)) {
                if (it->second->IsNoteKind())
                    return it->second;
                if (!other)
                    other = it->second;
            }
    }
    return other;
}

// ---- Editing ----

bool CDrumNotationTrack::OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if ((ch != VK_UP && ch != VK_DOWN) || !doc || !m_pSong || !m_pMidiTrack)
        return CNotationTrack::OnKeyDown(dc, ch, repeat, flags);
    STickRange range{INT_MAX, INT_MIN};
    const bool wasModified = doc->IsModified() != FALSE;
    {
        auto reg = MakeTrackRegister(*doc, *m_pMidiTrack);
        CEventList selected(true);
        m_pSong->GetSelectedTrackEvents(selected, nullptr, true);
        std::set<const CMidiEvent*> seen;
        for (const auto& [tick, event] : selected) {
            auto* note = dynamic_cast<CMidiEvent*>(event);
            if (!note || note->GetKind() != MEK_NOTE || !seen.insert(note).second)
                continue;
            // The pieces of a tied note share its event: the first piece moves it once.
            auto* item = dynamic_cast<CDrumNoteItem*>(FindItemOfEvent(note));
            if (!item || !item->OnKeyDown(dc, ch, repeat, flags))
                continue;
            const auto [from, to] = item->GetTickSpan();
            range.from = std::min(range.from, note->GetTick());
            range.to = std::max({range.to, to, from});
        }
        if (range.from > range.to) {
            reg->Cancel();
            if (!wasModified)
                doc->SetModifiedFlag(FALSE);
            return false;
        }
    }
    doc->SetModifiedFlag(TRUE);
    CUpdateHintTickRange hint(m_pMidiTrack->GetId(), range);
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, m_pMidiTrack->GetId()), &hint);
    return true;
}

bool CDrumNotationTrack::InsertNote(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    if (item && item->GetKind() == SIK_REST) {
        const int voice = HitVoice(GetTracker().GetLastPoint());
        if (voice != 0) {
            item->SetStem(voice == kUpperVoice ? 1 : 2);
            if (CMidiEvent* rest = item->GetEvent())
                rest->SetStem(voice == kUpperVoice ? 0 : 1);
        }
    }
    return CStaveNotationTrack::InsertNote(dc, item);
}

std::unique_ptr<CSingleNoteItem> CDrumNotationTrack::NewInputNoteItem() { return std::make_unique<CDrumNoteItem>(m_pMap.get()); }

void CDrumNotationTrack::ApplyDrumAssign(const CDrumAssign& assign)
{
    // The drum that stood on a position whose drum changed becomes the new one. Unassigned
    // positions neither give nor take a drum.
    int target[128];
    std::fill(std::begin(target), std::end(target), -1);
    for (int position = 0; position < CDrumAssign::kPositions; ++position) {
        const int before = CDrumAssign::ValueToNote(m_pAssign->GetNote(position));
        const int after = CDrumAssign::ValueToNote(assign.GetNote(position));
        if (before >= 0 && after >= 0 && before != after)
            target[before] = after;
    }
    // Each note once, by its key before any changed: the pieces of a tied note share their
    // event, and a drum moved onto another's old note must not move on again. Every note of the
    // track moves, wherever the staff has been shown.
    if (m_pSong)
        EnsureInterpreted({0, m_pSong->GetSongEnd() - 1});
    std::map<CDrumNoteItem*, int> moves;
    std::set<const CMidiEvent*> seen;
    for (int voice : {kUpperVoice, kLowerVoice})
        if (CScoreItemArray* items = GetStaffItems(voice))
            for (auto& [tick, item] : *items)
                if (auto* note = dynamic_cast<CDrumNoteItem*>(item); note && note->GetEvent() && seen.insert(note->GetEvent()).second) {
                    const int key = note->GetEventNote();
                    if (key >= 0 && key < 128 && target[key] >= 0)
                        moves.emplace(note, target[key]);
                }
    for (const auto& [note, key] : moves)
        note->SetNoteNumber(key);
}
