#pragma once
// The program's main window: the MDI frame of the editors with its menu, the six toolbars in one
// row (file, editor, mode, player, locator, grid), the track list at the left and the status bar
// with its progress bar. It follows the active document for the document (CMainFrameLink), turns
// the player's notices into the locator's position and the bars' state, commits a recorded take
// into the song as one undo step when recording stops, blinks and applies the document's edit
// requests on its timer, opens dropped files, and keeps its bar layout and placement in the
// profile. It owns the tool windows (palette, mixer, keyboard and guitar tools, ToolWindows.h).
// User-interface thread; the player's notices arrive as posted messages.
#include "CGridToolBar.h"
#include "CLocatorToolBar.h"
#include "CMDIFrameWnd.h"
#include "CMainFrameLink.h"
#include "CNotifyTarget.h"
#include "CProgressBar.h"
#include "CProgressTarget.h"
#include "CStatusBar.h"
#include "CToolBar.h"
#include "CTrackListBar.h"
#include "ToolWindows.h"

#include <atomic>
#include <climits>
#include <memory>

class CEventList;
class CKivView;
class CMidiTrack;
class CTrack;

// MIDI alerts of the engine wait (CMainFrame::QueueMidiAlert); the main window shows them.
constexpr UINT WM_KIV_MIDI_ALERT = WM_APP + 103;

class CMainFrame : public CMDIFrameWnd, public CMainFrameLink, public CNotifyTarget, public CProgressTarget {
public:
    // Any thread: a MIDI alert for the main window (its handle, null when there is none) to
    // show. The text waits here, not in the posted message, so that an alert posted as the
    // window goes is freed with the rest.
    static void QueueMidiAlert(HWND frame, const CString& text, int kind);
    // Bar ids.
    enum : UINT {
        ID_FILE_BAR = 0xE806, ID_EDITOR_BAR = 0xE807, ID_MODE_BAR = 0xE808, ID_PLAYER_BAR = 0xE809,
        ID_LOCATOR_BAR = 0xE80A, ID_GRID_BAR = 0xE80B, ID_TRACK_LIST_BAR = 201,
    };
    static constexpr UINT_PTR kBlinkTimer = 256;
    // The profile name of the bar layout (ResetBarState wipes it when no placement is stored).
    static constexpr const char* kBarStateName = "KIVSUITE_TOOLBAR";

    CMainFrame();
    ~CMainFrame() override;

    CKivDoc* GetActiveKivDocument() const { return m_pActiveDoc; }

    // ---- CMainFrameLink ----
    void SetActiveDocument(CKivDoc* document) override;
    void UpdateTitle() override;
    int GetEditorKind() const override { return m_nEditorKind; }
    void SetEditorKind(int kind) override;
    void ActivateMainWindow() override;
    CNotifyTarget* GetPlayerListener() override { return this; }
    CProgressTarget* GetProgressTarget() override { return this; }
    void HideProgress() override;
    void EmptyClipboard() override;
    void CommitRecording() override;
    void SetPlayedRange(int startTick, int endTick) override;
    void PostCommand(UINT commandId) override;
    bool IsToolWindowActive() const override;
    void SetGridState(int gridSnap, bool shown) override;
    void SetLocatorPosition(int tick) override;
    UINT StartCallbackTimer(UINT periodMs, int count, CEditRequest* request) override;
    void StopCallbackTimer() override;
    bool HasEditorView(int kind) const override;
    int GetPianoCaretKey() const override;
    void ClearEditorSelections() override;
    void NotifyActiveViewLocate(int tick) override;
    int GetScoreLayoutMode() const override;
    void SetScoreLayoutMode(int mode) override;
    bool SendToEditorView(int kind, UINT commandId) override;
    bool UpdateEditorViewCommand(int kind, CCmdUI* ui) override;
    void RefreshEditorScrollBars(int kind) override;
    bool IsTrackListSender(const CView* sender) const override;
    void UpdateTrackRow(int trackId) override;
    void RefreshTrackList(bool rebuild) override;
    void RefreshMixerStrips() override;
    void RelayoutMixer(bool rebuild) override;
    bool IsPaletteCreated() const override;
    void ClosePalette() override;
    void SetPaletteScoreInputMethod(int method) override;
    void PaletteSelectionChanged(CKivSong* song) override;
    bool IsKeyboardToolOpen() const override { return m_pKeyboard != nullptr; }
    void ShowKeyboardTool() override;
    bool CloseKeyboardTool() override;
    void NotifyKeyboardTool(CView* sender, LPARAM hint, CObject* hintObject) override;
    bool IsGuitarToolOpen() const override { return m_pGuitar != nullptr; }
    void OpenGuitarTool() override;
    bool CloseGuitarTool() override;
    void NotifyGuitarTool(CView* sender, LPARAM hint, CObject* hintObject) override;

