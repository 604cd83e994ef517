#include "CMidiPart.h"

#include "CArchive.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"

namespace {
constexpr int kPartCode = 1;
constexpr int kMidiPartCode = 2;
}

CMidiPart::CMidiPart(CMidiTrack* owner) : CPart(owner) {}

CMusicEvent* CMidiPart::CreateEvent() const
{
    return new CMidiEvent;
}

void CMidiPart::Load(CArchive& ar)
{
    CPart::Load(ar);
    // Parts are made from tick 0 on and never reach past the tick limit.
    if (GetTick() < 0 || GetLength() < 0 || GetLength() > g_nOpenEndTick - GetTick())
        ThrowFormatError();
    auto* track = dynamic_cast<CMidiTrack*>(GetOwner());
    if (!track)
        return;
    const EEventType type = track->GetPartEventType();
    const CEventList& events = GetEvents();
    for (const auto& entry : events)
        if (entry.second->GetType() != type)
            ThrowFormatError();
    // The list makes one class for each type, so the first event tells the class of all: the
    // events are bound without asking each for its class.
    if (events.empty() || !dynamic_cast<CMidiEvent*>(events.begin()->second))
        return;
    for (const auto& entry : events)
        static_cast<CMidiEvent*>(entry.second)->SetTrack(track, true);
}

int GetPartClassCode(const CPart* part)
{
    if (!part)
        return 0;
    return dynamic_cast<const CMidiPart*>(part) ? kMidiPartCode : kPartCode;
}

CPart* CreatePartFromCode(int code, CMusicTrack* track)
{
    auto* midiTrack = dynamic_cast<CMidiTrack*>(track);
    if (code != kMidiPartCode || !midiTrack)
        return nullptr;
    return new CMidiPart(midiTrack);
}
