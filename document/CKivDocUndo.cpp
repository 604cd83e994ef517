// The document as the undo framework's action: what each snapshot kind holds, how loading one
// restores the song and tells the views, and the Undo and Redo commands.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "CArchive.h"
#include "CCmdPacket.h"
#include "CCmdUI.h"
#include "CException.h"
#include "CEventList.h"
#include "CFile.h"
#include "CPart.h"
#include "CReadOnlyMemFile.h"
#include "CHintParam.h"
#include "CKivCmdOperation.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CRecordablePlayer.h"
#include "CRepeatTrack.h"
#include "CStUndoRegister.h"
#include "CTrackEventsRestore.h"
#include "CUpdateHint.h"
#include "CWaitCursor.h"
#include "EKivHint.h"
#include "WinUi.h"

namespace {

constexpr int kReservedBytes = 8;

// Whether the song holds this very event (not only one of its serial).
bool SongHolds(CKivSong& song, CMusicEvent* event)
{
    switch (event->GetType()) {
    case EET_MIDI:
    case EET_VOLUME: {
        auto* midi = static_cast<CMidiEvent*>(event);
        CMusicTrack* track = midi->GetTrack();
        if (!track)
            track = dynamic_cast<CMusicTrack*>(song.FindTrack(event->GetOwnerId()));
        CEventList::const_iterator node;
        CPart* part = nullptr;
        return track && track->FindEventNodeBySerial(event->GetSerial(), node, part) &&
               node->second == event;
    }
    case EET_REPEAT: {
        const CEventList& marks = song.GetRepeatTrack()->GetMarks();
        auto node = marks.FindBySerial(event->GetSerial());
        return node != marks.end() && node->second == event;
    }
    default:
        // Conductor events come back by their tick, never taken out by a list.
        return true;
    }
}

void WriteSnapshotPosition(CKivSong& song, CArchive& ar)
{
    const CMidiTrack* current = song.GetActiveTrack();
    ar << std::int32_t(song.GetPosition(CSong::POS_CURRENT))
       << std::int32_t(song.GetPosition(CSong::POS_RANGE_START))
       << std::int32_t(song.GetPosition(CSong::POS_RANGE_END))
       << std::int32_t(current ? current->GetId() : 0);
    const BYTE reserved[kReservedBytes] = {};
    ar.Write(reserved, kReservedBytes);
}

}  // namespace

std::vector<BYTE> CKivDoc::SnapshotPosition()
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        WriteSnapshotPosition(*m_pSong, ar);
        ar.Close();
    }
    return file.Detach();
}

void CKivDoc::Serialize(CCmdPacket* packet, CArchive& ar)
{
    SerializeSnapshot(packet, ar);
}

void CKivDoc::ReportSnapshotError(std::exception_ptr error)
{
    const char* text = "文件发生 I/O 错误。";
    try {
        std::rethrow_exception(error);
    } catch (const CFileException& e) {
        switch (e.m_cause) {
        case CFileException::none:
        case CFileException::endOfFile:
            return;
        case CFileException::badPath:
            text = "访问的路径不正确。请确认环境变量 TEMP 设置是否正确。";
            break;
        case CFileException::directoryFull:
        case CFileException::diskFull:
            text = "工作磁盘容量不足。请先退出程序释放部份空间。";
            break;
        case CFileException::hardIO:
            text = "访问文件时发生硬件错误。";
            break;
        default:
            break;
        }
    } catch (...) {
        // A snapshot that ends early or holds what no snapshot of ours holds: damaged.
    }
    AfxMessageBox(text, MB_ICONHAND);
}

void CKivDoc::ClearEventSelection(CEventList& out)
{
    m_pSong->GetSelectedTrackEvents(out, nullptr, true);
    for (const auto& entry : out)
        entry.second->SetSelected(false);
}

