#include "CDrumStaffInterpretee.h"

#include <algorithm>

#include "CBeamNoteItem.h"
#include "CDrumNoteItem.h"
#include "CDrumNotationInterpreter.h"
#include "CDrumPitchMap.h"
#include "CEventList.h"
#include "CMidiEvent.h"
#include "CMidiPart.h"
#include "CMidiTrack.h"
#include "CRestItem.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"
#include "NotationGlyphs.h"
#include "ScoreTime.h"

namespace {

constexpr int kUpperRestStem = 1;
constexpr int kLowerRestStem = 2;
// A rest stands out of the other voice's way by whole line spacings, this far from its ink at
// the least (font units: a third of a line spacing, a few pixels at the smallest zoom).
constexpr double kVoiceGapUnits = 8;
// The farthest a rest is moved on: a staff's height and more.
constexpr int kMostClearance = 8;

// The ink of the symbols a voice writes over a stretch of time: the heads' and the rests' as they
// stand, in font units above the staff's bottom line.
struct SVoiceInk {
    double bottom = 1e9;
    double top = -1e9;
    bool Empty() const { return bottom > top; }
};

SVoiceInk InkDuring(const CScoreItemArray& items, int from, int end, bool withRests)
{
    SVoiceInk ink;
    const double step = NotationGlyphs().staffHeight / 8;
    const SGlyphInk& head = NotationGlyphs().head;
    // A symbol that sounds into the stretch starts at most a measure before it.
    for (auto it = items.lower_bound(GetMeasureAt(std::max(from - 1, 0)).start), last = items.lower_bound(end); it != last; ++it) {
        const CAbstractScoreItem* item = it->second;
        if (item->GetTick() + std::max(item->GetLength(), 1) <= from)
            continue;
        if (item->IsNoteKind()) {
            const int staffStep = item->GetStep();
            if (staffStep == CStaffPitchMap::kNoStep)
                continue;
            ink.bottom = std::min(ink.bottom, staffStep * step + head.bottom);
            ink.top = std::max(ink.top, staffStep * step + head.top);
            // A tie bows a head's height from the head's stemless side, three quarters of it at
            // its deepest, between the note and the one it is tied to; the side is the first
            // note's.
            if (const CSingleNoteItem* note = AsNoteItem(item)) {
                const double bow = 0.75 * (head.top - head.bottom);
                const CSingleNoteItem* firsts[] = {note->GetNext() ? note : nullptr, note->GetPrevious()};
                for (const CSingleNoteItem* first : firsts) {
                    if (!first)
                        continue;
                    if (first->GetStem())
                        ink.top = std::max(ink.top, staffStep * step + head.top + bow);
                    else
                        ink.bottom = std::min(ink.bottom, staffStep * step + head.bottom - bow);
                }
            }
        } else if (const auto* rest = dynamic_cast<const CRestItem*>(item);
                   withRests && rest && rest->GetPlacement() != CRestItem::kPlacementNormal) {
            const auto [bottom, top] = rest->GetInkUnits();
            const double shift = CRestItem::PlacementLines(rest->GetPlacement(), rest->GetClearance()) * 2 * step;
            ink.bottom = std::min(ink.bottom, bottom + shift);
            ink.top = std::max(ink.top, top + shift);
        }
    }
    return ink;
}

}  // namespace

CDrumStaffInterpretee::CDrumStaffInterpretee(CSong& song, CMidiTrack& track, const CDrumAssign& assign)
    : CDrumStaffInterpretee(song, track, std::make_unique<CDrumPitchMap>(assign))
{
}

CDrumStaffInterpretee::CDrumStaffInterpretee(CSong& song, CMidiTrack& track, const CDrumPitchMap& staff)
    : CStaffInterpretee(song, track, staff), m_pLowerItems(std::make_unique<CScoreItemArray>())
{
}

CDrumStaffInterpretee::CDrumStaffInterpretee(CSong& song, CMidiTrack& track, std::unique_ptr<CDrumPitchMap> staff)
    : CStaffInterpretee(song, track, *staff), m_pOwnStaff(std::move(staff)), m_pLowerItems(std::make_unique<CScoreItemArray>())
{
}

CDrumStaffInterpretee::~CDrumStaffInterpretee()
{
    m_pLowerItems.reset();
    GetItems().RemoveAll();
}

std::unique_ptr<CSingleNoteItem> CDrumStaffInterpretee::NewNoteItem()
{
    return std::make_unique<CDrumNoteItem>(&GetStaff());
}

std::unique_ptr<CSingleNoteItem> CDrumStaffInterpretee::NewBeamedNoteItem()
{
    return std::make_unique<CBeamNoteItem<CDrumNoteItem>>(&GetStaff());
}

CScoreItemArray& CDrumStaffInterpretee::GetStaffItems(int voice)
{
    return voice == kLowerVoice ? *m_pLowerItems : GetItems();
}

void CDrumStaffInterpretee::MarkVoice(CRestItem* rest, const CScoreItemArray& array) const
{
    if (!rest)
        return;
    const bool lower = &array == m_pLowerItems.get();
    rest->SetStem(lower ? kLowerRestStem : kUpperRestStem);
    // Each voice's rests stand on its own side of the staff, off the other voice's notes.
    rest->SetPlacement(lower ? CRestItem::kPlacementLower : CRestItem::kPlacementHigher);
}

