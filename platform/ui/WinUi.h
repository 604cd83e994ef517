#pragma once
// The numbers of the window layer: messages, notification codes, virtual keys, styles and the
// drawing constants. The values are the classic ones because stored data and the program's own
// message numbers (WM_APP + n) are defined against them; the meaning behind each is ours.
#include "CRect.h"
#include "WinTypes.h"

// A window handle names a window without owning it; a handle of a destroyed window stays invalid
// for the rest of the process (handles are never reused), so a message posted to it is dropped.
struct HWND__;
using HWND = HWND__*;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;

constexpr LPARAM MAKELPARAM(int lo, int hi) { return LPARAM(MAKELONG(WORD(lo), WORD(hi))); }
constexpr int GET_X_LPARAM(LPARAM l) { return short(LOWORD(std::uintptr_t(l))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return short(HIWORD(std::uintptr_t(l))); }

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    POINT pt;  // cursor position in screen coordinates when the message was made
};

struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

// Tooltip text request: the handler fills szText (or lpszText) for the tool named by idFrom.
struct NMTTDISPTEXT {
    NMHDR hdr;
    const char* lpszText = nullptr;
    char szText[80] = {};
    UINT uFlags = 0;
};

struct WINDOWPLACEMENT {
    UINT length = 44;
    UINT flags = 0;
    UINT showCmd = 0;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44, "the profile stores this structure byte for byte");

struct LOGFONT {
    LONG lfHeight = 0;  // negative: character height in pixels; positive: cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmExternalLeading = 0;
};

// Messages.
enum : UINT {
    WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
    WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
    WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018, WM_SETCURSOR = 0x0020,
    WM_MOUSEACTIVATE = 0x0021, WM_SETFONT = 0x0030, WM_GETFONT = 0x0031,
    WM_NOTIFY = 0x004E, WM_CONTEXTMENU = 0x007B, WM_NCDESTROY = 0x0082, WM_GETDLGCODE = 0x0087,
    WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
    WM_INITMENUPOPUP = 0x0117, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A, WM_MDIACTIVATE = 0x0222, WM_DROPFILES = 0x0233, WM_MOUSEHOVER = 0x02A1,
    WM_MOUSELEAVE = 0x02A3, WM_SYSCHAR = 0x0106, WM_NCLBUTTONDOWN = 0x00A1, WM_NCRBUTTONDOWN = 0x00A4,
    WM_NCMBUTTONDOWN = 0x00A7, WM_IME_CHAR = 0x0286,
    WM_USER = 0x0400, WM_APP = 0x8000,
};

// Messages of mouse capture, owner drawing, cancelled modes and views' first update.
enum : UINT {
    WM_CANCELMODE = 0x001F, WM_DRAWITEM = 0x002B, WM_CAPTURECHANGED = 0x0215, WM_INITIALUPDATE = 0x0364,
};

// Moving windows: a window that the user drags hears WM_MOVING (lParam a RECT* in screen pixels
// that it may change) before each step; every move or resize but those made with
// SWP_NOSENDCHANGING asks first with WM_WINDOWPOSCHANGING (lParam a WINDOWPOS* that may be
// changed) and tells WM_WINDOWPOSCHANGED after. WM_NCLBUTTONDOWN with HTCAPTION in wParam starts
// the user's drag of the window while the left button is held, which WM_ENTERSIZEMOVE and
// WM_EXITSIZEMOVE bracket.
enum : UINT {
    WM_WINDOWPOSCHANGING = 0x0046, WM_WINDOWPOSCHANGED = 0x0047, WM_MOVING = 0x0216, WM_ENTERSIZEMOVE = 0x0231,
    WM_EXITSIZEMOVE = 0x0232,
};
struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;  // in the parent's client coordinates (screen pixels for a top-level window)
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
};

// WM_ACTIVATE states, WM_MOUSEACTIVATE answers (the EAT ones drop the button press), the hit test
// of the client area, and WM_GETDLGCODE's answers: which keys a control keeps from its dialog
// (DLGC_WANTALLKEYS: Enter and Esc too).
enum : UINT { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
enum : int { MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4 };
enum : UINT { HTCLIENT = 1, HTCAPTION = 2 };
enum : UINT {
    DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004, DLGC_HASSETSEL = 0x0008,
    DLGC_WANTCHARS = 0x0080,
};

// TrackMouseEvent: WM_MOUSELEAVE and WM_MOUSEHOVER come only once armed, once each arming.
enum : DWORD { TME_HOVER = 0x00000001, TME_LEAVE = 0x00000002, TME_CANCEL = 0x80000000 };
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = HOVER_DEFAULT;  // milliseconds
};