void CKivDoc::SerializeSnapshot(CCmdPacket* packet, CArchive& ar)
{
    CKivSong& song = *m_pSong;
    if (ar.IsStoring()) {
        SetModifiedFlag(TRUE);
        if (packet->position && packet->body) {
            ar.Write(packet->position->data(), UINT(packet->position->size()));
            // In pieces: a song's record runs to a hundred megabytes, which one write would
            // hand the system in one go.
            constexpr size_t kPiece = 1 << 20;
            for (const std::vector<BYTE>* bytes : {packet->body, packet->bodyTail}) {
                for (size_t at = 0; bytes && at < bytes->size(); at += kPiece)
                    ar.Write(bytes->data() + at, UINT(std::min(kPiece, bytes->size() - at)));
            }
            return;
        }
        WriteSnapshotPosition(song, ar);
        switch (packet->kind) {
        case SNAPSHOT_SONG:
            song.Store(ar);
            break;
        case SNAPSHOT_TRACK:
            if (CTrack* track = song.FindTrack(packet->track)) {
                if (packet->hintCode == KIVHINT_TRACK_NAME)
                    ar << track->GetName();
                else
                    track->Store(ar);
            }
            break;
        default:
            SerializeEventListSnapshot(packet, ar);
            break;
        }
        return;
    }

    std::int32_t position = 0, rangeStart = 0, rangeEnd = 0, currentTrack = 0;
    ar >> position >> rangeStart >> rangeEnd >> currentTrack;
    BYTE reserved[kReservedBytes];
    ar.ReadExact(reserved, kReservedBytes);
    // The marks collapse where the song stands now; the stored ones are not applied. A snapshot
    // that fails to load leaves them, like everything else, as they were.
    const int now = song.GetPosition(CSong::POS_CURRENT);
    const int marks[2] = {song.GetPosition(CSong::POS_RANGE_START), song.GetPosition(CSong::POS_RANGE_END)};
    song.SetPosition(CSong::POS_RANGE_START, now);
    song.SetPosition(CSong::POS_RANGE_END, now);
    try {
        switch (packet->kind) {
        case SNAPSHOT_SONG:
        case SNAPSHOT_SONG_TRACKS:
            LoadWholeSong(packet, ar);
            break;
        case SNAPSHOT_TRACK:
            if (!song.FindTrack(packet->track))
                break;
            if (packet->hintCode == KIVHINT_TRACK_NAME)
                LoadTrackName(packet, ar);
            else
                LoadTrack(packet, ar);
            break;
        case SNAPSHOT_TRACK_EVENTS:
        case SNAPSHOT_TRACK_MOVES:
            if (!song.FindTrack(packet->track))
                break;
            LoadTrackEvents(packet, ar);
            break;
        default:
            SerializeEventListSnapshot(packet, ar);
            break;
        }
    } catch (...) {
        song.SetPosition(CSong::POS_RANGE_START, marks[0]);
        song.SetPosition(CSong::POS_RANGE_END, marks[1]);
        throw;
    }
    song.SetTrackSelected(packet->track, true);
    m_pPlayer->Locate(position, true);
}

namespace {

// A snapshot's body is all the file holds after its header: bytes left over mean a file that is
// not the one that was written.
void RequireEnd(CArchive& ar)
{
    if (ar.BytesLeft() != 0)
        ThrowFormatError();
}

// The tracks a song snapshot of changed tracks holds (SNAPSHOT_SONG_TRACKS), loaded into the
// song's own; song lock held. A record refused half-way leaves its track half loaded: the
// operation's other snapshot, which holds the same tracks, puts them back.
void LoadChangedTracks(CKivSong& song, CArchive& ar)
{
    std::int32_t count = 0;
    ar >> count;
    ar.CheckCount(count, 2 * sizeof(std::int32_t));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t id = 0, size = 0;
        ar >> id >> size;
        CTrack* track = song.FindTrack(id);
        const ULONGLONG left = ar.BytesLeft();
        if (!track || size < 0 || ULONGLONG(size) > left)
            ThrowFormatError();
        track->Load(ar);
        if (left - ar.BytesLeft() != ULONGLONG(size))
            ThrowFormatError();
    }
}

}  // namespace

