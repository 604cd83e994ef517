/*
 * Runs the dialogs through which a document's song and settings are changed, and carries their
 * results back. Menu commands reach their handlers through the table filled in the constructor,
 * and each handler gives up while the document is busy. The other dialog methods take start values
 * from their caller and hand the choice back, leaving reference arguments as they were on Cancel.
 * Direct writes to the song happen under its lock, which is released before the views are told. A
 * change is recorded either by an undo register made before the edit or by MarkChangedWithoutUndo.
 */
#include "CKivDocCommands.h"

#include "CDlgChordInput.h"
#include "CDlgChordJudgment.h"

#include <algorithm>
#include <vector>

#include "CCmdUI.h"
#include "CDlgBlankBar.h"
#include "CDlgDrumVelocity.h"
#include "CDlgEventPaste.h"
#include "CDlgCrescend.h"
#include "CMBT.h"
#include "CDlgKey.h"
#include "CDlgLyric.h"
#include "CDlgNoteProperty.h"
#include "CDlgPianoRollColor.h"
#include "CDlgPortTrack.h"
#include "CDlgQuantize.h"
#include "CDlgQuestoria.h"
#include "CDlgSampleData.h"
#include "CDlgScoreInputSystem.h"
#include "CDlgSongAuthor.h"
#include "CDlgStaffSetup.h"
#include "CDlgTabStaff.h"
#include "CDlgRepeatNum.h"
#include "CDlgTimeSignature.h"
#include "CDlgTone.h"
#include "CDocModalScope.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "CWinApp.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"

namespace {

// MIDI controller numbers of the two halves of a bank select, high part and low part.
constexpr int kBankMsb = 0;
constexpr int kBankLsb = 32;
constexpr int kMinLyricLines = 1;
constexpr int kMaxLyricLines = 4;

// A bank select the program change lacked: filed in its part at its tick, before it, so that the
// device takes the bank first.
CMidiEvent* AddBankSelect(CKivSong& song, CMidiTrack& track, CMidiEvent& program, int controller, int value)
{
    const int tick = program.GetTick();
    CPart* part = track.GetPartAt(tick);
    if (!part)
        return nullptr;
    // Port and channel come from the program change, since a bank select only acts on the channel
    // it is sent to.
    auto* bank = new CMidiEvent(program.GetPort(), program.GetChannel(), tick, MEK_CONTROL_CHANGE, controller, value,
                                0, 0);
    song.AddEventToPart(bank, part);
    CEventList& list = part->GetEvents();
    // Bank and program change share one tick, so the tick cannot settle which goes first; the list
    // order has to. The program's entry is skipped where it stands and put back right behind the
    // new bank: high bank, program, low bank becomes high bank, low bank, program. A second call
    // for the other half therefore keeps both selects ahead of the program.
    std::vector<CEventList::value_type> order;
    order.reserve(list.size());
    for (const auto& entry : list) {
        if (entry.second == &program)
            continue;
        order.push_back(entry);
        if (entry.second == bank)
            order.emplace_back(tick, &program);
    }
    list.Reorder(order);
    return bank;
}

// The phrase library's dialog as the command runs it.
class CSampleLibraryLink : public CSampleDataLink {
public:
    CSampleLibraryLink(CKivDoc& document, CWnd* parent) : m_dialog(document, parent) {}
    INT_PTR DoModal() override { return m_dialog.DoModal(); }
    bool HasChangedSong() const override { return m_dialog.HasChangedSong(); }

private:
    // Held as a member so that HasChangedSong can still be asked after DoModal has returned, as
    // OnSampleData does.
    CDlgSampleData m_dialog;
};

}  // namespace

// One factory shared by the commands of all documents, empty until RegisterSampleLibrary fills it.
// Being a local static, it is built on first use, so registration does not depend on the start-up
// order of other files.
CKivDocCommands::SampleDataFactory& CKivDocCommands::SampleData()
{
    static SampleDataFactory factory;
    return factory;
}

