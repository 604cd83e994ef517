/*
 * Answers small questions about notes, chords and a few MIDI messages, and builds or edits the
 * events that carry them. Chord numbers tie the chord half together: 1 to 12 are major and 13 to
 * 24 minor, so subtracting 1 or 13 gives the root's pitch class for naming, judging and voicing
 * alike. The bend-range functions all go through one packed data value, written by
 * MakeBendRangeData and read by GetBendRange. Both bank searches clear their outputs, pick the
 * part holding the tick and share one backward walk.
 */
#include "MusicUtils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "CMidiEvent.h"
#include "CMusicTrack.h"
#include "CPart.h"
#include "EventUtils.h"

namespace {

constexpr const char* kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};
constexpr const char* kMinorNames[12] = {"Cm",  "C#m", "Dm",  "D#m", "Em",  "Fm",
                                         "F#m", "Gm",  "G#m", "Am",  "A#m", "Bm"};

constexpr int kMajorChords = 12;
constexpr int kChordCount = 24;
constexpr int kChordVelocity = 100;
constexpr int kMetaText = 1;
constexpr int kBankMsb = 0;
constexpr int kBankLsb = 32;
// The data-entry MSB controller; the low byte of a sensitivity message's data value names it.
constexpr int kDataEntryMsb = 6;

// Exact and case-sensitive: "M7" and "m7" are different chords.
constexpr std::string_view kQualities[] = {
    "7", "6", "add9", "M7", "m", "m7", "m6", "madd9", "mM7", "m7b5", "aug", "aug7", "sus4",
    "7sus4", "dim",
};

int PitchClass(int note)
{
    // The % operator keeps the sign of a negative note, so -1 % 12 is -1; adding 12 and reducing
    // again gives 11. The result always fits a 12-entry table.
    return ((note % 12) + 12) % 12;
}

bool IsNoteLetter(char ch)
{
    // The cast matters for bytes above 127, such as those of multibyte text: std::toupper is
    // undefined for negative values other than EOF.
    const char upper = char(std::toupper(static_cast<unsigned char>(ch)));
    return upper >= 'A' && upper <= 'G';
}

bool IsAccidental(char ch)
{
    return ch == '#' || ch == 'b';
}

// The spellings of the bass separator in the order they are tried: spaced forms first, so that
// the spaces around a spaced word go with it.
const std::array<std::string, 16>& SlashWords()
{
    // Built once, on the first call; C++ guards the initialisation of a local static, so
    // concurrent first calls are fine. Four spacings times four spellings fill the 16 slots.
    static const std::array<std::string, 16> words = [] {
        std::array<std::string, 16> out;
        const char* const cases[] = {"On", "on", "oN", "ON"};
        const char* const spacings[][2] = {{" ", " "}, {" ", ""}, {"", " "}, {"", ""}};
        size_t i = 0;
        // Spacing is the outer loop so that all four spellings with both spaces come before any
        // with one, and the bare words come last.
        for (const auto& spacing : spacings)
            for (const char* word : cases)
                out[i++] = std::string(spacing[0]) + word + spacing[1];
        return out;
    }();
    return words;
}

void ClearBankOutputs(int& msb, int& lsb, CMidiEvent** lsbEvent, CMidiEvent** msbEvent)
{
    msb = 0;
    lsb = 0;
    if (lsbEvent)
        *lsbEvent = nullptr;
    if (msbEvent)
        *msbEvent = nullptr;
}

