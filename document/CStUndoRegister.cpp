#include "CStUndoRegister.h"

#include <algorithm>
#include <exception>
#include <tuple>
#include <typeinfo>
#include <utility>

#include "CEventChangeLog.h"
#include "CKivCmdOperation.h"
#include "CKivCmdPacket.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMovedEvents.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CTrackCapture.h"
#include "EditHelpers.h"
#include "EventListWalk.h"
#include "SpareVector.h"

namespace {

// The lists of the track's parts, as a change log watches them.
std::vector<const CEventList*> ListsOf(const CMidiTrack& track)
{
    std::vector<const CEventList*> lists;
    for (const auto& entry : track.GetParts())
        lists.push_back(&entry.second->GetEvents());
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    return lists;
}

}  // namespace

CStUndoRegister::CStUndoRegister(CKivDoc* document, int scope, int kind, int hintCode, int track,
                                 int value, void* data, std::optional<STickRange> keys)
    : m_pDocument(document),
      m_nScope(scope),
      m_nKind(kind),
      m_nHintCode(hintCode),
      m_nTrack(track),
      m_nValue(value),
      m_pData(data),
      m_keys(keys),
      m_bWasModified(document->IsModified()),
      m_nSongEndBefore(document->GetSong()->GetSongEnd()),
      m_lock(document->GetSong()->Lock())
{
    // The change runs whatever becomes of the snapshot, so the document is modified from here.
    m_pDocument->SetModifiedFlag(TRUE);
    m_pOperation = std::make_unique<CKivCmdOperation>(m_pDocument);
    if (const CMidiTrack* track = CapturedTrack()) {
        // Written at the end, once the edit shows what it touched.
        m_beforePosition = m_pDocument->SnapshotPosition();
        m_pBefore = m_keys ? std::make_unique<CTrackCapture>(*track, *m_keys) : std::make_unique<CTrackCapture>(*track);
        if (CTrackRecordAudit* audit = CTrackRecordAudit::Installed())
            m_pWatch = audit->Watch(*track, m_keys);
        // The ticks the edit touches (a whole capture's), or the events it moves (a range's).
        m_pLog = std::make_unique<CEventChangeLog>(ListsOf(*track));
        return;
    }
    if (m_nKind == SNAPSHOT_SONG) {
        // The whole song goes to the file as the song file holds it, mostly while the edit runs;
        // once the edit shows which tracks it changed, the end writes those alone in its place.
        m_beforePosition = m_pDocument->SnapshotPosition();
        try {
            m_pSongBefore = std::make_unique<CSongCapture>(*m_pDocument->GetSong(), CSongCapture::KEEP_APART);
        } catch (const std::exception&) {
            // Memory for the capture: reported as a snapshot that cannot be written.
            m_pDocument->ReportSnapshotError(std::current_exception());
            m_pOperation.reset();
            return;
        }
        const std::vector<BYTE> none;
        CKivCmdPacket packet(m_pDocument, m_nScope, m_nKind, m_nHintCode, m_nTrack, m_nValue, m_pData);
        packet.position = &m_beforePosition;
        packet.body = &none;
        if (!m_pOperation->SaveUndoWithTail(packet, m_pSongBefore->Pieces())) {
            m_pOperation.reset();
            m_pSongBefore.reset();
        }
        return;
    }
    CKivCmdPacket packet(m_pDocument, m_nScope, m_nKind, m_nHintCode, m_nTrack, m_nValue, m_pData);
    if (!m_pOperation->SaveUndo(packet))
        m_pOperation.reset();
}

CStUndoRegister::~CStUndoRegister()
{
    Commit();
}

void CStUndoRegister::Cancel()
{
    Drop();
    if (!m_bClosed)
        m_pDocument->SetModifiedFlag(m_bWasModified);
    m_bClosed = true;
}

void CStUndoRegister::Abandon()
{
    Drop();
    m_bClosed = true;
}

