#include "CMidiTrack.h"

#include <algorithm>

#include "CArchive.h"
#include "CDrumAssignBase.h"
#include "CMidiPart.h"
#include "CPortTableLink.h"
#include "EventUtils.h"

namespace {
constexpr int kControllerVolume = 7;
constexpr int kControllerPan = 10;
constexpr int kControllerExpression = 11;
}  // namespace

CMidiTrack::CMidiTrack() : CMusicTrack(TK_MIDI), m_pRecordBuffer(std::make_unique<CEventList>()) {}

CMidiTrack::CMidiTrack(const CString& name)
    : CMusicTrack(name, TK_MIDI), m_pRecordBuffer(std::make_unique<CEventList>())
{
}

CMidiTrack::CMidiTrack(const CMidiTrack& other)
    : CMusicTrack(other),
      CSoundSource(other),
      m_pRecordBuffer(std::make_unique<CEventList>()),
      m_bMidiThru(other.m_bMidiThru),
      m_nLen(other.m_nLen),
      m_nTransposition(other.GetTransposition()),
      m_nVelocity(other.m_nVelocity),
      m_nDelay(other.m_nDelay),
      m_nCompression(other.m_nCompression),
      m_clefs{other.m_clefs[0], other.m_clefs[1]},
      m_scales{other.m_scales[0], other.m_scales[1]},
      m_nNoteQuant(other.m_nNoteQuant),
      m_nRestQuant(other.m_nRestQuant),
      m_nStaffMode(other.m_nStaffMode),
      m_nStaffOption(other.m_nStaffOption),
      m_nTabValue(other.m_nTabValue),
      m_pDrumAssign(other.m_pDrumAssign)
{
}

CMidiTrack::~CMidiTrack() = default;

void CMidiTrack::SetKind(int kind)
{
    if (kind == GetKind())
        return;
    CMusicTrack::SetKind(kind);
    m_nTabValue = kind == TK_TAB_STRING ? 1 : 0;
}

std::unique_ptr<CPart> CMidiTrack::CreatePart(const CPart* templatePart)
{
    auto part = std::make_unique<CMidiPart>(this);
    if (templatePart) {
        part->SetName(templatePart->GetName());
        part->SetFirstFlag(templatePart->GetFirstFlag());
        part->SetTick(templatePart->GetTick());
        part->SetLength(templatePart->GetLength());
        part->SetLengthSamples(templatePart->GetLengthSamples());
        part->SetLengthSeconds(templatePart->GetLengthSeconds());
    }
    return part;
}

CMidiDeviceDX* CMidiTrack::GetPortDevice() const
{
    CPortTableLink* link = CPortTableLink::Get();
    return link ? link->GetPortDevice(GetPort()) : nullptr;
}

int CMidiTrack::GetSentController(int controller) const
{
    CPortTableLink* link = CPortTableLink::Get();
    return link ? link->GetSentController(GetPort(), GetChannel(), controller)
                : CPortTableLink::kUnsetValue;
}

int CMidiTrack::GetVolume() const
{
    return GetSentController(kControllerVolume);
}

int CMidiTrack::GetExpression() const
{
    return GetSentController(kControllerExpression);
}

int CMidiTrack::GetPan() const
{
    return GetSentController(kControllerPan);
}

void CMidiTrack::SetTransposition(int semitones)
{
    m_nTransposition.store(std::clamp(semitones, -kMaxTransposition, kMaxTransposition),
                           std::memory_order_relaxed);
}

void CMidiTrack::AppendRecorded(CMusicEvent* event)
{
    std::lock_guard lock(m_recordLock);
    m_pRecordBuffer->Add(event);
}

std::unique_ptr<CEventList> CMidiTrack::TakeRecordBuffer()
{
    auto fresh = std::make_unique<CEventList>();
    std::lock_guard lock(m_recordLock);
    m_pRecordBuffer.swap(fresh);
    return fresh;
}

int CMidiTrack::GetRecordedCount() const
{
    std::lock_guard lock(m_recordLock);
    return m_pRecordBuffer->GetCount();
}

bool CMidiTrack::FindMatchingEvents(CEventList& out, const CEventList& patterns,
                                    std::pair<int, int> range) const
{
    if (range.first > range.second)
        return false;
    const CDrumAssignBase* drums = GetKind() == TK_DRUM ? m_pDrumAssign : nullptr;
    bool added = false;
    for (const auto& entry : GetParts()) {
        const CEventList& events = entry.second->GetEvents();
        for (auto it = events.lower_bound(range.first), stop = events.upper_bound(range.second);
             it != stop; ++it) {
            for (const auto& pattern : patterns) {
                if (drums && drums->GetVoice(pattern.second) != drums->GetVoice(it->second))
                    continue;
                if (MatchesEventKind(it->second, pattern.second)) {
                    out.Add(it->second);
                    added = true;
                    break;
                }
            }
        }
    }
    return added;
}

void CMidiTrack::Store(CArchive& ar) const
{
    CMusicTrack::Store(ar);
    m_clefs[0].Store(ar);
    m_scales[0].Store(ar);
    m_clefs[1].Store(ar);
    m_scales[1].Store(ar);
    ar << std::int32_t(m_nNoteQuant) << std::int32_t(m_nRestQuant) << std::int32_t(m_nStaffMode)
       << std::int32_t(m_nTabValue) << std::int32_t(GetTransposition())
       << std::int32_t(m_nVelocity) << std::int32_t(m_nDelay) << std::int32_t(m_nLen)
       << std::int32_t(m_nCompression) << std::int32_t(m_nStaffOption) << IsMuted() << IsSolo()
       << m_bMidiThru;
}

void CMidiTrack::Load(CArchive& ar)
{
    CMusicTrack::Load(ar);
    m_clefs[0].Load(ar);
    m_scales[0].Load(ar);
    m_clefs[1].Load(ar);
    m_scales[1].Load(ar);
    std::int32_t transposition = 0;
    bool mute = false, solo = false;
    ar >> m_nNoteQuant >> m_nRestQuant >> m_nStaffMode >> m_nTabValue >> transposition
       >> m_nVelocity >> m_nDelay >> m_nLen >> m_nCompression >> m_nStaffOption >> mute >> solo
       >> m_bMidiThru;
    m_nTransposition.store(transposition, std::memory_order_relaxed);
    SetMute(mute);
    SetSolo(solo);
}
