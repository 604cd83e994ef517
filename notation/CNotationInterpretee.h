#pragma once
// What the notation interpreter needs of the staff it works for: the song and the track, which
// notes belong on the staff and where, the symbols of the staff's classes, and their insertion
// into a symbol array. Every staff (normal, drum, guitar TAB) implements it, so that the classes
// change without changing the interpreter.
//
// Every creating operation makes the symbol with the staff's factory (a null result makes
// nothing), binds the event when there is one (which sets tick and length from the event), then
// applies an explicit tick and length, and files the symbol under its final tick.
//
// User-interface thread only.
#include <memory>

class CAbstractScoreItem;
class CMidiEvent;
class CMidiTrack;
class CRepeatEvent;
class CRestItem;
class CScoreItemArray;
class CSingleNoteItem;
class CSong;

class CNotationInterpretee {
public:
    virtual ~CNotationInterpretee() = default;

    virtual CSong* GetSong() const = 0;
    virtual CMidiTrack* GetTrack() const = 0;
    virtual bool IsStemDown(int note) const = 0;

    // A note symbol of the event at the tick with the length.
    virtual CSingleNoteItem* AddNoteItem(int tick, int length, CMidiEvent* event, CScoreItemArray& array);
    // A note symbol of the event at the tick with the length, of the beam group's class (a beam
    // will likely take it); of the plain class when the staff has no beam group class.
    virtual CSingleNoteItem* AddBeamableNoteItem(int tick, int length, CMidiEvent* event, CScoreItemArray& array);
    // A note symbol of the event with the event's tick and length.
    virtual CSingleNoteItem* AddNoteItemForEvent(CMidiEvent* event, CScoreItemArray& array);
    // A rest without an event.
    virtual CRestItem* AddRestItem(int tick, int length, CScoreItemArray& array);
    // A rest bound to a stored rest event; it takes part in the input only while the score is
    // entered from the left.
    virtual CRestItem* AddStoredRestItem(CMidiEvent* event, CScoreItemArray& array);
    // An empty beam-group note (no event, tick or length).
    virtual CSingleNoteItem* AddBeamedNoteItem(CScoreItemArray& array);
    virtual CAbstractScoreItem* AddDynamicsItem(CMidiEvent* event, CScoreItemArray& array);
    virtual CAbstractScoreItem* AddAccentItem(CMidiEvent* event, CScoreItemArray& array);
    virtual CAbstractScoreItem* AddRepeatItem(CRepeatEvent* event, CScoreItemArray& array);
    // Files the symbol under the tick, after the symbols already there.
    virtual void AddItem(int tick, CAbstractScoreItem* item, CScoreItemArray& array);

    // Whether the note belongs on this staff; the interpreter skips the others.
    virtual bool AcceptsNote(const CMidiEvent* event) const = 0;
    // The staff step the interpreter orders notes by (fold: a note of a grand staff's lower
    // staff on its own staff).
    virtual int GetStepKey(int note, bool fold) const = 0;
    // When a is a single note: its following and preceding tie pieces are linked to b.
    virtual void LinkTieNeighbours(CAbstractScoreItem* a, CAbstractScoreItem* b);

    // The staff's symbol classes, owned by the caller until filed.
    virtual std::unique_ptr<CSingleNoteItem> NewNoteItem() = 0;
    virtual std::unique_ptr<CRestItem> NewRestItem() = 0;
    virtual std::unique_ptr<CSingleNoteItem> NewBeamedNoteItem() = 0;
    virtual std::unique_ptr<CAbstractScoreItem> NewRepeatItem() = 0;
    virtual std::unique_ptr<CAbstractScoreItem> NewDynamicsItem() = 0;
    virtual std::unique_ptr<CAbstractScoreItem> NewAccentItem() = 0;

    // After a note was cut into two tied pieces (the TAB staff keeps its strings).
    virtual void OnNoteSplit(CSingleNoteItem* first, CSingleNoteItem* second) {}
    // Gives a rest without an event a stored rest event in the song, and takes it away again.
    // Only the from-the-left input keeps rests as events; true when done.
    virtual bool StoreRest(CRestItem* rest) = 0;
    virtual bool UnstoreRest(CRestItem* rest) = 0;
    // Makes b the next member of a's beam group (both of the staff's beam-group class).
    virtual void LinkBeamed(CSingleNoteItem* a, CSingleNoteItem* b) = 0;
    // Event, tick, length and head side; nothing when either is null.
    virtual void CopyItemData(const CAbstractScoreItem* from, CAbstractScoreItem* to);
    // Makes the symbol what CopyItemData would make of it in a new symbol of its class, where
    // that differs from a copy (a TAB note takes its string as chosen, with the fret there).
    virtual void CopyItemDataInPlace(CAbstractScoreItem* item) {}
    // The score is entered from the left: every rest is kept as an event.
    virtual bool IsFromLeftInput() const { return false; }

private:
    // Binds the event, applies tick and length and files the symbol; null when item is.
    CSingleNoteItem* FileNoteItem(std::unique_ptr<CSingleNoteItem> item, int tick, int length, CMidiEvent* event,
                                  CScoreItemArray& array);
};
