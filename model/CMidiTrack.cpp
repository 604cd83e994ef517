/*
 * Keeps a MIDI track's playback settings and staff notation, creates its parts, collects recorded
 * events and stores the track in binary and XML form. Volume, expression and pan are not held here
 * but asked of the port table by port and channel. Recorded events gather in a buffer of their own
 * under m_recordLock until TakeRecordBuffer hands the whole buffer over. Load refuses staff
 * settings that do not fit together and clamps the velocity, length and compression numbers; its
 * field order is the file format and has to match Store.
 */
#include "CMidiTrack.h"

#include <algorithm>

#include "CArchive.h"
#include "CDrumAssignBase.h"
#include "CEventKindSet.h"
#include "CKivSong.h"
#include "CMidiPart.h"
#include "CPortTableLink.h"
#include "CXmlLexer.h"
#include "CXmlWriter.h"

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

// The copy starts with an empty record buffer of its own, so events still waiting in the other
// track's buffer stay there. The transposition is read through its getter because an atomic member
// cannot be copied.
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
    // A change of kind drops the old tab value for the one HoldsWritableStaves expects of kinds
    // other than TK_TAB. Setting the same kind again returns earlier and keeps the value.
    m_nTabValue = kind == TK_TAB_STRING ? 1 : 0;
}

// The template gives its name, flag, position and lengths, but none of its events. The caller owns
// the new part.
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

// The result is null while there is no port table link, so callers have to test it.
CMidiDeviceDX* CMidiTrack::GetPortDevice() const
{
    CPortTableLink* link = CPortTableLink::Get();
    return link ? link->GetPortDevice(GetPort()) : nullptr;
}

// Without a port table link the answer is kUnsetValue, which GetVolume, GetExpression and GetPan
// pass on, so their callers must expect it.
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
    // Load and ReadXml also come through here, so the limit holds for files too. The atomic store
    // lets another thread read a whole value meanwhile, but relaxed order promises nothing about
    // other fields written around it.
    m_nTransposition.store(std::clamp(semitones, -kMaxTransposition, kMaxTransposition),
                           std::memory_order_relaxed);
}

// The lock is taken for each event, so this may run while another thread takes or counts the
// buffer.
void CMidiTrack::AppendRecorded(CMusicEvent* event)
{
    std::lock_guard lock(m_recordLock);
    m_pRecordBuffer->Add(event);
}

std::unique_ptr<CEventList> CMidiTrack::TakeRecordBuffer()
{
    // The new list is allocated before the lock is taken, so AppendRecorded does not have to wait
    // for the allocation.
    auto fresh = std::make_unique<CEventList>();
    std::lock_guard lock(m_recordLock);
    // After the swap fresh holds the recorded events and the track an empty list. An event added
    // meanwhile lands either in the returned buffer or in the next one.
    m_pRecordBuffer.swap(fresh);
    return fresh;
}

int CMidiTrack::GetRecordedCount() const
{
    std::lock_guard lock(m_recordLock);
    // The count is a snapshot: more events may arrive as soon as the lock is released.
    return m_pRecordBuffer->GetCount();
}