void CKivDocCommands::RegisterSampleLibrary()
{
    // The main window is looked up each time the factory runs, not at registration, when there may
    // be none yet.
    SampleData() = [](CKivDoc& document) { return std::make_unique<CSampleLibraryLink>(document, MainWindow()); };
}

CKivDocCommands::CKivDocCommands(CKivDoc& document) : m_document(document)
{
    // A new menu command needs its line here to be reached. Only the sample library has an update
    // handler as well; the others rely on the busy test at the top of their handler.
    HandleCommand(ID_PORT_PER_TRACK, &CKivDocCommands::OnPortPerTrack);
    HandleCommand(ID_SONG_AUTHOR, &CKivDocCommands::OnSongAuthor);
    HandleCommand(ID_STAFF_SETUP, &CKivDocCommands::OnStaffSetup);
    HandleCommand(ID_LYRIC_LINES, &CKivDocCommands::OnLyricLines);
    HandleCommand(ID_TAB_STAFF, &CKivDocCommands::OnTabStaff);
    HandleCommand(ID_SCORE_INPUT_METHOD, &CKivDocCommands::OnScoreInputMethod);
    HandleCommand(ID_GAME_LOOP_SETTING, &CKivDocCommands::OnGameLoopSetting);
    HandleCommand(ID_EDIT_INSERT_BARS, &CKivDocCommands::OnInsertBlankBars);
    HandleCommand(ID_EDIT_NOTE_UNIT, &CKivDocCommands::OnNoteUnit);
    HandleCommand(ID_EDIT_DRUM_VELOCITY, &CKivDocCommands::OnDrumVelocity);
    HandleCommand(ID_SAMPLE_DATA, &CKivDocCommands::OnSampleData);
    HandleUpdateUI(ID_SAMPLE_DATA, &CKivDocCommands::OnUpdateSampleData);
}

// Every menu handler and EditToneEvent ask this before opening a dialog. The Ask and Choose
// methods do not, so their callers have to know whether an edit is allowed.
bool CKivDocCommands::IsBusy() const
{
    return m_document.IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST);
}

CWnd* CKivDocCommands::MainWindow() { return AfxGetMainWnd(); }

// ---- Settings ----

void CKivDocCommands::OnPortPerTrack()
{
    if (IsBusy())
        return;
    // Declared before the dialog, so that it is still in force while the dialog is destroyed at
    // the end of the function.
    CDocModalScope scope(&m_document);
    CDlgPortTrack dialog(&m_document, MainWindow());
    // OK gives the tracks their ports itself (SaveToTracks).
    dialog.LoadFromTracks(*m_document.GetTracks());
    dialog.DoModal();
}

void CKivDocCommands::OnSongAuthor()
{
    if (IsBusy())
        return;
    CKivSong& song = *m_document.GetSong();
    CDocModalScope scope(&m_document);
    CDlgSongAuthor dialog(MainWindow());
    dialog.SetTitle(song.GetTitle());
    dialog.SetAuthor(song.GetAuthor());
    // OK with both texts unchanged counts as Cancel: the song is not marked changed and no view is
    // told.
    if (dialog.DoModal() != IDOK || (dialog.GetTitle() == song.GetTitle() && dialog.GetAuthor() == song.GetAuthor()))
        return;
    {
        // The inner block ends the lock before the document and its views are told about the
        // change.
        CSongLock lock = song.Lock();
        song.SetTitle(dialog.GetTitle());
        song.SetAuthor(dialog.GetAuthor());
    }
    m_document.MarkChangedWithoutUndo();
    m_document.UpdateViews(nullptr, MakeHint(KIVHINT_GENERAL));
}

