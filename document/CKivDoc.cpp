#include "CKivDoc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "CArchive.h"
#include "CAtomicFile.h"
#include "CBeatEventEdit.h"
#include "CBeatMap.h"
#include "CCmdUI.h"
#include "CDialogService.h"
#include "CEditRequest.h"
#include "CException.h"
#include "CFile.h"
#include "CGameLoopSetting.h"
#include "CHintParam.h"
#include "CKivCmdStack.h"
#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CMemArchive.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiEventEdit.h"
#include "CMidiFile.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "CPortEntry.h"
#include "CRecordablePlayer.h"
#include "CRepeatEventEdit.h"
#include "CSMFExporter.h"
#include "CSMFImporter.h"
#include "CStringTable.h"
#include "CTempoEventEdit.h"
#include "CVolumeEventEdit.h"
#include "CWaitCursor.h"
#include "CWinApp.h"
#include "Cp936.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "MidiAlert.h"
#include "WinUi.h"

namespace {

// What the framework throws for a file it does not read: another extension, an empty file.
class CNotSupportedException : public CException {};
// A song of more tracks than a Standard MIDI File can hold, refused by the export.
class CTooManyTracksException : public CException {};

constexpr int kInputEntry = 2;  // the port table's INPUT entry
constexpr int kNewTrackCount = 16;

enum class EFileKind { Song, MidiFile, Other };

// The kind a file is written as, by its name: ".kiv" our song, ".mid", ".midi" and ".kar" a Standard
// MIDI File (any case).
EFileKind KindOfName(const char* path)
{
    const CString name(path);
    const int dot = name.ReverseFind('.');
    if (dot < 0 || dot < name.ReverseFind('/'))
        return EFileKind::Other;
    const CString extension = name.Mid(dot);
    if (extension.CompareNoCase(".kiv") == 0)
        return EFileKind::Song;
    for (const char* midi : {".mid", ".midi", ".kar"})
        if (extension.CompareNoCase(midi) == 0)
            return EFileKind::MidiFile;
    return EFileKind::Other;
}

// The kind a file is read as, by what it holds, whatever its name: a Standard MIDI File begins with
// its header chunk; anything else is tried as our song. The file is left at its start.
EFileKind KindOfContent(CFile& file)
{
    char tag[4] = {};
    const bool midi = file.Read(tag, sizeof tag) == sizeof tag && std::memcmp(tag, "MThd", sizeof tag) == 0;
    file.Seek(0, CFile::begin);
    return midi ? EFileKind::MidiFile : EFileKind::Song;
}

// The file's name as the messages show it (a CP936 name as text, not as bytes).
CString FileTitle(const char* path)
{
    const CString name(path ? path : "");
    return kiv::FileNameToText(name.Mid(name.ReverseFind('/') + 1).view()).c_str();
}

CString PathText(const char* path)
{
    return kiv::FileNameToText(path ? path : "").c_str();
}

// The string's text with %1 replaced by the argument, %2 by the second and %3 by the third, each
// of which follows the one before in every such string: each is looked for after the one before,
// as a file name may hold "%2" too.
CString FormatById(UINT id, const CString& argument, const CString& second = {}, const CString& third = {})
{
    CString text = kiv::LoadResString(id);
    int from = 0;
    const char* const marks[] = {"%1", "%2", "%3"};
    const CString* const arguments[] = {&argument, &second, &third};
    for (int i = 0; i < 3; ++i) {
        const int at = text.Find(marks[i], from);
        if (at < 0)
            continue;
        text = text.Left(at) + *arguments[i] + text.Mid(at + 2);
        from = at + arguments[i]->GetLength();
    }
    return text;
}

// Whether a track's name shows nothing: empty, or spaces only (ASCII or ideographic).
bool IsBlankName(const CString& name)
{
    const std::string text = name.c_str();
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
        } else if (text.compare(i, 3, "\xE3\x80\x80") == 0) {
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// A damaged track of a Standard MIDI File as the box names it: a song track by the name the track
// list shows (by its number there where the name shows nothing), with the damaged chunks that went
// into it under names of their own; a chunk that went into no track by its own name, else by its
// place in the file; the conductor's as such.
CString DamagedTrackText(const CMidiFile::SDamagedTrack& track)
{
    if (track.conductor)
        return kiv::LoadResString(IDS_FILE_CONDUCTOR_TRACK).c_str();
    auto chunkText = [](int number, const CString& name) {
        if (IsBlankName(name))
            return FormatString(kiv::LoadResString(IDS_FILE_TRACK_NUMBER).c_str(), number);
        return FormatById(IDS_FILE_TRACK_OWN_NAME, name);
    };
    CString text;
    if (track.trackId < 0)
        text = IsBlankName(track.name) ? chunkText(track.number, track.name) : "“" + track.name + "”";
    else if (IsBlankName(track.name))
        text = FormatString(kiv::LoadResString(IDS_SONG_TRACK_NUMBER).c_str(), track.trackId + 1);
    else
        text = "“" + track.name + "”";
    CString own;
    for (const CMidiFile::SChunkName& chunk : track.chunks)
        if (chunk.ownName)
            own += (own.IsEmpty() ? "" : "、") + chunkText(chunk.number, chunk.name);
    if (!own.IsEmpty())
        text += "（" + own + "）";
    return text;
}

}  // namespace

CKivDoc::CKivDoc(CMainFrameLink& frame, CPlaybackClock& clock, const CRecordLocks& locks)
    : m_frame(frame), m_pUndoStack(std::make_unique<CKivCmdStack>()), m_pSong(std::make_unique<CKivSong>()),
      m_locks(locks)
{
    // The history may take half of what is free where it lives (a RAM-backed runtime directory
    // is often small), at most its usual bound.
    if (const ULONGLONG available = CMemArchive::GetFreeBytes())
        m_pUndoStack->SetByteLimit(std::min(CCmdStack::kDefaultByteLimit, available / 2));
    // The player first: the frame hands the active document to tools that register with it.
    m_pPlayer = std::make_unique<CRecordablePlayer>(m_pSong.get(), m_frame.GetPlayerListener(), clock);
    AttachMidiDevice();
    m_frame.SetActiveDocument(this);
    HandleCommand(ID_FILE_SAVE, &CKivDoc::OnFileSave);
    HandleCommand(ID_FILE_SAVE_AS, &CKivDoc::OnFileSaveAs);
    HandleCommand(ID_EDIT_UNDO, &CKivDoc::OnEditUndo);
    HandleCommand(ID_EDIT_REDO, &CKivDoc::OnEditRedo);
    HandleCommand(ID_EDIT_COPY, &CKivDoc::OnEditCopy);
    HandleCommand(ID_EDIT_CUT, &CKivDoc::OnEditCut);
    HandleCommand(ID_EDIT_PASTE, &CKivDoc::OnEditPaste);
    HandleCommand(ID_EDIT_REPEAT, &CKivDoc::OnEditRepeat);
    HandleCommand(ID_EDIT_INSERT, &CKivDoc::OnEditInsert);
    HandleCommand(ID_EDIT_DELETE, &CKivDoc::OnEditDelete);
    for (UINT id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_REPEAT, ID_EDIT_INSERT, ID_EDIT_DELETE,
                    ID_EDIT_INSERT_BARS, ID_EDIT_NOTE_UNIT, ID_EDIT_DRUM_VELOCITY})
        HandleUpdateUI(id, &CKivDoc::OnUpdateEditMenu);
    HandleUpdateUIRange(ID_EDIT_ARROW, ID_EDIT_TRACK_UNIT, &CKivDoc::OnUpdateEditCommands);
    HandleCommandRange(ID_PLAY_TOGGLE, ID_PLAY_TO_END, &CKivDoc::OnPlayerCommand);
    HandleUpdateUIRange(ID_PLAY_TOGGLE, ID_PLAY_TO_END, &CKivDoc::OnUpdatePlayerCommand);
    for (auto [first, last] : {std::pair{ID_GRID_QUARTER, ID_GRID_OFF},
                               std::pair{ID_GRID_TRIPLET_QUARTER, ID_GRID_TRIPLET_SIXTEENTH}}) {
        HandleCommandRange(first, last, &CKivDoc::OnGrid);
        HandleUpdateUIRange(first, last, &CKivDoc::OnUpdateGrid);
    }
    HandleCommand(ID_FOLDED_DISPLAY, &CKivDoc::OnFoldedDisplay);
    HandleCommandEx(ID_NOTE_BAR_COLOR, &CKivDoc::OnNoteBarColor);
    HandleCommandEx(ID_VIEW_CHORD_JUDGEMENT, &CKivDoc::OnViewPane);
    HandleCommandEx(ID_VIEW_DISPLAY_SETTINGS, &CKivDoc::OnViewPane);
    HandleUpdateUIRange(ID_VIEW_CHORD_JUDGEMENT, ID_VIEW_DISPLAY_SETTINGS, &CKivDoc::OnUpdateViewPane);
    for (UINT id : {ID_PORT_PER_TRACK, ID_SONG_AUTHOR, ID_DRUM_SET_ASSIGN, ID_LYRIC_LINES, ID_SCORE_INPUT_METHOD,
                    ID_STAFF_SETUP, ID_TAB_STAFF, ID_FOLDED_DISPLAY, ID_NOTE_BAR_COLOR})
        HandleUpdateUI(id, &CKivDoc::OnUpdateSettingsCommand);
    HandleCommandRange(ID_VIEW_SCORE, ID_VIEW_EVENT_LIST, &CKivDoc::OnViewEditor);
    HandleCommandRange(ID_EVENT_LIST_BUTTON, ID_EVENT_LIST_BUTTON, &CKivDoc::OnViewEditor);
    HandleUpdateUIRange(ID_VIEW_SCORE, ID_VIEW_EVENT_LIST, &CKivDoc::OnUpdateViewEditor);
    HandleUpdateUI(ID_EVENT_LIST_BUTTON, &CKivDoc::OnUpdateViewEditor);
    HandleCommand(ID_FILE_PRINT, &CKivDoc::OnFilePrint);
    HandleCommand(ID_FILE_PRINT_DIRECT, &CKivDoc::OnFilePrintDirect);
    HandleUpdateUI(ID_EDIT_UNDO, &CKivDoc::OnUpdateEditUndo);
    HandleUpdateUI(ID_EDIT_REDO, &CKivDoc::OnUpdateEditRedo);
    for (UINT id : std::initializer_list<UINT>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS,
                                               ID_FILE_PRINT_DIRECT, ID_FILE_PRINT, ID_APP_EXIT, ID_MIDI_PORT_SETTINGS,
                                               ID_MIDI_WORD_DIALOG, ID_GAME_LOOP_SETTING})
        HandleUpdateUI(id, &CKivDoc::OnUpdateFileCommand);
    m_eventEdits[EET_MIDI] = std::make_unique<CMidiEventEdit>(this);
    m_eventEdits[EET_TEMPO] = std::make_unique<CTempoEventEdit>(this);
    m_eventEdits[EET_BEAT] = std::make_unique<CBeatEventEdit>(this);
    m_eventEdits[EET_VOLUME] = std::make_unique<CVolumeEventEdit>(this);
    m_eventEdits[EET_REPEAT] = std::make_unique<CRepeatEventEdit>(this);
}

