#pragma once
// The song the document owns: the song with the lanes only the editors and the track list show
// (memo, chord names, lyrics, the guitar TAB staff, tones), the lyric verse count, the piano
// roll's note colours, the user's display order of all tracks, the TAB staff switch and position,
// and the active track. It answers the editors' track and range queries over all tracks, special
// ones included.
//
// The full track list (GetTrackList) holds, not owning, every shown track in a fixed order:
// volume, tempo, memo, chord names, time signature, tone, lyrics, then the ordinary tracks (the
// TAB track, when its staff is on, in front of the first TAB string track). The repeat, dynamics
// and key-signature tracks are not in it.
//
// Threads: user-interface thread; the song lock as in CSong.h (Load takes it).
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "WinTypes.h"
#include "CSong.h"

class CBeatEvent;
class CBeatMap;
class CCodeNameTrack;
class CLyricsTrack;
class CMemoTrack;
class CToneTrack;

// How one signature of a batch goes into the beat map (CKivSong::EditTimeSignatures).
enum ETimeSignatureEdit : int {
    TSE_INSERT,            // the measure holding the tick takes the signature from there on
    TSE_CHANGE,            // the signature that starts at the tick changes
    TSE_REPLACE,           // the signature that starts at the tick goes first, then TSE_INSERT
    TSE_CHANGE_OR_INSERT,  // TSE_CHANGE when a signature starts at the tick, else TSE_INSERT
    TSE_REMOVE,            // the signature that starts at the tick goes (not the song's first)
};

struct STimeSignatureEdit {
    ETimeSignatureEdit how;
    int tick;
    const CBeatEvent* beat;  // numerator and denominator; not kept
};

class CKivSong : public CSong {
public:
    static constexpr COLORREF kDefaultNoteColor = 0x0000FF00;
    static constexpr COLORREF kDefaultDrumNoteColor = 0x004282FF;
    // TAB staff positions.
    static constexpr int kTabAbove = 1;
    static constexpr int kTabBelow = 2;
    // The lyric lines a song shows.
    static constexpr int kMaxVerses = 4;
    // The TAB staff shows at most this many string tracks.
    static constexpr int kMaxTabStrings = 6;
    // The id GetTabFirstTrackId answers without a TAB staff.
    static constexpr int kNoTrackId = -999;

    CKivSong();
    ~CKivSong() override;

    // The song's reset; then no active track, and the full list holds the new special tracks.
    // The notation lanes, the verse count, the colours and the display order stay.
    void Reset() override;

    CMemoTrack* GetMemoTrack() const { return m_pMemoTrack.get(); }
    CCodeNameTrack* GetCodeNameTrack() const { return m_pCodeNameTrack.get(); }
    CLyricsTrack* GetLyricsTrack() const { return m_pLyricsTrack.get(); }
    CToneTrack* GetToneTrack() const { return m_pToneTrack.get(); }
    CMidiTrack* GetTabTrack() const { return m_pTabTrack.get(); }

    // Rebuilds the full track list and returns it.
    CTrackList& GetTrackList() override;
    // The length of the full list as last built.
    int GetTrackCount() const { return int(m_fullList.size()); }
    // The track of the full list with the id, else the repeat, dynamics, volume, TAB or tone
    // track with it, else null.
    CTrack* FindTrack(int id) override;
    // Replaces ids by the ids of the full list in order (without the TAB track with skipTab).
    void GetTrackIds(std::vector<int>& ids, bool skipTab);
    // Over the full list.
    CTrack* SetTrackSelected(int id, bool selected) override;

    // The track the editors work on, or null.
    CMidiTrack* GetActiveTrack() const { return m_pActiveTrack; }
    void SetActiveTrack(CMidiTrack* track) { m_pActiveTrack = track; }
    // The first selected ordinary track of kind 0-2 becomes the active track; none: no change.
    void UpdateActiveTrack();
    // True when there is an active track and a non-empty selected range.
    bool HasSelection() const;