void CStUndoRegister::Drop()
{
    m_pOperation.reset();
    m_pLog.reset();
    m_pBefore.reset();
    m_pWatch.reset();
    m_pSongBefore.reset();
}

bool CStUndoRegister::Rollback()
{
    if (m_bClosed || !m_pOperation)
        return false;
    bool putBack = false;
    try {
        if (m_pSongBefore) {
            PutBackSong();
            putBack = true;
        } else if (CMidiTrack* track = m_pBefore && !m_keys ? CapturedTrack() : nullptr) {
            // A refusal before anything changed loads nothing, and the views hear nothing.
            CSongLock lock = m_pDocument->GetSong()->Lock();
            if (CTrackCapture(*track).Bytes() != m_pBefore->Bytes())
                m_pDocument->PutBackTrack(*track, m_pBefore->Bytes(), m_nSongEndBefore);
            putBack = true;
        }
    } catch (const std::exception&) {
        // A capture that could not be loaded back (memory) has left its part of the song half
        // loaded: the snapshots below put that back as they would in an undo.
        m_pDocument->ReportSnapshotError(std::current_exception());
    }
    if (putBack) {
        Cancel();
        return true;
    }
    // Nothing of its own to load: the closing snapshot is written as a commit writes it, and the
    // opening one loaded at once, past the history, which stays as it was. That load puts the
    // range marks at the current position, as an undo does; a refusal leaves them where they were.
    m_pDocument->SetModifiedFlag(TRUE);
    CSong& song = *m_pDocument->GetSong();
    const int rangeStart = song.GetPosition(CSong::POS_RANGE_START);
    const int rangeEnd = song.GetPosition(CSong::POS_RANGE_END);
    const bool undone = SaveClosing() && m_pOperation->Undo();
    song.SetPosition(CSong::POS_RANGE_START, rangeStart);
    song.SetPosition(CSong::POS_RANGE_END, rangeEnd);
    Drop();
    m_bClosed = true;
    ReleaseSongLock();
    if (undone)
        m_pDocument->SetModifiedFlag(m_bWasModified);
    return undone;
}

void CStUndoRegister::PutBackSong()
{
    CSongLock lock = m_pDocument->GetSong()->Lock();
    const CSongCapture now(*m_pDocument->GetSong(), CSongCapture::KEEP_APART, m_pSongBefore.get());
    // The tracks the change touched, as an undo loads them, where it touched tracks alone: the
    // others keep their events, which the windows point at.
    std::vector<BYTE> undoBody, redoBody;
    if (CSongCapture::FormDiff(*m_pSongBefore, now, undoBody, redoBody))
        m_pDocument->PutBackSong({{undoBody.data(), undoBody.size()}}, true, m_nSongEndBefore);
    else if (!CSongCapture::Same(*m_pSongBefore, now))
        m_pDocument->PutBackSong(m_pSongBefore->Pieces(), false, m_nSongEndBefore);
}

CMidiTrack* CStUndoRegister::CapturedTrack() const
{
    // The special tracks' restores keep maps of their own (tempo, bars, the master volume).
    if (m_nKind != SNAPSHOT_TRACK || m_nHintCode == KIVHINT_TRACK_NAME || m_nTrack < 0)
        return nullptr;
    CTrack* track = m_pDocument->GetSong()->FindTrack(m_nTrack);
    if (!track || typeid(*track) != typeid(CMidiTrack))
        return nullptr;
    if (m_keys)
        return static_cast<CMidiTrack*>(track);
    // Two captures of a track of a million events would hold hundreds of megabytes: such a
    // track is written whole, as the song file holds it.
    constexpr size_t kMostEventsCaptured = 500000;
    size_t events = 0;
    for (const auto& entry : static_cast<CMidiTrack*>(track)->GetParts())
        events += entry.second->GetEvents().size();
    return events <= kMostEventsCaptured ? static_cast<CMidiTrack*>(track) : nullptr;
}

