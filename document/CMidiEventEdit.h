#pragma once
// The edit strategy of MIDI events (notes, controllers, program changes, system-exclusive and
// meta events, lyrics) in the MIDI tracks, the lyrics, memo and chord-name lanes included. It
// decides where pasted or added events go (the track's part at the tick, made or lengthened as
// needed), which events of the track they replace, how a piano-roll paste is aimed at a key, how
// lyric lines fit the lyrics lane's verses, and which events count as collisions.
//
// A track that is not a MIDI track makes every edit FALSE without a message.
#include "CEventEdit.h"

class CMidiEvent;
class CMidiPart;
class CMidiTrack;
class CMusicEvent;
class CPart;

class CMidiEventEdit : public CEventEdit {
public:
    explicit CMidiEventEdit(CKivDoc* document);
    ~CMidiEventEdit() override;

    // The other controller-11 events of every marked ramp of the list go along (a ramp travels
    // whole); then the clipboard.
    BOOL Copy(CEventList& list, CWnd* owner) override;
    // Replaces the track's events that match the list's over the pasted span (the bar that holds
    // the tick, whole, with the bar-unit tool); lyrics go to the lyrics lane's current verse.
    BOOL Paste(CEventList& list, CTrack* track, int tick) override;
    // With a target key the notes replaced are only those between the target key and the key
    // span below it (the area's top and bottom, relative to the highest copied key).
    BOOL PasteAt(CEventList& list, CTrack* track, const CRect* area) override;
    // Looks for collisions first (TRUE with the song unchanged when there are any); then, with a
    // target key, the list's notes move by it; the events that match the list over [from, to]
    // are replaced.
    BOOL PasteRange(CEventList& list, CTrack* track, int from, int to) override;
    // Removes each MIDI event from the track (null: its own track) with the ramp it marks; the
    // flag is not read. TRUE.
    BOOL Delete(CEventList& list, CTrack* track, BOOL flag) override;
    // Always looks for collisions, whatever force says, so an added event never lands silently on
    // its twin; then replaces the part's events at the same ticks that the new ones collide with
    // (a note also a rest).
    BOOL Add(CEventList& list, CTrack* track, int tick, BOOL force) override;
    // Puts the events into the track's part at their new ticks as one group: nothing is replaced,
    // none of them moves another, and the events of the track that they run into (of the same
    // kind) move back behind them (CSong::PlaceEventGroup); lyrics go to the current verse first.
    // All or nothing: a move that would push events past bar 999 shows message 408 and changes
    // nothing.
    BOOL MoveTo(CEventList& list, CTrack* track, int tick, SPushPlan* plan = nullptr) override;
    // The part that takes from makes room: its events from from on move right by the length of
    // [from, to] (to at least the list's last tick); then Add at from, forced. out (may be null)
    // receives the part's new span.
    BOOL InsertShift(CEventList& list, CTrack* track, int from, int to, STickRange* out) override;
    bool InsertShiftFits(const CEventList& list, CTrack* track, int from, int to, const CBeatMap& bars) const override;
    // As Delete, but the later notes of the part move back over the time a removed note or rest
    // leaves (with the flag only the time no other note covers; on a drum track in its voice).
    BOOL DeleteClosingGaps(CEventList& list, CTrack* track, BOOL flag) override;
    // Each event placed (its key raised by the target key for a note) against the same-key events
    // of its part that it would overlap; lyrics at the verse they would take.
    void CollectCollisions(const CEventList& events, int tick, CEventList& out,
                           STickRange* range) override;

    // The part of the track that holds the tick, made or grown to the end of the tick's bar when
    // missing (CSong::PreparePart); null from bar 999 on.
    CMidiPart* FindOrCreatePart(CMidiTrack* track, int tick);
    // Two MIDI events stand on each other: their tick spans overlap (a length of 0 covers its
    // tick) and they have the same key (a note and a rest count as one).
    static bool IsCollision(const CMusicEvent* a, const CMusicEvent* b);
    // Every note of the list moves key semitones; a note that would leave 0..127 is taken out of
    // the list and keeps its key.
    static void TransposeByKey(CEventList& list, int key);
    // In the lyrics lane only: the lyrics move to the lane's current verse (the list's lowest
    // verse lands there, the others keep their distance to it); lyrics that would fall outside the
    // song's verses are taken out of the list. The shift is worked out once per edit.
    void FitLyricVerses(CTrack* track, CEventList& lyrics);
    // When the event marks a crescendo or decrescendo (controller 11), the other controller-11
    // events of its track within the mark's span leave their parts.
    void RemoveRampCompanions(CMusicEvent* event, CPart* part);

private:
    // How far a shifting insert of the list into [from, to] moves the later events: the range's
    // length, the range reaching at least to the list's last tick.
    static int ShiftLength(const CEventList& list, int from, int to);
    // The start of the edits that file the list: the list moved to the tick within the bar limit,
    // the track as a MIDI track, and its part that takes partTick (made or grown). Null, with
    // message 408 shown, where the bar limit refuses or no part can take the tick; null without
    // a message for a track that is not a MIDI track.
    CMidiPart* PrepareTarget(CEventList& list, CTrack* track, int tick, int partTick);
    // The start of PasteRange and Add: the collisions at the tick first (the list is left as it
    // is when there are any), then PrepareTarget, then the list aimed at the caret key.
    enum EPlacing { PLACING_READY, PLACING_COLLIDED, PLACING_REFUSED };
    EPlacing StartPlacing(CEventList& list, CTrack* track, int tick, int partTick, CMidiPart*& part);
    // Binds the list's MIDI events to the part's track (its port and channel) and files them in
    // the part, the lyrics in lyrics instead when they are set aside. Returns the end of the last
    // note or rest filed (tick when none).
    int FileEvents(CEventList& list, CPart* part, bool setLyricsAside, CEventList& lyrics, int tick);
    // The part at the event's tick of the given track as a MIDI track, or without a track of the
    // event's own; null when there is none.
    CPart* PartHolding(const CMidiEvent& event, CTrack* track) const;
    // The part's events the list would replace go: those CSong::RemoveEvent takes out, their
    // ramps with them. The event must be held by the caller while this runs.
    void RemoveWithRamp(CMusicEvent* event, CPart* part);
    // The events of [from, to] of the track leave the part (the bar-unit tool's paste).
    void ClearRange(CMidiTrack& track, CPart* part, int from, int to);
    // Fits the lyrics to the verses, replaces the track's lyrics of those verses over the range
    // and files them in the part.
    void PasteLyrics(CMidiTrack& track, CPart* part, CEventList& lyrics, STickRange range);
    // The part ends no earlier than the end of the bar that holds the list's last tick.
    void LengthenPart(CPart* part, const CEventList& list);
    bool IsBarUnit() const;

    // The verse shift of the current edit's lyrics, worked out by its first lyrics; -99 outside an
    // edit.
    int m_nVerseOffset;
    // The key filter of a rectangle paste, -1 and -1 outside PasteAt.
    int m_nKeyLow = -1;
    int m_nKeyHigh = -1;
};
