/*
 * Holds one MIDI message, rest or meta event and converts it to and from the binary record and the
 * XML element. Seldom used fields sit in a block that MutableExtras allocates for the first setter
 * that needs it, and the getters answer with defaults while it is absent. Store and StorePlain
 * share PutFixedFields, as LoadWithKeyBase and LoadPlain share GetFixedFields, so each pair agrees
 * on layout and limits. The binary readers first refuse values that no editor or import could
 * give, then bring a note's key, velocity and length into range.
 */
#include "CMidiEvent.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CArchive.h"
#include "CMidiTrack.h"
#include "CXmlLexer.h"
#include "CXmlWriter.h"

// WriteXml puts these names in the file and MetaTypeOfName looks them up again, so they are part
// of the XML format as well as display text. Types 8 to 15 share one name and unlisted types have
// none; for those the written a value carries the exact type. The results are string literals, so
// the pointer stays valid.
const char* GetMetaEventName(int metaType)
{
    switch (metaType) {
    case 0: return "Sequence Number";
    case 1: return "Text Event";
    case 2: return "Copyright";
    case 3: return "Sequence/Track Name";
    case 4: return "Instrument Name";
    case 5: return "Lyric";
    case 6: return "Marker";
    case 7: return "Cue Point";
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: return "Text";
    case 32: return "Channel Prefix";
    case 33: return "Port Change";
    case 47: return "音轨结束";
    case 81: return "Set Tempo";
    case 84: return "SMPTE Offset";
    case 88: return "Time Signature";
    case 89: return "Key Signature";
    case 116: return "Sequencer-Specific1";
    case 127: return "Sequencer-Specific2";
    default: return "";
    }
}

CMidiEvent::CMidiEvent() = default;

// SetC decides where the value lives: a c of 64 goes into m_byC, while 300 or -1 does not fit the
// byte and allocates the extras block.
CMidiEvent::CMidiEvent(int port, int channel, int tick, int kind, int a, int b, int c, int length)
    : CMusicEvent(port, channel, tick, length), m_nKind(kind), m_nA(a), m_nB(b)
{
    SetC(c);
}

// The a field stays 0 here, so a meta event's type has to be set afterwards with SetA.
CMidiEvent::CMidiEvent(int port, int channel, int tick, int kind, int count, const BYTE* bytes)
    : CMusicEvent(port, channel, tick, 0), m_nKind(kind)
{
    SetData(bytes, count);
}

// The extras block is copied deep, so the two events can change their data and attributes apart.
// The track pointer and tie serials are copied as they are: the copy still names the original's
// track and tie neighbours until they are set anew.
CMidiEvent::CMidiEvent(const CMidiEvent& other)
    : CMusicEvent(other),
      m_byEnh(other.m_byEnh),
      m_byVoice(other.m_byVoice),
      m_byStem(other.m_byStem),
      m_bTied(other.m_bTied),
      m_byC(other.m_byC),
      m_nKind(other.m_nKind),
      m_nA(other.m_nA),
      m_nB(other.m_nB),
      m_nTieFrom(other.m_nTieFrom),
      m_nTieTo(other.m_nTieTo),
      m_pExtras(other.m_pExtras ? std::make_unique<Extras>(*other.m_pExtras) : nullptr),
      m_pTrack(other.m_pTrack)
{
}

CMidiEvent& CMidiEvent::operator=(const CMidiEvent& other)
{
    if (this == &other)
        return *this;
    CMusicEvent::operator=(other);
    Changing();
    m_byEnh = other.m_byEnh;
    m_byVoice = other.m_byVoice;
    m_byStem = other.m_byStem;
    m_bTied = other.m_bTied;
    m_byC = other.m_byC;
    m_nKind = other.m_nKind;
    m_nA = other.m_nA;
    m_nB = other.m_nB;
    m_nTieFrom = other.m_nTieFrom;
    m_nTieTo = other.m_nTieTo;
    // A fresh block replaces the old one, so pointers and references into the old block, obtained
    // from GetData, GetAttributes or ModifyAttributes, are no longer valid after this.
    m_pExtras = other.m_pExtras ? std::make_unique<Extras>(*other.m_pExtras) : nullptr;
    m_pTrack = other.m_pTrack;
    return *this;
}

CMidiEvent::~CMidiEvent() = default;