std::unique_ptr<CTrackCapture> CStUndoRegister::CaptureAfter(const CMidiTrack& track, bool& keyed) const
{
    keyed = false;
    std::vector<std::vector<int>> keys;
    // The parts must hold the lists the log watched: a list of a part added meanwhile went
    // unwatched.
    if (m_pLog && !m_bLockReleased && !m_keys && ListsOf(track) == m_pLog->Lists() && m_pLog->Keys(keys)) {
        CTrackCapture::KeysByList byList;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!keys[i].empty())
                byList.emplace_back(m_pLog->Lists()[i], std::move(keys[i]));
        }
        keyed = true;
        return std::make_unique<CTrackCapture>(track, *m_pBefore, byList);
    }
    return std::make_unique<CTrackCapture>(track, *m_pBefore);
}

bool CStUndoRegister::SaveCaptured()
{
    const CMidiTrack* track = CapturedTrack();
    std::unique_ptr<CTrackCapture> after;
    bool keyed = false;
    if (track)
        after = CaptureAfter(*track, keyed);
    kiv::CSpareVector<int> movedSerials;
    std::vector<int>& moved = *movedSerials;
    std::vector<BYTE> undoMoves, redoMoves;
    const bool moves = m_keys && track && TakeMoves(*track, moved, undoMoves, redoMoves);
    // Moves the log cannot tell, outside the range: the range's captures alone would undo the
    // edit in part.
    if (m_keys && !moves && m_pLog && m_pLog->HasMoves() && !m_pLog->MovesWithin(m_keys->from, m_keys->to)) {
        if (m_pWatch)
            m_pWatch->MovesLost();
        return false;
    }
    m_pLog.reset();
    std::vector<BYTE> undoBody, redoBody;
    const bool diff = after && CTrackCapture::FormDiff(*m_pBefore, *after, undoBody, redoBody, moves ? &moved : nullptr);
    if (m_pWatch && track) {
        const bool movesWritten = moves && diff;
        m_pWatch->Written(*track, {*m_pBefore, keyed, diff, undoBody, redoBody, movesWritten ? &undoMoves : nullptr,
                                   movesWritten ? &redoMoves : nullptr});
    }
    m_pWatch.reset();
    // A range's captures are no track record to fall back on: an edit that broke its promise
    // records nothing rather than a step that would undo something else.
    if (!diff && m_keys)
        return false;
    if (after && !diff) {
        // The redo needs the whole track, which a capture against the first one does not hold.
        after.reset();
        after = std::make_unique<CTrackCapture>(*track);
    }
    const int kind = diff ? (moves ? SNAPSHOT_TRACK_MOVES : SNAPSHOT_TRACK_EVENTS) : m_nKind;
    const std::vector<BYTE> afterPosition = m_pDocument->SnapshotPosition();
    CKivCmdPacket undo(m_pDocument, m_nScope, kind, m_nHintCode, m_nTrack, m_nValue, m_pData);
    undo.position = &m_beforePosition;
    undo.body = diff ? &undoBody : &m_pBefore->Bytes();
    undo.bodyTail = moves && diff ? &undoMoves : nullptr;
    if (!m_pOperation->SaveUndo(undo))
        return false;
    // A track gone by the end is written as the action writes a track it cannot find.
    CKivCmdPacket redo(m_pDocument, m_nScope, kind, m_nHintCode, m_nTrack, m_nValue, m_pData);
    if (after) {
        redo.position = &afterPosition;
        redo.body = diff ? &redoBody : &after->Bytes();
        redo.bodyTail = moves && diff ? &redoMoves : nullptr;
    }
    return m_pOperation->SaveRedo(redo);
}