// Mouse key flags (wParam of mouse messages).
enum : UINT { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10 };

// Virtual keys. A key's code names the key (its place on the keyboard), not the character it
// types: Shift+1 is '1', the main keyboard's '/' is VK_OEM_2 and the keypad's is VK_DIVIDE.
enum : UINT {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
    VK_CAPITAL = 0x14, VK_KANA = 0x15, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71, VK_F12 = 0x7B, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC,
    VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
};

// Command notification codes (high word of WM_COMMAND's wParam) and routing codes.
enum : int {
    CN_COMMAND = 0, CN_UPDATE_COMMAND_UI = -1,
    BN_CLICKED = 0, EN_CHANGE = 0x0300, EN_KILLFOCUS = 0x0200, CBN_SELCHANGE = 1,
};

// Notification codes of WM_NOTIFY (the mouse notices common to controls first).
enum : UINT {
    NM_CLICK = UINT(-2), NM_DBLCLK = UINT(-3), NM_RCLICK = UINT(-5),
    TCN_SELCHANGE = UINT(-551), TCN_SELCHANGING = UINT(-552), TTN_NEEDTEXTA = UINT(-520),
    TTN_NEEDTEXT = TTN_NEEDTEXTA, UDN_DELTAPOS = UINT(-722),
};
constexpr UINT TTF_IDISHWND = 0x0001;
// The tool under a point (CWnd::OnToolHitTest): hwnd is the window asked for the tip's text
// (TTN_NEEDTEXT), uId the tool's id there (with TTF_IDISHWND a window handle), rect the tool's
// area in the hit window's client coordinates.
struct TOOLINFO {
    UINT uFlags = 0;
    HWND hwnd = nullptr;
    UINT_PTR uId = 0;
    RECT rect;
};

// Scroll requests (low word of WM_HSCROLL / WM_VSCROLL).
enum : UINT {
    SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6,
    SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8,
};

// Window styles.
enum : DWORD {
    WS_OVERLAPPED = 0, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
    WS_DISABLED = 0x08000000, WS_BORDER = 0x00800000, WS_CAPTION = 0x00C00000, WS_VSCROLL = 0x00200000,
    WS_HSCROLL = 0x00100000, WS_TABSTOP = 0x00010000, WS_GROUP = 0x00020000,
    WS_OVERLAPPEDWINDOW = 0x00CF0000,
};

// Button styles: the kind of a button control decides its Qt widget.
enum : DWORD {
    BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_CHECKBOX = 2, BS_AUTOCHECKBOX = 3, BS_RADIOBUTTON = 4,
    BS_3STATE = 5, BS_AUTO3STATE = 6, BS_GROUPBOX = 7, BS_AUTORADIOBUTTON = 9, BS_TYPEMASK = 0xF,
    BS_ICON = 0x40, BS_PUSHLIKE = 0x1000,
};
enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4, BST_FOCUS = 8 };
// A button's state word (BM_GETSTATE: the check bits, BST_PUSHED, BST_FOCUS) and its highlight
// (BM_SETSTATE: wParam non-zero shows it pushed, zero releases it).
enum : UINT { BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3 };

// Show commands.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5, SW_RESTORE = 9 };
enum : UINT { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// SetWindowPos flags.
enum : UINT {
    SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOREDRAW = 0x8, SWP_NOACTIVATE = 0x10,
    SWP_FRAMECHANGED = 0x20, SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80, SWP_NOSENDCHANGING = 0x400,
};

// Message boxes and dialog results.
enum : UINT {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40, MB_ICONASTERISK = 0x40, MB_TYPEMASK = 0xF,
    MB_ICONMASK = 0xF0, MB_DEFBUTTON2 = 0x100,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Text drawing.
enum : UINT {
    DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000,
};
enum : UINT {
    TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24,
};
enum : int { TRANSPARENT = 1, OPAQUE = 2 };

// Binary raster operations of pens (SetROP2).
enum : int { R2_BLACK = 1, R2_NOTXORPEN = 10, R2_NOT = 6, R2_XORPEN = 7, R2_MASKPEN = 9, R2_MERGEPEN = 15, R2_COPYPEN = 13, R2_WHITE = 16 };
// Ternary raster operations of blits.
enum : DWORD {
    SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
    NOTSRCCOPY = 0x00330008, DSTINVERT = 0x00550009, PATCOPY = 0x00F00021, PATINVERT = 0x005A0049,
    BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
};

// Pens, brushes, fonts.
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5, PS_ALTERNATE = 8 };
enum : int {
    WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
    WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17,
};
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };
enum : BYTE { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, GB2312_CHARSET = 134 };

// System colours.
enum : int {
    COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8, COLOR_MENU = 4, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18,
    COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOBK = 24,
};