// Walks back from start (included) to the list's first entry for the latest bank selects; true
// when both values found are not 0.
bool WalkBackForBank(const CEventList& list, CEventList::const_iterator start, int& msb,
                     int& lsb, CMidiEvent** lsbEvent, CMidiEvent** msbEvent)
{
    CMidiEvent* foundLsb = nullptr;
    CMidiEvent* foundMsb = nullptr;
    // A reverse iterator refers to the entry before its base, so the base is one past start and
    // the walk begins at start itself. Hence start must be a real entry, never end().
    for (auto it = std::make_reverse_iterator(std::next(start));
         it != list.rend() && !(foundLsb && foundMsb); ++it) {
        CMidiEvent* midi = AsMidiEvent(it->second);
        if (!midi || midi->GetKind() != MEK_CONTROL_CHANGE)
            continue;
        // Only the first match of each controller counts, which walking backwards is the latest
        // one; older selects are passed over.
        if (midi->GetA() == kBankLsb && !foundLsb)
            foundLsb = midi;
        else if (midi->GetA() == kBankMsb && !foundMsb)
            foundMsb = midi;
    }
    // A select that was not found leaves the 0 from ClearBankOutputs in place. Outputs can be
    // filled although the result is false: MSB 1 with LSB 0 gives both values and both events, but
    // returns false.
    if (foundLsb)
        lsb = foundLsb->GetB();
    if (foundMsb)
        msb = foundMsb->GetB();
    if (lsbEvent)
        *lsbEvent = foundLsb;
    if (msbEvent)
        *msbEvent = foundMsb;
    return msb != 0 && lsb != 0;
}

}  // namespace

CString GetNoteName(int note, bool withOctave)
{
    const char* name = kNoteNames[PitchClass(note)];
    if (!withOctave)
        return CString(name);
    // Floor division, so that the octave number steps where the pitch class wraps.
    const int octave = note >= 0 ? note / 12 : -((-note + 11) / 12);
    return FormatString("%s%d", name, octave);
}

const char* GetChordTypeName(int chord)
{
    // Numbers start at 1, so 1 reads entry 0 (C) and 13 reads entry 0 of the minor table (Cm).
    if (chord >= 1 && chord <= kMajorChords)
        return kNoteNames[chord - 1];
    if (chord > kMajorChords && chord <= kChordCount)
        return kMinorNames[chord - kMajorChords - 1];
    return "";
}

CString FormatTrackCaption(int index, int kind, const CString& name)
{
    if (kind < 0 || kind > 2)
        return name;
    // The space flag puts a blank before the second number, so an unnamed track 3 reads "Tr3:音轨
    // 3".
    if (name.IsEmpty())
        return FormatString("Tr%d:%s% 2d", index, "音轨", index);
    return FormatString("Tr%d:%s", index, name.c_str());
}

bool IsLyricEvent(const CMusicEvent* event)
{
    const CMidiEvent* midi = AsMidiEvent(event);
    return midi && midi->GetKind() == MEK_META && midi->GetA() == META_LYRIC;
}

int NormalizeChordSlash(CString& text)
{
    // Stops after the first spelling that occurs, so a text mixing two spellings keeps the other
    // one. "C on G" matches " on " and becomes "C/G". No entry of kQualities contains "on", so a
    // quality is not damaged.
    for (const std::string& word : SlashWords())
        if (text.Find(word) >= 0)
            return text.Replace(word, "/");
    return 0;
}

bool IsValidChordName(std::string_view text)
{
    if (text.empty() || !IsNoteLetter(text[0]))
        return false;
    if (text.size() == 1)
        return true;
    const char rootLetter = char(std::toupper(static_cast<unsigned char>(text[0])));
    // A "b" straight after the root letter is always its accidental, so "Bb" is a root with
    // nothing following.
    const char rootAccidental = IsAccidental(text[1]) ? text[1] : '\0';
    CString rest(text.substr(rootAccidental ? 2 : 1));
    if (rest.IsEmpty())
        return true;

    // Works on a copy without the root; the caller's text keeps its own spelling of the separator.
    NormalizeChordSlash(rest);
    if (const int slash = rest.Find('/'); slash >= 0) {
        // The view keeps the slash at index 0, which puts the bass letter at 1 and its accidental
        // at 2.
        const std::string_view bass = rest.view().substr(size_t(slash));
        // "/X", "/X#" or "/Xb": what follows the bass's accidental is not looked at.
        if (bass.size() < 2 || !IsNoteLetter(bass[1]))
            return false;
        const char bassAccidental = bass.size() >= 3 ? bass[2] : '\0';
        if (bass.size() >= 3 && !IsAccidental(bassAccidental))
            return false;
        const char bassLetter = char(std::toupper(static_cast<unsigned char>(bass[1])));
        // Compares spellings, not pitches: "C/C" is refused, while "C#/Db" passes because the
        // letters differ.
        if (bassLetter == rootLetter && bassAccidental == rootAccidental)
            return false;
        // Only the quality is left, as "m7" from "Am7/G"; nothing left means a plain major triad
        // over a bass.
        rest = rest.Left(slash);
        if (rest.IsEmpty())
            return true;
    }
    return std::find(std::begin(kQualities), std::end(kQualities), rest.view())
        != std::end(kQualities);
}

