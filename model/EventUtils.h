#pragma once
// Free functions over events that edit operations, strategies and views share.
class CMusicEvent;

// True when two distinct MIDI events stand for the same thing at one place: notes, note-offs and
// control changes with the same number, system-exclusive events with the same bytes, meta events
// of the same type (lyrics also of the same verse), other kinds by kind alone. With
// noteMatchesRest a note and a score rest match each other.
bool IsSameEventKey(const CMusicEvent* event, const CMusicEvent* other, bool noteMatchesRest);

// True when a MIDI event is of the kind a pattern asks for: a note or rest pattern takes notes and
// rests, a control change the same controller, a meta event the same meta type (lyrics also the
// same verse), any other the same kind. Finds the events a pasted or added event replaces.
bool MatchesEventKind(const CMusicEvent* candidate, const CMusicEvent* pattern);