void CDrumStaffInterpretee::ClearVoices(std::pair<int, int> range)
{
    // The upper voice's rests rise above the lower voice's heads; then the lower voice's rests go
    // down below the upper voice's heads and rests.
    const double line = NotationGlyphs().staffHeight / 4;
    const std::pair<CScoreItemArray*, CScoreItemArray*> voices[] = {{&GetItems(), m_pLowerItems.get()},
                                                                    {m_pLowerItems.get(), &GetItems()}};
    for (const auto& [own, other] : voices) {
        const bool lowerVoice = own == m_pLowerItems.get();
        const int from = GetMeasureAt(std::max(range.first, 0)).start;
        for (auto it = own->lower_bound(from), last = own->upper_bound(range.second); it != last; ++it) {
            auto* rest = dynamic_cast<CRestItem*>(it->second);
            if (!rest || rest->GetPlacement() == CRestItem::kPlacementNormal)
                continue;
            const bool up = rest->GetPlacement() == CRestItem::kPlacementHigher;
            const SVoiceInk ink = InkDuring(*other, rest->GetTick(), rest->GetTick() + std::max(rest->GetLength(), 1), lowerVoice);
            const auto [bottom, top] = rest->GetInkUnits();
            int lines = 0;
            if (!ink.Empty())
                while (lines < kMostClearance
                       && (up ? bottom + CRestItem::PlacementLines(rest->GetPlacement(), lines) * line < ink.top + kVoiceGapUnits
                              : top + CRestItem::PlacementLines(rest->GetPlacement(), lines) * line > ink.bottom - kVoiceGapUnits))
                    ++lines;
            rest->SetClearance(lines);
        }
    }
}

CRestItem* CDrumStaffInterpretee::AddRestItem(int tick, int length, CScoreItemArray& array)
{
    CRestItem* rest = CStaffInterpretee::AddRestItem(tick, length, array);
    MarkVoice(rest, array);
    return rest;
}

CRestItem* CDrumStaffInterpretee::AddStoredRestItem(CMidiEvent* event, CScoreItemArray& array)
{
    CRestItem* rest = CStaffInterpretee::AddStoredRestItem(event, array);
    MarkVoice(rest, array);
    return rest;
}

std::unique_ptr<CNotationInterpreter> CDrumStaffInterpretee::CreateInterpreter()
{
    return std::make_unique<CDrumNotationInterpreter>(*this);
}

void CDrumStaffInterpretee::Forget()
{
    m_pLowerItems->RemoveAll([this](CAbstractScoreItem* item) { OnItemRemoving(item); });
    CStaffInterpretee::Forget();
}

std::pair<int, int> CDrumStaffInterpretee::Reinterpret(std::pair<int, int> range)
{
    CNotationInterpreter& interpreter = GetInterpreter();
    CScoreItemArray& upper = GetItems();
    CScoreItemArray& lower = *m_pLowerItems;
    const std::pair<int, int> upperRange = ClearForReinterpret(upper, range);
    const std::pair<int, int> lowerRange = ClearForReinterpret(lower, range);
    const std::pair<int, int> both{std::min(upperRange.first, lowerRange.first),
                                   std::max(upperRange.second, lowerRange.second)};
    // The voices' events, in tick order, only referenced: the song's lists stay as they are.
    CEventList upperEvents(true), lowerEvents(true);
    for (const auto& entry : GetTrack()->GetParts()) {
        const CPart* part = entry.second.get();
        if (GetPartClassCode(part) != 2)
            continue;
        const CEventList& events = part->GetEvents();
        for (auto it = events.lower_bound(both.first), last = events.upper_bound(both.second); it != last; ++it) {
            if (it->second->GetType() != EET_MIDI)
                continue;
            auto* event = static_cast<CMidiEvent*>(it->second);
            switch (event->GetKind()) {
            case MEK_NOTE:
                (IsStemDown(event->GetA()) ? lowerEvents : upperEvents).Insert(event, it->first);
                break;
            case MEK_CONTROL_CHANGE:
                if (event->GetA() == 11)
                    upperEvents.Insert(event, it->first);
                break;
            case MEK_REST:
                if (event->GetStem() == 0)
                    upperEvents.Insert(event, it->first);
                else if (event->GetStem() == 1)
                    lowerEvents.Insert(event, it->first);
                break;
            default:
                break;
            }
        }
    }
    const std::pair<std::pair<int, int>, std::pair<CEventList*, CScoreItemArray*>> voices[] = {
        {upperRange, {&upperEvents, &upper}}, {lowerRange, {&lowerEvents, &lower}}};
    for (const auto& [voiceRange, target] : voices) {
        interpreter.SetRange(voiceRange.first, voiceRange.second);
        int result = interpreter.RunPart(*target.first, *target.second);
        interpreter.FillRests(interpreter.GetRange(), *target.second);
        if (interpreter.AddRepeatMarks(*target.second))
            result = 1;
        if (result)
            target.second->SetChanged(true);
    }
    ClearVoices(both);
    return both;
}
