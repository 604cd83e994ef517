#pragma once
// The palette's page of notes and symbols ("音符·记号"): the user's choice of what the pencil
// writes, exactly one note value, rest value, repeat mark or dynamic mark, refined by a dot, a
// triplet and an accidental; F4 to F9 choose the note values, with Shift the rests. It builds the
// input event the piano roll and the tools ask for, and enables its buttons by the palette mode,
// the song and its selection: in the piano roll only note values, dot and triplet can be chosen,
// and accidentals are dropped there.
//
// The tie button ties or unties the selected notes of the selected tracks as one undo step, and
// the slur button slurs them while a score window is open; the hairpin buttons open the hairpin
// dialog for the song's selection and write its ramp of expression events into the track of the
// score's current staff row, as one undo step.
//
// User-interface thread.
#include "CDlgCrescend.h"
#include "CIconButton.h"
#include "CImageList.h"
#include "CPalettePage.h"
#include "STickRange.h"

#include <array>
#include <memory>

class CAbstractScoreItem;
class CKivDoc;
class CKivSong;
class CMidiEvent;
class CStaveNotationTrack;

class CPaletteNotePage : public CPalettePage {
public:
    enum : UINT {
        IDD = 181,
        IDC_WHOLE = 1600,  // to 1605, the thirty-second note
        IDC_THIRTY_SECOND = 1605,
        IDC_WHOLE_REST = 1606,  // to 1611
        IDC_THIRTY_SECOND_REST = 1611,
        IDC_REPEAT_FIRST = 1612,  // to 1623: the repeat types 1 to 12
        IDC_REPEAT_LAST = 1623,
        IDC_DYNAMIC_FIRST = 1624,  // to 1631: ppp to fff
        IDC_DYNAMIC_LAST = 1631,
        IDC_CRESCENDO = 1632,
        IDC_DECRESCENDO = 1633,
        IDC_SLUR = 1634,
        IDC_DOT = 1635,
        IDC_TRIPLET = 1636,
        IDC_FLAT = 1637,
        IDC_SHARP = 1638,
        IDC_NATURAL = 1639,
        IDC_TIE = 1640,
    };
    static constexpr int kButtons = IDC_TIE - IDC_WHOLE + 1;

    CPaletteNotePage();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    // F4 to F9 (with Shift the rests) choose a value as its button does; the key goes on.
    BOOL PreTranslateMessage(MSG* msg) override;

    // One of the note values 1600-1605 is chosen.
    BOOL IsNoteValueChosen() const;
    // The chosen value's length in ticks (480 a quarter).
    int GetLength() const { return m_nLength; }
    bool IsRest() const { return m_bRest; }
    bool IsDotted() const { return m_bDot; }
    bool IsTriplet() const { return m_bTriplet; }
    int GetRepeatType() const { return m_nRepeatType; }
    const SHairpinSpan& GetHairpin() const { return m_hairpin; }
    BYTE GetDynamicValue() const { return m_byDynamic; }
    // The checked button of the value group 1600-1631, 0 for none.
    UINT GetCheckedValue() const;
    // The new note or rest of the choice, or null when none of 1600-1611 is chosen.
    CMidiEvent* BuildInputEvent() const;
    // The new note of the choice a page window starts from (ResetChoice's), and the staff row's
    // symbol of it (null as BuildScoreItem's would be), which the pencil writes while the palette
    // has no window.
    static CMidiEvent* NewFirstChoiceEvent();
    static std::unique_ptr<CAbstractScoreItem> BuildFirstChoiceItem(CStaveNotationTrack* row);
    // The staff row's symbol of the choice (the caller owns it): a note of the row's kind or a
    // rest of the chosen value, else the chosen dynamic mark, else a mark of the repeat type
    // unless the song holds the most of that type. Null without a song or while it plays.
    std::unique_ptr<CAbstractScoreItem> BuildScoreItem(CStaveNotationTrack* row);
    // The tie command (also the event page's tie button): the selected notes of the selected
    // tracks that end where a note of the same track and key starts are tied, or untied when
    // tied already, as one undo step of their track (of the song when several tracks have
    // selected events). Nothing, and no step, when nothing changes.
    static void TieSelectedNotes(CKivDoc* document);
    // The slur command: in the song's selection range, else in the score's visible range, each
    // pair of selected notes of one track that follow one another at another pitch is slurred
    // (the first sounds on into the second), or unslurred when slurred already, as one undo step
    // of their track (of the song when several tracks have selected events). Nothing, and no
    // step, when no pair is found.
    static void SlurSelectedNotes(CKivDoc* document, STickRange visible);

private:
    LRESULT OnPaletteRequest(WPARAM request, LPARAM value);
    LRESULT OnEnable(WPARAM enable, LPARAM);
    int GetMode() const;
    int GetEditorKind() const;
    bool IsChecked(UINT id) const;
    void SetChecked(UINT id, bool checked);

    // The button handlers.
    void OnValue(UINT id);
    void OnRepeat(UINT id);
    void OnDynamic(UINT id);
    void OnHairpin(UINT id);
    void OnDot();
    void OnTriplet();
    void OnAccidental(UINT id);
    void OnTie();
    void OnSlur();

    // The ramp of the hairpin record (mark 3 crescendo, 4 decrescendo) into the track of the
    // score's current staff row.
    void CreateHairpin(int markType);
    // A note or rest value: length, dot and triplet, accidentals, the pencil, the announcement.
    void ChooseValue(UINT id);
    // Update code 31 for the choice (1 for a note value), the dot, triplet and accidentals off for
    // a symbol.
    void Announce(UINT id);
    // The enabling steps of PR_ENABLE and WM_ENABLE.
    void EnableControls(bool enable);
    void EnableDynamics(bool enable);
    void EnableRepeats(bool enable);
    // The buttons that follow the song's selection.
    void UpdateSelectionButtons();
    void UpdateTieButton(bool enable);
    void UpdateTriplet(bool enable);
    void UpdateAccidentals(bool enable);
    void EnableRests(bool enable);
    // Quarter note, natural, length 480, no dot, triplet or accidental.
    void ResetChoice();
    // The view of the active editor shows the pencil's new note under the mouse.
    void RefreshPencil();
    // A new note of the palette (velocity 100), or rest, of the length in ticks.
    static CMidiEvent* NewInputEvent(bool rest, int length);
    // Whether a symbol may be written on the row: with a song that does not play.
    static bool CanInputOn(const CStaveNotationTrack* row, const CKivSong* song);
    // The row's symbol for a new note, or a rest with the collision flag given, before its event
    // is set; null when the row has no note symbol.
    static std::unique_ptr<CAbstractScoreItem> NewInputItem(CStaveNotationTrack* row, bool rest, bool restCollision);

    // The length of the first choice, a quarter note.
    static constexpr int kFirstChoiceLength = 480;
    static constexpr int kInputVelocity = 100;
    int m_nLength = kFirstChoiceLength;
    bool m_bRest = false;
    bool m_bDot = false;
    bool m_bTriplet = false;
    bool m_bFlat = false;
    bool m_bSharp = false;
    bool m_bTabInput = false;
    int m_nRepeatType = 1;
    BYTE m_byDynamic = 50;
    // The hairpin dialog's last record.
    SHairpinSpan m_hairpin;
    CImageList m_noteImages;
    CImageList m_repeatImages;
    CImageList m_dynamicImages;
    std::array<CIconButton, kButtons> m_buttons;
};