bool CStUndoRegister::TakeMoves(const CMidiTrack& track, std::vector<int>& movedSerials, std::vector<BYTE>& undoMoves,
                                std::vector<BYTE>& redoMoves) const
{
    // The lock let go: what other threads did to the moved events went unnoted.
    if (!m_pLog || m_bLockReleased || ListsOf(track) != m_pLog->Lists())
        return false;
    const std::vector<CEventChangeLog::SMove>* noted = m_pLog->Moves();
    if (!noted || noted->empty())
        return false;
    const std::vector<CEventChangeLog::SMove>& moves = *noted;
    const std::vector<const CEventList*>& lists = m_pLog->Lists();
    // Each list's place in the track's part order, as the bodies name parts.
    std::vector<int> partOf(lists.size(), -1);
    int index = 0;
    for (const auto& entry : track.GetParts()) {
        const auto at = std::find(lists.begin(), lists.end(), &entry.second->GetEvents()) - lists.begin();
        if (partOf[size_t(at)] < 0)
            partOf[size_t(at)] = index;
        ++index;
    }
    // Both bodies are written in the order of the ticks the moves took (a push's own order).
    std::vector<size_t> order;
    const auto byTick = [&](size_t a, size_t b) {
        return std::tie(moves[a].list, moves[a].toKey) < std::tie(moves[b].list, moves[b].toKey);
    };
    const bool ordered = m_pLog->MovesInLandingOrder();
    if (!ordered) {
        order.resize(moves.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::stable_sort(order.begin(), order.end(), byTick);
    }
    // Where each landed: the list told it, where nothing touched those ticks since; else a walk
    // over its list in the order of the ticks the moves took (a push's own order) finds it, its
    // address compared, never read, until the list shows it holds it.
    const auto moveAt = [&](size_t n) -> const CEventChangeLog::SMove& { return moves[ordered ? n : order[n]]; };
    kiv::CSpareVector<std::pair<int, int>> spareLandings;
    std::vector<std::pair<int, int>>& landings = *spareLandings;  // rank, tick
    const bool landed = m_pLog->LandingsHold();
    if (!landed) {
        landings.reserve(moves.size());
        const CEventList* walked = nullptr;
        CEventList::const_iterator at;
        for (size_t n = 0; n < moves.size(); ++n) {
            const CEventChangeLog::SMove& move = moveAt(n);
            const CEventList& list = *lists[size_t(move.list)];
            if (&list != walked) {
                walked = &list;
                at = list.lower_bound(move.toKey);
            }
            // From the tick's first entry: the rank counts from there.
            at = StepToKey(list, at, move.toKey);
            int rank = 0;
            auto entry = at;
            for (; entry != list.end() && entry->first == move.toKey && entry->second != move.event; ++entry)
                ++rank;
            if (entry == list.end() || entry->first != move.toKey || entry->second->GetSerial() != move.serial)
                return false;
            landings.emplace_back(rank, entry->second->GetTick());
        }
    }
    const auto landing = [&](size_t n, const CEventChangeLog::SMove& move) {
        return landed ? std::pair(move.toRank, move.toTick) : landings[n];
    };
    // A block's event packs into about seven bytes.
    undoMoves.reserve(moves.size() * 8);
    redoMoves.reserve(moves.size() * 8);
    // The moves run to tens of megabytes: they are read once, for both bodies and the serials.
    movedSerials.clear();
    movedSerials.reserve(moves.size());
    bool ascending = true;  // then no event moved twice
    CMovedEvents::WriteBoth(undoMoves, redoMoves, moves.size(), [&](size_t n) {
        const CEventChangeLog::SMove& move = moveAt(n);
        const auto [rank, tick] = landing(n, move);
        const int part = partOf[size_t(move.list)];
        ascending = ascending && (movedSerials.empty() || movedSerials.back() < move.serial);
        movedSerials.push_back(move.serial);
        return std::pair{CMovedEvents::SEvent{move.serial, part, move.toKey, rank, move.key, move.rank, move.tick},
                         CMovedEvents::SEvent{move.serial, part, move.key, move.rank, move.toKey, rank, tick}};
    });
    if (ascending)
        return true;
    std::sort(movedSerials.begin(), movedSerials.end());
    return std::adjacent_find(movedSerials.begin(), movedSerials.end()) == movedSerials.end();
}

bool CStUndoRegister::SaveCapturedSong()
{
    CSongLock lock = m_pDocument->GetSong()->Lock();
    std::unique_ptr<CSongCapture> after;
    std::vector<BYTE> undoBody, redoBody;
    bool diff = false;
    try {
        after = std::make_unique<CSongCapture>(*m_pDocument->GetSong(), CSongCapture::KEEP_APART,
                                               m_pSongBefore.get());
        diff = CSongCapture::FormDiff(*m_pSongBefore, *after, undoBody, redoBody);
        if (!diff)
            after = std::make_unique<CSongCapture>(*m_pDocument->GetSong());
    } catch (const std::exception&) {
        m_pDocument->ReportSnapshotError(std::current_exception());
        return false;
    }
    const std::vector<BYTE> afterPosition = m_pDocument->SnapshotPosition();
    const int kind = diff ? SNAPSHOT_SONG_TRACKS : m_nKind;
    if (diff) {
        CKivCmdPacket undo(m_pDocument, m_nScope, kind, m_nHintCode, m_nTrack, m_nValue, m_pData);
        undo.position = &m_beforePosition;
        undo.body = &undoBody;
        if (!m_pOperation->SaveUndo(undo))
            return false;
    } else if (!m_pOperation->FinishUndo()) {
        return false;
    }
    CKivCmdPacket redo(m_pDocument, m_nScope, kind, m_nHintCode, m_nTrack, m_nValue, m_pData);
    redo.position = &afterPosition;
    redo.body = diff ? &redoBody : &after->Bytes();
    return m_pOperation->SaveRedo(redo);
}

void CStUndoRegister::ReleaseSongLock()
{
    m_bLockReleased = true;
    if (m_lock.owns_lock())
        m_lock.unlock();
}

bool CStUndoRegister::SaveClosing()
{
    if (m_pBefore)
        return SaveCaptured();
    if (m_pSongBefore)
        return SaveCapturedSong();
    CKivCmdPacket packet(m_pDocument, m_nScope, m_nKind, m_nHintCode, m_nTrack, m_nValue, m_pData);
    return m_pOperation->SaveRedo(packet);
}

int CStUndoRegister::Commit()
{
    int cursor = 0;
    m_bClosed = true;
    if (m_pOperation) {
        m_pDocument->SetModifiedFlag(TRUE);
        if (SaveClosing())
            cursor = m_pDocument->GetUndoStack()->Push(std::move(m_pOperation));
        Drop();
    }
    ReleaseSongLock();
    return cursor;
}

// ---- The typed makers ----

namespace {

// What the views are sent when an event-list register is restored.
constexpr int kEventListHintCode = 6;

}  // namespace

std::unique_ptr<CStUndoRegisterSong> MakeSongRegister(CKivDoc& document, int hintCode)
{
    return std::make_unique<CStUndoRegisterSong>(&document, kUndoScope, SNAPSHOT_SONG, hintCode, 0, 0,
                                                 document.GetSong());
}

std::unique_ptr<CStUndoRegisterTrack> MakeTrackRegister(CKivDoc& document, CTrack& track, int hintCode)
{
    return std::make_unique<CStUndoRegisterTrack>(&document, kUndoScope, SNAPSHOT_TRACK, hintCode, track.GetId(), 0,
                                                  &track);
}

std::unique_ptr<CStUndoRegisterTrack> MakeTrackRangeRegister(CKivDoc& document, CMidiTrack& track, STickRange keys)
{
    return std::make_unique<CStUndoRegisterTrack>(&document, kUndoScope, SNAPSHOT_TRACK, KIVHINT_EVENTS, track.GetId(), 0,
                                                  &track, keys);
}

std::unique_ptr<CStUndoRegisterEventList> MakeEventListRegister(CKivDoc& document, CTrack& track, CEventList& list)
{
    const int first = kiv::edit::RangeOf(list).from;
    return std::make_unique<CStUndoRegisterEventList>(&document, kUndoScope, SNAPSHOT_EVENT_LIST, kEventListHintCode,
                                                      track.GetId(), first, &list);
}
