/*
 * Runs the tone and note colour dialogs modally and passes their values through the caller's
 * references. Both methods fill the dialog first and write back after IDOK, so a cancelled dialog
 * leaves the caller's values as they were.
 */
#include "CPianoDialogBoxes.h"

#include "CDlgPianoRollColor.h"
#include "CDlgTone.h"

bool CPianoDialogBoxes::ChooseTone(CWnd* parent, CKivDoc* document, SToneChoice& choice)
{
    CDlgTone dialog(document, parent);
    dialog.m_nPort = choice.port;
    dialog.m_nChannel = choice.channel;
    dialog.m_nBankMsb = choice.bankMsb;
    dialog.m_nBankLsb = choice.bankLsb;
    dialog.m_nProgram = choice.program;
    if (dialog.DoModal() != IDOK)
        return false;
    // Port and channel go in but are not copied back; bank and program are the result.
    choice.bankMsb = dialog.m_nBankMsb;
    choice.bankLsb = dialog.m_nBankLsb;
    choice.program = dialog.m_nProgram;
    return true;
}

bool CPianoDialogBoxes::ChooseNoteColors(CWnd* parent, COLORREF& noteColor, COLORREF& drumColor)
{
    CDlgPianoRollColor dialog(parent);
    // The dialog works with indices, so the colours are converted on the way in and again on the
    // way out.
    dialog.m_nNoteColor = CDlgPianoRollColor::IndexOfColor(noteColor, CDlgPianoRollColor::kNoteFallback);
    dialog.m_nDrumColor = CDlgPianoRollColor::IndexOfColor(drumColor, CDlgPianoRollColor::kDrumFallback);
    if (dialog.DoModal() != IDOK)
        return false;
    noteColor = CDlgPianoRollColor::ColorOfIndex(dialog.m_nNoteColor);
    drumColor = CDlgPianoRollColor::ColorOfIndex(dialog.m_nDrumColor);
    return true;
}