// The range is half open, so neighbouring ranges do not both copy an event on their border: 480 to
// 960 takes an event at 480 and leaves one at 960 to the next range. Null means the event lies
// outside.
CMidiEvent* CMidiEvent::CloneIfInRange(const CPos& from, const CPos& to) const
{
    int tick = GetTick();
    return from.GetTick() <= tick && tick < to.GetTick() ? Clone() : nullptr;
}

CMidiEvent::Extras& CMidiEvent::MutableExtras()
{
    // Every change of the extras comes through here, the attributes' after it returns.
    Changing();
    if (!m_pExtras) {
        m_pExtras = std::make_unique<Extras>();
        // GetC reads the block as soon as there is one, so the value kept in m_byC has to move
        // over, or c would fall back to 0.
        m_pExtras->c = m_byC;
    }
    return *m_pExtras;
}

void CMidiEvent::SetFourthLink(int value)
{
    // Storing the default needs no allocation while there is no block, but once one exists -1 has
    // to be written to replace an older link.
    if (m_pExtras || value != -1)
        MutableExtras().fourthLink = value;
}

const BYTE* CMidiEvent::GetData() const
{
    return m_pExtras && !m_pExtras->data.empty() ? m_pExtras->data.data() : nullptr;
}

// A count of 0 or less clears the data without allocating a block for an event that has none, so
// bytes may then be null.
void CMidiEvent::SetData(const BYTE* bytes, int count)
{
    if (count > 0)
        MutableExtras().data.assign(bytes, bytes + count);
    else if (m_pExtras) {
        Changing();
        m_pExtras->data.clear();
    }
}

const CAttributeList& CMidiEvent::GetAttributes() const
{
    // Events without a block share this one empty list, so callers can walk the result without a
    // null test.
    static const CAttributeList empty;
    return m_pExtras ? m_pExtras->attributes : empty;
}

CAttributeList& CMidiEvent::ModifyAttributes()
{
    // This allocates the block even if the caller then adds nothing; GetAttributes is the way to
    // read.
    return MutableExtras().attributes;
}

void CMidiEvent::SetTrack(CMidiTrack* track, bool takePortAndChannel)
{
    m_pTrack = track;
    // The owner id is copied from the track at this moment. With a null track the port and channel
    // stay as they were.
    SetOwnerId(track ? track->GetId() : NO_OWNER);
    if (track && takePortAndChannel) {
        SetPort(track->GetPort());
        SetChannel(track->GetChannel());
    }
}

// The direction matters: this event is the sounding note and other the candidate release. This
// event's own kind is not tested.
bool CMidiEvent::IsNoteOffFor(const CMidiEvent& other) const
{
    bool noteOff = other.m_nKind == MEK_NOTE_OFF || (other.m_nKind == MEK_NOTE && other.m_nB == 0);
    return noteOff && other.m_nA == m_nA && other.GetChannel() == GetChannel()
        && other.GetPort() == GetPort();
}

// The data length is the last of the fixed fields, so a reader knows how many bytes follow before
// it reaches the attribute list.
void CMidiEvent::Store(CArchive& ar) const
{
    CFieldWriter out(ar.Reserve(kFixedBytes));
    PutFixedFields(out);
    int length = GetDataLength();
    if (length > 0)
        ar.Write(m_pExtras->data.data(), UINT(length));
    GetAttributes().Store(ar);
}

bool CMidiEvent::StorePlain(BYTE* at) const
{
    if (!HasPlainRecord())
        return false;
    CFieldWriter out(at);
    PutFixedFields(out);
    out << std::int32_t(0);  // the empty attribute list's count
    return true;
}

// After the base fields this writes the 44 bytes that kFixedBytes adds: four values (16), three
// bytes (3), two offsets (8), the tie flag (1), three links (12) and the data length (4). A new
// field has to change that constant and GetFixedFields too, and the data length must stay last
// because IsPlainRecord looks for it there.
void CMidiEvent::PutFixedFields(CFieldWriter& out) const
{
    PutFields(out);
    out << std::int32_t(m_nKind) << std::int32_t(m_nA) << std::int32_t(m_nB)
        << std::int32_t(GetC()) << m_byEnh << m_byVoice << m_byStem
        << std::int32_t(GetStartOffset()) << std::int32_t(GetLengthOffset()) << m_bTied
        << std::int32_t(m_nTieFrom) << std::int32_t(m_nTieTo) << std::int32_t(GetThirdLink())
        << std::int32_t(GetDataLength());
}

