#pragma once
// The view of the event-list frame: the event list of one track of the song, which is a MIDI
// track (everything of CMidiEventListView), the tempo track (beats per minute), the
// time-signature track or the master-volume track. It picks its track when it opens (the song's
// active track, else its first MIDI track), follows the track list (hint 22), steps through the
// tracks it can show, and enables the edit commands from the tool, the player, the selection and
// the clipboard.
//
// Tempo and time-signature changes typed into the list, or made with Enter or the signature
// dialog, are each one undo step of the whole song (a moved signature moves bars in every
// track); one that would take the song past bar 999 is refused with message 408 and records
// nothing. User-interface thread.
#include <functional>
#include <vector>

#include "CKivSong.h"
#include "CMidiEventListView.h"

class CBeatEvent;
class CCmdUI;

class CEventListView : public CMidiEventListView {
public:
    // The lowest and highest tempo typed, in beats per minute.
    static constexpr int kMinBpm = 20;
    static constexpr int kMaxBpm = 300;
    static constexpr int kMicrosecondsPerMinute = 60000000;

    CEventListView();

    // The list mode that shows a track kind; -1 for a kind the list never shows.
    static int ModeOfKind(int kind);

    int GetColumnFormat(int col) const override;
    int GetExtraColumnCount() const override;
    CString GetColumnTitle(int col) const override;
    void InsertAfterFocus() override;
    // Through the display order, passing over the tracks of other kinds; the first and the last
    // track are where it stops.
    void StepTrack(int delta) override;
    // A track of kind 0, 1, 2 (MIDI), 5 (tempo), 7 (time signature) or 10 (master volume).
    void ShowTrack(int id) override;
    void GetEditRange(int col, int& minimum, int& maximum, const CMusicEvent* event) const override;
    // In the time-signature list only the measure is chosen.
    bool AskPosition(CMBT& position, int mode) override;
    void SetupColumns() override;
    void BuildRows() override;
    // The time-signature dialog on the row's signature; true on its columns 3 and 4.
    bool EditTimeSignature(int row, int col);

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    void OnUpdateEditCommand(CCmdUI* ui);
    void OnUpdateTrackStep(CCmdUI* ui);

protected:
    void SyncSelection(LPARAM hint, CObject* hintObject) override;
    void FillTimeCell(const CMusicEvent* event, SGridItem& item) override;
    void FillTypeCell(const CMusicEvent* event, SGridItem& item) override;
    void FillGateCell(const CMusicEvent* event, SGridItem& item) override;
    void OnGridDblClk(NMHDR* hdr, LRESULT* result) override;
    void OnGridEndEdit(NMHDR* hdr, LRESULT* result) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnContextMenu(CWnd* wnd, CPoint screenPoint) override;

    void BuildBeatRows();
    void BuildTempoRows();
    void BuildVolumeRows();
    // A typed tempo or a moved tempo or time signature (the tempo and time-signature lists).
    void EndConductorEdit(int row, int col, int number);
    // One undo step of the whole song for the signatures' edits; refused past bar 999 (message
    // 408), which records nothing. The other views hear of the bars (the signature's word).
    bool EditSignatures(const std::vector<STimeSignatureEdit>& edits, const CBeatEvent& beat);
    // One undo step of the whole song for a change of the tempo map over [from, to]; the other
    // views hear of the tempos, of every track when the song's end moved.
    void EditTempos(const std::function<void()>& change, int from, int to);
    // Tells the main window which track the list shows (its track list marks it).
    void AnnounceShownTrack();
    // The display order of the tracks the list can show.
    std::vector<int> ShowableTrackIds() const;
};