    // ---- CNotifyTarget (any thread) and CProgressTarget ----
    BOOL PostNotify(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SendProgress(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- Other callers ----
    // The active document's first view in an editor of the kind, or null.
    CView* FindEditorView(int kind) const;
    // The time-axis view of the score (kind 1) or the piano roll (kind 2) of the active document:
    // the one whose caret, layout mode and scroll bars the document asks about; null without one.
    CKivView* FindEditorTimeView(int kind) const;
    // The track the piano roll edits (kind 2) or the event list shows (kind 3), as the editor last
    // told it (WM_KIV_CURRENT_TRACK); the track list selects it when that editor becomes active.
    CTrack* GetEditorTrack(int kind) const;
    bool IsEditorViewVisible(int kind) const;
    bool IsKeyboardToolActive() const { return m_pKeyboard && m_pKeyboard->IsActiveWindow(); }
    // The played range of the current run: start, end, lowest and highest position reached.
    int GetPlayStartTick() const { return m_nPlayStart; }
    int GetPlayEndTick() const { return m_nPlayEnd; }
    int GetLowestTick() const { return m_nLowest; }
    int GetHighestTick() const { return m_nHighest; }
    int GetCurrentPosition() const { return m_nCurrentPos; }
    // Child frames wholly outside the client area come back to its origin.
    void RecalcLayout(BOOL notify = TRUE) override;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // The bars (the tests look at them).
    CStatusBar m_wndStatusBar;
    CToolBar m_wndFileBar;
    CGridToolBar m_wndGridBar;
    CToolBar m_wndModeBar;
    CToolBar m_wndPlayerBar;
    CToolBar m_wndEditorBar;
    std::unique_ptr<CLocatorToolBar> m_pLocatorBar;
    CTrackListBar m_wndTrackList;
    CProgressBar m_progress;

protected:
    int OnCreate(void* createStruct) override;
    void OnClose() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    LRESULT OnPlayerNotify(WPARAM code, LPARAM value);
    LRESULT OnProgress(WPARAM percent, LPARAM);
    LRESULT OnCurrentTrack(WPARAM trackId, LPARAM);
    LRESULT OnDropFiles(WPARAM drop, LPARAM);
    LRESULT OnMidiAlert(WPARAM, LPARAM);
    BOOL CreateToolBar(CToolBar& bar, UINT id, UINT resourceId, UINT captionId, DWORD style);
    // The toolbars' tool tips, off while the song plays.
    void EnableBarToolTips(bool enable);
    // Commits one record track's take (the keyboard and guitar tools' notes added); answers
    // whether events past the bar limit were dropped.
    bool CommitTake(CMidiTrack& track, int barLimit, bool& overflowShown);

    // Commands and their updates.
    void OnViewPalette();
    void OnUpdateViewPalette(CCmdUI* ui);
    void OnViewMixer();
    void OnUpdateViewMixer(CCmdUI* ui);
    void OnViewKeyboardTool();
    void OnUpdateViewKeyboardTool(CCmdUI* ui);
    void OnViewGuitarTool();
    void OnUpdateViewGuitarTool(CCmdUI* ui);
    void OnViewTrackList();
    void OnUpdateViewTrackList(CCmdUI* ui);
    void OnViewToolBar(UINT id);
    void OnUpdateViewToolBar(CCmdUI* ui);
    void OnEditTool(UINT id);
    void OnUpdateEditTool(CCmdUI* ui);
    void OnDrumSetAssign();
    void OnUpdateDrumSetAssign(CCmdUI* ui);
    void OnMidiPortSettings();
    CToolBar* BarOfCommand(UINT id);

    std::atomic<HWND> m_hNotifyTarget{nullptr};  // the window the player's notices are posted to
    int m_nEditorKind = 0;
    // The track id each editor kind last reported; kNoEditorTrack: none yet.
    static constexpr int kNoEditorTrack = INT_MIN;
    int m_editorTrackIds[4] = {kNoEditorTrack, kNoEditorTrack, kNoEditorTrack, kNoEditorTrack};
    CKivDoc* m_pActiveDoc = nullptr;
    bool m_bMinimized = false;
    bool m_bMixerNotCreated = true;
    std::unique_ptr<CPaletteLink> m_pPalette;
    std::unique_ptr<CMixerLink> m_pMixer;
    std::unique_ptr<CKeyboardToolLink> m_pKeyboard;
    std::unique_ptr<CGuitarToolLink> m_pGuitar;
    int m_nPlayStart = 0;
    int m_nPlayEnd = 0;
    int m_nLowest = 0;
    int m_nHighest = 0;
    int m_nCurrentPos = 0;
    UINT_PTR m_nTimerId = 0;
    int m_nTimerTicks = 0;
    CEditRequest* m_pRequest = nullptr;
    bool m_bRequest = false;
};