void CKivDocCommands::OnStaffSetup()
{
    if (IsBusy())
        return;
    CKivSong& song = *m_document.GetSong();
    CDocModalScope scope(&m_document);
    CDlgStaffSetup dialog(m_document, MainWindow());
    if (const CMidiTrack* active = song.GetActiveTrack())
        dialog.SetTrack(active->GetId());
    if (dialog.DoModal() != IDOK)
        return;
    // The hint names the track the dialog ended on, which need not be the active track it was
    // opened with.
    m_document.UpdateViews(nullptr, MakeHint(KIVHINT_STAFF_LAYOUT, dialog.GetTrack()));
    m_document.GetFrame().RefreshTrackList(true);
    m_document.GetFrame().RelayoutMixer(true);
}

void CKivDocCommands::OnLyricLines()
{
    if (IsBusy())
        return;
    CKivSong& song = *m_document.GetSong();
    CDocModalScope scope(&m_document);
    CDlgLyric dialog(MainWindow());
    dialog.m_nLines = song.GetVerseCount();
    if (dialog.DoModal() != IDOK)
        return;
    // Brings the entry into 1 to 4: 0 becomes 1 and 7 becomes 4.
    const int count = std::clamp(dialog.m_nLines, kMinLyricLines, kMaxLyricLines);
    if (count != song.GetVerseCount()) {
        {
            CSongLock lock = song.Lock();
            song.SetVerseCount(count);
        }
        m_document.MarkChangedWithoutUndo();
    }
    // Sent on every OK, even when the count stayed the same and the song was not marked changed.
    m_document.UpdateViews(nullptr, MakeHint(KIVHINT_LYRIC_LINES, count));
}

void CKivDocCommands::OnTabStaff()
{
    if (IsBusy())
        return;
    CDocModalScope scope(&m_document);
    // It tells the views itself; the score moves the TAB group's row above or below its strings
    // in the display order, which the track list then shows.
    CDlgTabStaff dialog(&m_document, MainWindow());
    if (dialog.DoModal() == IDOK)
        m_document.GetFrame().RefreshTrackList(true);
}

void CKivDocCommands::OnScoreInputMethod()
{
    if (IsBusy())
        return;
    CDocModalScope scope(&m_document);
    CDlgScoreInputSystem dialog(MainWindow());
    dialog.m_nMethod = m_document.GetScoreInputMethod();
    if (dialog.DoModal() == IDOK)
        m_document.SetScoreInputMethod(dialog.m_nMethod);
}

void CKivDocCommands::OnGameLoopSetting()
{
    if (IsBusy())
        return;
    CDocModalScope scope(&m_document);
    // It sets the loop values itself; the song file keeps them.
    CDlgQuestoria dialog;
    if (dialog.DoModal() == IDOK)
        m_document.MarkChangedWithoutUndo();
}

// ---- Edit operations ----

void CKivDocCommands::OnInsertBlankBars()
{
    if (IsBusy())
        return;
    // The count is carried out of the inner block so that the dialog and its modal scope are gone
    // before the song is edited. OnNoteUnit does the same with its unit.
    int count = 0;
    {
        CDocModalScope scope(&m_document);
        CDlgBlankBar dialog(MainWindow());
        if (dialog.DoModal() != IDOK)
            return;
        count = dialog.m_nCount;
    }
    // The register has to exist before the bars go in, so that its snapshot holds the song without
    // them. A failed insertion cancels it, or an undo step would remain for an edit that did not
    // happen.
    const auto reg = MakeSongRegister(m_document, KIVHINT_BARS);
    if (!m_document.InsertBlankBars(count, TRUE))
        reg->Cancel();
}

void CKivDocCommands::OnNoteUnit()
{
    if (IsBusy())
        return;
    int unit = 0;
    {
        CDocModalScope scope(&m_document);
        CDlgQuantize dialog(MainWindow());
        if (dialog.DoModal() != IDOK)
            return;
        unit = dialog.m_nUnit;
    }
    m_document.QuantizeSelection(unit);
}

void CKivDocCommands::OnDrumVelocity()
{
    if (IsBusy())
        return;
    CDocModalScope scope(&m_document);
    // Each Apply and OK records its own step.
    CDlgDrumVelocity dialog(m_document, MainWindow());
    dialog.DoModal();
}

