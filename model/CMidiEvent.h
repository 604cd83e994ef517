#pragma once
// A MIDI message, a score rest or a meta event, with the notation fields the score keeps on it.
//
// Memory: a song holds hundreds of thousands of notes, so the fields that plain notes leave at
// their defaults (the third and fourth links, the play offsets, data bytes and attributes) live
// in a block that is allocated only when one of them is set. The third data value, which every
// imported note sets (its release velocity), is kept in a byte of the event while it fits one and
// no block exists, in the block otherwise. The stored record does not depend on this; it always
// carries every field.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "CAttributeList.h"
#include "CMusicEvent.h"

class CMidiTrack;

enum EMidiEventKind : int {
    MEK_NONE = 0,
    MEK_NOTE = 1,                  // a: note number, b: velocity (0 = note-off form)
    MEK_NOTE_OFF = 2,              // a: note number
    MEK_PROGRAM_CHANGE = 3,        // a: program
    MEK_CONTROL_CHANGE = 4,        // a: controller, b: value
    MEK_SYSEX = 5,                 // data bytes without F0 and F7
    MEK_POLY_PRESSURE = 6,         // a: note number, b: pressure
    MEK_CHANNEL_PRESSURE = 7,      // a: pressure
    MEK_PITCH_BEND = 8,            // a: -8192..8191, 0 = centre
    MEK_META = 9,                  // a: meta type; data bytes hold the meta data
    MEK_NRPN = 10,                 // a: parameter (MSB x 256 + LSB), b: value (MSB x 256 + LSB)
    MEK_RPN = 11,                  // as NRPN
    MEK_PAIRED_CONTROL_CHANGE = 15,  // a 14-bit controller: a the controller pair, b the value pair
    MEK_REST = 16,                 // a rest of the score; never sent
};

constexpr int META_LYRIC = 5;  // the meta type of lyric events; their verse is kept in the stem byte

// The display name of a meta event type; the empty string for a type without one.
const char* GetMetaEventName(int metaType);

class CMidiEvent : public CMusicEvent {
public:
    // The longest note: more than 999 bars of four quarter notes, and short enough that playback
    // may scale it by the track's length percentage (at most CMidiTrack::kMaxLenPercent) in int.
    static constexpr int kMaxNoteLength = 1 << 21;
    // A pitch bend's a: the signed fourteen-bit value, 0 in the centre.
    static constexpr int kMinPitchBend = -8192;
    static constexpr int kMaxPitchBend = 8191;

    CMidiEvent();
    explicit CMidiEvent(ToBeLoaded tag) : CMusicEvent(tag) {}
    // A channel event.
    CMidiEvent(int port, int channel, int tick, int kind, int a, int b, int c, int length);
    // A system-exclusive or meta event; the bytes are copied, a count of 0 or less keeps none.
    CMidiEvent(int port, int channel, int tick, int kind, int count, const BYTE* bytes);
    CMidiEvent(const CMidiEvent& other);
    CMidiEvent& operator=(const CMidiEvent& other);
    ~CMidiEvent() override;

    EEventType GetType() const override { return EET_MIDI; }
    CMidiEvent* Clone() const override { return new CMidiEvent(*this); }
    CMidiEvent* CloneIfInRange(const CPos& from, const CPos& to) const override;
    int ReadXml(CXmlLexer& lexer) override;
    void WriteXml(int level, CXmlWriter& writer, int tickOrigin) const override;

    int GetKind() const { return m_nKind; }
    void SetKind(int kind)
    {
        Changing();
        m_nKind = kind;
    }
    int GetA() const { return m_nA; }
    void SetA(int a)
    {
        Changing();
        m_nA = a;
    }
    int GetB() const { return m_nB; }
    void SetB(int b)
    {
        Changing();
        m_nB = b;
    }
    int GetC() const { return m_pExtras ? m_pExtras->c : m_byC; }
    void SetC(int c);

    BYTE GetEnh() const { return m_byEnh; }
    void SetEnh(BYTE enh)
    {
        Changing();
        m_byEnh = enh;
    }
    BYTE GetVoice() const { return m_byVoice; }
    void SetVoice(BYTE voice)
    {
        Changing();
        m_byVoice = voice;
    }
    // The stem direction code of a note or rest; the verse number of a lyric meta event.
    BYTE GetStem() const { return m_byStem; }
    void SetStem(BYTE stem)
    {
        Changing();
        m_byStem = stem;
    }

    // Tie links name the neighbouring notes by serial; -1 = none.
    bool IsTied() const { return m_bTied; }
    void SetTied(bool tied)
    {
        Changing();
        m_bTied = tied;
    }
    int GetTieFrom() const { return m_nTieFrom; }
    void SetTieFrom(int serial)
    {
        Changing();
        m_nTieFrom = serial;
    }
    int GetTieTo() const { return m_nTieTo; }
    void SetTieTo(int serial)
    {
        Changing();
        m_nTieTo = serial;
    }
    // Carried for the editors: the third link is stored, the fourth is not.
    int GetThirdLink() const { return m_pExtras ? m_pExtras->thirdLink : -1; }
    void SetThirdLink(int value);
    int GetFourthLink() const { return m_pExtras ? m_pExtras->fourthLink : -1; }
    void SetFourthLink(int value);

    // Played start = tick + start offset; played release = played start + length + length offset.
    int GetStartOffset() const { return m_pExtras ? m_pExtras->startOffset : 0; }
    void SetStartOffset(int ticks);
    int GetLengthOffset() const { return m_pExtras ? m_pExtras->lengthOffset : 0; }
    void SetLengthOffset(int ticks);

