#include "CChordNoteCtrl.h"

#include "CNoteItem.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kMiddleC = 60;

// How strongly a note asks for a stem up (positive) or down (negative): notes below the middle
// line want it up. A note under middle C is weighed on the bass staff, whose middle line then
// counts as the treble's.
int StemWeight(int note)
{
    int p = CNoteItem::StaffPosition(note);
    if (p < -2)
        p += 12;
    if (p > 2)
        return 2 - p;
    if (p > 0)
        return 3 - p;
    return -p + 3;
}

}  // namespace

CChordNoteCtrl::CChordNoteCtrl() : m_tones(ChordToneTable(0))
{
    RebuildNotes(0, 0);
}

CChordNoteCtrl::~CChordNoteCtrl() = default;

BOOL CChordNoteCtrl::SetChord(int, int type)
{
    m_tones = ChordToneTable(type);
    m_nInversion = 0;
    return TRUE;
}

BOOL CChordNoteCtrl::InvertChord(int root, int, int direction)
{
    const ChordTones saved = m_tones;
    int extreme = 0;
    bool any = false;
    for (int tone : m_tones) {
        if (tone == kNoTone)
            continue;
        extreme = !any ? tone : direction > 0 ? std::min(extreme, tone) : std::max(extreme, tone);
        any = true;
    }
    if (!any)
        return FALSE;
    const int shift = direction > 0 ? 12 : -12;
    for (int& tone : m_tones)
        if (tone != kNoTone && tone == extreme)
            tone += shift;
    for (int tone : m_tones) {
        const int note = root + tone + kMiddleC;
        if (tone != kNoTone && (note < 0 || note > 127)) {
            m_tones = saved;
            return FALSE;
        }
    }
    m_nInversion += direction;
    return TRUE;
}

void CChordNoteCtrl::RebuildNotes(int root, int type)
{
    m_items.clear();
    for (int tone : m_tones)
        if (tone != kNoTone)
            m_items.push_back(std::make_unique<CNoteItem>(100, root + tone + kMiddleC, m_nLength));
    if (m_items.empty()) {
        Repaint();
        return;
    }
    m_nLowestNote = 127;
    int weight = 0;
    for (const auto& item : m_items) {
        m_nLowestNote = std::min(m_nLowestNote, item->GetNote());
        weight += StemWeight(item->GetNote());
    }
    const bool down = weight < 0;
    std::stable_sort(m_items.begin(), m_items.end(), [down](const auto& a, const auto& b) {
        return down ? a->GetNote() > b->GetNote() : a->GetNote() < b->GetNote();
    });

    // Chords with a second among their tones: a sharp next to a note a semitone away is spelt as
    // the flat of the step above, so that the two stand on different steps.
    if (type == 3 || type == 8) {
        for (std::size_t i = 1; i < m_items.size(); ++i) {
            CNoteItem& note = *m_items[i];
            CNoteItem& previous = *m_items[i - 1];
            if (std::abs(note.GetNote() - previous.GetNote()) >= 2)
                continue;
            if (CNoteItem::IsSharpPitchClass(note.GetNote()))
                note.SetFlatChoice(CNoteItem::kFlatChoice);
            else if (CNoteItem::IsSharpPitchClass(previous.GetNote()))
                previous.SetFlatChoice(CNoteItem::kFlatChoice);
        }
    }

    // Seconds: of two notes a step apart, the second in stem order puts its head on the other
    // side of the stem; the note after it starts afresh.
    const int stemValue = down ? m_nLowestNote : m_items.back()->GetNote();
    for (const auto& item : m_items) {
        item->SetStemDown(down);
        item->SetStem(true, stemValue);
    }
    std::size_t reference = 0;
    for (std::size_t i = 1; i < m_items.size(); ++i) {
        const int distance = std::abs(CNoteItem::StaffPosition(m_items[i]->GetWrittenNote()) -
                                      CNoteItem::StaffPosition(m_items[reference]->GetWrittenNote()));
        if (distance >= 2) {
            reference = i;
        } else if (distance == 1) {
            m_items[i]->SetHeadDisplaced(true);
            if (i + 1 < m_items.size())
                reference = ++i;
        }
    }
    // The outermost note in stem direction draws the flags of the chord.
    m_items.back()->SetStem(false, 0);

    std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) { return a->GetNote() < b->GetNote(); });
    Repaint();
}

void CChordNoteCtrl::SetNoteLength(int ticks)
{
    m_nLength = ticks;
    for (const auto& item : m_items)
        item->SetLength(ticks);
    Repaint();
}

void CChordNoteCtrl::GetChordNotes(std::vector<int>& notes) const
{
    notes.clear();
    for (const auto& item : m_items)
        notes.push_back(item->GetNote());
}

void CChordNoteCtrl::DrawContent(CNoteCanvas& canvas, const RECT& content)
{
    CKeyNoteCtrl::DrawContent(canvas, content);
    for (const auto& item : m_items) {
        item->SetRect(content);
        item->SetAnchor((content.right - content.left) / 2 + 5, content.top);
        item->Draw(canvas);
    }
}
