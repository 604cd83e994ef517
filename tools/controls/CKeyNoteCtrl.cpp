/*
 * Keeps two staff labels and paints them in a plain window. The labels hold the state: clef, key
 * signature and the grand-staff flag, which is read from the upper one. Setters change the labels
 * and repaint; OnPaint clears the background and calls Render, which selects the font and hands
 * over to the virtual DrawContent, where subclasses add their notes.
 */
#include "CKeyNoteCtrl.h"

#include "CDCNoteCanvas.h"
#include "CPaintDC.h"
#include "CScoreLabel.h"

namespace {
constexpr int kTrebleClef = 0;
constexpr int kBassClef = 3;
}  // namespace

CKeyNoteCtrl::CKeyNoteCtrl()
    : m_pUpper(std::make_unique<CScoreLabel>(kTrebleClef)), m_pLower(std::make_unique<CScoreLabel>(kBassClef))
{
}

CKeyNoteCtrl::~CKeyNoteCtrl() = default;

void CKeyNoteCtrl::SetClef(int clef)
{
    if (IsGrandStaff()) {
        m_pUpper->SetClef(kTrebleClef);
        m_pLower->SetClef(kBassClef);
    } else {
        m_pUpper->SetClef(clef);
    }
    Repaint();
}

void CKeyNoteCtrl::SetGrandStaff(BOOL grand)
{
    m_pUpper->SetTwoStaff(grand);
    m_pLower->SetTwoStaff(grand);
    Repaint();
}

void CKeyNoteCtrl::SetKeySignature(int accidentals)
{
    m_pUpper->SetKeySignature(accidentals);
    if (IsGrandStaff())
        m_pLower->SetKeySignature(accidentals);
    Repaint();
}

int CKeyNoteCtrl::GetKeySignature() const { return m_pUpper->GetKeySignature(); }

BOOL CKeyNoteCtrl::IsGrandStaff() const { return m_pUpper->GetTwoStaff() != 0; }

// The divisions truncate in this order: a height of 80 gives 40, then 40 * 244 / 96 = 101.
int CKeyNoteCtrl::StaffFontHeight(int height) { return (height * 4 / 8) * 244 / 96; }

void CKeyNoteCtrl::Render(CNoteCanvas& canvas, const RECT& client)
{
    const int height = client.bottom - client.top;
    canvas.SelectNotationFont(StaffFontHeight(IsGrandStaff() ? height * 2 / 3 : height));
    DrawContent(canvas, client);
    canvas.RestoreFont();
}

void CKeyNoteCtrl::DrawContent(CNoteCanvas& canvas, const RECT& content)
{
    if (!IsGrandStaff()) {
        m_pUpper->SetRect(content);
        m_pUpper->Draw(canvas, true);
        return;
    }
    RECT upper = content;
    upper.bottom = upper.top + (content.bottom - content.top) * 2 / 3;
    const int staff = canvas.GetFontHeight() * 96 / 244;
    // With a font height of 101 the staff is 39 pixels and the gap 39 + 10 * 2 + 2 = 61, so the
    // two rectangles overlap when each is 80 high.
    const int gap = staff + ((staff + 4) / 4) * 2 + 2;
    RECT lower{upper.left, upper.top + gap, upper.right, upper.bottom + gap};
    m_pUpper->SetRect(upper);
    m_pLower->SetRect(lower);
    m_pUpper->Draw(canvas, true);
    m_pLower->Draw(canvas, true);
}

void CKeyNoteCtrl::OnPaint()
{
    RECT pending;
    // Asked before CPaintDC is constructed, because BeginPaint clears the update region.
    if (!GetUpdateRect(&pending))
        return;
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    CDCNoteCanvas canvas(&dc);
    Render(canvas, client);
}

void CKeyNoteCtrl::Repaint()
{
    if (!m_hWnd)
        return;
    Invalidate();
    UpdateWindow();
}
