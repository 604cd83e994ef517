#pragma once
// The File menu's list of the files opened last, newest first, kept in the profile as the string
// entries "File1" ... of its section. Paths are held by their bytes; one that is not UTF-8 is
// kept in the profile as a file URL of them, and shown as CP936 text. The menu shows the entries in place of the first entry's
// command (ID_FILE_MRU_FILE1) and greys the entries whose file is gone. User-interface thread.
#include "CString.h"
#include "WinTypes.h"

#include <vector>

class CCmdUI;

class CRecentFileList {
public:
    CRecentFileList(UINT firstId, const char* section, const char* entryFormat, int size);

    int GetSize() const { return m_nSize; }
    // The entries held (at most GetSize), newest first.
    const std::vector<CString>& GetEntries() const { return m_entries; }
    CString operator[](int index) const;
    // Puts the path first (moving it when it is there already, matched without regard to case).
    void Add(const char* path);
    void Remove(int index);
    void ReadList();
    void WriteList() const;
    // Replaces the menu's entries from the update's item on with one entry per file ("&1 name"),
    // greyed when the file no longer exists; an empty list leaves one greyed entry with the
    // item's own text.
    void UpdateMenu(CCmdUI* ui);

private:
    UINT m_nFirstId;
    CString m_strSection;
    CString m_strEntryFormat;
    int m_nSize;
    std::vector<CString> m_entries;
    CString m_strOriginal;  // the menu item's text when the list is empty
};
