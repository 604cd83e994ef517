#pragma once
// Every modal dialog and message box runs through here. Interactively it runs the Qt loop; a
// test switches it to scripted mode and queues the answers: each dialog's script gets the
// initialised dialog, drives its controls and answers the result (usually through EndDialog);
// each message box takes the next queued answer. Nothing queued: the call answers IDCANCEL at
// once and is counted as unexpected, so a test never blocks.
#include "CString.h"
#include "WinUi.h"

#include <deque>
#include <functional>
#include <vector>

class CDialog;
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
    // Clears the queues and the records.
    void Reset();

    INT_PTR RunDialog(CDialog& dialog);
    int RunMessageBox(CWnd* owner, const char* text, const char* caption, UINT type);

    const std::vector<ShownBox>& MessageBoxesShown() const { return m_shown; }
    int UnexpectedCount() const { return m_nUnexpected; }

private:
    bool m_bScripted = false;
    std::deque<DialogScript> m_dialogs;
    std::deque<int> m_answers;
    std::vector<ShownBox> m_shown;
    int m_nUnexpected = 0;
};

// The application's message box: with a main window it is the owner.
int AfxMessageBox(const char* text, UINT type = MB_OK);
