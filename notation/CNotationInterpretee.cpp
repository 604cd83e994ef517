/*
 * Creates symbols with the factories a derived staff supplies, binds them to events where there
 * are any, and files them in a symbol array. The Add methods end in the virtual AddItem, where the
 * symbol leaves its unique_ptr and goes to the array as a raw pointer. A null from a factory files
 * nothing, except that a beamable note falls back to the plain class. CopyItemData serves the
 * interpreter when it puts a symbol of another class in the place of one already filed.
 */
#include "CNotationInterpretee.h"

#include "CMidiEvent.h"
#include "CRepeatEvent.h"
#include "CRestItem.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"

CSingleNoteItem* CNotationInterpretee::FileNoteItem(std::unique_ptr<CSingleNoteItem> item, int tick, int length,
                                                   CMidiEvent* event, CScoreItemArray& array)
{
    if (!item)
        return nullptr;
    // Binding comes first because it sets the event's own tick and length. For an event at 1440
    // lasting 960, a piece at 1920 lasting 480 would otherwise lose its own values.
    item->SetEvent(event);
    item->SetTick(tick);
    item->SetLength(length);
    CSingleNoteItem* note = item.release();
    AddItem(note->GetTick(), note, array);
    return note;
}

CSingleNoteItem* CNotationInterpretee::AddNoteItem(int tick, int length, CMidiEvent* event, CScoreItemArray& array)
{
    return FileNoteItem(NewNoteItem(), tick, length, event, array);
}

CSingleNoteItem* CNotationInterpretee::AddBeamableNoteItem(int tick, int length, CMidiEvent* event,
                                                          CScoreItemArray& array)
{
    std::unique_ptr<CSingleNoteItem> item = NewBeamedNoteItem();
    // Only the fallback goes through the virtual AddNoteItem, so an override of that method does
    // not see notes made of the beam group's class.
    return item ? FileNoteItem(std::move(item), tick, length, event, array) : AddNoteItem(tick, length, event, array);
}

CSingleNoteItem* CNotationInterpretee::AddNoteItemForEvent(CMidiEvent* event, CScoreItemArray& array)
{
    return event ? AddNoteItem(event->GetTick(), event->GetLength(), event, array) : nullptr;
}

CRestItem* CNotationInterpretee::AddRestItem(int tick, int length, CScoreItemArray& array)
{
    std::unique_ptr<CRestItem> item = NewRestItem();
    if (!item)
        return nullptr;
    // The collision setting is left to the caller; the interpreter's PlaceRests and
    // AddMeasureRests set it on the returned rest.
    item->SetTick(tick);
    item->SetLength(length);
    CRestItem* rest = item.release();
    AddItem(rest->GetTick(), rest, array);
    return rest;
}

CRestItem* CNotationInterpretee::AddStoredRestItem(CMidiEvent* event, CScoreItemArray& array)
{
    std::unique_ptr<CRestItem> item = NewRestItem();
    if (!item)
        return nullptr;
    item->SetEvent(event);
    if (!IsFromLeftInput())
        item->SetCollision(false);
    CRestItem* rest = item.release();
    AddItem(rest->GetTick(), rest, array);
    return rest;
}

CSingleNoteItem* CNotationInterpretee::AddBeamedNoteItem(CScoreItemArray& array)
{
    std::unique_ptr<CSingleNoteItem> item = NewBeamedNoteItem();
    if (!item)
        return nullptr;
    CSingleNoteItem* note = item.release();
    // The symbol is filed under the tick it has at this moment, before the caller has given it an
    // event or a tick.
    AddItem(note->GetTick(), note, array);
    return note;
}

namespace {

CAbstractScoreItem* AddBound(std::unique_ptr<CAbstractScoreItem> item, CMidiEvent* event, CNotationInterpretee& staff,
                             CScoreItemArray& array)
{
    if (!item)
        return nullptr;
    item->SetEvent(event);
    CAbstractScoreItem* raw = item.release();
    // The tick is read only after binding, since these symbols take it from their event.
    staff.AddItem(raw->GetTick(), raw, array);
    return raw;
}

}  // namespace

CAbstractScoreItem* CNotationInterpretee::AddDynamicsItem(CMidiEvent* event, CScoreItemArray& array)
{
    return AddBound(NewDynamicsItem(), event, *this, array);
}

CAbstractScoreItem* CNotationInterpretee::AddAccentItem(CMidiEvent* event, CScoreItemArray& array)
{
    return AddBound(NewAccentItem(), event, *this, array);
}

CAbstractScoreItem* CNotationInterpretee::AddRepeatItem(CRepeatEvent* event, CScoreItemArray& array)
{
    return AddBound(NewRepeatItem(), event, *this, array);
}

void CNotationInterpretee::AddItem(int tick, CAbstractScoreItem* item, CScoreItemArray& array)
{
    array.Insert(tick, item);
}

void CNotationInterpretee::LinkTieNeighbours(CAbstractScoreItem* a, CAbstractScoreItem* b)
{
    CSingleNoteItem* note = AsNoteItem(a);
    CSingleNoteItem* other = AsNoteItem(b);
    if (!note || !other)
        return;
    if (CSingleNoteItem* next = note->GetNext())
        next->LinkNext(other);
    if (CSingleNoteItem* previous = note->GetPrevious())
        previous->LinkNext(other);
}

void CNotationInterpretee::CopyItemData(const CAbstractScoreItem* from, CAbstractScoreItem* to)
{
    if (!from || !to)
        return;
    const COneNoteItem* fromNote = AsNoteItem(from);
    COneNoteItem* toNote = AsNoteItem(to);
    if (fromNote && toNote)
        toNote->TakeNoteOf(*fromNote);  // spelled as the other already is
    else
        to->SetEvent(from->GetEvent());
    // Tick and length come after the event, whose binding would overwrite them, so a tied piece
    // keeps its own part of the note. The interpreter's beam passes carry the ties and the triplet
    // mark over themselves after this call.
    to->SetTick(from->GetTick());
    to->SetLength(from->GetLength());
    to->SetValue32(from->GetValue32());
}