    // Piano-roll colours (0x00BBGGRR): the drum track's (id 9) and every other track's notes.
    COLORREF GetNoteColor() const { return m_noteColor; }
    void SetNoteColor(COLORREF color) { m_noteColor = color; }
    COLORREF GetDrumNoteColor() const { return m_drumNoteColor; }
    void SetDrumNoteColor(COLORREF color) { m_drumNoteColor = color; }

    int GetVerseCount() const { return m_nVerseCount; }
    // Also gives the count to the lyrics track.
    void SetVerseCount(int count);

    // The user's order of all tracks by id, which other parts of the program reorder in place.
    // InitDisplayOrder builds it only when there is none: the full list without the lyrics
    // track, which goes right after the first ordinary track.
    void InitDisplayOrder();
    std::vector<int>& GetDisplayOrder() { return m_displayOrder; }
    const std::vector<int>& GetDisplayOrder() const { return m_displayOrder; }
    // The index of the id in the display order, or -1.
    int GetDisplayIndex(int id) const;
    // The display-order entry of the id, or null.
    int* FindDisplayEntry(int id);

    bool IsTabEnabled() const { return m_bTabEnabled; }
    // Shows or hides the TAB staff: selects the TAB track accordingly, rebuilds the full list and
    // puts the TAB track into the display order before the first TAB string track (position
    // above) or after the group of six entries it starts (below), or takes it out.
    void SetTabEnabled(bool enabled);
    int GetTabPosition() const { return m_nTabPosition; }
    // Also the TAB track's TAB value.
    void SetTabPosition(int position);
    // With the TAB staff on, the first TAB string track in display order (or its id); else null
    // (kNoTrackId).
    CMidiTrack* GetTabFirstTrack() const;
    int GetTabFirstTrackId() const;
    // Replaces out's content by the first TAB string track in display order and those that
    // follow it in display order, at most six, stopping at an id that names no track; true when
    // not empty.
    bool GetTabTracks(CTrackList& out) const;
    // The MIDI track (kind 0-2) just before the lyrics track in display order, else just after.
    CMidiTrack* GetLyricsTargetTrack() const;

    // The song's end, then at least the end of the conductor and notation lanes.
    bool UpdateEnd(bool fromBeatMap) override;
    // Kinds 0-2 as the song collects them; memo, chord names, master volume, tempo and lyrics
    // through their own range collection; other kinds add nothing.
    bool CollectTrackRange(CMusicTrack* track, int from, int to, CEventList& out) override;

    // Range queries over the full list; a negative bound is the song's selected range's bound, a
    // null range [0, song end].
    bool HasSelectedInRange(const std::pair<int, int>* range, bool withRepeats);
    // Every event in the range of every music track but the TAB and tone tracks; the repeat
    // marks only withRepeats.
    bool GetEventsInRange(CEventList& out, int from, int to, bool withRepeats);
    // The events of every track of kind 0-2 (CSong::CollectTrackRange); a negative to is the
    // selected range's end - 1.
    bool GetNoteEventsInRange(CEventList& out, int from, int to);
    // The selected events in the range of every selected music track (and of every TAB string
    // track while the TAB track is selected); withRepeats also the selected repeat marks.
    bool GetSelectedTrackEvents(CEventList& out, const std::pair<int, int>* range,
                                bool withRepeats);
    using CSong::CollectTrackEvents;
    // The track's own range collection (the score's rows).
    bool CollectTrackEvents(CMusicTrack* track, CEventList& out, std::pair<int, int> range);

    // ---- Edits of the song as a whole (CKivSongEdits.cpp) ----
    // They run on the user-interface thread and take the song lock; the callers hold the undo
    // scope. The key-signature map and the dynamics lane stay where they are when measures come
    // or go (see CKeySigTrack.h, CDynamicsTrack.h).