void CKivDoc::LoadWholeSong(CCmdPacket* packet, CArchive& ar)
{
    CKivSong& song = *m_pSong;
    CEventList deselected;
    {
        CSongLock lock = song.Lock();
        CMidiTrack* active = song.GetActiveTrack();
        try {
            // Changed tracks only: the rest of the song is as the snapshot holds it, and the song
            // ends as a load of the whole song leaves it, its end worked out below.
            if (packet->kind == SNAPSHOT_SONG_TRACKS)
                LoadChangedTracks(song, ar);
            else
                song.Load(ar);
            RequireEnd(ar);
        } catch (...) {
            song.SetActiveTrack(active);
            throw;
        }
        song.SetActiveTrack(active);
        song.UpdateEnd(false);
        ClearEventSelection(deselected);
    }
    std::vector<int> tracks;
    if (packet->hintCode == KIVHINT_BARS)
        tracks.push_back(KIVHINT_ALL_TRACKS);
    else
        song.GetTrackIds(tracks, false);
    CUpdateHintTickRange hint(std::move(tracks), {0, song.GetSongEnd()});
    UpdateViews(nullptr, MakeHint(packet->hintCode, KIVHINT_ALL_TRACKS), &hint);
    m_frame.PaletteSelectionChanged(&song);
}

void CKivDoc::PutBackSong(const std::vector<std::pair<const BYTE*, size_t>>& pieces, bool tracksOnly, int songEnd)
{
    CKivSong& song = *m_pSong;
    {
        CSongLock lock = song.Lock();
        CMidiTrack* active = song.GetActiveTrack();
        CReadOnlyMemFile file(pieces);
        CArchive ar(&file, CArchive::load);
        try {
            if (tracksOnly)
                LoadChangedTracks(song, ar);
            else
                song.Load(ar);
        } catch (...) {
            song.SetActiveTrack(active);
            throw;
        }
        song.SetActiveTrack(active);
        // A whole song's Load takes back the end it stored. The tracks alone leave the end the
        // change made: the parts' end, which the song's never fell short of, then the song's.
        if (tracksOnly) {
            song.CSong::UpdateEnd(false);
            song.RaiseSongEnd(songEnd);
        }
    }
    // The bars as well: the change may have moved them before it was refused.
    CUpdateHintTickRange hint(std::vector<int>{KIVHINT_ALL_TRACKS}, {0, song.GetSongEnd()});
    UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), &hint);
    m_frame.PaletteSelectionChanged(&song);
}

void CKivDoc::PutBackTrack(CMidiTrack& track, const std::vector<BYTE>& record, int songEnd)
{
    CKivSong& song = *m_pSong;
    const int oldEnd = song.GetSongEnd();
    {
        CSongLock lock = song.Lock();
        CReadOnlyMemFile file(record.data(), record.size());
        CArchive ar(&file, CArchive::load);
        track.Load(ar);
        // The parts' end, which the song's never fell short of, then the song's.
        song.CSong::UpdateEnd(false);
        song.RaiseSongEnd(songEnd);
    }
    const int newEnd = song.GetSongEnd();
    const int id = track.GetId();
    std::vector<int> tracks{id};
    if (newEnd != oldEnd)
        song.GetTrackIds(tracks, false);
    CUpdateHintTickRange hint(std::move(tracks), {0, std::max(oldEnd, newEnd)});
    UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, newEnd != oldEnd ? int(KIVHINT_ALL_TRACKS) : id), &hint);
    m_frame.PaletteSelectionChanged(&song);
}

void CKivDoc::LoadTrackName(CCmdPacket* packet, CArchive& ar)
{
    CString name;
    ar >> name;
    RequireEnd(ar);
    CEventList deselected;
    {
        CSongLock lock = m_pSong->Lock();
        m_pSong->FindTrack(packet->track)->SetName(name);
        ClearEventSelection(deselected);
    }
    if (!deselected.empty()) {
        CUpdateHintEventList hint(&deselected);
        UpdateViews(nullptr, MakeHint(KIVHINT_SELECTION), &hint);
    }
    UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_NAME, packet->track), nullptr);
}