void CMidiEvent::LoadWithKeyBase(CArchive& ar, int keyBase)
{
    const std::int32_t length = GetFixedFields(ar.Take(kFixedBytes), keyBase);
    // A length of 0 or less means no data, as the writer of such records meant; a positive one
    // must fit in what is left before anything is allocated.
    if (length > 0) {
        ar.CheckCount(length, 1);
        std::vector<BYTE>& data = MutableExtras().data;
        data.resize(size_t(length));
        ar.ReadExact(data.data(), data.size());
    } else if (m_pExtras) {
        // The event may have held data before loading; a record without data must not leave it
        // behind.
        m_pExtras->data.clear();
    }
    if (m_pExtras) {
        m_pExtras->attributes.Load(ar);
    } else {
        // The list has to be read even when it is empty, to move the archive past its record. A
        // local takes it so that an empty list does not cost the event a block.
        CAttributeList attributes;
        attributes.Load(ar);
        if (!attributes.IsEmpty())
            MutableExtras().attributes = std::move(attributes);
    }
}

namespace {

constexpr bool IsDataByte(int value) { return value >= 0 && value <= 0x7F; }

// Two data bytes as one number, MSB x 256 + LSB: the parameter and value of an RPN or NRPN.
constexpr bool IsDataBytePair(int value) { return (value & ~0x7F7F) == 0; }

// A tie link names another event by its serial, or none.
constexpr bool IsTieLink(int serial) { return serial == -1 || serial >= 1; }

// Stem codes of notes and rests: up, down, automatic.
constexpr BYTE kMaxStemCode = 2;
constexpr int kMaxVerseIndex = 3;

// What the editors, the palette and the import can give an event, by kind, in the fields the
// score, playback and export read (a note's key, velocity and length are taken into their ranges
// apart). The kinds 12 to 14 are made by nothing. An event of no kind (a repeat mark), a system
// exclusive or a paired controller carries nothing in a and b that anything reads.
bool HoldsWritableValues(int kind, int a, int b, BYTE enh, BYTE stem, int tieFrom, int tieTo)
{
    // The accidental choice is a signed byte: 1 sharp, -1 flat, 0 none.
    if ((enh != 0 && enh != 1 && enh != 0xFF) || !IsTieLink(tieFrom) || !IsTieLink(tieTo)
        || stem > 0x7F)
        return false;
    switch (kind) {
    case MEK_NONE:
    case MEK_SYSEX:
    case MEK_PAIRED_CONTROL_CHANGE:
        return true;
    case MEK_NOTE:
    case MEK_REST:
        return stem <= kMaxStemCode;
    case MEK_NOTE_OFF:
    case MEK_PROGRAM_CHANGE:
    case MEK_CHANNEL_PRESSURE:
        return IsDataByte(a);
    case MEK_CONTROL_CHANGE:
    case MEK_POLY_PRESSURE:
        return IsDataByte(a) && IsDataByte(b);
    case MEK_PITCH_BEND:
        return a >= CMidiEvent::kMinPitchBend && a <= CMidiEvent::kMaxPitchBend;
    case MEK_META:
        // The type is the file's byte, whatever the import read; a lyric keeps its verse, 0 to 3,
        // in the stem byte.
        return a >= 0 && a <= 0xFF && (a != META_LYRIC || stem <= kMaxVerseIndex);
    case MEK_NRPN:
    case MEK_RPN:
        // For example 0x0107 (MSB 1, LSB 7, stored as 263) passes, while 0x0080 fails because bit
        // 7 of the LSB is set. Negative numbers fail too.
        return IsDataBytePair(a) && IsDataBytePair(b);
    default:
        return false;
    }
}

}  // namespace

// The read order mirrors PutFixedFields. Several fields land in the event before they are checked,
// so after a format error the event is partly filled and must not be used.
std::int32_t CMidiEvent::GetFixedFields(const BYTE* at, int keyBase)
{
    CFieldReader in(at);
    GetFields(in);
    std::int32_t c = 0, startOffset = 0, lengthOffset = 0, thirdLink = 0, length = 0;
    in >> m_nKind >> m_nA >> m_nB >> c >> m_byEnh >> m_byVoice >> m_byStem >> startOffset
       >> lengthOffset >> m_bTied >> m_nTieFrom >> m_nTieTo >> thirdLink >> length;
    if (!IsTickDistance(startOffset) || !IsTickDistance(lengthOffset)
        || !HoldsWritableValues(m_nKind, m_nA, m_nB, m_byEnh, m_byStem, m_nTieFrom, m_nTieTo))
        ThrowFormatError();
    // These values go through the setters so that a note with default offsets and links allocates
    // no block.
    SetC(c);
    SetStartOffset(startOffset);
    SetLengthOffset(lengthOffset);
    SetThirdLink(thirdLink);
    if (m_nKind == MEK_NOTE) {
        // The limits shift with the base: with keyBase 72 a stored key may run from -72 to 55, so
        // -80 becomes -72, which is key 0 once the base is added.
        m_nA = std::clamp(m_nA, -keyBase, 127 - keyBase);
        m_nB = std::clamp(m_nB, 0, 127);
        SetLength(std::clamp(GetLength(), 0, kMaxNoteLength));
    }
    return length;
}

