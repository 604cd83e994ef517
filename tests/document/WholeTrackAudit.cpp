// Every test program that reaches the document links this: each record a track register writes
// from its change log or its range is compared with what a compare of the whole track finds, and
// a difference ends the program with a message naming the track (a fuzz target's crash, a
// test's death). The program itself never pays for the whole track's captures.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "CArchive.h"
#include "CFile.h"
#include "CMidiTrack.h"
#include "CMovedEvents.h"
#include "CPosLength.h"
#include "CTrackCapture.h"
#include "CTrackRecordAudit.h"

namespace {

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

std::int32_t BodyWord(const std::vector<BYTE>& bytes, size_t index)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + index * sizeof value, sizeof value);
    return value;
}

class CWholeTrackWatch : public CTrackRecordAudit::CWatch {
public:
    CWholeTrackWatch(const CMidiTrack& track, bool ranged) : m_nTrack(track.GetId())
    {
        // A range's first capture holds only its ticks: the moves are checked against the
        // whole track as it was.
        if (ranged)
            m_pWholeBefore = std::make_unique<CTrackCapture>(track);
    }

    void MovesLost() override { Fail("The " + TrackLog() + " lost the moves of the edit"); }

    void Written(const CMidiTrack& track, const CTrackRecordAudit::SWritten& written) override
    {
        if (written.undoMoves && written.diff && m_pWholeBefore)
            CheckMoves(track, written);
        if (!written.keyed)
            return;
        // The whole track's compare must find what the log's found.
        CTrackCapture whole(track, written.before);
        std::vector<BYTE> wholeUndo, wholeRedo;
        const bool wholeDiff = CTrackCapture::FormDiff(written.before, whole, wholeUndo, wholeRedo);
        if (wholeDiff != written.diff ||
            (written.diff && (wholeUndo != written.undoBody || wholeRedo != written.redoBody)))
            Fail("The " + TrackLog() + " missed a change of the edit");
    }

private:
    // What the whole track's compare finds must be what the range and the moves found.
    void CheckMoves(const CMidiTrack& track, const CTrackRecordAudit::SWritten& written) const
    {
        const auto fail = [this](const char* what) { Fail("The moves the " + TrackLog() + " told " + what); };
        // The serials the range's bodies take out and put back (after their part count and the
        // parts' ranges).
        std::vector<int> changed;
        for (const std::vector<BYTE>* body : {&written.undoBody, &written.redoBody}) {
            const size_t at = 1 + size_t(BodyWord(*body, 0)) * (CPosLength::kStoredBytes / sizeof(std::int32_t));
            for (std::int32_t k = 0, count = BodyWord(*body, at); k < count; ++k)
                changed.push_back(BodyWord(*body, at + 1 + size_t(k)));
        }
        std::sort(changed.begin(), changed.end());
        std::vector<CMovedEvents::SEvent> forth, back;
        for (const auto& [bytes, events] : {std::pair{written.redoMoves, &forth}, std::pair{written.undoMoves, &back}}) {
            CMemFile file{std::vector<BYTE>(*bytes)};
            CArchive ar(&file, CArchive::load);
            CMovedEvents::Read(ar, *events);
        }
        std::unordered_map<int, const CMovedEvents::SEvent*> moved;
        for (const CMovedEvents::SEvent& event : forth)
            moved[event.serial] = &event;
        for (const CMovedEvents::SEvent& b : back) {
            const auto found = moved.find(b.serial);
            const CMovedEvents::SEvent* f = found == moved.end() ? nullptr : found->second;
            if (forth.size() != back.size() || !f || f->part != b.part || f->fromKey != b.toKey ||
                f->fromRank != b.toRank || f->toKey != b.fromKey || f->toRank != b.fromRank)
                fail("backwards and forwards differently");
        }
        const CTrackCapture wholeAfter(track);
        std::size_t movesFound = 0;
        for (const CTrackCapture::SChange& change : CTrackCapture::Changes(*m_pWholeBefore, wholeAfter)) {
            const auto found = moved.find(change.serial);
            if (found == moved.end()) {
                // An event that stays where it was, as it was, but for the events moved past it.
                const bool rankOnly =
                    change.part == change.nowPart && change.key == change.nowKey && !change.recordChanged;
                if (!rankOnly && !std::binary_search(changed.begin(), changed.end(), change.serial))
                    fail("missed a change of the edit");
                continue;
            }
            ++movesFound;
            const CMovedEvents::SEvent& e = *found->second;
            if (change.beyondTick || change.part != e.part || change.key != e.fromKey || change.rank != e.fromRank ||
                change.nowPart != e.part || change.nowKey != e.toKey || change.nowRank != e.toRank)
                fail("put an event elsewhere than the track's compare");
        }
        if (movesFound != moved.size())
            fail("moved an event the track's compare finds in place");
    }

    std::string TrackLog() const { return "change log of track " + std::to_string(m_nTrack); }

    int m_nTrack;
    std::unique_ptr<CTrackCapture> m_pWholeBefore;
};

class CWholeTrackAudit : public CTrackRecordAudit {
public:
    std::unique_ptr<CWatch> Watch(const CMidiTrack& track, const std::optional<STickRange>& keys) override
    {
        return std::make_unique<CWholeTrackWatch>(track, keys.has_value());
    }
};

CWholeTrackAudit g_wholeTrackAudit;
[[maybe_unused]] const bool g_wholeTrackAuditInstalled = (CTrackRecordAudit::Install(&g_wholeTrackAudit), true);

}  // namespace
