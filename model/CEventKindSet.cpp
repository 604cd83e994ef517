/*
 * Reduces events to four-number keys, so that matching becomes a hash lookup. Patterns in the
 * constructor and candidates in Matches both go through KeyOf, which keeps the two sides
 * comparable; a field that does not matter for a kind stays 0.
 */
#include "CEventKindSet.h"

#include <climits>
#include <functional>

#include "CDrumAssignBase.h"
#include "CEventList.h"
#include "CMidiEvent.h"

namespace {
// Notes and rests match each other whatever their keys: one kind for both.
constexpr int kNoteOrRest = INT_MIN;
}  // namespace

std::size_t CEventKindSet::SKeyHash::operator()(const SKey& key) const
{
    std::size_t h = std::hash<int>()(key.kind);
    for (int part : {key.value, key.verse, key.voice})
        h = h * 1000003u ^ std::hash<int>()(part);
    return h;
}

// Patterns that are not MIDI events are skipped, so the set can be empty although the list is not.
CEventKindSet::CEventKindSet(const CEventList& patterns, const CDrumAssignBase* drums)
    : m_pDrums(drums)
{
    m_keys.reserve(patterns.size());
    SKey key{};
    for (const auto& entry : patterns) {
        if (KeyOf(entry.second, key))
            m_keys.insert(key);
    }
}

bool CEventKindSet::Matches(const CMusicEvent* candidate) const
{
    SKey key{};
    return !m_keys.empty() && KeyOf(candidate, key) && m_keys.count(key) != 0;
}

bool CEventKindSet::KeyOf(const CMusicEvent* event, SKey& key) const
{
    if (!event || event->GetType() != EET_MIDI)
        return false;
    const auto* midi = static_cast<const CMidiEvent*>(event);
    const int kind = midi->GetKind();
    // Without an assignment each voice is 0 and separates nothing.
    key = {kind, 0, 0, m_pDrums ? m_pDrums->GetVoice(event) : 0};
    if (kind == MEK_NOTE || kind == MEK_REST) {
        key.kind = kNoteOrRest;
    } else if (kind == MEK_CONTROL_CHANGE) {
        // The controller's value stays out of the key: controller 7 at 20 and at 100 match.
        key.value = midi->GetA();
    } else if (kind == MEK_META) {
        key.value = midi->GetA();
        if (midi->GetA() == META_LYRIC)
            key.verse = midi->GetStem();
    }
    return true;
}
