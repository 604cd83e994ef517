/*
 * Sends Qt input events to custom windows and compares the window messages that come out: which
 * window hears them, in what order and with what parameters. The fixture holds an active host with
 * a tile inside; both write "name:message" lines to one log, which Heard() filters, and keep the
 * raw messages in m_heard. Tests that need special behaviour add a small window class of their own
 * to the host or the tile. Most clear the log just before the input, since creating and focusing
 * windows leaves entries too.
 */
#include "CEdit.h"
#include "KeyState.h"
#include "MessageProbe.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QInputMethodEvent>

#include <algorithm>
#include <functional>
#include <memory>

namespace kiv::test {
namespace {

// A shown, active top-level window with a child tile (both custom windows) in it.
class WindowInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        m_host = std::make_unique<CProbe>(m_log, "host");
        ASSERT_TRUE(m_host->CreateTop(CRect(0, 0, 320, 240)));
        m_tile = std::make_unique<CProbe>(m_log, "tile");
        ASSERT_TRUE(m_tile->CreateChild(m_host.get(), CRect(20, 20, 220, 160), 5));
        // Activation takes effect through the event loop, so one round of events runs before it is
        // checked. The tests of keys and focus need an active window.
        m_host->GetWidget()->activateWindow();
        QCoreApplication::processEvents();
        ASSERT_TRUE(m_host->GetWidget()->isActiveWindow());
        // Drops what creation and activation logged, so that the tests see their own input alone.
        m_log.clear();
    }
    void TearDown() override
    {
        // The child goes before its parent, and a last round of events lets pending work finish
        // while the probe objects still exist.
        m_tile->DestroyWindow();
        m_host->DestroyWindow();
        QCoreApplication::processEvents();
    }
    // The entries of the log for one kind of message, in order.
    std::vector<std::string> Heard(const std::string& message) const
    {
        std::vector<std::string> out;
        // Compares what follows the colon, so "tile:keydown" counts as "keydown". An entry without
        // a colon is compared whole, because npos + 1 is 0.
        for (const std::string& entry : m_log)
            if (entry.substr(entry.find(':') + 1) == message)
                out.push_back(entry);
        return out;
    }
    // Declared before the probes that are given it, so it is destroyed after them.
    MessageLog m_log;
    std::unique_ptr<CProbe> m_host;
    std::unique_ptr<CProbe> m_tile;
};

// Qt passes an event that a widget ignores on to its parent widget, whereas a window message stays
// with its window. Each case therefore names everyone who may hear the message; an empty list
// means that neither tile nor host does, even for a key the edit has no use for.
TEST_F(WindowInput, InputLeftToDefaultStaysWithItsWindow)
{
    CEdit edit;  // a Qt control inside the tile, as a grid's in-place edit is
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 100, 25), m_tile.get(), 7));
    struct Case {
        const char* name;
        std::function<void()> inject;
        const char* message;
        std::vector<std::string> heard;  // who hears the message
    } cases[] = {
        {"click on the tile", [&] { Click(m_tile.get(), QPoint(150, 100)); }, "lbuttondown", {"tile:lbuttondown"}},
        {"wheel over the tile",
         [&] {
             QPoint p(150, 100);
             // An angle of 120 is one notch of the wheel. The global position is worked out from
             // the local one so that the two agree.
             QWheelEvent wheel(QPointF(p), QPointF(m_tile->GetWidget()->mapToGlobal(p)), QPoint(), QPoint(0, 120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(m_tile->GetWidget(), &wheel);
         },
         "mousewheel", {"tile:mousewheel"}},
        {"key on the tile", [&] { PressKey(m_tile.get(), {Qt::Key_Left}); }, "keydown", {"tile:keydown"}},
        {"key the edit ignores", [&] { PressKey(&edit, {Qt::Key_Up}); }, "keydown", {}},
        {"click on the edit", [&] { Click(&edit, QPoint(3, 3)); }, "lbuttondown", {}},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty log, or it would find the entries of the one before.
        m_log.clear();
        c.inject();
        EXPECT_EQ(Heard(c.message), c.heard) << c.name;
    }
    edit.DestroyWindow();
}

// An edit whose own character handler swallows the character, after handing it to itself as a
// nested message whose handler leaves it to the default (which types a character the program
// sends, once).
class CSwallowingEdit : public CEdit {
protected:
    // The key's own WM_CHAR comes in with m_nested false and sends a second one; that one comes in
    // with m_nested true and calls Default(), which types the character. The outer call then
    // returns without Default(), so the key event itself must add nothing.
    void OnChar(UINT ch, UINT repeat, UINT flags) override
    {
        if (m_nested) {
            Default();
            return;
        }
        m_nested = true;
        SendMessage(WM_CHAR, ch, MAKELPARAM(repeat, flags));
        m_nested = false;
    }
    // Tells the two calls apart; without it the handler would send the message to itself without
    // end.
    bool m_nested = false;
};

TEST_F(WindowInput, DefaultInANestedMessageDoesNotReachTheOuterEvent)
{
    CEdit plain;
    CSwallowingEdit swallowing;
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 100, 25), m_tile.get(), 7));
    ASSERT_TRUE(swallowing.Create(WS_CHILD | WS_VISIBLE, CRect(5, 35, 100, 55), m_tile.get(), 8));
    // The plain edit shows that the same key types one character the usual way.
    PressKey(&plain, {Qt::Key_A, Qt::NoModifier, "a"});
    PressKey(&swallowing, {Qt::Key_A, Qt::NoModifier, "a"});
    EXPECT_EQ(plain.GetWindowText(), "a");
    EXPECT_EQ(swallowing.GetWindowText(), "a") << "typed by the nested message alone, not by the key event too";
    plain.DestroyWindow();
    swallowing.DestroyWindow();
}