void CKivDoc::LoadTrack(CCmdPacket* packet, CArchive& ar)
{
    CKivSong& song = *m_pSong;
    const int oldEnd = song.GetSongEnd();
    int newEnd = oldEnd;
    {
        CSongLock lock = song.Lock();
        song.FindTrack(packet->track)->Load(ar);
        RequireEnd(ar);
        newEnd = FinishTrackRestore_locked(packet->track);
    }
    SendTrackRestoreHints(packet, oldEnd, newEnd);
}

void CKivDoc::LoadTrackEvents(CCmdPacket* packet, CArchive& ar)
{
    CKivSong& song = *m_pSong;
    auto* track = dynamic_cast<CMidiTrack*>(song.FindTrack(packet->track));
    if (!track)
        ThrowFormatError();
    CTrackEventsRestore restore(*track);
    restore.Read(ar, packet->kind == SNAPSHOT_TRACK_MOVES);
    const int oldEnd = song.GetSongEnd();
    int newEnd = oldEnd;
    {
        CSongLock lock = song.Lock();
        restore.Apply();
        newEnd = FinishTrackRestore_locked(packet->track);
    }
    SendTrackRestoreHints(packet, oldEnd, newEnd, restore.Filed());
}

int CKivDoc::FinishTrackRestore_locked(int id)
{
    CKivSong& song = *m_pSong;
    // New time signatures move every measure boundary. Any other track's record holds its parts
    // exactly as they were under the bars that stand now: a part that ends inside a bar (as an
    // imported file leaves one) keeps that end, and the other tracks stay exactly as they are.
    if (id == STI_BEAT)
        song.FitPartsToMeasures(nullptr);
    else
        song.UpdateEnd(true);
    CEventList deselected;
    ClearEventSelection(deselected);
    return song.GetSongEnd();
}

void CKivDoc::SendTrackRestoreHints(CCmdPacket* packet, int oldEnd, int newEnd, const STickRange* filed)
{
    CKivSong& song = *m_pSong;
    const int id = packet->track;
    std::vector<int> tracks;
    int code = packet->hintCode;
    int high = id;
    STickRange range{0, std::max(oldEnd, newEnd)};
    if (id == STI_BEAT) {
        code = KIVHINT_BARS;
        song.GetTrackIds(tracks, false);
        range.to = newEnd;
    } else if (id == STI_VOLUME) {
        song.UpdateEnd(false);
        code = KIVHINT_EVENTS;
        high = KIVHINT_ALL_TRACKS;
        tracks.push_back(KIVHINT_ALL_TRACKS);
        range.to = song.GetSongEnd() + 2;
    } else if (newEnd != oldEnd || id == STI_REPEAT) {
        high = KIVHINT_ALL_TRACKS;
        song.GetTrackIds(tracks, false);
    } else {
        tracks.push_back(id);
    }
    std::unique_ptr<CUpdateHintTickRange> hint =
        filed ? std::make_unique<CUpdateHintTrackRestore>(std::move(tracks), range, id, *filed)
              : std::make_unique<CUpdateHintTickRange>(std::move(tracks), range);
    UpdateViews(nullptr, MakeHint(code, high), hint.get());
    if (id == STI_REPEAT)
        m_frame.PaletteSelectionChanged(&song);
}

