#pragma once
// The root of every lane of a song: ordinary MIDI tracks and the conductor and notation lanes
// alike. A track has an identity (its id), a kind, a name, a comment and two flags.
//
// Ids: every constructor, the copy constructor included, takes the next value of s_nNextId, so a
// copy never shares its source's id. Special tracks then overwrite theirs with a fixed negative
// ESpecialTrackId; they still use up a counter value. Ids are not stored: the counter goes back to
// 0 for a new song, a song load and a Standard MIDI File import, which renumbers the ordinary
// tracks 0..n-1.
//
// Threads: user-interface thread, song lock held for every change (see CSong.h).
#include <list>

#include "CString.h"

class CArchive;
class CXmlLexer;
class CXmlWriter;

enum ETrackKind : int {
    TK_MIDI = 0,        // ordinary MIDI track (staff notation); also the dynamics track
    TK_DRUM = 1,        // drum staff
    TK_TAB_STRING = 2,  // one of the six string tracks under the guitar TAB
    TK_MEMO = 3,
    TK_CODE_NAME = 4,   // chord names
    TK_TEMPO = 5,
    TK_LYRICS = 6,
    TK_BEAT = 7,        // time signatures
    TK_KEYSIG = 8,
    TK_REPEAT = 9,
    TK_VOLUME = 10,     // master volume
    TK_TAB = 11,        // the guitar TAB staff
    TK_TONE = 12,
};

// The kinds whose notes play: ordinary, drum and TAB string tracks.
inline bool IsMidiKind(int kind)
{
    return kind == TK_MIDI || kind == TK_DRUM || kind == TK_TAB_STRING;
}

enum ESpecialTrackId : int {
    STI_TEMPO = -1,
    STI_KEYSIG = -2,
    STI_BEAT = -3,
    STI_VOLUME = -4,
    STI_MEMO = -5,
    STI_LYRICS = -6,
    STI_CODE_NAME = -7,
    STI_REPEAT = -8,
    STI_DYNAMICS = -9,
    STI_TAB = -10,
    STI_TONE = -11,
};

// The default name of a special track; null for any id outside -11..-1.
const char* GetSpecialTrackName(int id);

class CTrack {
public:
    // The process-wide id counter (user-interface thread).
    static int s_nNextId;

    explicit CTrack(int kind);
    CTrack(const CString& name, int kind);
    // Kind, name, comment and both flags; a new id from the counter.
    CTrack(const CTrack& other);
    CTrack& operator=(const CTrack&) = delete;
    virtual ~CTrack() = default;

    int GetId() const { return m_nId; }
    virtual void SetId(int id) { m_nId = id; }
    int GetKind() const { return m_nKind; }
    virtual void SetKind(int kind) { m_nKind = kind; }
    // A new default object of the same class; a copy of the same class. The caller owns both.
    virtual CTrack* CreateEmpty() const = 0;
    virtual CTrack* Clone() const = 0;
    // The text form: the "track" element with kind, name, comment and both flags; the id is not
    // written. ReadXml reads the element after its start tag.
    virtual void ReadXml(CXmlLexer& lexer);
    virtual void WriteXml(int level, CXmlWriter& writer) const;

    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }
    CString GetComment() const { return m_strComment; }
    void SetComment(const CString& comment) { m_strComment = comment; }
    bool IsSelected() const { return m_bSelected; }
    void SetSelected(bool selected) { m_bSelected = selected; }
    bool IsLocked() const { return m_bLocked; }
    void SetLocked(bool locked) { m_bLocked = locked; }

    // Kind, name, comment, locked, selected; the id is not stored. Load refuses (format error) a
    // kind that a special track (negative id) does not have, and on an ordinary track any kind
    // but a staff, drum or TAB string track.
    virtual void Store(CArchive& ar) const;
    virtual void Load(CArchive& ar);

private:
    int m_nId;
    int m_nKind;
    CString m_strName;
    CString m_strComment;
    bool m_bSelected = false;
    bool m_bLocked = false;
};

// The song's tracks in the order it added them; the list owns them through DeleteAllTracks.
using CTrackList = std::list<CTrack*>;

CTrack* FindTrackById(const CTrackList& list, int id);
// Null when the 0-based index is not below the list's length.
CTrack* GetTrackAt(const CTrackList& list, int index);
// The list position of the first track with the id, or end().
CTrackList::iterator FindTrackNodeById(CTrackList& list, int id);
// Deletes every track through its own destructor and empties the list.
void DeleteAllTracks(CTrackList& list);
