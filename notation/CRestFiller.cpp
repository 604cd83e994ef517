/*
 * Fill walks a measure's items in tick order with a cursor at the end of what is covered so far
 * and hands each gap to FillGap, which cuts it along the metre into stretches that Place passes on
 * as rests.
 */
#include "CRestFiller.h"

#include <algorithm>

#include "CAbstractScoreItem.h"
#include "CNotationInterpretee.h"
#include "CNotationInterpreter.h"
#include "CScoreItemArray.h"

namespace {
constexpr int kHalfOfFourFour = 960;
}

CRestFiller::CRestFiller(CNotationInterpreter& interpreter, CScoreItemArray& array, const SMeasure& measure)
    : m_interpreter(interpreter), m_array(array), m_measure(measure)
{
    if (measure.IsCompound()) {
        m_nBeat = m_nSpan = measure.Pulse();
    } else {
        const int group = std::max(std::min(measure.numerator, 4), 1);
        m_nBeat = measure.beat;
        // Integer division makes the span one beat for numerators up to 7 and two beats for 8 to
        // 11: 8 / 4 = 2.
        m_nSpan = measure.beat * std::max(measure.numerator / group, 1);
    }
}

void CRestFiller::Fill()
{
    int cursor = m_measure.start;
    // PlaceRests is handed the same array this loop walks, so both iterators must stay valid
    // through that call.
    for (auto it = m_array.lower_bound(m_measure.start), last = m_array.upper_bound(m_measure.Last()); it != last; ++it) {
        const CAbstractScoreItem* item = it->second;
        if (!item->CallIsNoteKind())
            continue;
        if (item->GetTick() > cursor)
            FillGap(cursor, item->GetTick(), false);
        cursor = std::max(cursor, std::min(item->GetTick() + item->GetLength(), m_measure.End()));
    }
    if (cursor < m_measure.End())
        FillGap(cursor, m_measure.End(), true);
}

void CRestFiller::FillGap(int from, int to, bool trailing)
{
    if (trailing && m_interpreter.GetInterpretee().IsFromLeftInput())
        return;
    const bool fourFour = m_measure.numerator == 4 && m_measure.denominator == 4;
    for (int position = from; position < to;) {
        const int offset = position - m_measure.start;
        int next;
        // With a beat of 480, a trailing gap in 4/4 from offset 600 gets a rest up to 960, then
        // one rest for all that is left.
        if (offset % m_nBeat != 0)
            next = position - offset % m_nBeat + m_nBeat;
        else if (trailing && fourFour && offset == kHalfOfFourFour)
            next = to;
        else if (offset % m_nSpan == 0 && position + m_nSpan <= to)
            next = position + m_nSpan;
        else
            next = position + m_nBeat;
        next = std::min(next, to);
        Place(position, next);
        position = next;
    }
}

void CRestFiller::Place(int from, int to)
{
    m_interpreter.PlaceRests(from, to - 1, to - from, m_array, true);
}
