#pragma once
// Every modal dialog and message box runs through here. Interactively it runs the Qt loop; a
// test switches it to scripted mode and queues the answers: each dialog's script gets the
// initialised dialog, drives its controls and answers the result (usually through EndDialog);
// each message box takes the next queued answer, each pop-up menu the next queued command. Nothing
// queued: the call answers IDCANCEL (a menu: no choice) at once and is counted as unexpected, so
// a test never blocks.
#include "CString.h"
#include "WinUi.h"

#include <deque>
#include <functional>
#include <vector>

class CDialog;
class CMenu;
class CWnd;

class CModalRunner {
public:
    static CModalRunner& Get();

    struct ShownBox {
        CString text;
        CString caption;
        UINT type;
    };
    using DialogScript = std::function<INT_PTR(CDialog&)>;

    void SetScripted(bool scripted);
    bool IsScripted() const { return m_bScripted; }
    void QueueDialog(DialogScript script);
    void QueueMessageBoxAnswer(int answer);
    // The command the user picks from the next pop-up menu (0: closes it without a choice).
    void QueueMenuChoice(UINT command);
    // Clears the queues and the records.
    void Reset();

    INT_PTR RunDialog(CDialog& dialog);
    int RunMessageBox(CWnd* owner, const char* text, const char* caption, UINT type);
    // The chosen command, 0 for none.
    UINT RunPopupMenu(const CMenu& menu, POINT screen, CWnd* owner);

    const std::vector<ShownBox>& MessageBoxesShown() const { return m_shown; }
    // Where each pop-up menu was shown (screen points), in order.
    const std::vector<POINT>& MenusShown() const { return m_menus; }
    int UnexpectedCount() const { return m_nUnexpected; }

private:
    bool m_bScripted = false;
    std::deque<DialogScript> m_dialogs;
    std::deque<int> m_answers;
    std::deque<UINT> m_menuChoices;
    std::vector<POINT> m_menus;
    std::vector<ShownBox> m_shown;
    int m_nUnexpected = 0;
};

// The application's message box: with a main window it is the owner.
int AfxMessageBox(const char* text, UINT type = MB_OK);
