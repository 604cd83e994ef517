/*
 * Each getter goes one step along sheet, host and document and passes a null on, so a page that
 * does not sit in a CPaletteSheet has no document or song, and its tool commands are dropped
 * without a sign.
 */
#include "CPalettePage.h"

#include "CKivDoc.h"
#include "CPaletteHost.h"
#include "CPaletteSheet.h"

CPaletteSheet* CPalettePage::GetPalette() const { return dynamic_cast<CPaletteSheet*>(GetSheet()); }

CKivDoc* CPalettePage::GetDocument() const { return GetPalette() ? GetPalette()->GetDocument() : nullptr; }

CKivSong* CPalettePage::GetSong() const { return GetDocument() ? GetDocument()->GetSong() : nullptr; }

void CPalettePage::SendToolCommand(UINT id)
{
    if (CPaletteHost* host = GetPalette() ? GetPalette()->GetHost() : nullptr)
        host->SendCommand(id);
}

void CPalettePage::EnableItem(UINT id, bool enable)
{
    if (CWnd* item = GetDlgItem(int(id)))
        item->EnableWindow(enable);
}

bool CPalettePage::IsItemEnabled(UINT id) const
{
    const CWnd* item = GetDlgItem(int(id));
    return item && item->IsWindowEnabled();
}
