/*
 * Implements what all tracks share: an id from one counter, the binary and text records, and
 * lookup in a track list. Both records carry the kind but not the id, so a loaded track keeps the
 * id it was built with. Load checks the stored kind against that id, so a special id must be set
 * before loading.
 */
#include "CTrack.h"

#include <algorithm>
#include <iterator>

#include "CArchive.h"
#include "CException.h"
#include "CXmlLexer.h"
#include "CXmlWriter.h"

int CTrack::s_nNextId = 0;

const char* GetSpecialTrackName(int id)
{
    // Ordered by id from -1 downward, so -1 - id is the index: -1 gives 0 and -11 gives 10. A new
    // special id needs its name at the matching place.
    static const char* const names[] = {
        "调子", "调", "拍子", "主音量", "备注", "歌词",
        "代码名", "反复记号", "强弱记号", "tab", "音色",
    };
    if (id > STI_TEMPO || id < STI_TONE)
        return nullptr;
    return names[-1 - id];
}

CTrack::CTrack(int kind) : m_nId(s_nNextId++), m_nKind(kind) {}

CTrack::CTrack(const CString& name, int kind) : m_nId(s_nNextId++), m_nKind(kind), m_strName(name)
{
}

CTrack::CTrack(const CTrack& other)
    : m_nId(s_nNextId++),
      m_nKind(other.m_nKind),
      m_strName(other.m_strName),
      m_strComment(other.m_strComment),
      m_bSelected(other.m_bSelected),
      m_bLocked(other.m_bLocked)
{
}

void CTrack::Store(CArchive& ar) const
{
    ar << std::int32_t(m_nKind) << m_strName << m_strComment << m_bLocked << m_bSelected;
}

void CTrack::Load(CArchive& ar)
{
    // Read into a local so that a refused kind never reaches m_nKind. The tempo track, id -1,
    // accepts only 5; a track with id 0 accepts 0, 1 or 2.
    std::int32_t kind = 0;
    ar >> kind >> m_strName >> m_strComment >> m_bLocked >> m_bSelected;
    // A special track is what it is for good; an ordinary one is a staff, drum or TAB string.
    if (m_nId < 0 ? kind != m_nKind : !IsMidiKind(kind))
        ThrowFormatError();
    m_nKind = kind;
}

void CTrack::ReadXml(CXmlLexer& lexer)
{
    // Reading a known child also consumes its end tag; returning false leaves an unknown child for
    // the lexer to note and skip.
    lexer.ReadElement(
        "track",
        [&] {
            if (lexer.IsToken("type"))
                SetKind(lexer.GetIntValue());
        },
        [&] {
            if (lexer.IsToken("name"))
                m_strName = lexer.ReadText();
            else if (lexer.IsToken("comment"))
                m_strComment = lexer.ReadText();
            else if (lexer.IsToken("selected"))
                m_bSelected = lexer.ReadInt() != 0;
            else if (lexer.IsToken("locked"))
                m_bLocked = lexer.ReadInt() != 0;
            else
                return false;
            return true;
        });
}

void CTrack::WriteXml(int level, CXmlWriter& writer) const
{
    writer.OpenLine(level, "track type=\"%d\"", m_nKind);
    writer.TextElement(level + 1, "name", m_strName);
    if (!m_strComment.IsEmpty())
        writer.TextElement(level + 1, "comment", m_strComment);
    writer.IntElement(level + 1, "locked", m_bLocked ? 1 : 0);
    writer.IntElement(level + 1, "selected", m_bSelected ? 1 : 0);
    writer.CloseLine(level + 1, "track");
}

CTrack* FindTrackById(const CTrackList& list, int id)
{
    auto it = std::find_if(list.begin(), list.end(), [id](CTrack* t) { return t->GetId() == id; });
    return it == list.end() ? nullptr : *it;
}

CTrack* GetTrackAt(const CTrackList& list, int index)
{
    // std::next does no bounds check of its own, and it walks the list node by node.
    if (index < 0 || size_t(index) >= list.size())
        return nullptr;
    return *std::next(list.begin(), index);
}

CTrackList::iterator FindTrackNodeById(CTrackList& list, int id)
{
    return std::find_if(list.begin(), list.end(), [id](CTrack* t) { return t->GetId() == id; });
}

void DeleteAllTracks(CTrackList& list)
{
    for (CTrack* track : list)
        delete track;
    list.clear();
}
