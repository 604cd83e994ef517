#pragma once
// The window system's file dialog, to open one file or to save one. Filters are given as pairs of
// texts, "name|pattern|name|pattern||", a pattern listing extensions separated by ';'. Runs through
// CModalRunner, so tests see how it would be shown and choose the path. User-interface thread.
#include "CString.h"
#include "WinUi.h"

#include <cstddef>
#include <vector>

class CWnd;

enum : DWORD {
    OFN_READONLY = 0x0001, OFN_OVERWRITEPROMPT = 0x0002, OFN_HIDEREADONLY = 0x0004,
    OFN_PATHMUSTEXIST = 0x0800, OFN_FILEMUSTEXIST = 0x1000,
};

class CFileDialog {
public:
    struct Filter {
        CString name;
        CString pattern;  // "*.kiv;*.mid"
    };
    // What the dialog is shown with (and, after OK, the filter chosen).
    struct Options {
        DWORD Flags = 0;
        CString title;
        CString initialDir;  // empty: the directory of the last dialog closed with OK
        DWORD nFilterIndex = 1;  // 1-based; out of range: the first filter
        CString defExt;      // without the dot
    };

    CFileDialog(BOOL open, const char* defExt = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;

    // IDOK when a file was chosen.
    virtual INT_PTR DoModal();
    BOOL IsOpenDialog() const { return m_bOpen; }
    const std::vector<Filter>& GetFilters() const { return m_filters; }
    // The filter as the window system's dialog lists it: its name and its patterns in parentheses
    // ("MIDI 文件 (*.mid)"), the patterns shown once though the name already ends with them.
    CString GetFilterLabel(std::size_t index) const;
    // The name proposed before, the full path chosen after.
    CString GetPathName() const { return m_strPath; }
    CString GetFileName() const;
    CString GetFileExt() const;
    void SetPathName(const char* path) { m_strPath = path ? path : ""; }

    Options m_ofn;

private:
    friend class CModalRunner;
    INT_PTR RunInteractive();

    BOOL m_bOpen;
    CString m_strPath;
    std::vector<Filter> m_filters;
    CWnd* m_pParent;
};
