#pragma once
// The kinds a list of pattern events stands for, as MatchesEventKind sees them, kept in a hash set:
// asking whether a candidate matches some pattern costs the same for one pattern as for ten
// thousand, so finding what a big paste replaces stays linear in the events looked at.
//
// With a drum assignment a pattern counts only for candidates of its drum voice.
#include <cstddef>
#include <unordered_set>

class CDrumAssignBase;
class CEventList;
class CMusicEvent;

class CEventKindSet {
public:
    // drums, when given, must outlive the set.
    explicit CEventKindSet(const CEventList& patterns, const CDrumAssignBase* drums = nullptr);

    // True when MatchesEventKind (candidate, pattern) holds for some pattern (in the candidate's
    // drum voice when the set has an assignment).
    bool Matches(const CMusicEvent* candidate) const;
    bool empty() const { return m_keys.empty(); }

private:
    // What a MIDI event matches as: its kind (notes and rests as one), the controller or meta
    // type, a lyric's verse and the drum voice.
    struct SKey {
        int kind;
        int value;
        int verse;
        int voice;
        bool operator==(const SKey&) const = default;
    };
    struct SKeyHash {
        std::size_t operator()(const SKey& key) const;
    };
    // False for an event that is not a MIDI event.
    bool KeyOf(const CMusicEvent* event, SKey& key) const;

    const CDrumAssignBase* m_pDrums;
    std::unordered_set<SKey, SKeyHash> m_keys;
};