    // System-exclusive or meta data; null and 0 when there is none.
    const BYTE* GetData() const;
    int GetDataLength() const { return m_pExtras ? int(m_pExtras->data.size()) : 0; }
    void SetData(const BYTE* bytes, int count);

    const CAttributeList& GetAttributes() const;
    CAttributeList& ModifyAttributes();

    // The MIDI track the event belongs to; not stored, bound by the part that loads it.
    CMidiTrack* GetTrack() const { return m_pTrack; }
    // Binds the event to a track: owner track and owner id (none for null), and with
    // takePortAndChannel the track's port and channel.
    void SetTrack(CMidiTrack* track, bool takePortAndChannel);

    // True when other is a note-off (kind 2, or a note of velocity 0) for this event's note
    // number, channel and port.
    bool IsNoteOffFor(const CMidiEvent& other) const;

    void Store(CArchive& ar) const override;
    // The record up to its data: the event's fields, then kind to data length.
    static constexpr size_t kFixedBytes = CMusicEvent::kStoredBytes + 44;
    // Store's record of an event with neither data nor attributes, most of a track's events,
    // for a writer that packs a great many records itself: kPlainRecordBytes put at `at`, or
    // false with nothing written when the event has either.
    static constexpr size_t kPlainRecordBytes = kFixedBytes + 4;
    bool StorePlain(BYTE* at) const;
    // Whether Store's record is the plain one.
    bool HasPlainRecord() const
    {
        return !m_pExtras || (m_pExtras->data.empty() && m_pExtras->attributes.IsEmpty());
    }
    // A kind the program does not make, offsets outside the tick limit, and values the editors
    // and the import cannot give an event of its kind (data bytes, pitch bend, accidental choice,
    // stem code or lyric verse, tie links) are a format error. A note takes its key and velocity
    // into 0..127 and its length into 0..kMaxNoteLength: a damaged file cannot make playback
    // compute past int, and nothing the editors make is changed.
    void Load(CArchive& ar) override { LoadWithKeyBase(ar, 0); }
    // Load for a record whose note keys count from keyBase (the clipboard keeps a piano roll's
    // keys below its highest copied key, 0 or less): keyBase + key is taken into 0..127 and the
    // key stays counted from keyBase.
    void LoadWithKeyBase(CArchive& ar, int keyBase);
    // Whether the kPlainRecordBytes at `at` are a whole plain record: no data (a length of 0 or
    // less, as Load reads it) and no attributes.
    static bool IsPlainRecord(const BYTE* at)
    {
        std::int32_t length = 0, attributes = 0;
        std::memcpy(&length, at + kFixedBytes - sizeof length, sizeof length);
        std::memcpy(&attributes, at + kFixedBytes, sizeof attributes);
        return length <= 0 && attributes == 0;
    }
    // LoadWithKeyBase of a plain record held at `at`, for a reader that has the bytes in hand:
    // the same fields, checks and limits.
    void LoadPlain(const BYTE* at, int keyBase);

private:
    void PutFixedFields(CFieldWriter& out) const;
    // The fields up to the data, checked and limited; returns the stored data length.
    std::int32_t GetFixedFields(const BYTE* at, int keyBase);

    struct Extras {
        int c = 0;
        int thirdLink = -1;
        int fourthLink = -1;
        int startOffset = 0;
        int lengthOffset = 0;
        std::vector<BYTE> data;
        CAttributeList attributes;
    };
    Extras& MutableExtras();

    BYTE m_byEnh = 0;
    BYTE m_byVoice = 0;
    BYTE m_byStem = 2;
    bool m_bTied = false;
    BYTE m_byC = 0;  // c while no extras block exists
    int m_nKind = MEK_NONE;
    int m_nA = 0;
    int m_nB = 0;
    int m_nTieFrom = -1;
    int m_nTieTo = -1;
    std::unique_ptr<Extras> m_pExtras;
    CMidiTrack* m_pTrack = nullptr;
};

// The setters a loaded record goes through, inline: a song holds their events by the hundred
// thousand, and most set nothing beyond the event itself.
inline void CMidiEvent::SetC(int c)
{
    Changing();
    if (!m_pExtras && c >= 0 && c <= 0xFF)
        m_byC = BYTE(c);
    else
        MutableExtras().c = c;
}

inline void CMidiEvent::SetThirdLink(int value)
{
    if (m_pExtras || value != -1)
        MutableExtras().thirdLink = value;
}

inline void CMidiEvent::SetStartOffset(int ticks)
{
    if (m_pExtras || ticks != 0)
        MutableExtras().startOffset = ticks;
}

inline void CMidiEvent::SetLengthOffset(int ticks)
{
    if (m_pExtras || ticks != 0)
        MutableExtras().lengthOffset = ticks;
}

// The event as a MIDI event (the class of notes, controllers and the rest), null for any other
// class or for null.
inline const CMidiEvent* AsMidiEvent(const CMusicEvent* event)
{
    return event && event->GetType() == EET_MIDI ? static_cast<const CMidiEvent*>(event) : nullptr;
}

inline CMidiEvent* AsMidiEvent(CMusicEvent* event)
{
    return event && event->GetType() == EET_MIDI ? static_cast<CMidiEvent*>(event) : nullptr;
}

// A note (not a note-off, a rest or any other event).
inline bool IsNoteEvent(const CMusicEvent* event)
{
    const CMidiEvent* midi = AsMidiEvent(event);
    return midi && midi->GetKind() == MEK_NOTE;
}