CKivDoc::~CKivDoc()
{
    CancelEditRequest();
    // The dialogs work on this document.
    m_pDialogs.reset();
    m_pUndoStack.reset();
    // The strategies hold no song events outside an edit, but go before the song all the same.
    m_eventEdits.clear();
    // A MIDI thread that does not end in time still reads the song: it goes with the thread.
    m_pPlayer->GiveSong(std::move(m_pSong));
    m_pPlayer.reset();
}

void CKivDoc::SetEditTool(UINT commandId)
{
    const bool known = commandId > kEditModeFirstCommand
        && commandId <= kEditModeFirstCommand + EDIT_TOOL_TRACK_UNIT;
    const int tool = known ? int(commandId - kEditModeFirstCommand) : EDIT_TOOL_ARROW;
    if (tool == m_nEditTool)
        return;
    const int now = m_pSong->GetPosition(CSong::POS_CURRENT);
    m_pSong->SetPosition(CSong::POS_RANGE_START, now);
    m_pSong->SetPosition(CSong::POS_RANGE_END, now);
    CEventList deselected;
    ClearEventSelection(deselected);
    m_nEditTool = tool;
    UpdateViews(nullptr, MakeHint(KIVHINT_EDIT_TOOL, tool));
}

CEventEdit* CKivDoc::FindEventEdit(const CEventList& list) const
{
    if (list.empty())
        return nullptr;
    auto found = m_eventEdits.find(list.begin()->second->GetType());
    return found == m_eventEdits.end() ? nullptr : found->second.get();
}

