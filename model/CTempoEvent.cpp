/*
 * Carries one tempo change through the binary archive and through XML, and checks it on a binary
 * load. The start tick is held here as well as in the base class, so construction and SetTick
 * write both.
 */
#include "CTempoEvent.h"

#include "CArchive.h"
#include "CException.h"
#include "CXmlLexer.h"
#include "CXmlWriter.h"

namespace {
constexpr int kTempoTrackId = -1;
}

CTempoEvent::CTempoEvent() : CTempoEvent(0, 0) {}

CTempoEvent::CTempoEvent(int tempo, int startTick) : m_nTempo(tempo), m_nStartTick(startTick)
{
    m_nTick = startTick;
    SetOwnerId(kTempoTrackId);
}

void CTempoEvent::SetTick(int tick)
{
    CMusicEvent::SetTick(tick);
    m_nStartTick = tick;
}

void CTempoEvent::Store(CArchive& ar) const
{
    CMusicEvent::Store(ar);
    ar << std::int32_t(m_nTempo) << std::int32_t(m_nStartTick);
}

void CTempoEvent::Load(CArchive& ar)
{
    // The base part comes first, in the order Store wrote it.
    CMusicEvent::Load(ar);
    ar >> m_nTempo >> m_nStartTick;
    // Wherever the record comes from, a tempo must let time pass.
    if (!IsTempo(m_nTempo) || !IsTickDistance(m_nStartTick) || GetOwnerId() != kTempoTrackId)
        ThrowFormatError();
}

int CTempoEvent::ReadXml(CXmlLexer& lexer)
{
    // Stays 0 when the element has no "at"; it goes back to the caller and is not kept in the
    // event.
    int at = 0;
    lexer.ReadElement(
        "tempo",
        [&] {
            if (lexer.IsToken("at"))
                at = lexer.GetIntValue();
        },
        [&] {
            // Goes through SetTick so that both copies of the tick agree.
            if (lexer.IsToken("tick"))
                SetTick(lexer.ReadInt());
            else if (lexer.IsToken("val"))
                SetTempo(lexer.ReadInt());
            else
                return false;
            return true;
        });
    return at;
}

void CTempoEvent::WriteXml(int level, CXmlWriter& writer, int at) const
{
    writer.OpenLine(level, "tempo at=\"%d\"", at);
    writer.IntElement(level + 1, "tick", GetTick());
    writer.IntElement(level + 1, "val", GetTempo());
    writer.CloseLine(level + 1, "tempo");
}