void CKivDocCommands::OnSampleData()
{
    // The factory is tested too, because an empty one cannot be called.
    if (IsBusy() || !SampleData())
        return;
    CDocModalScope scope(&m_document);
    // The register marks the song modified as it takes its snapshot; an opening that saves
    // nothing gives the mark back.
    const BOOL wasModified = m_document.IsModified();
    auto reg = MakeSongRegister(m_document);
    // The library plays its phrases on a player of its own; the song's player may read the song
    // meanwhile.
    reg->ReleaseSongLock();
    std::unique_ptr<CSampleDataLink> dialog = SampleData()(m_document);
    // A factory that returns no dialog is treated as cancelled with nothing changed.
    const INT_PTR result = dialog ? dialog->DoModal() : INT_PTR(IDCANCEL);
    const bool changed = dialog && dialog->HasChangedSong();
    if (!changed)
        reg->Cancel();
    // Cancel has to come before Commit, whose result then tells whether an undo step was really
    // filed.
    const bool recorded = reg->Commit() != 0;
    // The register and the dialog go before the modified flag is restored and before undo runs, so
    // neither is still at work on the song by then.
    reg.reset();
    dialog.reset();
    if (!changed)
        m_document.SetModifiedFlag(wasModified);
    // Leaving with Cancel after phrases were inserted files a step and undoes it at once. Without
    // the test of recorded, a Cancel with nothing inserted would undo the user's previous,
    // unrelated edit.
    if (result == IDCANCEL && recorded)
        m_document.OnEditUndo();  // the phrases go again; redo brings them back
}

void CKivDocCommands::OnUpdateSampleData(CCmdUI* ui)
{
    ui->Enable(SampleData() && !IsBusy());
}

// ---- The tone of a program change ----

BOOL CKivDocCommands::EditToneEvent(CMidiEvent* program, CMidiEvent* bankMsb, CMidiEvent* bankLsb)
{
    // Returns FALSE for a missing event, one without a track or of another kind, a busy document,
    // or Cancel. TRUE means OK was pressed, not that anything changed. A caller that passes both
    // bank selects must record the undo step and tell the views itself.
    CMidiTrack* track = program ? program->GetTrack() : nullptr;
    if (!track || program->GetKind() != MEK_PROGRAM_CHANGE || IsBusy())
        return FALSE;
    int msb = bankMsb ? bankMsb->GetB() : 0;
    int lsb = bankLsb ? bankLsb->GetB() : 0;
    // Without both bank selects this records its own step and hint; with them the caller does.
    const bool ownUndo = !bankMsb || !bankLsb;
    if (ownUndo) {
        // Runs even if one select was passed in, and may replace both pointers. The values go in
        // high part first but the pointers low part first; both pointers have the same type, so
        // the compiler would not notice a swap.
        FindBankSelectAtTick(track, program->GetTick(), msb, lsb, &bankLsb, &bankMsb);
        // A bank select before the program change's tick is another tone's too: the bank in
        // force shows, and a different one chosen gets selects of its own at this tick.
        if (bankMsb && bankMsb->GetTick() != program->GetTick())
            bankMsb = nullptr;
        // Only the pointer is dropped; msb and lsb keep the bank in force. With a program change
        // at tick 960 and bank 1 selected at tick 0, choosing bank 1 adds nothing, while choosing
        // bank 2 adds a select at 960 and leaves the one at 0 alone.
        if (bankLsb && bankLsb->GetTick() != program->GetTick())
            bankLsb = nullptr;
    }

    CDlgTone dialog(&m_document, MainWindow());
    dialog.m_nPort = program->GetPort();
    dialog.m_nChannel = program->GetChannel();
    dialog.m_nBankMsb = msb;
    dialog.m_nBankLsb = lsb;
    dialog.m_nProgram = program->GetA();
    {
        CDocModalScope scope(&m_document);
        if (dialog.DoModal() != IDOK)
            return FALSE;
    }
    // Tested before the register is made, so an unchanged tone leaves no undo step.
    if (dialog.m_nProgram == program->GetA() && dialog.m_nBankMsb == msb && dialog.m_nBankLsb == lsb)
        return TRUE;

    CKivSong& song = *m_document.GetSong();
    // Made before the first SetA or SetB, so that its snapshot holds the old tone. It stays empty
    // when the caller records the step.
    std::unique_ptr<CStUndoRegisterTrack> reg;
    if (ownUndo)
        reg = MakeTrackRegister(m_document, *track);
    CSongLock lock = song.Lock();
    program->SetA(dialog.m_nProgram);
    // A bank the song never selected here gets its select, or the choice would be lost.
    if (bankMsb)
        bankMsb->SetB(dialog.m_nBankMsb);
    else if (dialog.m_nBankMsb != msb)
        AddBankSelect(song, *track, *program, kBankMsb, dialog.m_nBankMsb);
    if (bankLsb)
        bankLsb->SetB(dialog.m_nBankLsb);
    else if (dialog.m_nBankLsb != lsb)
        AddBankSelect(song, *track, *program, kBankLsb, dialog.m_nBankLsb);
    // Released by hand, since the commit and the view update below must not wait for the end of
    // the function to see the lock go.
    lock.unlock();
    if (!reg)
        return TRUE;
    reg->Commit();
    const int id = track->GetId();
    const int tick = program->GetTick();
    // Limits the update to the program change's surroundings: at tick 960 the range is 960 to 962.
    CUpdateHintTickRange hint(id, {tick, tick + 2});
    m_document.UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, id), &hint);
    return TRUE;
}

