#pragma once
// The chord tools pane (the chord-judgement form, command 33108) of the piano and score windows:
// a column of buttons (judge, input, audition, solo audition, close) beside the chord-judgement
// strip, which stands under the editor's bars.
//
// - Judge asks for the range (the locator range, or the whole song) and lets the strip judge it.
// - Input writes the chosen chords into the chord-name track, replacing the names within the span
//   of the new ones, and, when the input dialog asks for it, their chord tones into a MIDI track,
//   as one undo step; nothing produced records nothing.
// - Audition and solo audition put the chord tones into the input dialog's track for a moment,
//   play the judged range through the modal CChordTestDlg (the track heard whatever its mute,
//   or alone), then take it all back: the song, its undo history, its position and the tracks'
//   solo states are as they were.
// - Close hides the pane through the main window's 33108.
// Until a judgement is made only judge and close work; while the song plays only close does.
//
// The pane keeps the height it was made with whatever height the split view gives it.
// User-interface thread.
#include "CChordCheckView.h"
#include "CChordPane.h"
#include "CFormView.h"
#include "CRuntimeClass.h"
#include "STickRange.h"

#include <memory>

class CKivDoc;
class CWndNotifyTarget;

class CChordFormView : public CFormView, public CChordPane {
    DECLARE_DYNCREATE(CChordFormView)
public:
    enum : UINT {
        IDD = 2856,
        IDC_JUDGE = 3272,
        IDC_INPUT = 3273,
        IDC_AUDITION = 3274,
        IDC_SOLO = 3275,
        IDC_CLOSE = 3287,
        IDC_STRIP = 1593,
    };
    // The pane's height: four candidate rows (26 pixels each, and two more below them) beside the
    // button column.
    static constexpr int kHeight = 106;

    CChordFormView();
    ~CChordFormView() override;

    void SetStripLeft(int left) override;
    void AttachToView(CKivView* view) override;
    int GetStripLeft() const { return m_nStripLeft; }
    CChordCheckView& GetStrip() { return m_strip; }
    STickRange GetJudgedRange() const { return m_judged; }
    bool IsJudged() const { return m_bJudged; }

    void OnJudge();
    void OnInput();
    void OnAudition() { Audition(false); }
    void OnSoloAudition() { Audition(true); }
    void OnCloseButton();

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;

protected:
    CRect GetControlArea(int cx, int cy) const override;
    int OnCreate(void* createStruct) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnDestroy() override;

private:
    CKivDoc* GetKivDoc() const;
    void Audition(bool solo);
    void EnableCommands(bool judge, bool others);
    void OnZoomHorz(UINT) { Invalidate(TRUE); }
    LRESULT OnPlayerNotify(WPARAM code, LPARAM value);

    CChordCheckView m_strip;
    int m_nCreationHeight = kHeight;
    int m_nStripLeft = 0;
    STickRange m_judged;
    bool m_bJudged = false;
    std::unique_ptr<CWndNotifyTarget> m_pListener;
};