    // Inserts count empty measures, of the length of the measure that holds the range start, at
    // that measure's start: tempo changes, time signatures, the events of every part of the full
    // track list and the repeat marks from there on move later. A part that starts there or later
    // moves with them and one that runs across their start grows by them, with events or none;
    // the parts that hold events are fitted to whole measures (at least one). A tie that would
    // span the inserted measures is undone. True when the measures went in (the song end stays
    // when they go in after it); false, with nothing changed, for a count below 1, for measures
    // that would end past the song's ticks, or when what moves would reach measure index 999.
    bool InsertMeasures(int count);
    // Deletes the measures from the one holding the range start through the one holding the
    // range end: their events (tie partners unlinked), tempo changes, time signatures and repeat
    // marks go, and what follows moves back. A part behind them moves back, one across them loses
    // what it covered of them and one that lay wholly in them goes, with events or none, so that
    // deleting the measures just inserted gives the song back. Returns whether the song end
    // changed; false, with nothing changed, when the range end lies before its start.
    bool DeleteMeasures();
    // FitPartLength over every part of every MIDI track of the full list; the ids of the tracks
    // whose parts changed are appended to touched (when given); then the song end from the beat
    // map on. True when a part changed.
    bool FitPartsToMeasures(std::vector<int>* touched);
    // The same over the MIDI tracks of the ids alone: an edit of some tracks leaves the parts of
    // the others as they end (an imported song's may end inside a bar), as its undo step records
    // only its own tracks. Only an edit that moves the bar lines fits every track.
    bool FitTrackPartsToMeasures(const std::vector<int>& ids, std::vector<int>* touched = nullptr);
    // True when every part of the full list's music tracks and of the dynamics lane, the last
    // tempo change and the last key signature lie before measure index 999 on the map.
    bool AllPartsFit(const CBeatMap& map);
    // Give the measure holding the tick the event's signature (Add) or change the signature that
    // starts at the tick (Change), only when the song still fits in 999 measures with it; then
    // every part is fitted to the new measures. False, with nothing changed, when refused or
    // for a signature that is not positive.
    bool AddTimeSignature(int tick, const CBeatEvent& beat);
    bool ChangeTimeSignature(int tick, const CBeatEvent& beat);
    // The edits in order, as one change: tried on a copy of the beat map and made only when the
    // song fits in 999 measures afterwards (a step in between may not); then every part is
    // fitted to the new measures. False, with nothing changed, when refused or when any
    // signature is not positive or its tick lies outside the map.
    bool EditTimeSignatures(const std::vector<STimeSignatureEdit>& edits);
    // Whether EditTimeSignatures would take the edits, and the tick (the last of what a command
    // puts beside them) would still lie before measure index 999 on the map they make. Tried on a
    // copy of the beat map, so nothing changes: a command of several tracks asks it before any
    // of them changes. bars, when given, receives that copy where the edits fit: a command whose
    // later steps move events over the new bars asks them of it.
    bool SignaturesFit(const std::vector<STimeSignatureEdit>& edits, int lastTick,
                       std::unique_ptr<CBeatMap>* bars = nullptr);
    // The beat map the edits (as SignaturesFit takes them) make of the song's, on a copy: nothing
    // changes.
    std::unique_ptr<CBeatMap> BeatMapWith(const std::vector<STimeSignatureEdit>& edits);

    // Erases the track's events starting in [from, to]: MIDI tracks with their tie partners
    // unlinked, the tempo lane's changes and the master-volume lane's events at their ticks (the
    // song's first ones stay), other lanes from their parts. Nothing for to < from.
    void DeleteEventsInRange(CTrack* track, int from, int to);
    // Puts events back where they belong by their class (the undo and redo of an event-list
    // snapshot): MIDI and master-volume events into their track's part, replacing the part's
    // event of the same serial; tempo changes and time signatures set or replaced at their tick;
    // repeat marks replacing the mark of the same serial. Events whose track is missing or whose
    // tick has no part (measure 999 on) are skipped; key signatures too. touched (when given) is
    // emptied and receives the id of every track that took an event, once.
    void InsertEvents(const CEventList& events, std::vector<int>* touched);

