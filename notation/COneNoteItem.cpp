/*
 * Works out how a sounding note is written on its staff and keeps the links to its slur partners.
 * Binding an event runs the spelling, which stores the display note, the sign and whether the key
 * accounts for it; later questions about step, automatic stem and visible sign read those results.
 * The staff must therefore be known when the event is bound, or the sounding note is shown
 * unspelled. Slur links are raw pointers held at both ends, so relinking or destroying a note has
 * to clear the other end.
 */
#include "COneNoteItem.h"

#include "CMidiEvent.h"
#include "CStaffPitchMap.h"
#include "EventUtils.h"
#include "NoteValueTable.h"

// A copied slur pointer would dangle: the partner points back at the original, so its destructor
// could not clear the copy's.
COneNoteItem::COneNoteItem(const COneNoteItem& other)
    : CAbstractScoreItem(other),
      m_nDisplayNote(other.m_nDisplayNote),
      m_nAccidental(other.m_nAccidental),
      m_nGlyph(other.m_nGlyph),
      m_glyphSize(other.m_glyphSize),
      m_nGlyphAscent(other.m_nGlyphAscent),
      m_nHeadWidth(other.m_nHeadWidth),
      m_nHeadHeight(other.m_nHeadHeight),
      m_nHeadOffset(other.m_nHeadOffset),
      m_nStemLength(other.m_nStemLength),
      m_bSpelledByKey(other.m_bSpelledByKey),
      m_bTripletMark(other.m_bTripletMark)
{
}

COneNoteItem::~COneNoteItem()
{
    // The back link is tested because the partner may have been joined to another note since.
    if (m_pSlurFrom && m_pSlurFrom->m_pSlurTo == this)
        m_pSlurFrom->m_pSlurTo = nullptr;
    if (m_pSlurTo && m_pSlurTo->m_pSlurFrom == this)
        m_pSlurTo->m_pSlurFrom = nullptr;
}

std::unique_ptr<CAbstractScoreItem> COneNoteItem::Clone() const
{
    return std::make_unique<COneNoteItem>(*this);
}

void COneNoteItem::SetEvent(CMidiEvent* event)
{
    CAbstractScoreItem::SetEvent(event);
    // A null event leaves the last spelling and triplet mark in place.
    if (event) {
        m_bTripletMark = HasNoteAttribute7(event);
        ComputeSpelling(*event);
    }
}

void COneNoteItem::TakeNoteOf(const COneNoteItem& other)
{
    BindEvent(other.GetEvent());
    SetStem(other.GetStem());
    m_nDisplayNote = other.m_nDisplayNote;
    m_nAccidental = other.m_nAccidental;
    m_bSpelledByKey = other.m_bSpelledByKey;
    m_bTripletMark = other.m_bTripletMark;
}

int COneNoteItem::GetEventStem() const
{
    const int stem = CAbstractScoreItem::GetEventStem();
    // Automatic is resolved from the display note, so spelling comes first. Without a staff the 2
    // is returned as it is, and drawing takes any nonzero stem as down.
    if (stem != 2 || !GetStaff())
        return stem;
    return GetStaff()->IsStemDown(m_nDisplayNote) ? 1 : 0;
}

int COneNoteItem::GetEventNote() const
{
    return GetEvent() ? GetEvent()->GetA() : 0;
}

int COneNoteItem::GetStep() const
{
    return GetStaff() ? GetStaff()->NoteToStep(m_nDisplayNote) : 0;
}

void COneNoteItem::SetBeamState(bool beamed, int anchorNote, int tupletNote)
{
    // A member beamed with anchor 60 keeps it when called again with true and 64; it must be
    // unbeamed first.
    if (beamed == m_bBeamed)
        return;
    m_bBeamed = beamed;
    m_nStemAnchorNote = anchorNote;
    m_nTupletNumberNote = tupletNote;
}

bool COneNoteItem::HasSharpOrFlat() const
{
    if (GetFlag39() && GetEvent()) {
        // The cast makes a stored byte of 0xFF read as -1, a flat.
        const int choice = static_cast<signed char>(GetEvent()->GetEnh());
        return choice == 1 || choice == -1;
    }
    return m_nAccidental == kSharp || m_nAccidental == kFlat;
}

