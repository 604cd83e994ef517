/*
 * Runs a one-line edit from the key that opened it to the notice that reports its text. Keys that
 * end it go through Finish, which records the key and moves the focus to the parent; the loss of
 * focus then reaches EndEdit, as it does when the user clicks elsewhere. EndEdit notifies the
 * owner and closes the window, which deletes the object. Code that calls out therefore keeps the
 * window handle in a local and compares FromHandle with this before it touches a member again.
 */
#include "CInPlaceEdit.h"

#include "CDC.h"
#include "GridItem.h"
#include "KeyState.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// The end runs once even when closing the window takes the focus away again.
bool g_ending = false;

}  // namespace

CInPlaceEdit::CInPlaceEdit(CWnd* parent, const CRect& rect, DWORD style, UINT id, int row, int col, const char* text,
                           UINT firstKey, CFont* font)
    : m_nRow(row), m_nColumn(col), m_sInitText(text ? text : ""), m_bExitOnArrows(firstKey != VK_LBUTTON), m_Rect(rect)
{
    if (!Create(style | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, parent, id))
        return;  // no window: the maker deletes the object
    const HWND self = m_hWnd;
    if (!font && parent)
        font = reinterpret_cast<CFont*>(parent->SendMessage(WM_GETFONT));
    if (font)
        SetFont(font);
    SetWindowText(m_sInitText);
    SetFocus();
    // Taking the focus runs other windows' handlers, which may already have ended this editor.
    if (FromHandle(self) != this)
        return;
    constexpr int end = INT_MAX;  // the caret goes to the end of the text
    switch (firstKey) {
    case VK_LBUTTON:
    case VK_RETURN: SetSel(end, end); break;
    case VK_BACK:
        SetSel(end, end);
        // Posted, not sent: it is handled from the message loop, so a numeric mode set right after
        // construction applies to this first key as well.
        PostMessage(WM_CHAR, firstKey);
        break;
    case VK_TAB:
    case VK_SPACE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: SetSel(0, -1); break;
    default:
        SetSel(0, -1);
        PostMessage(firstKey > 127 ? WM_IME_CHAR : WM_CHAR, firstKey);
        break;
    }
}

void CInPlaceEdit::SetNumeric(int minimum, int maximum)
{
    m_bNumeric = TRUE;
    m_nMinimum = minimum;
    m_nMaximum = maximum;
}

void CInPlaceEdit::ShowCaretIfHidden()
{
    if (m_bCaretHidden) {
        ShowCaret();
        m_bCaretHidden = FALSE;
    }
}

void CInPlaceEdit::Finish(UINT key)
{
    // Recorded before the focus moves, because EndEdit, reached from inside SetFocus, puts it into
    // the notice.
    m_nLastChar = key;
    const HWND self = m_hWnd;
    if (CWnd* parent = GetParent())
        parent->SetFocus();  // losing the focus ends the edit
    // The focus does not move while the window is not the active one: end it here then.
    if (FromHandle(self) == this)
        EndEdit();
}

void CInPlaceEdit::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    if (vk == VK_TAB && m_bIgnoreTab)
        return;
    if (m_bNumeric && m_bSpin && (vk == VK_UP || vk == VK_DOWN)) {
        if (!m_bCaretHidden) {
            HideCaret();
            m_bCaretHidden = TRUE;
        }
        // Worked out in long long, so stepping past INT_MAX cannot overflow before the clamp. With
        // a range of 0 to 10, text "9" and a repeat of 3, Up gives 12, which is cut to 10. Empty
        // text counts as 0.
        const long long step = repeat ? repeat : 1;
        long long value = std::atoll(GetWindowText()) + (vk == VK_UP ? step : -step);
        value = std::clamp<long long>(value, m_nMinimum, m_nMaximum);
        SetWindowText(CString(std::to_string(value)));
        return;
    }
    ShowCaretIfHidden();
    const bool navigation = vk == VK_PRIOR || vk == VK_NEXT || vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN;
    // An editor opened by a click keeps these keys for moving the caret; there Ctrl must be held
    // for them to end the edit.
    if (navigation && (m_bExitOnArrows || (GetKeyState(VK_CONTROL) & 0x8000))) {
        Finish(vk);
        return;
    }
    CEdit::OnKeyDown(vk, repeat, flags);
}