// Qt reports a held key as pairs of release and press marked as auto-repeat. Those releases must
// be dropped and the presses passed on: one press and two repeats make three WM_KEYDOWN, and the
// final, unmarked release makes the one WM_KEYUP.
TEST_F(WindowInput, AHeldKeyRepeatsKeyDownAndComesUpOnce)
{
    QWidget* w = m_tile->GetWidget();
    SendKey(w, QEvent::KeyPress, {Qt::Key_Right});
    for (int i = 0; i < 2; ++i) {  // what the window system sends while the key stays down
        SendKey(w, QEvent::KeyRelease, {Qt::Key_Right, Qt::NoModifier, {}, 0, true});
        SendKey(w, QEvent::KeyPress, {Qt::Key_Right, Qt::NoModifier, {}, 0, true});
    }
    SendKey(w, QEvent::KeyRelease, {Qt::Key_Right});
    EXPECT_EQ(Heard("keydown").size(), 3u);
    EXPECT_EQ(Heard("keyup").size(), 1u);
    std::vector<bool> repeated;
    for (const MSG& m : m_tile->m_heard)
        if (m.message == WM_KEYDOWN)
            repeated.push_back((m.lParam & 0x40000000) != 0);  // the key was down before
    // The first press finds the key up; both repeats find it down.
    EXPECT_EQ(repeated, (std::vector<bool>{false, true, true}));
}

TEST_F(WindowInput, VirtualKeysNameTheKeyNotTheCharacter)
{
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, keypad = Qt::KeypadModifier;
    // Qt names a key by the character it types, so Shift+1 arrives as Key_Exclam and has to be
    // turned back into '1'. The keypad flag separates keys that type the same character: an
    // asterisk is VK_MULTIPLY there, but the 8 key with Shift in the main block.
    struct Case {
        KeyStroke stroke;
        UINT vk;
    } cases[] = {
        {{Qt::Key_1, {}, "1"}, '1'},
        {{Qt::Key_Exclam, shift, "!"}, '1'},
        {{Qt::Key_Asterisk, shift, "*"}, '8'},
        {{Qt::Key_Asterisk, keypad, "*"}, VK_MULTIPLY},
        {{Qt::Key_Slash, {}, "/"}, VK_OEM_2},
        {{Qt::Key_Slash, keypad, "/"}, VK_DIVIDE},
        {{Qt::Key_Question, shift, "?"}, VK_OEM_2},
        {{Qt::Key_Plus, shift, "+"}, VK_OEM_PLUS},
        {{Qt::Key_Plus, keypad, "+"}, VK_ADD},
        {{Qt::Key_Underscore, shift, "_"}, VK_OEM_MINUS},
        {{Qt::Key_Colon, shift, ":"}, VK_OEM_1},
        {{Qt::Key_BraceLeft, shift, "{"}, VK_OEM_4},
        {{Qt::Key_5, keypad, "5"}, VK_NUMPAD0 + 5},
        {{Qt::Key_Q, {}, "q"}, 'Q'},
        {{Qt::Key_F5}, VK_F1 + 4},
        // A layout whose digit row types symbols unshifted: the key's place decides.
        {{Qt::Key_Ampersand, {}, "&", 10}, '1'},
    };
    for (const Case& c : cases) {
        // Emptied for each stroke, so the searches below find this stroke's messages.
        m_tile->m_heard.clear();
        PressKey(m_tile.get(), c.stroke);
        auto down = std::find_if(m_tile->m_heard.begin(), m_tile->m_heard.end(), [](const MSG& m) { return m.message == WM_KEYDOWN; });
        ASSERT_NE(down, m_tile->m_heard.end()) << c.stroke.text.toStdString();
        EXPECT_EQ(down->wParam, c.vk) << c.stroke.text.toStdString();
        // F5 types nothing, so there is no WM_CHAR to look for.
        if (!c.stroke.text.isEmpty()) {
            auto ch = std::find_if(m_tile->m_heard.begin(), m_tile->m_heard.end(), [](const MSG& m) { return m.message == WM_CHAR; });
            ASSERT_NE(ch, m_tile->m_heard.end());
            // The two messages differ on purpose: for Shift+1 WM_KEYDOWN carries '1' and WM_CHAR
            // carries '!'.
            EXPECT_EQ(ch->wParam, WPARAM(c.stroke.text.at(0).unicode()));  // the character typed
        }
    }
}