void CKivDoc::SerializeEventListSnapshot(CCmdPacket* packet, CArchive& ar)
{
    CKivSong& song = *m_pSong;
    if (ar.IsStoring()) {
        // The events the song holds go back in when the snapshot is loaded; those it does not
        // (erased, or not yet inserted) are taken out, so that both sides of an erase or an
        // insert restore their own state.
        const auto* list = static_cast<const CEventList*>(packet->data);
        if (!list)
            return;
        CEventList held(true), missing(true);
        for (const auto& entry : *list)
            (SongHolds(song, entry.second) ? held : missing).Insert(entry.second, entry.first);
        held.Store(ar);
        ar << std::int32_t(missing.GetCount());
        if (!missing.empty())
            missing.Store(ar);
        return;
    }

    const int oldEnd = song.GetSongEnd();
    // Both lists are read and checked whole before the song changes.
    CEventList restored;
    restored.Load(ar);
    CEventList removed;
    std::int32_t count = 0;
    ar >> count;
    if (count > 0)
        removed.Load(ar);
    RequireEnd(ar);
    for (const CEventList* list : {&restored, &removed})
        for (const auto& entry : *list)
            if (!CSong::CanOwn(entry.second->GetOwnerId(), entry.second->GetType()))
                ThrowFormatError();
    STickRange range;
    std::tie(range.from, range.to) = restored.GetTickRange();
    std::vector<int> tracks;
    restored.GetTrackIds(tracks, false);
    CEventList deselected;
    {
        CSongLock lock = song.Lock();
        song.InsertEvents(restored, nullptr);
        if (!removed.empty()) {
            const auto span = removed.GetTickRange();
            range.from = restored.empty() ? span.first : std::min(range.from, span.first);
            range.to = restored.empty() ? span.second : std::max(range.to, span.second);
            std::vector<int> more;
            removed.GetTrackIds(more, false);
            for (int id : more) {
                if (std::find(tracks.begin(), tracks.end(), id) == tracks.end())
                    tracks.push_back(id);
            }
            song.RemoveEvents(removed);
        }
        ClearEventSelection(deselected);
    }
    if (!deselected.empty()) {
        CUpdateHintEventList hint(&deselected);
        UpdateViews(nullptr, MakeHint(KIVHINT_SELECTION), &hint);
    }
    const int newEnd = song.GetSongEnd();
    if (newEnd != oldEnd && std::max(oldEnd, newEnd) >= range.to)
        range.to = std::max(oldEnd, newEnd);
    CUpdateHintTickRange hint(std::move(tracks), range);
    UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    CSongLock lock = song.Lock();
    song.UpdateEnd(false);
}

void CKivDoc::RestoreFailed() { UpdateViews(nullptr, MakeHint(KIVHINT_GENERAL), nullptr); }

void CKivDoc::OnEditUndo()
{
    UpdateViews(nullptr, MakeHint(KIVHINT_BEFORE_UNDO, KIVHINT_ALL_TRACKS), nullptr);
    DoUndo();
}

void CKivDoc::DoUndo()
{
    CWaitCursor wait;
    CCmdOperation* operation = m_pUndoStack->PopUndo();
    if (!operation)
        return;
    // A snapshot that could not be read (reported) changed nothing, so the history stays where
    // the song is: the operation can be undone again, and the modified mark stays.
    if (!operation->Undo()) {
        m_pUndoStack->PopRedo();
        RestoreFailed();
        return;
    }
    // Dropped operations at the bottom leave the bottom short of the saved state.
    if (m_pUndoStack->IsUndoEmpty())
        SetModifiedFlag(m_pUndoStack->HasDroppedOldest() ? TRUE : BOOL(m_bSavedModified));
}

void CKivDoc::OnEditRedo()
{
    UpdateViews(nullptr, MakeHint(KIVHINT_BEFORE_REDO, KIVHINT_ALL_TRACKS), nullptr);
    CWaitCursor wait;
    CCmdOperation* operation = m_pUndoStack->PopRedo();
    if (!operation)
        return;
    if (!operation->Redo()) {
        m_pUndoStack->PopUndo();
        RestoreFailed();
        return;
    }
    SetModifiedFlag(TRUE);
}

void CKivDoc::OnUpdateEditUndo(CCmdUI* ui)
{
    ui->Enable(!IsBusy(BUSY_PLAYING | BUSY_EDIT_LOCK | BUSY_EDIT_REQUEST) && !m_pUndoStack->IsUndoEmpty());
}

void CKivDoc::OnUpdateEditRedo(CCmdUI* ui)
{
    ui->Enable(!IsBusy(BUSY_PLAYING | BUSY_EDIT_LOCK | BUSY_EDIT_REQUEST) && !m_pUndoStack->IsRedoEmpty());
}