int JudgeChord(CEventList::const_iterator first, CEventList::const_iterator last)
{
    // Counts notes per pitch class whatever their octave, so doubled notes add weight. C, E and G
    // score 3 for chord 1 and 2 for chords 13, 17 and 22, which gives 0x16110D01.
    int counts[12] = {};
    for (auto it = first; it != last; ++it) {
        const CMidiEvent* midi = AsMidiEvent(it->second);
        if (midi && midi->GetKind() == MEK_NOTE)
            ++counts[PitchClass(midi->GetA())];
    }
    std::array<std::pair<int, int>, kChordCount> scored;  // {chord number, score}
    for (int root = 0; root < 12; ++root) {
        // The major and minor triads on a root share its root and fifth; only the third differs, 4
        // or 3 semitones up.
        const int shared = counts[root] + counts[(root + 7) % 12];
        scored[size_t(root)] = {root + 1, shared + counts[(root + 4) % 12]};
        scored[size_t(root + kMajorChords)] = {root + 13, shared + counts[(root + 3) % 12]};
    }
    // Stable on the chord number order the array already has.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // Scores are sorted downwards, so once a rank scores nothing the higher bytes stay 0 too.
    unsigned result = 0;
    for (int rank = 0; rank < 4; ++rank)
        if (scored[size_t(rank)].second > 0)
            result |= unsigned(scored[size_t(rank)].first) << (8 * rank);
    return int(result);
}

int MakeChordNotes(CEventList& out, int chord, const CMusicTrack* track, int tick, int length)
{
    if (chord < 1 || chord > kChordCount || !track || length < 1)
        return 0;
    // Major and minor numbers fold onto the same root: chord 22 gives class 9, so A minor is
    // voiced 57, 60, 64.
    const int rootClass = (chord - 1) % 12;
    // The roots A, A# and B sit below middle C, so that no voicing climbs above 68 + 7.
    const int root = rootClass <= 8 ? 60 + rootClass : 48 + rootClass;
    const int third = chord <= kMajorChords ? 4 : 3;
    const int notes[3] = {root, root + third, root + 7};
    // The count comes from the list's growth, since splitting a long note can add more than one
    // event per note.
    const size_t before = out.size();
    for (int note : notes) {
        auto* event = new CMidiEvent(track->GetPort(), track->GetChannel(), tick, MEK_NOTE, note,
                                     kChordVelocity, 0, length);
        out.Add(event);
        SplitLongNote(out, event);
    }
    return int(out.size() - before);
}

CMidiEvent* AddMetaTextEvent(CEventList& list, const CMusicTrack* track, int tick,
                             const CString& text)
{
    if (!track)
        return nullptr;
    auto* event = new CMidiEvent(track->GetPort(), track->GetChannel(), tick, MEK_META,
                                 text.GetLength(), reinterpret_cast<const BYTE*>(text.c_str()));
    // The constructor used here takes the bytes but no meta type, so the type goes into A
    // afterwards, where IsLyricEvent also reads it.
    event->SetA(kMetaText);
    list.Add(event);
    return event;
}