// Matches are added to out, which is not cleared first, and the result is true when at least one
// was added. Both ends of the range count, unlike in CMidiEvent::CloneIfInRange: 480 to 960
// includes events at 960.
bool CMidiTrack::FindMatchingEvents(CEventList& out, const CEventList& patterns,
                                    std::pair<int, int> range) const
{
    // With reversed ends such as 960 to 480 the loop could start beyond its stop and run past the
    // end of the list.
    if (range.first > range.second)
        return false;
    const CEventKindSet kinds(patterns, GetKind() == TK_DRUM ? m_pDrumAssign : nullptr);
    if (kinds.empty())
        return false;
    bool added = false;
    for (const auto& entry : GetParts()) {
        const CEventList& events = entry.second->GetEvents();
        for (auto it = events.lower_bound(range.first), stop = events.upper_bound(range.second);
             it != stop; ++it) {
            if (kinds.Matches(it->second)) {
                out.Add(it->second);
                added = true;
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
    // The check waits until the whole record is in, because clefs, staff mode and tab value are
    // judged together.
    if (!IsTickDistance(m_nDelay) || !HoldsWritableStaves())
        ThrowFormatError();
    SetTransposition(transposition);
    // These numbers are moved to the nearest limit instead of being refused: a length percentage
    // of -5 becomes 0.
    m_nVelocity = std::clamp(m_nVelocity, -kMaxVelocityOffset, kMaxVelocityOffset);
    m_nLen = std::clamp(m_nLen, 0, kMaxLenPercent);
    m_nCompression = std::clamp(m_nCompression, 0, kMaxCompressionPercent);
    SetMute(mute);
    SetSolo(solo);
}

// Staff mode 1 means two staves, so mode 0 with a clef on the second staff fails, and so does mode
// 1 without one. The tab value must be one of two positions on a TK_TAB track, 1 on a
// TK_TAB_STRING track and 0 on other kinds.
bool CMidiTrack::HoldsWritableStaves() const
{
    // The first staff is always shown; the second is there exactly when the staff mode says two.
    const bool staves = m_clefs[0].GetCode() != CMusicKey::kNoStaff
                     && (m_nStaffMode == 0 || m_nStaffMode == 1)
                     && (m_nStaffMode == 1) == (m_clefs[1].GetCode() != CMusicKey::kNoStaff);
    const int kind = GetKind();
    const bool tabValue = kind == TK_TAB ? m_nTabValue == CKivSong::kTabAbove
                                               || m_nTabValue == CKivSong::kTabBelow
                                         : m_nTabValue == (kind == TK_TAB_STRING ? 1 : 0);
    return staves && m_nStaffOption >= -1 && m_nStaffOption <= 1
        && m_nNoteQuant == kNotationQuant && m_nRestQuant == kNotationQuant && tabValue;
}

// Children are recognised by name, so the settings may come in another order than WriteXml's, and
// one that is absent keeps its present value.
void CMidiTrack::ReadXml(CXmlLexer& lexer)
{
    struct SIntField {
        const char* name;
        int* field;
    };
    // Plain int members share this table. The transposition is handled apart because it is atomic
    // and has to be clamped.
    const SIntField fields[] = {
        {"noteQuant", &m_nNoteQuant},     {"restQuant", &m_nRestQuant}, {"staffmode", &m_nStaffMode},
        {"velocity", &m_nVelocity},       {"delay", &m_nDelay},         {"len", &m_nLen},
        {"compression", &m_nCompression},
    };
    lexer.ReadElement("MidiTrack", {}, [&] {
        if (lexer.IsToken("track") || lexer.IsToken("MusicTrack")) {
            CTrack::ReadXml(lexer);
            return true;
        }
        if (lexer.IsToken("staff")) {
            int staff = 0;
            lexer.ReadElement(
                "Staff",
                [&] {
                    // A sys other than 0 counts as the second staff, which keeps the index inside
                    // the two-element arrays. It has to be known before the key and scale children
                    // are read; without it they go to the first staff.
                    if (lexer.IsToken("sys"))
                        staff = lexer.GetIntValue() == 0 ? 0 : 1;
                },
                [&] {
                    if (lexer.IsToken("key"))
                        m_clefs[staff].ReadXml(lexer);
                    else if (lexer.IsToken("scale"))
                        m_scales[staff].ReadXml(lexer);
                    else
                        return false;
                    return true;
                });
            return true;
        }
        for (const SIntField& field : fields)
            if (lexer.IsToken(field.name)) {
                *field.field = lexer.ReadInt();
                return true;
            }
        if (lexer.IsToken("transposition"))
            SetTransposition(lexer.ReadInt());
        else if (lexer.IsToken("mute"))
            SetMute(lexer.ReadInt() != 0);
        else if (lexer.IsToken("solomute"))
            SetSolo(lexer.ReadInt() != 0);
        else if (lexer.IsToken("midiThru"))
            m_bMidiThru = lexer.ReadInt() != 0;
        else
            return false;
        return true;
    });
}

void CMidiTrack::WriteXml(int level, CXmlWriter& writer) const
{
    writer.OpenLine(level, "miditrack");
    CTrack::WriteXml(level + 1, writer);
    // Both staves are written whatever the staff mode says, so the reader finds a clef and a scale
    // for each.
    for (int staff = 0; staff < 2; ++staff) {
        writer.OpenLine(level + 1, "staff sys=\"%d\"", staff);
        m_clefs[staff].WriteXml(level + 2, writer);
        m_scales[staff].WriteXml(level + 2, writer);
        writer.CloseLine(level + 2, "staff");
    }
    writer.IntElement(level + 1, "noteQuant", m_nNoteQuant);
    writer.IntElement(level + 1, "restQuant", m_nRestQuant);
    writer.IntElement(level + 1, "staffmode", m_nStaffMode);
    writer.IntElement(level + 1, "transposition", GetTransposition());
    writer.IntElement(level + 1, "velocity", m_nVelocity);
    writer.IntElement(level + 1, "delay", m_nDelay);
    writer.IntElement(level + 1, "len", m_nLen);
    writer.IntElement(level + 1, "compression", m_nCompression);
    writer.IntElement(level + 1, "mute", IsMuted() ? 1 : 0);
    // Despite its name this element carries the solo flag, and ReadXml passes it to SetSolo.
    writer.IntElement(level + 1, "solomute", IsSolo() ? 1 : 0);
    writer.IntElement(level + 1, "midiThru", m_bMidiThru ? 1 : 0);
    writer.CloseLine(level + 1, "miditrack");
}
