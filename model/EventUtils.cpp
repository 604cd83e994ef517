#include "EventUtils.h"

#include <algorithm>

#include "CMidiEvent.h"

namespace {
const CMidiEvent* AsMidiEvent(const CMusicEvent* event)
{
    return event && event->GetType() == EET_MIDI ? static_cast<const CMidiEvent*>(event) : nullptr;
}

bool IsNoteOrRest(int kind)
{
    return kind == MEK_NOTE || kind == MEK_REST;
}

// Meta events of one type; lyrics only when they belong to the same verse.
bool SameMeta(const CMidiEvent& a, const CMidiEvent& b)
{
    return a.GetA() == b.GetA() && (a.GetA() != META_LYRIC || a.GetStem() == b.GetStem());
}
}  // namespace

bool IsSameEventKey(const CMusicEvent* event, const CMusicEvent* other, bool noteMatchesRest)
{
    const CMidiEvent* a = AsMidiEvent(event);
    const CMidiEvent* b = AsMidiEvent(other);
    if (!a || !b || a == b)
        return false;
    if (noteMatchesRest && a->GetKind() != b->GetKind() && IsNoteOrRest(a->GetKind())
        && IsNoteOrRest(b->GetKind()))
        return true;
    if (a->GetKind() != b->GetKind())
        return false;
    switch (a->GetKind()) {
    case MEK_NOTE:
    case MEK_NOTE_OFF:
    case MEK_CONTROL_CHANGE:
        return a->GetA() == b->GetA();
    case MEK_SYSEX:
        return a->GetDataLength() == b->GetDataLength()
            && std::equal(a->GetData(), a->GetData() + a->GetDataLength(), b->GetData());
    case MEK_META:
        return SameMeta(*a, *b);
    default:
        return true;
    }
}

bool MatchesEventKind(const CMusicEvent* candidate, const CMusicEvent* pattern)
{
    const CMidiEvent* c = AsMidiEvent(candidate);
    const CMidiEvent* p = AsMidiEvent(pattern);
    if (!c || !p)
        return false;
    if (IsNoteOrRest(p->GetKind()))
        return IsNoteOrRest(c->GetKind());
    if (c->GetKind() != p->GetKind())
        return false;
    if (p->GetKind() == MEK_CONTROL_CHANGE)
        return c->GetA() == p->GetA();
    if (p->GetKind() == MEK_META)
        return SameMeta(*c, *p);
    return true;
}
