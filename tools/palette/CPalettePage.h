#pragma once
// What the palette's pages share: the palette they sit in and, through it, the document the main
// frame follows; the tool commands they send; their controls by id. User-interface thread.
#include "CPropertyPage.h"

class CKivDoc;
class CKivSong;
class CPaletteSheet;

class CPalettePage : public CPropertyPage {
public:
    using CPropertyPage::CPropertyPage;

protected:
    CPaletteSheet* GetPalette() const;
    // Null while the palette has no document.
    CKivDoc* GetDocument() const;
    CKivSong* GetSong() const;
    // The edit tool's command (32790 arrow, 32791 pencil) to the main window.
    void SendToolCommand(UINT id);
    void EnableItem(UINT id, bool enable);
    bool IsItemEnabled(UINT id) const;
};
