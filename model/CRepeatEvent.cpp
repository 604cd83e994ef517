/*
 * Stores a repeat mark in two forms and sorts its type into the groups that the repeat track asks
 * about. The binary record puts type and number behind the MIDI event's own record, and loading
 * checks both; the XML element carries the same two fields without the tick.
 */
#include "CRepeatEvent.h"

#include <algorithm>

#include "CArchive.h"
#include "CTrack.h"
#include "CXmlLexer.h"
#include "CXmlWriter.h"

void CRepeatEvent::Store(CArchive& ar) const
{
    CMidiEvent::Store(ar);
    ar << std::int32_t(m_nMarkType) << std::int32_t(m_nNumber);
}

void CRepeatEvent::Load(CArchive& ar)
{
    CMidiEvent::Load(ar);
    ar >> m_nMarkType >> m_nNumber;
    // A mark is made without an owner or for the repeat-mark track, never for another track.
    const int owner = GetOwnerId();
    if (m_nMarkType < RMT_REPEAT_START || m_nMarkType > RMT_FINE
        || (owner != NO_OWNER && owner != STI_REPEAT))
        ThrowFormatError();
    // A number out of range is repaired, not refused: 0 becomes 1 and 9 becomes 7.
    m_nNumber = std::clamp(m_nNumber, 1, kMaxNumber);
}

bool CRepeatEvent::IsType(int type) const
{
    // The endings have the consecutive values 8 to 11, so two comparisons cover them.
    if (type == RMT_ANY_ENDING)
        return m_nMarkType >= RMT_FIRST_ENDING && m_nMarkType <= RMT_FOURTH_ENDING;
    return m_nMarkType == type;
}

// CRepeatTrack::SnapToMeasure picks the end of the measure by this answer, so a new mark type
// needs a decision here.
bool CRepeatEvent::IsBarEndType() const
{
    switch (m_nMarkType) {
    case RMT_REPEAT_END:
    case RMT_DAL_SEGNO:
    case RMT_DA_CAPO:
    case RMT_TO_CODA:
    case RMT_FINE:
        return true;
    default:
        return false;
    }
}

int CRepeatEvent::ReadXml(CXmlLexer& lexer)
{
    int value = 0;
    lexer.ReadElement(
        "RepeatEvent",
        [&] {
            // The open line carries its value without an attribute name.
            if (lexer.GetToken().empty())
                value = lexer.GetIntValue();
        },
        [&] {
            if (lexer.IsToken("repeat_type"))
                SetMarkType(lexer.ReadInt());
            else if (lexer.IsToken("repeat_count"))
                SetNumber(lexer.ReadInt());
            else
                return false;
            return true;
        });
    return value;
}

void CRepeatEvent::WriteXml(int level, CXmlWriter& writer, int value) const
{
    writer.OpenLine(level, "RepeatEvent=\"%d\"", value);
    writer.IntElement(level + 1, "repeat_type", GetMarkType());
    writer.IntElement(level + 1, "repeat_count", GetNumber());
    writer.CloseLine(level + 1, "RepeatEvent");
}