int RemoveTrackEvents(CEventList& list, int trackId)
{
    int removed = 0;
    for (auto it = list.begin(); it != list.end();) {
        if (it->second->GetOwnerId() == trackId) {
            // EraseAt hands back the iterator to go on from; advancing it as well would skip an
            // entry.
            it = list.EraseAt(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

bool GetBendRange(const CMusicEvent* event, int* semitones)
{
    // The low 16 bits of A must be 0, the parameter number. A data value of 3078 (0x0C06) has 6 in
    // its low seven bits and 12 above them, so it reads as 12 semitones. On false, semitones is
    // not written.
    const CMidiEvent* midi = AsMidiEvent(event);
    if (!midi || midi->GetKind() != MEK_RPN || (midi->GetA() & 0xFFFF) != 0
        || (midi->GetB() & 0x7F) != kDataEntryMsb)
        return false;
    if (semitones)
        *semitones = std::min((midi->GetB() >> 8) & 0x7F, kMaxBendRange);
    return true;
}

int GetBendRangeValue(const CMusicEvent* event)
{
    int semitones = 0;
    // 0 is a valid range, so "not such a message" needs the separate value -1.
    return GetBendRange(event, &semitones) ? semitones : -1;
}

void SetBendRange(CMusicEvent* event, int semitones)
{
    // The test also justifies the cast: it succeeds only for an event that AsMidiEvent accepted.
    if (GetBendRange(event, nullptr))
        static_cast<CMidiEvent*>(event)->SetB(MakeBendRangeData(semitones));
}

int MakeBendRangeData(int semitones)
{
    // Clamping first keeps the semitones within their own bits: 30 becomes 24 and gives 6150, -5
    // becomes 0 and gives 6.
    return ClampBendRange(semitones) * 256 + kDataEntryMsb;
}

CMidiEvent* NewBendRangeEvent(int tick, int semitones)
{
    return new CMidiEvent(0, 0, tick, MEK_RPN, 0, MakeBendRangeData(semitones), 0, 0);
}

int ClampBendRange(int semitones)
{
    return std::clamp(semitones, kMinBendRange, kMaxBendRange);
}

bool FindBankSelect(const CMusicTrack* track, const CMusicEvent* event, int& msb, int& lsb,
                    CMidiEvent** lsbEvent, CMidiEvent** msbEvent)
{
    ClearBankOutputs(msb, lsb, lsbEvent, msbEvent);
    if (!track || !event)
        return false;
    const CPart* part = track->GetPartAt(event->GetTick());
    if (!part)
        return false;
    const CEventList& list = part->GetEvents();
    // Several events may share the tick, so the event is found by pointer among them. The walk
    // then starts one entry earlier, and selects filed after the event at the same tick are not
    // counted.
    auto [it, stop] = list.equal_range(event->GetTick());
    while (it != stop && it->second != event)
        ++it;
    if (it == stop)
        return false;
    // Nothing precedes the event, and stepping back from begin() would be invalid.
    if (it == list.begin())
        return true;
    return WalkBackForBank(list, std::prev(it), msb, lsb, lsbEvent, msbEvent);
}

bool FindBankSelectAtTick(const CMusicTrack* track, int tick, int& msb, int& lsb,
                          CMidiEvent** lsbEvent, CMidiEvent** msbEvent)
{
    ClearBankOutputs(msb, lsb, lsbEvent, msbEvent);
    if (!track)
        return false;
    const CPart* part = track->GetPartAt(tick);
    if (!part)
        return false;
    const CEventList& list = part->GetEvents();
    // One past the last entry at or before the tick, so every select filed at the tick itself
    // counts, unlike in FindBankSelect.
    auto after = list.upper_bound(tick);
    if (after == list.begin())
        return true;
    return WalkBackForBank(list, std::prev(after), msb, lsb, lsbEvent, msbEvent);
}
