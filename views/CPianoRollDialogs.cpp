/*
 * Keeps the installed dialogs object and edits the tone of a program change with it. EditToneEvent
 * hands the work to a document that has a command set; otherwise it fills a choice from the
 * events, shows the dialog and writes the result back, with undo and a view update if it had to
 * look up the bank itself.
 */
#include "CPianoRollDialogs.h"

#include "CDocModalScope.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "EKivHint.h"
#include "MusicUtils.h"

#include <memory>

namespace {

CPianoRollDialogs* g_dialogs = nullptr;

}  // namespace

void SetPianoRollDialogs(CPianoRollDialogs* dialogs) { g_dialogs = dialogs; }

CPianoRollDialogs* GetPianoRollDialogs() { return g_dialogs; }

bool EditToneEvent(CKivDoc* document, CWnd* parent, CMidiEvent* program, CMidiEvent* bankMsb, CMidiEvent* bankLsb)
{
    // A null program gives a null track, which stops the test below before GetKind is called on
    // it.
    CMidiTrack* track = program ? program->GetTrack() : nullptr;
    if (!document || !track || program->GetKind() != MEK_PROGRAM_CHANGE)
        return false;
    // The program's documents have the tone edit of their command set, which also adds the bank
    // selects a track lacks (here a bank chosen for such a track would be lost).
    if (document->GetCommandSet())
        return document->EditToneEvent(program, bankMsb, bankLsb) != FALSE;
    const bool ownUndo = !bankMsb || !bankLsb;
    SToneChoice choice;
    choice.port = program->GetPort();
    choice.channel = program->GetChannel();
    choice.program = program->GetA();
    if (ownUndo) {
        FindBankSelectAtTick(track, program->GetTick(), choice.bankMsb, choice.bankLsb, &bankLsb, &bankMsb);
    } else {
        choice.bankMsb = bankMsb->GetB();
        choice.bankLsb = bankLsb->GetB();
    }
    // Kept for comparison, so OK without a change returns true but writes nothing and leaves no
    // undo step.
    const SToneChoice before = choice;
    bool ok = false;
    if (g_dialogs) {
        CDocModalScope modal(document);
        ok = g_dialogs->ChooseTone(parent, document, choice);
    }
    if (!ok)
        return false;
    if (choice.program == before.program && choice.bankMsb == before.bankMsb && choice.bankLsb == before.bankLsb)
        return true;
    std::unique_ptr<CStUndoRegisterTrack> reg;
    // Made before the first write, so that the track's state before the edit can be captured; the
    // commit follows the last write.
    if (ownUndo)
        reg = std::make_unique<CStUndoRegisterTrack>(document, kUndoScope, SNAPSHOT_TRACK, KIVHINT_EVENTS, track->GetId(), 0, track);
    program->SetA(choice.program);
    if (bankLsb)
        bankLsb->SetB(choice.bankLsb);
    if (bankMsb)
        bankMsb->SetB(choice.bankMsb);
    if (ownUndo) {
        reg->Commit();
        document->SetModifiedFlag(TRUE);
        const int tick = program->GetTick();
        // A program change at tick 480 announces the range 480 to 482.
        CUpdateHintTickRange hint(track->GetId(), STickRange{tick, tick + 2});
        document->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, track->GetId()), &hint);
    }
    return true;
}