// Region combination and results.
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

// Framework window ids.
enum : UINT {
    AFX_IDW_TOOLBAR = 0xE800, AFX_IDW_STATUS_BAR = 0xE801, AFX_IDW_PANE_FIRST = 0xE900, AFX_IDS_UNTITLED = 0xE002,
    AFX_IDS_IDLEMESSAGE = 0xE001, ID_SEPARATOR = 0,
    // The dock bars of a frame's four sides (DockControlBar).
    AFX_IDW_DOCKBAR_TOP = 0xE81B, AFX_IDW_DOCKBAR_LEFT = 0xE81C, AFX_IDW_DOCKBAR_RIGHT = 0xE81D,
    AFX_IDW_DOCKBAR_BOTTOM = 0xE81E,
};

// Framework command ids: the recent-file entries of the File menu, the application's exit, and the
// status bar's key indicators.
enum : UINT {
    ID_FILE_MRU_FILE1 = 0xE110, ID_FILE_MRU_FILE16 = 0xE11F, ID_APP_EXIT = 0xE141,
    ID_INDICATOR_CAPS = 0xE701, ID_INDICATOR_NUM = 0xE702, ID_INDICATOR_SCRL = 0xE703,
    ID_INDICATOR_KANA = 0xE706,
};

// System metrics (GetSystemMetrics, Desktop.h).
enum : int {
    SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8,
    SM_CXICON = 11, SM_CYICON = 12, SM_CYMENU = 15, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37,
};

// Scroll bars: which bar of a window, the parts of SCROLLINFO a call reads or writes, and which
// arrows EnableScrollBar enables.
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
enum : UINT {
    SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8, SIF_TRACKPOS = 0x10,
    SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS,
};
enum : UINT { ESB_ENABLE_BOTH = 0, ESB_DISABLE_BOTH = 3 };
struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;  // where the thumb is being dragged, 32 bits wide
};
constexpr int WHEEL_DELTA = 120;

enum : int { COLOR_WINDOWFRAME = 6 };

// Dialog controls: the styles, notification codes and records of combo boxes, edits, statics,
// trackbars and up-down controls (the classes' headers say what each means here).
enum : DWORD {
    CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_TYPEMASK = 0x3, CBS_OWNERDRAWFIXED = 0x10,
    CBS_SORT = 0x100, CBS_HASSTRINGS = 0x200,
};
enum : int {
    CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5, CBN_DROPDOWN = 7,
    CBN_CLOSEUP = 8, EN_SETFOCUS = 0x0100,
};
// Edit styles (the text's alignment, horizontal scrolling, digits only) and EM_SETMARGINS with
// the margins it sets (wParam) and their pixels (lParam: left in the low word, right in the high).
enum : DWORD { ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_AUTOHSCROLL = 0x80, ES_NUMBER = 0x2000 };
enum : UINT { EM_SETMARGINS = 0x00D3, EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2 };
// An edit's clipboard messages: what its keys (Ctrl+X, Ctrl+C, Ctrl+V and their Shift/Insert
// twins), its context menu and the program ask of it; the default processing does them.
enum : UINT { WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303 };
enum : DWORD {
    SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3, SS_OWNERDRAW = 0xD, SS_BITMAP = 0xE, SS_TYPEMASK = 0x1F,
    SS_NOTIFY = 0x100
};
enum : DWORD { TBS_VERT = 0x2 };
enum : UINT {
    TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
    TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8,
};
enum : DWORD { UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ARROWKEYS = 0x20, UDS_NOTHOUSANDS = 0x80 };
// UDN_DELTAPOS: the position before the step and the step; a non-zero answer refuses it.
struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};
// An up-down control's acceleration: from nSec seconds of holding on, each step is nInc.
struct UDACCEL {
    UINT nSec = 0;
    UINT nInc = 0;
};

// Owner-drawn items (combo boxes draw their items through DrawItem, measure through MeasureItem).
enum : UINT { ODT_COMBOBOX = 3, ODT_BUTTON = 4 };
enum : UINT { ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4 };
enum : UINT { ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10, ODS_COMBOBOXEDIT = 0x1000 };
class CDC;
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;  // the item index; UINT(-1) for an empty selection field
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    CDC* pDC = nullptr;  // draws into the item's place; coordinates as rcItem
    RECT rcItem;
    DWORD_PTR itemData = 0;
};
struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;  // UINT(-1): the selection field
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    DWORD_PTR itemData = 0;
};

// Standard cursors (LoadStandardCursor).
enum class StdCursor { Arrow, SizeWE, SizeNS, Cross, Hand, Wait, IBeam, No, SizeAll };