void CKivDoc::DeleteContents()
{
    m_pUndoStack->Clear();
}

bool CKivDoc::HasMidiInput()
{
    const CPortEntry* input = GetPortEntry(kInputEntry);
    return input && input->GetDevice();
}

void CKivDoc::AttachMidiDevice()
{
    CPortEntry* input = GetPortEntry(kInputEntry);
    if (input && input->GetDevice())
        m_pPlayer->SetInputDevice(input->GetDevice());
}

void CKivDoc::StopPlayer()
{
    if (m_pPlayer->IsPlaying())
        m_pPlayer->Stop();
}

void CKivDoc::ClearSong()
{
    // The song's own reset keeps the notation lanes, the colours and the display order (an
    // import relies on that); a new document starts from a new song's state, which the model
    // knows best as the record of a new song. Making that song resets the program-wide
    // conductor maps, which the player reads under this song's lock.
    CSongLock lock = m_pSong->Lock();
    CMemFile fresh;
    {
        CKivSong song;
        CArchive ar(&fresh, CArchive::store);
        song.Store(ar);
        ar.Close();
    }
    fresh.Seek(0, CFile::begin);
    m_pSong->Reset();
    m_pSong->GetDisplayOrder().clear();
    CArchive ar(&fresh, CArchive::load);
    m_pSong->Load(ar, false);
}

