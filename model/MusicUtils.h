#pragma once
// Free functions over notes, chords and a few MIDI messages that the editors, the score, the
// event list, the chord tool, the tone lane and the dialogs share. They keep no state, so any
// thread may call them; those that read or change a song's lists expect the song lock held
// (CSong.h) when the lists are the song's.
#include <string_view>

#include "CEventList.h"
#include "CString.h"

class CMidiEvent;
class CMusicEvent;
class CMusicTrack;

// ---- Names and captions ----

// The sharp-spelled name of the note's pitch class ("C", "C#", ... "B"), with the octave
// note / 12 appended when asked: 60 is "C5". Notes below 0 count down in octaves (-1 is "B-1").
CString GetNoteName(int note, bool withOctave);
// "C" to "B" for the major triads 1 to 12, "Cm" to "Bm" for the minor triads 13 to 24, "" for 0
// and every other number.
const char* GetChordTypeName(int chord);
// The caption of a track in lists and titles. Kinds 0-2 (MIDI, drum and TAB string tracks):
// "Tr<index>:<name>", or without a name "Tr<index>:音轨<index>" with the second index in
// "% 2d"; every other kind: the name alone.
CString FormatTrackCaption(int index, int kind, const CString& name);
// A meta event of type 5 (lyric).
bool IsLyricEvent(const CMusicEvent* event);

// ---- Chord names ----

// The bass separator may be typed as "/" or as the word "on" in any case, with or without a
// space on either side. Replaces every occurrence of the first spelling found (spaced forms are
// tried before bare ones, so " on " is not left with its spaces) by "/"; the number replaced.
int NormalizeChordSlash(CString& text);
// A chord name the chord lane accepts: root A-G (either case) with an optional "#" or "b", an
// optional quality of the fifteen ("7", "6", "add9", "M7", "m", "m7", "m6", "madd9", "mM7",
// "m7b5", "aug", "aug7", "sus4", "7sus4", "dim"; exact case) and an optional bass "/X", "/X#" or
// "/Xb" other than the root (whatever follows the bass's accidental is not looked at).
bool IsValidChordName(std::string_view text);

// ---- Chord judgement and input ----

// Judges the notes (kind 1) of [first, last) as a triad: every triad scores the number of notes
// on its three pitch classes. Byte k of the result (k = 0 the lowest byte) holds the chord
// number (1-12 major on C..B, 13-24 minor) ranked k + 1, equal scores ranked by the lower
// number; a byte is 0 where the triad at that rank scores nothing.
int JudgeChord(CEventList::const_iterator first, CEventList::const_iterator last);
// Adds the chord's three notes in close voicing (the root on 60..68 for the roots C to G#, on
// 57..59 for A to B, then the third and the fifth above it) (velocity 100, the track's port and channel) at the tick with the
// length to the list; a note longer than 1920 ticks is split into tied notes (SplitLongNote),
// every piece filed in the list. Nothing for a chord outside 1..24, a null track or a length
// below 1. Returns the number of events added; a reference-only list leaves them to the caller
// to free.
int MakeChordNotes(CEventList& out, int chord, const CMusicTrack* track, int tick, int length);
// Adds a text meta event (type 1) with the text's bytes on the track's port and channel.
// Returns the event (the list holds it), or null for a null track.
CMidiEvent* AddMetaTextEvent(CEventList& list, const CMusicTrack* track, int tick,
                             const CString& text);
// Takes every event of the track out of the list (its references released); the number taken.
int RemoveTrackEvents(CEventList& list, int trackId);

// ---- Pitch-bend sensitivity ----
// An RPN event (kind 11) of parameter 0/0 whose data value has 6 (the data entry MSB
// controller) in its low seven bits; the semitones sit in bits 8 to 14 of the data value.

inline constexpr int kMinBendRange = 0;
inline constexpr int kMaxBendRange = 24;

// True for a pitch-bend-sensitivity message; semitones, when given, receives its value cut to
// at most 24.
bool GetBendRange(const CMusicEvent* event, int* semitones);
// Its semitones (at most 24), or -1 for a null event or any other message.
int GetBendRangeValue(const CMusicEvent* event);
// Rewrites the data value of a pitch-bend-sensitivity message for the semitones (clamped to
// 0..24); other events are left alone.
void SetBendRange(CMusicEvent* event, int semitones);
// The data value for the semitones, clamped to 0..24 first: semitones x 256 + 6.
int MakeBendRangeData(int semitones);
// A new pitch-bend-sensitivity message on port 0, channel 0 at the tick, for the semitones
// clamped to 0..24. The caller owns it until a list holds it.
CMidiEvent* NewBendRangeEvent(int tick, int semitones);
int ClampBendRange(int semitones);

// ---- Bank select of a program change ----

// The bank selects in force for an event of the track: walking back through the event's part
// from the entry before it, the latest control change 32 gives the LSB and the latest control
// change 0 the MSB, whichever order they were sent in. The outputs are cleared first and the
// event pointers, when given, receive the control changes found. The result: false when no
// part of the track holds the event's tick or the event is not in it; true when the event is
// the part's first; otherwise true exactly when both values found are not 0.
bool FindBankSelect(const CMusicTrack* track, const CMusicEvent* event, int& msb, int& lsb,
                    CMidiEvent** lsbEvent, CMidiEvent** msbEvent);
// The same search starting at the part's last event at or before the tick, that event
// included; true with the outputs clear when the part has no event there.
bool FindBankSelectAtTick(const CMusicTrack* track, int tick, int& msb, int& lsb,
                          CMidiEvent** lsbEvent, CMidiEvent** msbEvent);
