#include "CStaffPitchMap.h"

#include <algorithm>
#include <cstdlib>

#include "CKeySigMap.h"
#include "CMidiTrack.h"

namespace {

struct SPitchStep {
    int step;
    bool sharp;
};

// C, C#, D, D#, E, F, F#, G, G#, A, A#, B on the steps of C major.
constexpr SPitchStep kPitchSteps[12] = {{0, false}, {0, true}, {1, false}, {1, true}, {2, false}, {3, false},
                                        {3, true},  {4, false}, {4, true}, {5, false}, {5, true}, {6, false}};
constexpr int kStepPitches[7] = {0, 2, 4, 5, 7, 9, 11};
// Pitch classes of the letters in the order sharps and flats are added.
constexpr int kSharpOrder[7] = {5, 0, 7, 2, 9, 4, 11};  // F C G D A E B
constexpr int kFlatOrder[7] = {11, 4, 9, 2, 7, 0, 5};   // B E A D G C F

bool IsNatural(int pitchClass)
{
    return !kPitchSteps[pitchClass].sharp;
}

// Whether the key alters the letter of a natural pitch class.
bool KeyAltersLetter(int key, int pitchClass)
{
    const int count = std::min(std::abs(key), 7);
    const int* order = key > 0 ? kSharpOrder : kFlatOrder;
    return std::find(order, order + count, pitchClass) != order + count;
}

int PitchClass(int note)
{
    return ((note % 12) + 12) % 12;
}

// The octave signs a staff has: 8va, none, 8vb. Any other value from a caller counts as the
// nearest, so that a step stays within a few octaves of its note.
int OctaveSign(int shift)
{
    return std::clamp(shift, -1, 1);
}

int ToInt(long long value)
{
    return int(std::clamp<long long>(value, INT_MIN + 1LL, INT_MAX));
}

}  // namespace

CStaffPitchMap::CStaffPitchMap()
{
    BuildStepTables();
}

CStaffPitchMap::CStaffPitchMap(const CMidiTrack& track)
{
    TakeSettings(track);
}

void CStaffPitchMap::SetClefs(int first, int second)
{
    m_nFirstClef = first;
    m_nSecondClef = second;
    BuildStepTables();
}

void CStaffPitchMap::SetOctaveShift(int shift)
{
    m_nOctaveShift = OctaveSign(shift);
    BuildStepTables();
}

void CStaffPitchMap::TakeSettings(const CMidiTrack& track)
{
    m_nFirstClef = track.GetClef(0).GetCode();
    m_nSecondClef = track.GetClef(1).GetCode();
    m_nOctaveShift = OctaveSign(track.GetStaffOption());
    m_bOwnKey = track.GetScale(0).IsOwnKey();
    m_nOwnKey = track.GetScale(0).GetAccidentals();
    BuildStepTables();
}

void CStaffPitchMap::BuildStepTables()
{
    // Through the virtual mapping of this class only: a subclass that maps notes otherwise
    // switches the tables off in its constructor.
    bool tables = m_bTables;
    m_bTables = false;
    for (int note = 0; note < 128; ++note) {
        m_stepKeys[0][note] = static_cast<signed char>(CStaffPitchMap::GetStepKey(note, false));
        m_stepKeys[1][note] = static_cast<signed char>(CStaffPitchMap::GetStepKey(note, true));
    }
    m_bTables = tables;
}

int CStaffPitchMap::ClefOffset(int kind)
{
    if (kind >= 0 && kind <= 2)
        return 0;
    if (kind >= 3 && kind <= 8)
        return 6;
    switch (kind) {
    case 9: return 1;
    case 10: case 11: return 3;
    case 12: return 4;
    default: return 0;
    }
}

bool CStaffPitchMap::IsGrandStaff() const
{
    const int pair = GetClefPair();
    const int first = pair & 0xFF;
    const int second = (pair >> 8) & 0xFF;
    return first <= 2 && second >= 3 && second <= 8;
}

int CStaffPitchMap::NoteToStep(int note, bool* sharp) const
{
    const SPitchStep& ps = kPitchSteps[PitchClass(note)];
    if (sharp)
        *sharp = ps.sharp;
    // In 64 bits: a note or a step from anywhere in int maps without overflow, and never onto
    // kNoStep.
    const long long octave = note >= 0 ? note / 12 : -((11LL - note) / 12);
    return ToInt(ps.step + octave * 7 - 37 + 7LL * m_nOctaveShift);
}

int CStaffPitchMap::StepToNote(int step) const
{
    const long long s = step - 7LL * m_nOctaveShift + 37;
    if (s < 0)
        return 0;
    return int(std::clamp<long long>(kStepPitches[s % 7] + s / 7 * 12, 0, 127));
}

int CStaffPitchMap::GetStepKey(int note, bool fold) const
{
    if (m_bTables && note >= 0 && note < 128)
        return m_stepKeys[fold ? 1 : 0][note];
    int s = NoteToStep(note);
    if (s == kNoStep)
        return s;
    const int pair = GetClefPair();
    const int first = pair & 0xFF;
    const int second = (pair >> 8) & 0xFF;
    s += 2 * ClefOffset(first);
    if (fold && s < -2 && first <= 2 && second >= 3 && second <= 8)
        s += 12;
    return s;
}

bool CStaffPitchMap::IsStemDown(int note) const
{
    return GetStepKey(note, true) > 3;
}

bool CStaffPitchMap::NeedsLedgerLines(int note) const
{
    if (note < 0 || note > 127)
        return false;
    int s = NoteToStep(note);
    if (IsGrandStaff())
        return (s < -12 || s >= -3) && (s > 9 || s < -1);
    s += 2 * ClefOffset(GetFirstClef());
    return s > 9 || s < -1;
}

int CStaffPitchMap::GetKeyAt(int tick) const
{
    return StaffKeyAt(tick);
}

int CStaffPitchMap::StaffKeyAt(int tick) const
{
    if (m_bOwnKey && !g_keySigMap.empty() && tick < g_keySigMap.begin()->first)
        return m_nOwnKey;
    return g_keySigMap.GetKeyAt(tick);
}

int CStaffPitchMap::ApplyKeySignature(int note, int tick, bool* changed) const
{
    const int key = GetKeyAt(tick);
    int result = note;
    const int pc = PitchClass(note);
    if (key != 0 && IsNatural(pc) && KeyAltersLetter(key, pc))
        result = std::clamp(note + (key > 0 ? 1 : -1), 0, 127);
    if (changed)
        *changed = result != note;
    return result;
}

int CStaffPitchMap::SpellNoteInKey(int note, int tick, bool* natural, bool* changed) const
{
    const int key = GetKeyAt(tick);
    int result = note;
    bool needsNatural = false;
    if (key != 0) {
        const int step = key > 0 ? 1 : -1;
        // The letter one semitone below (sharp keys) or above (flat keys).
        const int letter = PitchClass(note - step);
        if (IsNatural(letter) && KeyAltersLetter(key, letter))
            result = note - step;
        else if (IsNatural(PitchClass(note)) && KeyAltersLetter(key, PitchClass(note)))
            needsNatural = true;
    }
    result = std::clamp(result, 0, 127);
    if (natural)
        *natural = needsNatural;
    if (changed)
        *changed = result != note;
    return result;
}
