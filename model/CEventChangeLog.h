#pragma once
// While one is open on a thread, what that thread changes in some event lists is noted: each
// event whose stored fields change (by its address and serial), each tick under
// which one of the lists files or takes out an entry, and each of the lists that files all its
// entries afresh. An undo register of one track of a hundred thousand events then compares, at
// the end of the edit, the events filed under the ticks the edit touched, not the whole track.
//
// The log never reads an event it was told about: a note may name an event on the stack or one
// destroyed since. At the end, each noted serial is looked up in the lists, and an event there
// at the noted address gives its tick; where the lists hold another event of that serial, the
// log cannot tell which changed and gives up (Keys fails), as it does when a list was filed
// afresh or the edit touched so much of the lists that comparing them whole costs less.
//
// Logs opened inside one another on a thread all take every note. The thread that opens one
// holds the song lock while it is open: changes made on other threads are not noted (they cannot
// touch the song's lists meanwhile).
#include <cstddef>
#include <utility>
#include <vector>

class CEventList;
class CMusicEvent;

class CEventChangeLog {
public:
    explicit CEventChangeLog(std::vector<const CEventList*> lists);
    ~CEventChangeLog();
    CEventChangeLog(const CEventChangeLog&) = delete;
    CEventChangeLog& operator=(const CEventChangeLog&) = delete;

    // Whether a log that still keeps track is open on this thread: the hooks' one test while
    // none is.
    static bool AnyOpen() { return t_nKeeping > 0; }
    // Whether a change of an event's fields is noted here: a log keeps track and no list is
    // moving entries (CMuteFields). A pushed block sets half a million ticks under the mute.
    static bool HearsFields() { return t_nKeeping > 0 && t_nMuted == 0; }
    // Whether any log is open on this thread, one that lost track included: a move is told even
    // there, since whoever reads such a log must know that entries moved.
    static bool AnyListening() { return t_pInnermost != nullptr; }
    // The hooks of the model: an event whose stored fields change, told before or after (the
    // log reads the lists only at the end), and after any change of its serial; a list filing or
    // taking out an entry under a tick; a list about to file every entry afresh.
    static void NoteEvent(const CMusicEvent& event);
    static void NoteKey(const CEventList& list, int key);
    static void NoteRefiled(const CEventList& list);
    // A list about to move count of its entries in one walk (CEventList::FileAtPlaces), then
    // each entry about to be moved: its event, the tick it is filed under and its rank among the
    // entries there, and the tick it goes to; where the walk knows them beforehand, its rank
    // among the entries there once the walk is done and the tick its event takes (toRank -1
    // where it does not). The tick the move gives the event is not noted as a change of its
    // fields.
    static void NoteWalk(const CEventList& list, size_t count);
    static void NoteMoved(const CEventList& list, const CMusicEvent& event, int key, int rank, int toKey,
                          int toRank = -1, int toTick = 0);

    // While one lives on a thread, changes of events' fields go unnoted there: a list moving
    // its entries sets their ticks and tells the move instead.
    class CMuteFields {
    public:
        CMuteFields() { ++t_nMuted; }
        ~CMuteFields() { --t_nMuted; }
        CMuteFields(const CMuteFields&) = delete;
        CMuteFields& operator=(const CMuteFields&) = delete;
    };

    // Per list, in the order given, the ticks under which an entry may have changed, ascending
    // and each once (those a moved entry left and took included); false when the log lost track
    // of some change, or noted more moves than a compare of the whole lists costs.
    bool Keys(std::vector<std::vector<int>>& keys) const;
    const std::vector<const CEventList*>& Lists() const { return m_lists; }

    // One entry moved by its list: where it stood before the edit (key, rank, its event's tick)
    // and the tick it went to, with its rank there and its event's tick once moved where the
    // list told them. Half a million a push, written once and read twice: the fields pack into
    // 40 bytes.
    struct SMove {
        const CMusicEvent* event;
        int list;  // its list's place among Lists()
        int serial;
        int key;
        int rank;
        int tick;
        int toKey;
        int toRank;
        int toTick;
    };
    static_assert(sizeof(SMove) <= 40);
    bool HasMoves() const { return m_bMoved; }
    // The moves, in the order noted, when they tell where each moved event stood before the
    // edit: every moved event was moved once, in one walk, from a tick nothing the edit did
    // before had touched, and none of its fields changed but the tick its move gave it (nor did
    // the log lose track). Null otherwise. Valid while the log lives.
    const std::vector<SMove>* Moves() const;
    // Whether each move's toRank and toTick tell where its event stands now: the list told them
    // for every move, and nothing was filed or taken out since under a tick a move went to.
    // Valid with Moves().
    bool LandingsHold() const;
    // Whether the moves were noted in the order of their lists and of the ticks they went to (a
    // push's own order), so that a reader in that order need not sort them.
    bool MovesInLandingOrder() const { return !m_bMovesOutOfOrder; }
    // Whether every move noted left and went to ticks from `from` to `to` (both included), as
    // far as the log kept track of them.
    bool MovesWithin(int from, int to) const;

private:
    // The list's place among m_lists, or -1.
    int Watched(const CEventList& list) const;
    void GiveUp();

    static inline thread_local CEventChangeLog* t_pInnermost = nullptr;
    static inline thread_local int t_nKeeping = 0;  // the open logs not lost
    static inline thread_local int t_nMuted = 0;
    CEventChangeLog* m_pOuter;
    std::vector<const CEventList*> m_lists;
    // Noting stops past this many events or ticks: each costs a search of its list at the end,
    // and a compare of the whole lists costs no more than a sixteenth of them searched for.
    size_t m_nMostNoted = 0;
    std::vector<std::pair<const CMusicEvent*, int>> m_events;
    std::vector<std::pair<int, int>> m_keys;  // (list's place, tick)
    bool m_bLost = false;
    // The moves are kept apart from the other notes and without their bound: a move restored
    // is an event filed again, whatever their number. m_nKeysBeforeMoves: the ticks noted
    // before the first move; m_bMovesLost: some move does not tell where its event stood (the
    // moves still name the ticks they touched).
    std::vector<SMove> m_moves;
    size_t m_nKeysBeforeMoves = 0;
    bool m_bMovesLost = false;
    bool m_bMoved = false;  // some move was noted, even by a log that lost track since
    // Of the moves: how many the list did not tell the landing of, and the ticks they went to.
    size_t m_nUnlanded = 0;
    int m_nFirstToKey = 0, m_nLastToKey = 0;
    bool m_bMovesOutOfOrder = false;
};
