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

namespace {

constexpr int kUpperRestStem = 1;
constexpr int kLowerRestStem = 2;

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
    if (rest)
        rest->SetStem(&array == m_pLowerItems.get() ? kLowerRestStem : kUpperRestStem);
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
    return both;
}