// A tile that notes the state of Shift and Ctrl as each press it handles found them.
class CKeyStateTile : public CProbe {
public:
    using CProbe::CProbe;
    // One pair for each press, Shift first and Ctrl second.
    std::vector<std::pair<bool, bool>> m_states;

protected:
    // GetKeyState() sets the high bit while a key is down, which makes its result negative.
    void OnLButtonDown(UINT, CPoint) override { m_states.emplace_back(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0); }
};

// No key is really pressed: the modifiers exist only in the mouse events, so the state has to come
// from the event being handled. The third press, without modifiers, shows that nothing is left
// over from the two before.
TEST_F(WindowInput, KeyStateIsTheOneOfTheMessageBeingHandled)
{
    CKeyStateTile tile(m_log, "keys");
    ASSERT_TRUE(tile.CreateChild(m_host.get(), CRect(230, 20, 300, 60)));
    SendMouse(&tile, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(3, 3), Qt::ShiftModifier);
    SendMouse(&tile, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(3, 3), Qt::ControlModifier);
    SendMouse(&tile, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(3, 3));
    EXPECT_EQ(tile.m_states, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {false, false}}));
    tile.DestroyWindow();
}

TEST_F(WindowInput, FocusMessagesNameTheOtherWindow)
{
    CProbe other(m_log, "other");
    ASSERT_TRUE(other.CreateChild(m_host.get(), CRect(230, 20, 300, 60)));
    // The tile takes the focus first and the records are then cleared, so exactly one change from
    // tile to other is looked at.
    m_tile->SetFocus();
    m_log.clear();
    m_tile->m_heard.clear();
    other.SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), &other);
    ASSERT_EQ(Heard("killfocus"), std::vector<std::string>{"tile:killfocus"});
    ASSERT_EQ(Heard("setfocus"), std::vector<std::string>{"other:setfocus"});
    // WM_KILLFOCUS names the window that gets the focus and WM_SETFOCUS the one that loses it.
    // Reading back() relies on these being the last messages each window heard.
    EXPECT_EQ(HWND(m_tile->m_heard.back().wParam), other.m_hWnd);
    EXPECT_EQ(HWND(other.m_heard.back().wParam), m_tile->m_hWnd);
    other.DestroyWindow();
}

// A tile that takes its context menu itself.
class CMenuTile : public CProbe {
public:
    using CProbe::CProbe;
    // Screen coordinates, as the message carries them.
    CPoint m_menuAt;

protected:
    // Does not call the base, so the request ends here and the parent does not hear it.
    void OnContextMenu(CWnd*, CPoint screen) override { m_menuAt = screen; }
};