// ---- The piano roll's note colours ----

bool CKivDocCommands::ChooseNoteColors(CWnd* parent, COLORREF& noteColor, COLORREF& drumColor)
{
    CDlgPianoRollColor dialog(parent);
    // The dialog works with palette indices, so OK hands back the colours of the chosen entries,
    // not necessarily the exact colours passed in. Keeping them is up to the caller.
    dialog.m_nNoteColor = CDlgPianoRollColor::IndexOfColor(noteColor, CDlgPianoRollColor::kNoteFallback);
    dialog.m_nDrumColor = CDlgPianoRollColor::IndexOfColor(drumColor, CDlgPianoRollColor::kDrumFallback);
    {
        CDocModalScope scope(&m_document);
        if (dialog.DoModal() != IDOK)
            return false;
    }
    noteColor = CDlgPianoRollColor::ColorOfIndex(dialog.m_nNoteColor);
    drumColor = CDlgPianoRollColor::ColorOfIndex(dialog.m_nDrumColor);
    return true;
}

// ---- The event list's position and time-signature dialogs ----

bool CKivDocCommands::AskEventPosition(CWnd* parent, CMBT& position, int mode, bool measureOnly)
{
    // Without a parent the main window owns the dialog, as in the methods below that take one.
    CDlgEventPaste dialog(m_document.GetSong(), parent ? parent : MainWindow());
    dialog.SetPosition(position);
    dialog.m_nMode = mode;
    if (measureOnly)
        dialog.SetMeasureOnly();
    {
        CDocModalScope scope(&m_document);
        if (dialog.DoModal() != IDOK)
            return false;
    }
    dialog.GetPosition(position);
    return true;
}

bool CKivDocCommands::ChooseKeySignature(CWnd* parent, int& key, bool minor)
{
    CDlgKey dialog(parent ? parent : MainWindow());
    // The minor flag only goes in; the caller gets back the key alone.
    dialog.SetKey(key, minor);
    {
        CDocModalScope scope(&m_document);
        if (dialog.DoModal() != IDOK)
            return false;
    }
    key = dialog.GetKey();
    return true;
}

