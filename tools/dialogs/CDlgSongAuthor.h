#pragma once
// The song's title and author. The opener sets both before DoModal and reads them after IDOK;
// the dialog changes nothing in the song. Each edit takes at most 64 bytes of the song file's
// text (a Chinese character counts two); a longer text already in the song is shown whole and
// given back unchanged.
#include "CDialog.h"

class CDlgSongAuthor : public CDialog {
public:
    enum : UINT { IDD = 106, IDC_TITLE = 1078, IDC_AUTHOR = 1082 };
    static constexpr int kMaxBytes = 64;

    explicit CDlgSongAuthor(CWnd* parent = nullptr);

    void SetTitle(const CString& title) { m_strTitle = title; }
    void SetAuthor(const CString& author) { m_strAuthor = author; }
    CString GetTitle() const { return m_strTitle; }
    CString GetAuthor() const { return m_strAuthor; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    CString m_strTitle;
    CString m_strAuthor;
};
