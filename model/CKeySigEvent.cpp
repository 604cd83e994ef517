/*
 * Builds, stores and reads one key-signature change. Its start is held twice, as the base event's
 * tick and as m_nStartTick, and the constructor and SetTick write both so that they agree. The
 * archive record is the base event's record followed by key, mode and start, in that order in
 * Store and Load.
 */
#include "CKeySigEvent.h"

#include "CArchive.h"
#include "CScale.h"
#include "CXmlLexer.h"
#include "CXmlWriter.h"

namespace {
constexpr int kKeySignatureTrackId = -2;
}

CKeySigEvent::CKeySigEvent(int key, bool minor, int startTick)
    : m_nKey(key), m_nStartTick(startTick), m_bMinor(minor)
{
    m_nTick = startTick;
    SetOwnerId(kKeySignatureTrackId);
}

void CKeySigEvent::SetTick(int tick)
{
    CMusicEvent::SetTick(tick);
    m_nStartTick = tick;
}

void CKeySigEvent::Store(CArchive& ar) const
{
    CMusicEvent::Store(ar);
    ar << std::int32_t(m_nKey) << m_bMinor << std::int32_t(m_nStartTick);
}

void CKeySigEvent::Load(CArchive& ar)
{
    CMusicEvent::Load(ar);
    ar >> m_nKey >> m_bMinor >> m_nStartTick;
    // The members are overwritten before this check, so an event whose load throws holds unusable
    // values.
    if (m_nKey < -CScale::kMaxAccidentals || m_nKey > CScale::kMaxAccidentals
        || !IsTickDistance(m_nStartTick) || GetOwnerId() != kKeySignatureTrackId)
        ThrowFormatError();
}

int CKeySigEvent::ReadXml(CXmlLexer& lexer)
{
    // Stays 0 when the element has no at attribute.
    int at = 0;
    lexer.ReadElement(
        "keysig",
        [&] {
            if (lexer.IsToken("at"))
                at = lexer.GetIntValue();
        },
        [&] {
            // Through SetTick rather than the field, so that the base event's tick follows.
            if (lexer.IsToken("tick"))
                SetTick(lexer.ReadInt());
            else if (lexer.IsToken("val"))
                SetKey(lexer.ReadInt());
            else if (lexer.IsToken("minor"))
                SetMinor(lexer.ReadInt() != 0);
            else
                return false;
            return true;
        });
    return at;
}

void CKeySigEvent::WriteXml(int level, CXmlWriter& writer, int at) const
{
    writer.OpenLine(level, "keysig at=\"%d\"", at);
    writer.IntElement(level + 1, "tick", GetTick());
    writer.IntElement(level + 1, "val", GetKey());
    writer.IntElement(level + 1, "minor", IsMinor() ? 1 : 0);
    writer.CloseLine(level + 1, "keysig");
}