void CMidiEvent::LoadPlain(const BYTE* at, int keyBase)
{
    // The returned data length is dropped, so the caller must have made sure with IsPlainRecord
    // that no data follows.
    GetFixedFields(at, keyBase);
    if (m_pExtras)
        m_pExtras->data.clear();
}

namespace {

// The first meta type with the display name; -1 when none has it.
int MetaTypeOfName(const std::string& name)
{
    // Without this test the empty name would match type 16, the first type GetMetaEventName has no
    // name for.
    if (name.empty())
        return -1;
    for (int type = 0; type < 128; ++type)
        if (name == GetMetaEventName(type))
            return type;
    return -1;
}

// The result -1 lets ReadXml tell a bad character from a digit.
int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// The text of a meta event of type 1 is written as text, other data as hexadecimal bytes.
bool IsTextData(const CMidiEvent& event)
{
    return event.GetKind() == MEK_META && event.GetA() == 1;
}

}  // namespace

// ReadElement gets three handlers: for the tag's attributes, for child elements and for the text.
// The attributes have to come first, because the kind, a and datalen they set decide how the text
// is decoded.
int CMidiEvent::ReadXml(CXmlLexer& lexer)
{
    // WriteXml leaves out values equal to these defaults, so they must be in place before the
    // attributes are read: a missing type means a note, a missing stem means 2.
    SetKind(MEK_NOTE);
    SetA(0);
    SetB(0);
    SetC(0);
    SetEnh(0);
    SetVoice(0);
    SetStem(2);
    SetData(nullptr, 0);
    int dataLength = 0;
    lexer.ReadElement(
        "Event",
        [&] {
            const int value = lexer.GetIntValue();
            if (lexer.IsToken("tick"))
                CPos::SetTick(value);
            else if (lexer.IsToken("type"))
                SetKind(value);
            else if (lexer.IsToken("Meta")) {
                SetKind(MEK_META);
                // A shared name gives the first type that bears it, and the a attribute after it
                // corrects that. Type 9 is written with the name Text and a 9, so it is read as 8
                // and then as 9; WriteXml must therefore keep Meta ahead of a.
                if (int type = MetaTypeOfName(lexer.GetValue()); type >= 0)
                    SetA(type);
            } else if (lexer.IsToken("len"))
                SetLength(value);
            else if (lexer.IsToken("a"))
                SetA(value);
            else if (lexer.IsToken("b"))
                SetB(value);
            else if (lexer.IsToken("c"))
                SetC(value);
            else if (lexer.IsToken("enh"))
                SetEnh(BYTE(value));
            else if (lexer.IsToken("voice"))
                SetVoice(BYTE(value));
            else if (lexer.IsToken("stem"))
                SetStem(BYTE(value));
            else if (lexer.IsToken("datalen")) {
                // The value is bounded here because it later sizes the byte vector.
                if (value < 0 || std::size_t(value) > CXmlLexer::kMaxTokenLength)
                    lexer.Fail("XML: bad datalen\n");
                dataLength = value;
            }
        },
        [&] {
            if (!lexer.IsToken("attribute"))
                return false;
            CAttribute attribute;
            lexer.ReadElement(
                "Event",
                [&] {
                    if (lexer.IsToken("type"))
                        attribute.SetType(lexer.GetIntValue());
                    else if (lexer.IsToken("x"))
                        attribute.SetX(lexer.GetIntValue());
                    else if (lexer.IsToken("y"))
                        attribute.SetY(lexer.GetIntValue());
                },
                {},
                [&] {
                    CString text(lexer.GetToken());
                    attribute.SetText(text.Trim());
                });
            ModifyAttributes().Add(attribute);
            return true;
        },
        [&] {
            CString text(lexer.GetToken());
            text.Trim();
            // Text is taken at its trimmed length, whatever datalen says.
            if (IsTextData(*this)) {
                SetData(reinterpret_cast<const BYTE*>(text.c_str()), text.GetLength());
                return;
            }
            // Byte i stands at 3 x i; the text must hold every byte datalen promises.
            if (dataLength > 0 && 3LL * dataLength - 1 > text.GetLength())
                lexer.Fail("XML: fewer data bytes than datalen\n");
            std::vector<BYTE> bytes(std::size_t(dataLength), 0);
            for (int i = 0; i < dataLength; ++i) {
                // With the text "90 3c" and datalen 2, the length 5 just meets 3 x 2 - 1. Byte 1
                // starts at index 3, where 3 and c give 3 x 16 + 12 = 60.
                const int high = HexDigit(text[3 * i]);
                const int low = HexDigit(text[3 * i + 1]);
                if (high < 0 || low < 0)
                    lexer.Fail("XML: bad data byte\n");
                bytes[std::size_t(i)] = BYTE(high * 16 + low);
            }
            SetData(bytes.data(), dataLength);
        });
    return 0;
}

