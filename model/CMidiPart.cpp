#include "CMidiPart.h"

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
    auto* track = dynamic_cast<CMidiTrack*>(GetOwner());
    if (!track)
        return;
    for (const auto& entry : GetEvents()) {
        if (auto* midi = dynamic_cast<CMidiEvent*>(entry.second))
            midi->SetTrack(track, true);
    }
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
