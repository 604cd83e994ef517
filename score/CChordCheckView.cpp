/*
 * Keeps one packed chord word and one chosen row per bar, and draws them in boxes aligned with the
 * attached view. LayOutBoxes, Judge and Apply each set m_mode, then run a CBarIterator that calls
 * back into Begin, OnBarLine, OnBarEnd and End; the mode decides what those callbacks do, and End
 * sets it back to idle. Judge fills m_chords, a click changes m_chosen, and both painting and
 * Apply read the two together. AttachView and Detach pair up the registrations with the player,
 * the score view and the bar layout.
 */
#include "CChordCheckView.h"

#include "CBarIterator.h"
#include "CDC.h"
#include "CEventList.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CKivView.h"
#include "CMidiTrack.h"
#include "CNotationView.h"
#include "CPaintDC.h"
#include "CPen.h"
#include "CRecordablePlayer.h"
#include "CWndNotifyTarget.h"
#include "EPlayerNotify.h"
#include "MidiMessages.h"
#include "MusicUtils.h"

#include <algorithm>

CChordCheckView::CChordCheckView() { HandleMessage(WM_KIV_PLAYER_NOTIFY, &CChordCheckView::OnPlayerNotify); }

CChordCheckView::~CChordCheckView() = default;

BOOL CChordCheckView::CreateStrip(CWnd* parent, const CRect& rect, UINT id)
{
    m_chords.fill(0);
    m_chosen.fill(0);
    m_bNotation = true;
    m_bAllTracks = true;
    m_pMarkSource = nullptr;
    return Create("ChordCheck", "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CChordCheckView::Detach()
{
    if (!m_pView)
        return;
    // The player was given a plain pointer to the listener, so it has to be removed there before
    // reset destroys it.
    if (m_pListener) {
        if (CKivDoc* doc = m_pView->GetKivDoc())
            doc->GetPlayer()->RemoveListener(m_pListener.get());
        m_pListener.reset();
    }
    if (auto* score = dynamic_cast<CNotationView*>(m_pView))
        score->AttachChordStrip(nullptr);
    // Null when the layout has already reported itself gone, through OnBarLayoutGone.
    if (m_pBarLayout)
        m_pBarLayout->RemoveListener(this);
    m_pBarLayout = nullptr;
    // Cleared only now, because the steps above reach the document and the score through it.
    m_pView = nullptr;
    m_pMarkSource = nullptr;
    m_boxes.clear();
}

void CChordCheckView::AttachView(CKivView* view)
{
    // Every registration with the old view ends before the new one is stored; a null view stops
    // right after this.
    Detach();
    m_pView = view;
    if (!view)
        return;
    auto* score = dynamic_cast<CNotationView*>(view);
    m_bNotation = score != nullptr;
    if (score)
        score->AttachChordStrip(this);
    // The notice target is built on the window handle, so a strip attached before its window
    // exists gets no player notices.
    if (CKivDoc* doc = view->GetKivDoc(); doc && m_hWnd) {
        m_pListener = std::make_unique<CWndNotifyTarget>(m_hWnd);
        doc->GetPlayer()->AddListener(m_pListener.get());
    }
    m_pBarLayout = &view->GetBarLayout();
    m_pBarLayout->AddListener(this);
    LayOutBoxes();
}

void CChordCheckView::OnBarLayoutChanged(int) { LayOutBoxes(); }

int CChordCheckView::GetChosenChord(int bar) const
{
    // Each row takes one byte of the word, row 0 the lowest. For the word 0x04030201 and row 2 the
    // shift is 16 and the answer 0x03. A bar outside the table has word 0 and so gives 0.
    return int((GetChordWord(bar) >> (8 * GetChosenRow(bar))) & 0xFF);
}

bool CChordCheckView::Judge(bool allTracks, STickRange range)
{
    m_bAllTracks = allTracks;
    // The whole table is cleared, so bars outside the range lose their earlier chords and choices
    // too.
    m_chords.fill(0);
    m_chosen.fill(0);
    if (!m_pView || !m_pView->GetSong())
        return false;
    // Set before Run, because the callbacks branch on it. The x offset below is 0 since judging
    // uses ticks only.
    m_mode = MODE_JUDGE;
    CBarIterator it(m_pView, 0);
    it.m_nFromTick = range.from;
    it.m_nToTick = range.to;
    it.Run(*this);
    if (m_hWnd)
        Invalidate(TRUE);
    return true;
}

bool CChordCheckView::Apply(CEventList* chordList, CTrack* chordTrack, CEventList* noteList, CMidiTrack* noteTrack,
                            STickRange range)
{
    if (!m_pView || !m_pView->GetSong())
        return false;
    // A list counts only together with its track: if either is null both members become null, and
    // OnBarLine then needs to test the list alone.
    m_pChordList = chordTrack ? chordList : nullptr;
    m_pChordTrack = chordList ? chordTrack : nullptr;
    m_pNoteList = noteTrack ? noteList : nullptr;
    m_pNoteTrack = noteList ? noteTrack : nullptr;
    m_mode = MODE_APPLY;
    CBarIterator it(m_pView, 0);
    it.m_nFromTick = range.from;
    it.m_nToTick = range.to;
    it.Run(*this);
    // The lists and tracks belong to the caller and are held only for the length of the walk.
    m_pChordList = nullptr;
    m_pChordTrack = nullptr;
    m_pNoteList = nullptr;
    m_pNoteTrack = nullptr;
    if (m_hWnd)
        Invalidate(TRUE);
    return true;
}

void CChordCheckView::SetMarkRange(CNotationView* source, STickRange ticks, std::pair<int, int> xRange)
{
    // The folded score tells the strip at every caret move: only a new system repaints it.
    if (source == m_pMarkSource && ticks == m_markTicks && xRange == m_markX)
        return;
    m_pMarkSource = source;
    m_markTicks = ticks;
    m_markX = xRange;
    Redraw();
}

void CChordCheckView::Redraw()
{
    if (!m_hWnd)
        return;
    LayOutBoxes();
    // LayOutBoxes invalidates only when boxes moved; here the strip is repainted even if they
    // stayed, and UpdateWindow does it without waiting for the message queue.
    Invalidate(TRUE);
    UpdateWindow();
}

void CChordCheckView::LayOutBoxes()
{
    // The old boxes are kept to tell at the end whether anything moved. Moving from a vector
    // leaves its content unspecified, hence the clear that follows.
    std::vector<SBox> before = std::move(m_boxes);
    m_boxes.clear();
    if (m_pView && m_hWnd) {
        STickRange range;
        int xOffset = -m_pView->GetFirstBarLeftMargin();
        if (m_pMarkSource) {
            range = m_markTicks;
            // A marked system is drawn from the strip's left end, so its own x comes off as well:
            // a margin of 40 and a system starting at 100 give -140.
            xOffset -= m_markX.first;
        } else {
            // The strip's left end stands under the editor's first bar shown (its header or
            // keyboard lies left of the strip): the time x there is the scroll position and the
            // first bar's margin, whatever the editor's origin.
            const int p = m_pView->GetDeviceScrollPosition().x;
            range = {m_pView->XToTick(p), m_pView->XToTick(p + m_pView->GetFirstBarLeftMargin() + m_client.Width())};
        }
        m_mode = MODE_LAYOUT;
        CBarIterator it(m_pView, xOffset);
        it.m_nFromTick = range.from;
        it.m_nToTick = range.to;
        it.Run(*this);
        m_boxes = std::move(m_laying);
        m_laying.clear();
    }
    // The sizes are compared first: equal reads as many boxes from m_boxes as before holds, and
    // would run past the end of a shorter list.
    const bool moved = before.size() != m_boxes.size() ||
                       !std::equal(before.begin(), before.end(), m_boxes.begin(),
                                   [](const SBox& a, const SBox& b) { return a.bar == b.bar && a.rect == b.rect; });
    if (moved && m_hWnd)
        Invalidate(TRUE);
}

// What is subtracted from the iterator's x values to get strip client coordinates.
int CChordCheckView::ScrollX() const { return m_client.left + (m_pView ? m_pView->GetDeviceScrollPosition().x : 0); }

void CChordCheckView::Begin(CBarIterator&)
{
    if (m_mode == MODE_LAYOUT)
        m_laying.clear();
}

void CChordCheckView::OnBarLine(CBarIterator& it)
{
    const size_t bar = size_t(it.m_nBar);
    switch (m_mode) {
    case MODE_LAYOUT: {
        const int x = it.m_nLineX - ScrollX();
        // The right side is provisional; OnBarEnd sets the real one before the box is stored.
        m_current = {it.m_nBar, CRect(x, m_client.top, m_client.right, m_client.bottom)};
        break;
    }
    case MODE_JUDGE: {
        // Each bar reads only its own notes, through a list that owns none of them.
        CEventList notes(true);
        CKivSong* song = it.m_pSong;
        if (m_bAllTracks) {
            song->GetNoteEventsInRange(notes, it.m_nBarStartTick, it.m_nBarEndTick);
            // The range query takes in the drum notes too, so they are taken out again by track
            // id; the list owns nothing, so the song keeps them.
            if (CMidiTrack* drums = song->GetFirstDrumTrack())
                RemoveTrackEvents(notes, drums->GetId());
        } else {
            const std::pair<int, int> span(it.m_nBarStartTick, it.m_nBarEndTick);
            song->GetSelectedTrackEvents(notes, &span, true);
        }
        m_chords[bar] = std::uint32_t(JudgeChord(notes.begin(), notes.end()));
        break;
    }
    case MODE_APPLY: {
        const int chord = GetChosenChord(it.m_nBar);
        if (m_pChordList) {
            const CString name = GetChordTypeName(chord);
            // A chord without a name writes no event, which leaves the bar without a chord name.
            if (!name.IsEmpty())
                AddMetaTextEvent(*m_pChordList, dynamic_cast<CMusicTrack*>(m_pChordTrack), it.m_nBarStartTick, name);
        }
        // The bar's end tick is its last one, hence the + 1: a bar from 1920 to 3839 gets notes of
        // length 1920.
        if (m_pNoteList)
            MakeChordNotes(*m_pNoteList, chord, m_pNoteTrack, it.m_nBarStartTick, it.m_nBarEndTick - it.m_nBarStartTick + 1);
        break;
    }
    case MODE_IDLE:
        break;
    }
}

void CChordCheckView::OnBarEnd(CBarIterator& it)
{
    if (m_mode != MODE_LAYOUT)
        return;
    m_current.rect.right = it.m_nBarEndX - ScrollX();
    m_laying.push_back(m_current);
}

int CChordCheckView::End(CBarIterator&)
{
    m_mode = MODE_IDLE;
    return 0;
}

// OnPaint fills the whole client area itself, so erasing first would only add flicker.
BOOL CChordCheckView::OnEraseBkgnd(CDC*) { return TRUE; }

void CChordCheckView::OnPaint()
{
    CPaintDC dc(this);
    dc.FillSolidRect(&m_client, GetSysColor(COLOR_WINDOW));
    if (!m_pView)
        return;
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&black);
    // The test for a positive height also keeps the loop finite, as a step of 0 would never reach
    // the bottom.
    for (int y = m_nRowHeight; m_nRowHeight > 0 && y < m_client.Height(); y += m_nRowHeight) {
        dc.MoveTo(m_client.left, y);
        dc.LineTo(m_client.right, y);
    }
    // Under the score a line closes each box at its bar's end, under the piano roll one opens it.
    for (const SBox& box : m_boxes) {
        const int x = m_bNotation ? box.rect.right : box.rect.left;
        dc.MoveTo(x, m_client.top);
        dc.LineTo(x, m_client.bottom);
    }
    const COLORREF before = dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    for (const SBox& box : m_boxes) {
        const std::uint32_t word = GetChordWord(box.bar);
        for (int row = 0; row < kRows; ++row) {
            CRect cell(box.rect.left, row * m_nRowHeight + 1, box.rect.right, (row + 1) * m_nRowHeight + 1);
            dc.SetTextColor(row == GetChosenRow(box.bar) ? kChosenColor : RGB(0, 0, 0));
            dc.DrawText(GetChordTypeName(int((word >> (8 * row)) & 0xFF)), &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    dc.SetTextColor(before);
    // The old pen goes back before black is destroyed at the end of the function, since a pen must
    // not be deleted while selected.
    dc.SelectObject(oldPen);
}

void CChordCheckView::OnLButtonDown(UINT flags, CPoint p)
{
    CWnd::OnLButtonDown(flags, p);
    // A click below the fourth row (a height that is no multiple of four) takes the fourth.
    const int row = m_nRowHeight > 0 ? std::clamp(p.y / m_nRowHeight, 0, kRows - 1) : 0;
    for (const SBox& box : m_boxes) {
        if (!box.rect.PtInRect(p))
            continue;
        m_chosen[size_t(box.bar)] = std::uint8_t(row);
        // The whole box is repainted, because the row chosen before has to turn black again.
        CRect rect = box.rect;
        InvalidateRect(&rect, TRUE);
        break;
    }
}

LRESULT CChordCheckView::OnPlayerNotify(WPARAM code, LPARAM)
{
    switch (code) {
    case PLAYER_NOTIFY_STARTED:
    case PLAYER_NOTIFY_STOPPED:
    case PLAYER_NOTIFY_POSITION: {
        const int x = ScrollX();
        if (x == m_nLastScrollX)
            break;
        m_nLastScrollX = x;
        Redraw();
        break;
    }
    case PLAYER_NOTIFY_LOCATED_PLAY:
    case PLAYER_NOTIFY_LOCATED:
        Redraw();
        break;
    default:
        break;
    }
    return 1;
}

void CChordCheckView::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    m_nRowHeight = cy / kRows;
    GetClientRect(&m_client);
    LayOutBoxes();
}

// The scroll arguments are not needed: the layout reads the position from the view itself.
void CChordCheckView::OnHScroll(UINT, UINT, CWnd*) { Redraw(); }

void CChordCheckView::OnDestroy()
{
    // Hands the focus to the editor while m_pView is still set; Detach clears it next.
    if (m_pView && m_pView->m_hWnd)
        m_pView->SetFocus();
    Detach();
    CWnd::OnDestroy();
}