bool CKivDocCommands::EditHairpin(CWnd* parent, CTrack* track, int& from, int& last, int& startValue, int& endValue)
{
    CKivSong* song = m_document.GetSong();
    if (!song)
        return false;
    CDlgCrescend dialog(&m_document, parent ? parent : MainWindow());
    const CMBT start(song, from);
    const CMBT end(song, last);
    // Positions go to the dialog as measure, beat and tick. The values are clamped to 0 to 127
    // before the cast to a byte, which would otherwise turn -5 into 251; 130 becomes 127.
    dialog.m_span = {short(start.m_nMeasure), short(start.m_nBeat), short(start.m_nTick), BYTE(std::clamp(startValue, 0, 127)),
                     short(end.m_nMeasure),   short(end.m_nBeat),   short(end.m_nTick),   BYTE(std::clamp(endValue, 0, 127))};
    dialog.m_bEditing = 1;
    dialog.SetTargetTrack(track);
    {
        CDocModalScope scope(&m_document);
        if (dialog.DoModal() != IDOK)
            return false;
    }
    // The four references are written only here, after OK, so Cancel also leaves out-of-range
    // start values as the caller had them. The positions are turned back into ticks against the
    // same song.
    const SHairpinSpan& span = dialog.m_span;
    from = CMBT(song, span.startMeasure, span.startBeat, span.startTick).GetTick();
    last = CMBT(song, span.endMeasure, span.endBeat, span.endTick).GetTick();
    startValue = span.startValue;
    endValue = span.endValue;
    return true;
}

bool CKivDocCommands::ChooseTimeSignature(CWnd* parent, int& numerator, int& denominator)
{
    CDlgTimeSignature dialog(parent ? parent : MainWindow());
    dialog.m_nNumerator = numerator;
    dialog.m_nDenominator = denominator;
    {
        CDocModalScope scope(&m_document);
        if (dialog.DoModal() != IDOK)
            return false;
    }
    numerator = dialog.m_nNumerator;
    denominator = dialog.m_nDenominator;
    return true;
}

bool CKivDocCommands::AskRepeatCount(CWnd* parent, int& count)
{
    CDlgRepeatNum dialog(parent ? parent : MainWindow());
    // A count of 0 opens the dialog at 1, and one above the limit opens it at the limit. The cast
    // gives std::clamp three arguments of one type.
    dialog.m_nCount = std::clamp(count, 1, int(CDlgRepeatNum::kMaxRepeats));
    {
        CDocModalScope scope(&m_document);
        if (dialog.DoModal() != IDOK)
            return false;
    }
    count = dialog.m_nCount;
    return true;
}

int CKivDocCommands::EditNoteProperties(CMusicEvent* note, CEventList* selection)
{
    // The leading colons pick the free function; without them the lookup would stop at this
    // method, which takes no document.
    return ::EditNoteProperties(&m_document, note, selection);
}

bool CKivDocCommands::PromptFileName(CString&, UINT, bool, CDocTemplate*) { return false; }

// ---- The chord tools' dialogs ----

bool CKivDocCommands::AskChordJudgement(CWnd* parent, bool hasSelection, bool& wholeSong)
{
    // Set on the class, not on an object, so it can be in place before the dialog is constructed.
    CDlgChordJudgment::SetHasSelection(hasSelection);
    CDlgChordJudgment dialog(parent ? parent : MainWindow());
    {
        CDocModalScope scope(&m_document);
        if (dialog.DoModal() != IDOK)
            return false;
    }
    // Any result other than the whole song gives false when OK is pressed.
    wholeSong = dialog.m_nResult == CDlgChordJudgment::RESULT_WHOLE_SONG;
    return true;
}

bool CKivDocCommands::AskChordInput(CWnd* parent)
{
    // Only OK or Cancel is returned; the choices themselves are read afterwards through
    // ChordInputChoices.
    CDlgChordInput dialog(parent ? parent : MainWindow());
    CDocModalScope scope(&m_document);
    return dialog.DoModal() == IDOK;
}

void CKivDocCommands::ChordInputChoices(bool& writeNotes, int& targetTrackId) const
{
    // Both values come from static functions of the dialog class, so they outlive the dialog and
    // are shared by all documents.
    writeNotes = CDlgChordInput::IsSavingChordTones();
    targetTrackId = CDlgChordInput::GetTargetTrackId();
}
