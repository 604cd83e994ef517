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

namespace {

struct SPartBinding {
    CMidiTrack* track;
    EEventType type;
    int midiClass;  // -1 until the first event tells
};

// Each event is checked and bound as it is read, while it is still in the cache: a second walk
// over a big song's events would wait on memory for each of them.
void BindLoadedEvent(CMusicEvent* event, void* context)
{
    auto& binding = *static_cast<SPartBinding*>(context);
    if (event->GetType() != binding.type)
        ThrowFormatError();
    // The list makes one class for each type, so the first event tells the class of all.
    if (binding.midiClass < 0)
        binding.midiClass = dynamic_cast<CMidiEvent*>(event) != nullptr;
    if (binding.midiClass)
        static_cast<CMidiEvent*>(event)->SetTrack(binding.track, true);
}

}  // namespace

void CMidiPart::Load(CArchive& ar)
{
    LoadHeader(ar);
    // Parts are made from tick 0 on and never reach past the tick limit.
    if (GetTick() < 0 || GetLength() < 0 || GetLength() > g_nOpenEndTick - GetTick())
        ThrowFormatError();
    auto* track = dynamic_cast<CMidiTrack*>(GetOwner());
    if (!track) {
        GetEvents().Load(ar);
        return;
    }
    SPartBinding binding{track, track->GetPartEventType(), -1};
    GetEvents().LoadEach(ar, BindLoadedEvent, &binding);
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