bool COneNoteItem::ShowsAccidental() const
{
    if (GetFlag39()) {
        const int choice = GetEvent() ? static_cast<signed char>(GetEvent()->GetEnh()) : 0;
        return choice == 1 || choice == -1 || m_nAccidental == kNatural;
    }
    return (m_nAccidental == kSharp || m_nAccidental == kFlat || m_nAccidental == kNatural) && !m_bSpelledByKey;
}

bool COneNoteItem::IsTripletNote() const
{
    if (GetFlag39())
        return NoteValueTable::IsTripletRow(NoteValueTable::FindRow(GetLength()));
    return m_bTripletMark;
}

bool COneNoteItem::ShowsTupletNumber() const
{
    // A length of a triplet's row alone makes no triplet: straight notes played short come in
    // with such lengths off the triplet grid, and read as their plain values without the "3".
    return IsTripletNote() && NoteValueTable::IsTripletRow(NoteValueTable::FindRow(GetLength()))
        && (GetFlag39() || m_nStemAnchorNote == -1 || m_nDisplayNote == m_nTupletNumberNote);
}

void COneNoteItem::SetSlurFrom(CAbstractScoreItem* item)
{
    auto* partner = item && item->IsNoteKind() ? static_cast<COneNoteItem*>(item) : nullptr;
    if (partner == m_pSlurFrom)
        return;
    if (m_pSlurFrom && m_pSlurFrom->m_pSlurTo == this)
        m_pSlurFrom->m_pSlurTo = nullptr;
    m_pSlurFrom = partner;
    // The own pointer is set before the call. The partner then releases the note its slur ended at
    // before, and does not call back.
    if (partner)
        partner->SetSlurTo(this);
}

// Sets this end of the link alone; a link known to both notes is made through SetSlurFrom on the
// later note.
void COneNoteItem::SetSlurTo(CAbstractScoreItem* item)
{
    auto* partner = item && item->IsNoteKind() ? static_cast<COneNoteItem*>(item) : nullptr;
    if (partner == m_pSlurTo)
        return;
    if (m_pSlurTo && m_pSlurTo->m_pSlurFrom == this)
        m_pSlurTo->m_pSlurFrom = nullptr;
    m_pSlurTo = partner;
}

void COneNoteItem::ComputeSpelling(const CMidiEvent& event)
{
    const int note = event.GetA();
    m_nAccidental = kNoAccidental;
    m_bSpelledByKey = false;
    const CStaffPitchMap* staff = GetStaff();
    if (!staff) {
        m_nDisplayNote = note;
        return;
    }
    bool natural = false, changed = false;
    m_nDisplayNote = staff->SpellNoteInKey(note, GetTick(), &natural, &changed);
    m_bSpelledByKey = changed;
    const int choice = static_cast<signed char>(event.GetEnh());
    if (choice == kSharp || choice == kFlat) {
        m_nAccidental = choice;
        // The step that the chosen sign needs: one below the sounding note for a sharp, one
        // above for a flat, counted from where the key put the note.
        const int shift = choice + (m_nDisplayNote - note);
        // The result is the sounding note less the choice. Note 61 as a sharp, left at 61 by the
        // key, gives shift 1 and display note 60; already put at 60, shift 0 leaves it there with
        // its key flag. As a flat from 61, shift -1 gives 62.
        m_nDisplayNote -= shift;
        // A sign the key does not give is drawn.
        if (shift != 0)
            m_bSpelledByKey = false;
    } else {
        // With no choice stored, the sign follows the sounding note while the display note stays
        // where the key put it.
        bool sharp = false;
        staff->NoteToStep(note, &sharp);
        m_nAccidental = sharp ? kSharp : kNoAccidental;
    }
    if (m_nAccidental == kNoAccidental && natural)
        m_nAccidental = kNatural;
}

CString COneNoteItem::Describe() const
{
    const CMidiEvent* event = GetEvent();
    const int eventNote = event && event->GetKind() == MEK_NOTE ? event->GetA() : -1;
    return FormatString("%s\r\nNote:%d(%d)[%s] Slur:[From:%p To:%p]", CAbstractScoreItem::Describe().c_str(),
                        m_nDisplayNote, eventNote, NoteValueTable::GetNoteName(GetLength()).c_str(),
                        static_cast<const void*>(m_pSlurFrom), static_cast<const void*>(m_pSlurTo));
}