bool CInPlaceEdit::IsRefusedInNumericMode(UINT ch) const
{
    if (ch < 0x20 || ch == 0x7F)
        return false;  // control characters pass
    if (ch >= '0' && ch <= '9')
        return false;
    // A range of -5 to 5 lets '-' through, 0 to 127 refuses it.
    if (ch == '-' && (m_nMinimum < 0 || m_nMaximum < 0))
        return false;
    return true;
}

void CInPlaceEdit::OnChar(UINT ch, UINT repeat, UINT flags)
{
    switch (ch) {
    case VK_TAB:
        if (!m_bIgnoreTab)
            Finish(ch);
        return;
    case VK_RETURN: Finish(ch); return;
    case VK_ESCAPE:
        // Restored before Finish, since the notice carries whatever text the window holds at that
        // moment.
        SetWindowText(m_sInitText);
        Finish(ch);
        return;
    default: break;
    }
    if (m_bNumeric && IsRefusedInNumericMode(ch))
        return;
    ShowCaretIfHidden();
    const HWND self = m_hWnd;
    CEdit::OnChar(ch, repeat, flags);
    if (FromHandle(self) == this)
        GrowToText();
}

void CInPlaceEdit::GrowToText()
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    if (CFont* font = GetFont())
        dc.SelectObject(font);
    // The two spaces leave room beyond the last character.
    const int width = dc.GetTextExtent(GetWindowText() + "  ").cx;
    CRect rect;
    GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    if (width <= rect.Width())
        return;
    CRect parentClient;
    parent->GetClientRect(&parentClient);
    // The editor only widens: with left 10, a text width of 200 and a client right edge of 150, it
    // ends at 150.
    rect.right = std::min<LONG>(rect.left + width, parentClient.right);
    MoveWindow(&rect);
}

void CInPlaceEdit::OnSetFocus(CWnd* old)
{
    SetForegroundWindow();
    CEdit::OnSetFocus(old);
}

void CInPlaceEdit::OnKillFocus(CWnd* next)
{
    const HWND self = m_hWnd;
    CEdit::OnKillFocus(next);
    if (FromHandle(self) != this)
        return;
    ShowCaretIfHidden();
    EndEdit();
}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_SYSCHAR)
        return TRUE;
    // Delete belongs to the editor, not to a menu accelerator of the frame.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE && msg->hwnd == m_hWnd) {
        SendMessage(WM_KEYDOWN, VK_DELETE, msg->lParam);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

void CInPlaceEdit::EndEdit()
{
    if (g_ending || !m_hWnd)
        return;
    // Set before the notice, because the owner's handler or the close can move the focus and come
    // back here through OnKillFocus.
    g_ending = true;
    const HWND self = m_hWnd;
    const CString text = GetWindowText();
    // Lives on the stack, so the owner can use it only while it handles the message.
    SGridDispInfo info;
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    info.hdr.code = NM_INPLACE_ENDEDIT;
    info.item.mask = GIM_TEXT | GIM_PARAM;
    info.item.row = m_nRow;
    info.item.col = m_nColumn;
    info.item.param = LPARAM(m_nLastChar);
    info.item.text = text;
    if (CWnd* owner = GetOwner())
        owner->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&info));
    // The owner may have destroyed the editor while handling the notice. After the close this
    // object may be gone too, so only the global flag is touched.
    if (FromHandle(self) == this)
        SendMessage(WM_CLOSE);  // the window goes and the object with it
    g_ending = false;
}
