/*
 * Walks the bars between two ticks and calls a visitor for each line of the grid. Run finds the
 * first and last bar; VisitBar fills the public fields before each callback, so the visitor reads
 * its place from the iterator. The tick range must be set before the walk begins.
 */
#include "CBarIterator.h"

#include "CBeatMap.h"
#include "CGridVisitor.h"
#include "CKivView.h"

#include <algorithm>

CBarIterator::CBarIterator(CKivView* view, int xOffset)
    : m_pView(view),
      m_pSong(view->GetSong()),
      m_pBeatMap(CBeatMap::GetGlobal()),
      m_nXOffset(xOffset),
      m_nGridStep(view->GetGridTicks(true))
{
}

int CBarIterator::Run(CGridVisitor& visitor)
{
    visitor.Begin(*this);
    // Negative ticks count as bar 0. A range that starts past bar 998 visits no bar, yet Begin and
    // End still run.
    const int first = CKivView::BarOfTick(std::max(m_nFromTick, 0));
    const int last = std::min(CKivView::BarOfTick(std::max(m_nToTick, 0)), kLastVisitedBar);
    for (m_nBar = first; m_nBar <= last; ++m_nBar) {
        m_nBarWidth = m_pView->GetBarWidth(m_nBar);
        VisitBar(visitor);
    }
    return visitor.End(*this);
}

void CBarIterator::VisitBar(CGridVisitor& visitor)
{
    m_nBarStartTick = CKivView::BarStartTick(m_nBar);
    m_nBarEndTick = CKivView::BarStartTick(m_nBar + 1) - 1;
    int numerator = 4, denominator = 4;
    m_pBeatMap->GetBeatAt(m_nBarStartTick, numerator, denominator);
    const int length = CKivView::BarLengthAt(m_nBarStartTick);
    // A grid of no step counts as one line a bar.
    const int step = m_nGridStep > 0 ? m_nGridStep : length;
    // A 1920-tick bar with numerator 4 and a step of 120 gives 4, so steps 0, 4, 8 and 12 are beat
    // lines.
    const int perBeat = length / std::max(numerator, 1) / step;  // 0 when the step is longer than a beat
    const int steps = length / step;
    m_nLineTick = m_nBarStartTick;
    m_nLineX = m_pView->TickToX(m_nBarStartTick) + m_nXOffset;
    m_nBarEndX = m_pView->HasShortBarEnds() ? m_nLineX + m_nBarWidth - 4 : m_pView->TickToX(m_nBarEndTick) + m_nXOffset;
    visitor.OnBarLine(*this);
    for (int i = 0; i < steps; ++i) {
        m_nLineX = m_pView->TickToX(m_nLineTick) + m_nXOffset;
        if (perBeat != 0 && i % perBeat != 0)
            visitor.OnGridLine(*this);
        else
            visitor.OnBeatLine(*this);
        m_nLineTick += step;
    }
    visitor.OnBarEnd(*this);
}