void CMidiEvent::WriteXml(int level, CXmlWriter& writer, int tickOrigin) const
{
    // The tick is widened before the addition, so a large tick plus the origin cannot overflow
    // int. Tick 480 with origin 960 is written as 1440.
    writer.Print(level, "<event tick=\"%lld\"", static_cast<long long>(GetTick()) + tickOrigin);
    // A note gets no type attribute, because ReadXml starts from the note kind.
    if (m_nKind == MEK_NOTE)
        writer.Print(CXmlWriter::kNoIndent, " len=\"%d\"", GetLength());
    else if (m_nKind == MEK_META)
        writer.Print(CXmlWriter::kNoIndent, " Meta=\"%s\"", GetMetaEventName(m_nA));
    else
        writer.Print(CXmlWriter::kNoIndent, " type=\"%d\"", m_nKind);
    // Written on every event, data or not, so that a meta event keeps its type (several share a
    // name) and a lyric its verse. The stem is written when it is not the reader's default 2.
    const int values[] = {m_byEnh, m_nA, m_nB, GetC(), m_byVoice};
    const char* const names[] = {"enh", "a", "b", "c", "voice"};
    for (int i = 0; i < 5; ++i)
        if (values[i] != 0)
            writer.Print(CXmlWriter::kNoIndent, " %s=\"%d\"", names[i], values[i]);
    if (m_byStem != 2)
        writer.Print(CXmlWriter::kNoIndent, " stem=\"%d\"", m_byStem);
    const int dataLength = GetDataLength();
    if (dataLength > 0) {
        writer.Print(CXmlWriter::kNoIndent, " datalen=\"%d\">\n", dataLength);
        writer.Indent(level + 1);
        const BYTE* data = GetData();
        // Each hexadecimal byte takes three characters, two digits and a blank, which is the
        // spacing ReadXml counts on. Its trim removes the indent before the bytes and the blank
        // after the last one.
        if (IsTextData(*this))
            writer.Escaped(reinterpret_cast<const char*>(data), dataLength);
        else
            for (int i = 0; i < dataLength; ++i)
                writer.Print(CXmlWriter::kNoIndent, "%02x ", data[i]);
        writer.Print(CXmlWriter::kNoIndent, "\n");
        writer.CloseLine(level + 1, "event");
        return;
    }
    const CAttributeList& attributes = GetAttributes();
    if (attributes.GetCount() == 0) {
        writer.Print(CXmlWriter::kNoIndent, " />\n");
        return;
    }
    writer.Print(CXmlWriter::kNoIndent, ">\n");
    for (const CAttribute& attribute : attributes) {
        writer.Print(level + 2, "<attribute type=\"%d\"", attribute.GetType());
        if (attribute.GetX() != 0)
            writer.Print(CXmlWriter::kNoIndent, " x=\"%d\"", attribute.GetX());
        if (attribute.GetY() != 0)
            writer.Print(CXmlWriter::kNoIndent, " y=\"%d\"", attribute.GetY());
        writer.Print(CXmlWriter::kNoIndent, ">");
        writer.Escaped(attribute.GetText().c_str(), attribute.GetText().GetLength());
        writer.Print(CXmlWriter::kNoIndent, "</attribute>\n");
    }
    writer.CloseLine(level + 2, "event");
}