// The first half leaves the menu request to the default and follows it from the tile to the host;
// the second half handles it in the tile, where it must stop.
TEST_F(WindowInput, TheContextMenuFollowsTheRightButtonsRelease)
{
    Click(m_tile.get(), QPoint(30, 40), Qt::RightButton);
    EXPECT_EQ(m_log, (MessageLog{"tile:mouseactivate", "tile:rbuttondown", "tile:rbuttonup", "tile:contextmenu",
                                 "host:contextmenu"}))
        << "left to the default, the menu request goes on to the parent";
    QPoint screen = m_tile->GetWidget()->mapToGlobal(QPoint(30, 40));
    // The position travels in the two halves of lParam, in screen coordinates, and both are read
    // as signed numbers.
    EXPECT_EQ(CPoint(GET_X_LPARAM(m_tile->m_heard.back().lParam), GET_Y_LPARAM(m_tile->m_heard.back().lParam)),
              CPoint(screen.x(), screen.y()));

    CMenuTile taker(m_log, "taker");
    ASSERT_TRUE(taker.CreateChild(m_host.get(), CRect(230, 20, 300, 60)));
    m_log.clear();
    // The release of the right button already asks for the menu. Qt's own request, sent by hand
    // below, must not ask a second time, so one entry is expected for both.
    Click(&taker, QPoint(3, 4), Qt::RightButton);
    QContextMenuEvent fromQt(QContextMenuEvent::Mouse, QPoint(3, 4), taker.GetWidget()->mapToGlobal(QPoint(3, 4)));
    QApplication::sendEvent(taker.GetWidget(), &fromQt);  // Qt's own request for the same click
    EXPECT_EQ(Heard("contextmenu"), std::vector<std::string>{"taker:contextmenu"});
    QPoint takerScreen = taker.GetWidget()->mapToGlobal(QPoint(3, 4));
    EXPECT_EQ(taker.m_menuAt, CPoint(takerScreen.x(), takerScreen.y()));
    taker.DestroyWindow();
}

// TrackMouseEvent() arms a window for one message, and that message uses the arming up. The parts
// go through leaving unarmed, armed, and armed too late, then hovering and a cancelled hover.
TEST_F(WindowInput, MouseLeaveAndHoverComeOnlyWhenArmedAndOnceEach)
{
    QWidget* w = m_tile->GetWidget();
    auto leave = [w] {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    };
    TRACKMOUSEEVENT tme;
    tme.hwndTrack = m_tile->m_hWnd;

    SendMouse(m_tile.get(), QEvent::MouseMove, Qt::NoButton, QPoint(10, 10));
    leave();
    EXPECT_TRUE(Heard("mouseleave").empty()) << "not armed";

    SendMouse(m_tile.get(), QEvent::MouseMove, Qt::NoButton, QPoint(10, 10));
    tme.dwFlags = TME_LEAVE;
    ASSERT_TRUE(TrackMouseEvent(&tme));
    leave();
    // The second leave finds the window no longer armed and adds nothing.
    leave();
    EXPECT_EQ(Heard("mouseleave").size(), 1u);

    m_log.clear();
    tme.dwFlags = TME_LEAVE;  // armed while the mouse is outside: it has left already
    ASSERT_TRUE(TrackMouseEvent(&tme));
    // The message does not come from within TrackMouseEvent() but with the next round of events.
    QCoreApplication::processEvents();
    EXPECT_EQ(Heard("mouseleave").size(), 1u);

    SendMouse(m_tile.get(), QEvent::MouseMove, Qt::NoButton, QPoint(10, 10));
    tme.dwFlags = TME_HOVER;
    // With no time to wait, the hover falls due within the few rounds of events below and the test
    // needs no sleep.
    tme.dwHoverTime = 0;
    ASSERT_TRUE(TrackMouseEvent(&tme));
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(Heard("mousehover").size(), 1u);

    tme.dwFlags = TME_HOVER;  // armed, then cancelled: nothing
    ASSERT_TRUE(TrackMouseEvent(&tme));
    tme.dwFlags = TME_HOVER | TME_CANCEL;
    ASSERT_TRUE(TrackMouseEvent(&tme));
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    // Still the one from before: the log was not cleared in between, so a hover that escaped the
    // cancelling would make it two.
    EXPECT_EQ(Heard("mousehover").size(), 1u);
}

// A window that records the input method's characters and the characters they become.
class CImeProbe : public CProbe {
public:
    using CProbe::CProbe;
    // Noted before the base is called, so a WM_CHAR that the base makes out of a WM_IME_CHAR
    // follows it in the list.
    std::vector<std::pair<UINT, UINT>> chars;  // message, character
    bool keepIme = false;  // handles WM_IME_CHAR itself

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_IME_CHAR || message == WM_CHAR)
            chars.emplace_back(message, UINT(wParam));
        // Not passing the message on is what keeps the WM_CHAR from being made.
        if (message == WM_IME_CHAR && keepIme)
            return 0;
        return CProbe::WindowProc(message, wParam, lParam);
    }
};