void CKivDoc::AddNewTracks()
{
    CSongLock lock = m_pSong->Lock();
    CTrack::s_nNextId = 0;
    const CString trackText = kiv::LoadResString(IDS_TRACK);
    // A part the length of the first measure.
    const int partLength = CBeatMap::GetGlobal()->MeasureToTick(1, 0, 0);
    for (int i = 0; i < kNewTrackCount; ++i) {
        CString name;
        name.Format("%s% 2d", trackText.c_str(), i + 1);
        auto* track = new CMidiTrack(name);
        track->SetPort(0);
        track->SetChannel(i);
        if (i == 9)
            track->ModifyClef(0).SetCode(3);  // the drum channel: a bass clef
        m_pSong->AddTrack(track, false);
        std::unique_ptr<CPart> made = track->CreatePart(nullptr);
        made->SetName(name);
        made->SetTick(0);
        made->SetLength(partLength);
        CPart* part = track->AddPart(std::move(made));
        for (auto [kind, a, b] : {std::tuple{MEK_CONTROL_CHANGE, 0, 0}, std::tuple{MEK_CONTROL_CHANGE, 32, 0},
                                  std::tuple{MEK_PROGRAM_CHANGE, 0, 0}, std::tuple{MEK_CONTROL_CHANGE, 11, 100}})
            m_pSong->AddEventToPart(new CMidiEvent(0, i, 0, kind, a, b, 0, 0), part);
    }
}

void CKivDoc::ApplyDefaultTrackSelection()
{
    for (CTrack* track : m_pSong->GetTrackList()) {
        const int kind = track->GetKind();
        if (IsMidiKind(kind) || kind == TK_TEMPO || kind == TK_BEAT)
            track->SetSelected(true);
        else if (kind == TK_MEMO || kind == TK_CODE_NAME || kind == TK_VOLUME)
            track->SetSelected(false);
    }
    if (CTrack* lyrics = m_pSong->FindTrack(STI_LYRICS))
        lyrics->SetSelected(false);
    m_pSong->UpdateActiveTrack();
}

void CKivDoc::Attach()
{
    m_frame.SetActiveDocument(this);
    m_frame.SetGridState(m_nGridSnap, m_nGridShown != 0);
    m_frame.SetPaletteScoreInputMethod(m_nScoreInputMethod);
}

