#pragma once
// Free functions over events that edit operations, strategies and views share.
// User-interface thread; those that change the song expect the song lock held (CSong.h).
#include <unordered_set>
#include <utility>

#include "CEventList.h"
#include "WinTypes.h"

class CKivSong;
class CMidiEvent;
class CMidiTrack;
class CMusicEvent;
class CMusicTrack;

// True when two distinct MIDI events stand for the same thing at one place: notes, note-offs and
// control changes with the same number, system-exclusive events with the same bytes, meta events
// of the same type (lyrics also of the same verse), other kinds by kind alone. With
// noteMatchesRest a note and a score rest match each other.
bool IsSameEventKey(const CMusicEvent* event, const CMusicEvent* other, bool noteMatchesRest);

// True when a MIDI event is of the kind a pattern asks for: a note or rest pattern takes notes and
// rests, a control change the same controller, a meta event the same meta type (lyrics also the
// same verse), any other the same kind. Finds the events a pasted or added event replaces.
bool MatchesEventKind(const CMusicEvent* candidate, const CMusicEvent* pattern);

// ---- Collisions and colours ----

// Fills out with the other events of E's part (the part of E's owner track that holds E's tick)
// that E collides with and that stand for the same thing: notes of one key, lyrics of one verse,
// or events of one kind with the same key (IsSameEventKey). Each such duplicate is bound to E's
// track when it has none, marked with state 1 (drawn blinking before it goes) and added to out and
// to known (serials). Events already in known, or without known already in out, are skipped. The
// search starts 1920 ticks before E. found, when given, tells whether any was added; the result
// tells whether out holds anything.
bool FindOverlappingEvent(CMidiEvent* event, CEventList& out, bool* found = nullptr,
                          std::unordered_set<int>* known = nullptr);
// The drawing colour (0x00BBGGRR) of an event: state 1 cyan, else dimmed grey, else selected red,
// else black.
COLORREF GetNoteColor(const CMusicEvent* event, bool dimmed);
// For a note held by the list: the first other note of its key after it in the list that starts
// no later than the note ends (tick + length); null otherwise.
CMidiEvent* FindSameNoteAhead(const CMidiEvent* note, const CEventList& list);

// ---- Ties ----
// A note is tied exactly when one of its links names a partner; the links name serials.

// Ties two distinct notes of one track and key when the first ends (tick + max(length, 1)) where
// the second starts; false, nothing changed, otherwise.
bool TieNotes(CMidiEvent* first, CMidiEvent* second);
// Clears the links by which the two name each other; a note left without links is untied.
void UntieNotes(CMidiEvent* first, CMidiEvent* second);
// Two notes of different pitches, the first ending (tick + max(length, 1)) where the second
// starts: a pair the score may join, where a tie is out of the question.
bool AreNotesAdjacent(const CMusicEvent* first, const CMusicEvent* second);
// Where a tied note stands in its chain, counting only links to partners of the track that touch
// it: 0 first, 1 inside, 2 last, 3 untied (also without a track).
int GetTieState(const CMusicTrack* track, const CMidiEvent* note);

// ---- Attributes ----
// Type 7 marks a note (the triplet mark of the score).
bool HasNoteAttribute7(const CMusicEvent* event);
void AddNoteAttribute7(CMidiEvent* event);
void RemoveNoteAttribute7(CMidiEvent* event);
// [x, x + y - 1] of the event's last crescendo or decrescendo (types 3, 4); {0, 0} without one.
std::pair<int, int> GetAttributeSpan(const CMusicEvent* event);
// A controller-11 event that carries a crescendo or decrescendo.
bool IsSpannedExpression(const CMusicEvent* event);

// ---- The 999-measure limit ----
// The string the caller shows when a check below refuses ("小节数超过了 999。...").
inline constexpr int kMeasureLimitMessageId = 408;
// True when the tick (a negative tick counts as 0) lies before measure index 999 on the
// program's beat map, and so within the song's ticks: where the measures are longer than the
// ticks hold, measure 999 starts at the tick limit. The model shows nothing: on false the caller
// reports kMeasureLimitMessageId with a stop icon and abandons the edit.
bool CheckMeasureLimit(int tick);
// The same for the last tick of [start, start + length), or for start when length < 1.
bool CheckRangeMeasureLimit(int start, int length);
// Moves the list so that its first event starts at the tick, unless its last event would then
// end after the last tick of measure index 998; true when moved (or the list is empty).
bool MoveEventsIfFits(CEventList& list, int tick);

// ---- Bank selects before their program change ----
// Files the event under its tick (a reference unless the list is reference-only). When it is a
// program change or a bank select (controller 0 or 32), the events at that tick are filed again
// with every bank select MSB, LSB and program change in groups of that order first, so a bank
// select added after its program change still goes out before it. Returns the event's position.
CEventList::const_iterator InsertEventOrdered(CEventList& list, CMidiEvent* event);

// ---- The guitar TAB group ----
// True when the track's display entry and the entries after it (the lyrics lane not counted)
// give six tracks of kind 0 or 1 other than the drum track (id 9), the track itself counted: the
// last six tracks of the display order can form a group.
bool CanGroupTracks(CKivSong& song, const CMidiTrack* track);
// Makes the six entries that CanGroupTracks counts the TAB string tracks and switches the TAB
// staff on; the caller checks CanGroupTracks first. True.
bool MakeTrackGroup(CKivSong& song, CMidiTrack* track, bool select);
// Gives kind 0 back to the TAB string tracks (with a track: that one and every string track after
// it in display order) and switches the TAB staff off. With select, when none of them was
// selected they all become selected. False when the track is not in the display order.
bool ClearTrackGroup(CKivSong& song, CMidiTrack* track, bool select);
// The track shows on a grand staff: clef codes 0-2 above and 3-8 below.
bool IsStaffSettingValid(const CMidiTrack& track);

// ---- Long notes ----
// A note longer than 1920 ticks becomes a chain of tied notes of at most 1920 ticks: the note
// keeps its tick and takes 1920 ticks and its former length in its third link; copies (new
// serials) follow every 1920 ticks, filed in the list (a reference unless reference-only).
void SplitLongNote(CEventList& list, CMidiEvent* note);