// A custom window gets committed text as one WM_IME_CHAR for each character, and the default turns
// each into a WM_CHAR before the next one comes. The second half checks that an edit takes the
// same commit as typed text.
TEST_F(WindowInput, AnInputMethodsTextComesACharacterAtATime)
{
    CImeProbe probe(m_log, "ime");
    ASSERT_TRUE(probe.CreateChild(m_host.get(), CRect(0, 170, 100, 200), 9));
    EXPECT_FALSE(probe.GetWidget()->testAttribute(Qt::WA_InputMethodEnabled)) << "custom windows ask for it";
    // Without this call the widget does not accept input method events.
    probe.EnableInputMethod();
    EXPECT_TRUE(probe.GetWidget()->testAttribute(Qt::WA_InputMethodEnabled));
    QInputMethodEvent commit;
    // Two characters, with the codes 0x97F3 and 0x7B26, so four messages are expected by default
    // and two when the window keeps them.
    commit.setCommitString(QString::fromUtf8("音符"));
    QApplication::sendEvent(probe.GetWidget(), &commit);
    EXPECT_EQ(probe.chars, (std::vector<std::pair<UINT, UINT>>{
                               {WM_IME_CHAR, 0x97F3}, {WM_CHAR, 0x97F3}, {WM_IME_CHAR, 0x7B26}, {WM_CHAR, 0x7B26}}))
        << "each becomes WM_CHAR by default";
    probe.chars.clear();
    probe.keepIme = true;
    QApplication::sendEvent(probe.GetWidget(), &commit);
    EXPECT_EQ(probe.chars, (std::vector<std::pair<UINT, UINT>>{{WM_IME_CHAR, 0x97F3}, {WM_IME_CHAR, 0x7B26}}));

    CEdit edit;  // an edit shows what is composed and takes what is committed as typed
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 100, 25), m_tile.get(), 7));
    edit.SetWindowText("x");
    // Puts the caret behind the x, where the committed text is to go in.
    edit.SetSel(1, 1);
    QInputMethodEvent composing(QString::fromUtf8("yin"), {});
    QApplication::sendEvent(edit.GetWidget(), &composing);
    // The commit takes the place of the composition, so "yin" leaves no trace in the text.
    QApplication::sendEvent(edit.GetWidget(), &commit);
    EXPECT_EQ(edit.GetWindowText(), "x音符");
    probe.DestroyWindow();
    edit.DestroyWindow();
}

// A tile that notes the cursor position each message of interest carries (GetMessagePos).
class CMessagePosTile : public CProbe {
public:
    using CProbe::CProbe;
    // One entry for each click, resize and key press, in the order they came.
    std::vector<std::pair<UINT, CPoint>> m_positions;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Other messages are left out to keep the expected list short. The position belongs to the
        // message being handled, so there must be one.
        if ((message == WM_LBUTTONDOWN || message == WM_SIZE || message == WM_KEYDOWN) && GetCurrentMessage())
            m_positions.emplace_back(message, CPoint(GetCurrentMessage()->pt));
        return CProbe::WindowProc(message, wParam, lParam);
    }
};

// Input carries the cursor where the input happened; a message that is not input (a resize, a
// show, a paint) carries the position of the last input, as a sent message does, rather than
// asking the window system for the cursor each time (a round trip for every message while the
// windows open).
TEST_F(WindowInput, MessagesThatAreNotInputCarryTheLastInputsCursorPosition)
{
    CMessagePosTile tile(m_log, "pos");
    ASSERT_TRUE(tile.CreateChild(m_host.get(), CRect(230, 20, 300, 60)));
    // The screen position the click is expected to carry, taken while the tile is where it was
    // created.
    const QPoint clicked = tile.GetClientWidget()->mapToGlobal(QPoint(3, 4));
    // Puts the cursor far from where the click is sent, so that a position taken from the cursor
    // instead of the event would show.
    QCursor::setPos(clicked + QPoint(500, 400));
    // Creating the tile may already have recorded a size.
    tile.m_positions.clear();
    Click(&tile, QPoint(3, 4));
    QCursor::setPos(clicked + QPoint(600, 500));  // the cursor moves on, no input yet
    // The tile grows from 70 by 40 to 80 by 50, so a WM_SIZE is certain. It must carry the
    // position of the click, although the cursor was moved since.
    tile.MoveWindow(230, 20, 80, 50);
    // Read back rather than assumed, since the system may not put the cursor exactly where it was
    // asked to. A key press has no position of its own and carries the cursor's.
    const QPoint typed = QCursor::pos();
    PressKey(&tile, {Qt::Key_Left});
    const CPoint atClick(clicked.x(), clicked.y());
    EXPECT_EQ(tile.m_positions, (std::vector<std::pair<UINT, CPoint>>{
                                    {UINT(WM_LBUTTONDOWN), atClick},
                                    {UINT(WM_SIZE), atClick},
                                    {UINT(WM_KEYDOWN), CPoint(typed.x(), typed.y())},
                                }));
    tile.DestroyWindow();
}

}  // namespace
}  // namespace kiv::test
