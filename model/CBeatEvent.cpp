#include "CBeatEvent.h"

#include "CArchive.h"
#include "CException.h"
#include "CXmlLexer.h"
#include "CXmlWriter.h"

namespace {
constexpr int kTimeSignatureTrackId = -3;
}

CBeatEvent::CBeatEvent() : CBeatEvent(0, 0, 0) {}

CBeatEvent::CBeatEvent(int numerator, int denominator, int startTick)
    : m_nNumerator(numerator), m_nDenominator(denominator), m_nStartTick(startTick)
{
    SetOwnerId(kTimeSignatureTrackId);
}

void CBeatEvent::Store(CArchive& ar) const
{
    CMusicEvent::Store(ar);
    ar << std::int32_t(m_nNumerator) << std::int32_t(m_nDenominator) << std::int32_t(m_nStartTick);
}

void CBeatEvent::Load(CArchive& ar)
{
    CMusicEvent::Load(ar);
    ar >> m_nNumerator >> m_nDenominator >> m_nStartTick;
    // Wherever the record comes from (a song file, a snapshot, the clipboard), a signature
    // without beats or with more than a MIDI file's byte holds, a beat no dialog or file gives, a
    // start outside the song's ticks or a signature of another track is no signature of ours.
    constexpr int kMostBeats = 255;
    constexpr int kLongestBeat = 128;
    const bool powerOfTwo = m_nDenominator >= 1 && m_nDenominator <= kLongestBeat
                         && (m_nDenominator & (m_nDenominator - 1)) == 0;
    if (m_nNumerator < 1 || m_nNumerator > kMostBeats || !powerOfTwo || !IsTickDistance(m_nStartTick)
        || GetOwnerId() != kTimeSignatureTrackId)
        ThrowFormatError();
}

int CBeatEvent::ReadXml(CXmlLexer& lexer)
{
    int at = 0;
    lexer.ReadElement(
        "BeatEvent",
        [&] {
            if (lexer.IsToken("at"))
                at = lexer.GetIntValue();
        },
        [&] {
            if (lexer.IsToken("tick"))
                SetTick(lexer.ReadInt());
            else if (lexer.IsToken("nom"))
                SetNumerator(lexer.ReadInt());
            else if (lexer.IsToken("denom"))
                SetDenominator(lexer.ReadInt());
            else
                return false;
            return true;
        });
    return at;
}

void CBeatEvent::WriteXml(int level, CXmlWriter& writer, int at) const
{
    writer.OpenLine(level, "beat at=\"%d\"", at);
    writer.IntElement(level + 1, "tick", GetTick());
    writer.IntElement(level + 1, "nom", GetNumerator());
    writer.IntElement(level + 1, "denom", GetDenominator());
    writer.CloseLine(level + 1, "beat");
}