    // Over the notes of the active track's selected events, or with allSelectedTracks of every
    // selected track's, in [0, song end]: whether a note is followed, exactly at its end, by a
    // note of the same track and pitch (Tieable) or of another pitch (Adjacent).
    bool HasTieableNotes(bool allSelectedTracks);
    bool HasAdjacentNotePair(bool allSelectedTracks);
    // Over the selected notes of every selected track: each note and the same-pitch note of its
    // track that starts at its end are untied when the first already names the second, else tied.
    // Both notes of every changed pair are added to out.
    void TieNotes(CEventList& out);

    // A crescendo (markType 3) or decrescendo (4) as controller-11 events of the track (null: the
    // active track; it must be a MIDI track of kind 0-2), one every 30 ticks from ticks.first
    // while the value, moving from values.first towards values.second (both clamped to 0..127),
    // changes, and the target value at ticks.second when the last one lies before it. The first
    // carries the mark's attribute (x the start tick, y the span), the others the member type (8
    // or 9). The events go to out, bound to the track, not into the song. False, with nothing
    // made, for another mark type, a negative start or a span under 30 ticks.
    bool CreateExpressionRamp(int markType, std::pair<int, int> ticks, std::pair<int, int> values,
                              CEventList& out, CMidiTrack* track);

    // The song record, the memo, chord-name, lyrics and TAB tracks, the tone track, the verse
    // count, both colours, the TAB staff position and the display order.
    void Store(CArchive& ar) const override;
    using CSong::Load;
    // Then the lyrics track takes the verse count, the active track and the TAB staff switch
    // follow the loaded tracks (the display order is taken as stored). A verse count outside
    // 1..kMaxVerses, a colour that is no RGB value, a TAB staff place other than above or below,
    // or a display order that names a track the song does not show, or one twice, is a format
    // error.
    void Load(CArchive& ar, bool openingFile) override;

private:
    std::pair<int, int> ResolveRange(const std::pair<int, int>* range) const;
    // The fit of both FitPartsToMeasures, over the MIDI tracks whose ids fits answers true for.
    bool FitPartsOf(const std::function<bool(int)>& fits, std::vector<int>* touched);
    // GetSelectedTrackEvents by the process's selected events instead of the plain MIDI tracks'
    // events: false (nothing added) when the selection is too big for that to pay, and the
    // caller walks the tracks.
    bool CollectSelectedBySet(CEventList& out, std::pair<int, int> range, bool withRepeats, bool& added);
    // Moves the full list's lanes, parts and the repeat marks from `from` to `to` (insertion:
    // from < to; deletion: from > to, the span [to, from) erased first).
    bool ShiftMeasures(int from, int to);
    // The notes in question of HasTieableNotes and TieNotes.
    void CollectSelectedNotes(CEventList& out, bool allSelectedTracks);
    bool HasFollower(bool allSelectedTracks, bool samePitch);
    CTrack* FindAnyTrack(int id) const;
    // Whether a loaded display order names only tracks the song shows, each once.
    bool IsDisplayOrder(std::vector<int> order);

    CTrackList m_fullList;
    std::unique_ptr<CMemoTrack> m_pMemoTrack;
    std::unique_ptr<CCodeNameTrack> m_pCodeNameTrack;
    std::unique_ptr<CLyricsTrack> m_pLyricsTrack;
    std::unique_ptr<CMidiTrack> m_pTabTrack;
    std::unique_ptr<CToneTrack> m_pToneTrack;
    CMidiTrack* m_pActiveTrack = nullptr;
    COLORREF m_noteColor = kDefaultNoteColor;
    COLORREF m_drumNoteColor = kDefaultDrumNoteColor;
    int m_nVerseCount = 1;
    std::vector<int> m_displayOrder;
    bool m_bTabEnabled = false;
    int m_nTabPosition = kTabAbove;
};