BOOL CKivDoc::OnNewDocument()
{
    CancelEditRequest();
    if (!CDocument::OnNewDocument())
        return FALSE;
    m_bSavedModified = false;
    m_bMidiFile = false;
    m_bLoadedPartly = false;
    LoadSettings();
    StopPlayer();
    ClearSong();
    AddNewTracks();
    m_pSong->InitDisplayOrder();
    m_pSong->UpdateEnd(false);
    ApplyDefaultTrackSelection();
    m_frame.SetActiveDocument(this);
    m_pPlayer->ResetDevices(false);
    m_pPlayer->Locate(0, false);
    g_gameLoopSetting.Clear();
    m_frame.SetGridState(m_nGridSnap, m_nGridShown != 0);
    m_frame.SetPaletteScoreInputMethod(m_nScoreInputMethod);
    m_frame.UpdateTitle();
    return TRUE;
}

void CKivDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_pSong->Store(ar);
        g_gameLoopSetting.Store(ar);
    } else {
        m_pSong->Load(ar, true);
        g_gameLoopSetting.Load(ar);
    }
}

CKivDoc::SLeftOut CKivDoc::ReadSong(const char* path, bool midiFile)
{
    CFile file(path, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    ClearSong();
    if (!midiFile) {
        Serialize(ar);
        return {};
    }
    g_gameLoopSetting.Clear();
    CSMFImporter importer(m_pSong.get());
    importer.SetProgressTarget(m_frame.GetProgressTarget(), WM_KIV_PROGRESS);
    importer.Import(ar);
    SLeftOut leftOut;
    leftOut.pastBarLimit = importer.WasCutAtBarLimit();
    leftOut.notAsWritten = !importer.WasReadAsWritten();
    if (importer.GetTrackCount().Disagrees()) {
        leftOut.countedTracks = importer.GetTrackCount().counted;
        leftOut.heldTracks = importer.GetTrackCount().held;
    }
    // By the names the track list shows, so that the user finds them; a file damaged all through
    // is named by its first few, which the box can show, and a count.
    constexpr size_t kNamedTracks = 10;
    const std::vector<CMidiFile::SDamagedTrack>& damaged = importer.GetDamagedTracks();
    for (size_t i = 0; i < damaged.size() && i < kNamedTracks; ++i)
        leftOut.damagedTracks += (i > 0 ? "、" : "") + DamagedTrackText(damaged[i]);
    if (damaged.size() > kNamedTracks)
        leftOut.damagedTracks += FormatString(kiv::LoadResString(IDS_TRACKS_IN_ALL).c_str(), int(damaged.size()));
    return leftOut;
}

BOOL CKivDoc::OnOpenDocument(const char* path)
{
    LoadSettings();
    EFileKind kind = EFileKind::Other;
    {
        // A file that cannot be opened or is empty costs the song nothing.
        CFileException error(CFileException::none);
        CFile probe;
        std::exception_ptr refusal;
        if (!probe.Open(path, CFile::modeRead, &error))
            refusal = std::make_exception_ptr(error);
        else if (probe.GetLength() == 0)
            refusal = std::make_exception_ptr(CNotSupportedException());
        else
            kind = KindOfContent(probe);
        if (refusal) {
            m_frame.ActivateMainWindow();
            ReportSaveLoadException(path, refusal, FALSE, IDS_NOT_A_VALID_FILE);
            return FALSE;
        }
    }
    // The song is replaced: a request waiting to edit it goes.
    CancelEditRequest();
    StopPlayer();
    // The song as it is, to be put back whole when the file turns out not to be one of ours.
    CMemFile backup;
    {
        CArchive ar(&backup, CArchive::store);
        Serialize(ar);
        ar.Close();
    }
    // The track list lets go of the tracks being replaced: the import's progress repaints the
    // main window, and the list must not draw tracks that are gone.
    m_frame.SetActiveDocument(nullptr);
    SLeftOut leftOut;
    try {
        CWaitCursor wait;
        leftOut = ReadSong(path, kind == EFileKind::MidiFile);
    } catch (const std::exception&) {  // the file's and the reader's errors, and running out of memory
        const std::exception_ptr error = std::current_exception();
        backup.Seek(0, CFile::begin);
        {
            CSongLock lock = m_pSong->Lock();
            m_pSong->Reset();
            CArchive ar(&backup, CArchive::load);
            m_pSong->Load(ar, false);
            g_gameLoopSetting.Load(ar);
        }
        Attach();
        m_frame.HideProgress();
        m_frame.ActivateMainWindow();
        ReportSaveLoadException(path, error, FALSE, IDS_NOT_A_VALID_FILE);
        return FALSE;
    }

    m_pUndoStack->Clear();
    m_nEditLock = 0;
    m_bSavedModified = false;
    ApplyDefaultTrackSelection();
    m_pSong->InitDisplayOrder();
    if (kind == EFileKind::MidiFile) {
        if (g_gameLoopSetting.enabled) {
            const int tick = GetLoopMarkerTick();
            int measure = 0, beat = 0, tickInBeat = 0;
            CBeatMap::GetGlobal()->TickToMBT(tick, measure, beat, tickInBeat);
            if (tick == 0) {
                g_gameLoopSetting.mode = CGameLoopSetting::MODE_WHOLE_SONG;
            } else if (tick < m_pSong->GetSongEnd() - 1) {
                g_gameLoopSetting.mode = CGameLoopSetting::MODE_FROM_MEASURE;
                g_gameLoopSetting.measure = measure;
            } else {
                g_gameLoopSetting.mode = CGameLoopSetting::MODE_NONE;
            }
        }
    }
    m_bMidiFile = kind == EFileKind::MidiFile;
    // A save in place would write over the file what this read made of it: only a file read as it
    // stands may be.
    m_bLoadedPartly = leftOut.pastBarLimit || !leftOut.damagedTracks.IsEmpty() || leftOut.notAsWritten ||
                      leftOut.TrackCountWrong();
    SetPathName(path);
    SetModifiedFlag(FALSE);
    // A save of this song that a kill cut short left its new file beside it for good.
    CAtomicFile::RemoveLeftovers(path, m_locks);
    Attach();
    m_pPlayer->ResetDevices(false);
    m_pPlayer->Locate(0, false);
    // Through the channel of the engine's warnings, which the main window shows once it stands
    // and a start that only prints writes to its standard error.
    if (leftOut.TrackCountWrong())
        ShowMidiAlert(FormatById(IDS_SONG_TRACK_COUNT_WRONG, FileTitle(path), FormatString("%d", leftOut.countedTracks),
                                 FormatString("%d", leftOut.heldTracks)),
                      EMidiAlert::Warning);
    if (!leftOut.damagedTracks.IsEmpty())
        ShowMidiAlert(FormatById(IDS_SONG_TRACKS_DAMAGED, FileTitle(path), leftOut.damagedTracks), EMidiAlert::Warning);
    if (leftOut.pastBarLimit)
        ShowMidiAlert(FormatById(IDS_SONG_CUT_AT_BAR_LIMIT, FileTitle(path)), EMidiAlert::Warning);
    return TRUE;
}

BOOL CKivDoc::OnSaveDocument(const char* path)
{
    // A new file is written as its name says; the open file, saved in place, stays what it is
    // (it was read by its content, whatever its name).
    const bool inPlace = !GetPathName().IsEmpty() && GetPathName() == CString(path);
    const EFileKind kind = inPlace ? (m_bMidiFile ? EFileKind::MidiFile : EFileKind::Song) : KindOfName(path);
    CAtomicFile file(m_locks);
    CFileException error(CFileException::none);
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error)) {
        ReportSaveLoadException(path, std::make_exception_ptr(error), TRUE, IDS_INVALID_FILE_NAME);
        return FALSE;
    }
    try {
        CWaitCursor wait;
        {
            CArchive ar(&file, CArchive::store);
            if (kind == EFileKind::Song) {
                Serialize(ar);
            } else if (kind == EFileKind::MidiFile) {
                CSMFExporter exporter(m_pSong.get());
                exporter.SetProgressTarget(m_frame.GetProgressTarget(), WM_KIV_PROGRESS);
                if (!exporter.Export(ar)) {
                    if (exporter.WasRefusedForTrackCount())
                        throw CTooManyTracksException();
                    if (const std::exception_ptr error = exporter.GetFileError())
                        std::rethrow_exception(error);
                    throw CFileException(CFileException::genericException, path);
                }
            } else {
                throw CNotSupportedException();
            }
            ar.Close();
        }
        file.Commit();
    } catch (const CException&) {
        file.Abort();
        m_frame.HideProgress();
        ReportSaveLoadException(path, std::current_exception(), TRUE, IDS_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    // The history ends at the saved state, which undoing down to its bottom returns to.
    m_pUndoStack->Clear();
    SetModifiedFlag(FALSE);
    m_bSavedModified = false;
    m_bMidiFile = kind == EFileKind::MidiFile;
    return TRUE;
}

void CKivDoc::ReportSaveLoadException(const char* path, std::exception_ptr error, BOOL saving, UINT defaultId)
{
    CString text;
    try {
        std::rethrow_exception(error);
    } catch (const CMidiFile::CNoReadableTrackException&) {
        text = FormatById(IDS_NO_READABLE_TRACK, FileTitle(path));
    } catch (const CArchiveException& e) {
        switch (e.m_cause) {
        case CArchiveException::endOfFile:
        case CArchiveException::badIndex:
        case CArchiveException::badClass:
        case CArchiveException::badSchema:
            text = FormatById(IDS_NOT_A_VALID_FILE, FileTitle(path));
            break;
        default:
            break;
        }
    } catch (const CNewFileRemovedException&) {
        text = FormatById(IDS_SAVE_FILE_REMOVED, PathText(path));
    } catch (const CFileException& e) {
        switch (e.m_cause) {
        case CFileException::fileNotFound:
        case CFileException::badPath:
            // A name longer than the file system holds is no file that could be missing.
            if (e.m_lOsError == ENAMETOOLONG)
                text = FormatById(saving ? IDS_FILE_NAME_TOO_LONG_WRITE : IDS_FILE_NAME_TOO_LONG_READ, PathText(path));
            else
                text = FormatById(IDS_FILE_NOT_FOUND, PathText(path));
            break;
        case CFileException::diskFull:
            text = FormatById(IDS_FILE_DISK_FULL, PathText(path));
            break;
        case CFileException::accessDenied:
            text = FormatById(saving ? IDS_FILE_ACCESS_WRITE : IDS_FILE_ACCESS_READ, PathText(path));
            break;
        case CFileException::invalidFile:
            text = FormatById(IDS_NOT_A_REGULAR_FILE, FileTitle(path));
            break;
        case CFileException::hardIO:
            text = FormatById(saving ? IDS_FILE_IO_WRITE : IDS_FILE_IO_READ, PathText(path));
            break;
        default:
            // The system's own words for a refusal the texts above do not name.
            if (e.m_lOsError != 0)
                text = FormatById(saving ? IDS_FILE_ERROR_WRITE : IDS_FILE_ERROR_READ, PathText(path),
                                  std::strerror(e.m_lOsError));
            break;
        }
    } catch (const CTooManyTracksException&) {
        text = FormatById(IDS_MIDI_TOO_MANY_TRACKS, FileTitle(path));

    } catch (...) {
    }
    if (text.IsEmpty())
        text = FormatById(defaultId, FileTitle(path));
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

BOOL CKivDoc::DoSave(const char* path, BOOL replace)
{
    CString name = path ? path : "";
    if (name.IsEmpty()) {
        name = GetPathName();
        if (name.IsEmpty()) {
            name = GetTitle();
            const int cut = name.FindOneOf(" #%;/\\");
            if (cut >= 0)
                name = name.Left(cut);
            name += ".kiv";
        }
        if (!m_pDialogs || !m_pDialogs->PromptFileName(name, replace ? IDS_SAVE_AS_TITLE : IDS_SAVE_COPY_TITLE, false,
                                    GetDocTemplate()))
            return FALSE;
    }
    CWaitCursor wait;
    if (!OnSaveDocument(name))
        return FALSE;
    if (replace) {
        // The file now holds the whole song, whichever file the user chose.
        m_bLoadedPartly = false;
        SetPathName(name);
    }
    return TRUE;
}

BOOL CKivDoc::DoFileSave()
{
    // What the open could not load would be lost by a keystroke: the user names the file, and the
    // file dialog asks before it replaces the one it proposes.
    if (GetPathName().IsEmpty() || m_bLoadedPartly)
        return DoSave(nullptr);
    return DoSave(GetPathName().c_str());
}

void CKivDoc::SetPathName(const char* path, BOOL addToMru)
{
    CDocument::SetPathName(path, addToMru);
    m_frame.UpdateTitle();
}

void CKivDoc::OnCloseDocument()
{
    CancelEditRequest();
    m_frame.EmptyClipboard();
    SaveSettings();
    StopPlayer();
    m_frame.SetEditorKind(0);
    m_frame.SetActiveDocument(nullptr);
    m_frame.ClosePalette();
    m_frame.CloseGuitarTool();
    m_frame.CloseKeyboardTool();
    m_frame.UpdateTitle();
    CDocument::OnCloseDocument();
}

BOOL CKivDoc::SaveModified()
{
    if (m_pPlayer->IsPlaying() && m_pSong->IsRecording()) {
        m_pPlayer->Stop();
        m_frame.CommitRecording();
    }
    if (!IsModified())
        return TRUE;
    switch (AfxMessageBox(kiv::LoadResString(IDS_ASK_TO_SAVE), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CKivDoc::LoadSettings()
{
    if (GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) < 0)
        return TRUE;
    CWinApp* app = AfxGetApp();
    std::vector<BYTE> bytes;
    CKivDocSettings record = g_kivDocSettings;
    if (!app || !app->GetProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, bytes) ||
        !record.FromBytes(bytes))
        return TRUE;
    g_kivDocSettings = record;
    m_nScoreInputMethod = record.scoreInputMethod;
    m_nGridShown = record.gridShown;
    m_nGridSnap = record.gridSnap;
    return TRUE;
}

void CKivDoc::SaveSettings()
{
    CKivDocSettings& record = g_kivDocSettings;
    record.scoreInputMethod = m_nScoreInputMethod;
    record.gridShown = m_nGridShown;
    record.paletteCreated = m_frame.IsPaletteCreated();
    record.keyboardToolOpen = m_frame.IsKeyboardToolOpen();
    record.guitarToolOpen = m_frame.IsGuitarToolOpen();
    record.scoreEditorOpen = m_frame.HasEditorView(1);
    record.pianoRollEditorOpen = m_frame.HasEditorView(2);
    record.eventListEditorOpen = m_frame.HasEditorView(3);
    record.activeEditorKind = m_frame.GetEditorKind();
    record.gridSnap = m_nGridSnap;
    if (CWinApp* app = AfxGetApp()) {
        const std::vector<BYTE> bytes = record.ToBytes();
        app->WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, bytes.data(),
                                UINT(bytes.size()));
    }
}

CTrackList* CKivDoc::GetTracks()
{
    return m_pSong ? &m_pSong->GetTrackList() : nullptr;
}

CTrack* CKivDoc::GetTrack(int id)
{
    return m_pSong ? m_pSong->FindTrack(id) : nullptr;
}

int CKivDoc::CountSelectedMidiTracks()
{
    int count = 0;
    for (const CTrack* track : m_pSong->GetTrackList())
        count += track->IsSelected() && IsMidiKind(track->GetKind()) ? 1 : 0;
    return count;
}

bool CKivDoc::IsBusy(int flags) const
{
    return ((flags & BUSY_PLAYING) && m_pPlayer->IsPlaying()) ||
           ((flags & BUSY_EDIT_LOCK) && m_nEditLock != 0) || ((flags & BUSY_EDIT_REQUEST) && m_bBusy);
}

void CKivDoc::UpdateViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    const CHintParam param(hint);
    if (param.code == KIVHINT_TRACK_NAME && !m_frame.IsTrackListSender(sender)) {
        m_frame.UpdateTrackRow(param.track);
        m_frame.RefreshMixerStrips();
    }
    UpdateAllViews(sender, hint, hintObject);
    if (m_frame.IsKeyboardToolOpen())
        m_frame.NotifyKeyboardTool(sender, hint, hintObject);
    if (m_frame.IsGuitarToolOpen())
        m_frame.NotifyGuitarTool(sender, hint, hintObject);
}

void CKivDoc::OnUpdateFileCommand(CCmdUI* ui)
{
    const bool printing = ui->m_nID == ID_FILE_PRINT || ui->m_nID == ID_FILE_PRINT_DIRECT;
    const bool idle = !IsBusy(BUSY_PLAYING | BUSY_EDIT_LOCK | BUSY_EDIT_REQUEST);
    ui->Enable(idle && (!printing || ScoreViewPrints(ui->m_nID)));
}
