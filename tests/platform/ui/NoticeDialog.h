#pragma once
// A modeless dialog for the control tests: its template is given, and it keeps every
// notification its controls send (WM_COMMAND codes, scroll codes, up-down steps) and every
// command, optionally refusing or changing up-down steps.
#include "CDialog.h"

#include <QCoreApplication>

#include <string>
#include <vector>

namespace kiv::test {

class CNoticeDialog : public CDialog {
public:
    struct Notice {
        UINT message;  // WM_COMMAND, WM_HSCROLL, WM_VSCROLL or WM_NOTIFY
        UINT id;       // the control
        int code;      // the notification or scroll code
        int value;     // scroll position; an up-down step's position
        int delta;     // an up-down step
        bool operator==(const Notice&) const = default;
    };

    CNoticeDialog(UINT idd, Template build) : CDialog(idd)
    {
        RegisterTemplate(idd, std::move(build));
    }
    BOOL Open()
    {
        if (!Create(m_nIDTemplate))
            return FALSE;
        ShowWindow(SW_SHOW);
        QCoreApplication::processEvents();
        m_notices.clear();  // the first control taking the focus
        return TRUE;
    }
    // The notifications of one control since the last call.
    std::vector<Notice> Take(UINT id)
    {
        std::vector<Notice> mine, rest;
        for (const Notice& n : m_notices)
            (n.id == id ? mine : rest).push_back(n);
        m_notices = rest;
        return mine;
    }
    std::vector<int> TakeCodes(UINT id)
    {
        std::vector<int> codes;
        for (const Notice& n : Take(id))
            codes.push_back(n.code);
        return codes;
    }

    LRESULT m_deltaAnswer = 0;  // non-zero refuses up-down steps
    int m_deltaOverride = 0;    // non-zero replaces the step

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Controls' notices and commands (menus); OK and Cancel are kept by their handlers.
        if (lParam || (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL))
            m_notices.push_back({WM_COMMAND, LOWORD(wParam), short(HIWORD(wParam)), 0, 0});
        return CDialog::OnCommand(wParam, lParam);
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == UDN_DELTAPOS) {
            auto* step = reinterpret_cast<NMUPDOWN*>(lParam);
            m_notices.push_back({WM_NOTIFY, UINT(hdr->idFrom), int(hdr->code), step->iPos, step->iDelta});
            if (m_deltaOverride)
                step->iDelta = m_deltaOverride;
            *result = m_deltaAnswer;
            return TRUE;
        }
        return CDialog::OnNotify(wParam, lParam, result);
    }
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override { Scroll(WM_HSCROLL, code, pos, bar); }
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override { Scroll(WM_VSCROLL, code, pos, bar); }
    // Modeless: OK and Cancel keep it open for the next step of a test.
    void OnOK() override { m_notices.push_back({WM_COMMAND, IDOK, 0, UpdateData(TRUE), 0}); }
    void OnCancel() override {}

private:
    void Scroll(UINT message, UINT code, UINT pos, CWnd* bar)
    {
        m_notices.push_back({message, bar ? UINT(bar->GetDlgCtrlID()) : 0u, int(code), int(short(pos)), 0});
    }

    std::vector<Notice> m_notices;
};

inline std::ostream& operator<<(std::ostream& os, const CNoticeDialog::Notice& n)
{
    return os << "{msg " << n.message << " id " << n.id << " code " << n.code << " value " << n.value << " delta " << n.delta << "}";
}

}  // namespace kiv::test
