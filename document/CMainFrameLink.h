#pragma once
// What the document asks of the main frame, and through it of the application, the track list,
// the tool windows and the editor views. The document may not include those windows, so the
// application fills this interface (its CMainFrame) and hands it to every document it makes;
// tests hand in a recording fake.
//
// Every call comes on the user-interface thread. A call about a window or tool that does not
// exist does nothing (and a question about it answers false, 0 or -1).
#include "CString.h"
#include "WinTypes.h"

class CCmdUI;
class CEditRequest;
class CKivDoc;
class CKivSong;
class CNotifyTarget;
class CObject;
class CProgressTarget;
class CView;

// The progress message of an import or export (wParam the percent 0 to 100).
constexpr UINT WM_KIV_PROGRESS = 0x8000 + 100;
// An editor tells the main frame its current track (wParam the track's id); the track list and the
// palette follow.
constexpr UINT WM_KIV_CURRENT_TRACK = 0x8000 + 101;
// Sent to the score and piano-roll views: clear your own selection marks and redraw.
constexpr UINT WM_KIV_CLEAR_SELECTION = 0x8000 + 102;

class CMainFrameLink {
public:
    // ---- The frame ----
    // The document the frame and its bars, tools and locator follow (null: none).
    virtual void SetActiveDocument(CKivDoc* document) = 0;
    // The window caption: the frame's title and the active document's.
    virtual void UpdateTitle() = 0;
    // EEditorKind: 0 none, 1 score, 2 piano roll, 3 event list.
    virtual int GetEditorKind() const = 0;
    virtual void SetEditorKind(int kind) = 0;
    // Brings the main window to the front (before a failure is reported).
    virtual void ActivateMainWindow() = 0;
    // Where the player's notices go (WM_KIV_PLAYER_NOTIFY); null: nowhere.
    virtual CNotifyTarget* GetPlayerListener() = 0;
    // The status-bar progress of an import or export (WM_KIV_PROGRESS); null: none.
    virtual CProgressTarget* GetProgressTarget() = 0;
    virtual void HideProgress() = 0;
    // Opens, empties and closes the clipboard.
    virtual void EmptyClipboard() = 0;
    // Commits a running recording into the song (one undo step) before the document may close.
    virtual void CommitRecording() = 0;
    // The stretch the last playback covered, for the recording commit.
    virtual void SetPlayedRange(int startTick, int endTick) = 0;
    // Posts the command to the frame (an edit tool, the palette).
    virtual void PostCommand(UINT commandId) = 0;
    // True while the keyboard or the guitar tool window is the active window.
    virtual bool IsToolWindowActive() const = 0;
    // The grid toolbar shows the snap grid kind and whether a grid is displayed.
    virtual void SetGridState(int gridSnap, bool shown) = 0;
    // The locator shows the tick (the player's next notice shows the song's position again).
    virtual void SetLocatorPosition(int tick) = 0;
    // Starts the frame's callback timer: after each period the document blinks the request, and
    // after count periods (clamped to 1 to 10) it applies it. Returns the timer id.
    virtual UINT StartCallbackTimer(UINT periodMs, int count, CEditRequest* request) = 0;
    // Stops the callback timer and forgets its request (without applying it).
    virtual void StopCallbackTimer() = 0;

    // ---- The editor views of the active document ----
    // Whether the document has a view of the editor kind (1 score, 2 piano roll, 3 event list).
    virtual bool HasEditorView(int kind) const = 0;
    // The piano roll's caret key (the key row last clicked), -1 without a piano-roll view.
    virtual int GetPianoCaretKey() const = 0;
    // The score and piano-roll views clear their own selection marks.
    virtual void ClearEditorSelections() = 0;
    // The active view of the active editor frame moves its caret to the tick.
    virtual void NotifyActiveViewLocate(int tick) = 0;
    // The score view's layout mode (1 or 2; 0 without a score view) and its change.
    virtual int GetScoreLayoutMode() const = 0;
    virtual void SetScoreLayoutMode(int mode) = 0;
    // Hands a command, or its update, to the editor kind's window (its view or split view), which
    // owns it (a colour dialog, a pane toggle, printing); false when there is no such window or
    // it does not take the command.
    virtual bool SendToEditorView(int kind, UINT commandId) = 0;
    virtual bool UpdateEditorViewCommand(int kind, CCmdUI* ui) = 0;
    // The score or piano-roll view of the kind recomputes its scroll bars (after its frame was
    // activated again); the score view in the folded layout then hides its horizontal one.
    virtual void RefreshEditorScrollBars(int kind) = 0;

    // ---- Track list and mixer ----
    // True when the sender of an update is the track list's own control.
    virtual bool IsTrackListSender(const CView* sender) const = 0;
    virtual void UpdateTrackRow(int trackId) = 0;
    // Redraws the track list; with rebuild refills it from the song.
    virtual void RefreshTrackList(bool rebuild) = 0;
    virtual void RefreshMixerStrips() = 0;
    virtual void RelayoutMixer(bool rebuild) = 0;

    // ---- Tool windows ----
    virtual bool IsPaletteCreated() const = 0;
    virtual void ClosePalette() = 0;
    virtual void SetPaletteScoreInputMethod(int method) = 0;
    // The palette's active page learns the song's selected tick range.
    virtual void PaletteSelectionChanged(CKivSong* song) = 0;
    virtual bool IsKeyboardToolOpen() const = 0;
    virtual void ShowKeyboardTool() = 0;
    // True when a tool was open.
    virtual bool CloseKeyboardTool() = 0;
    virtual void NotifyKeyboardTool(CView* sender, LPARAM hint, CObject* hintObject) = 0;
    virtual bool IsGuitarToolOpen() const = 0;
    // Opens the guitar tool on the active document (nothing when it is open).
    virtual void OpenGuitarTool() = 0;
    virtual bool CloseGuitarTool() = 0;
    virtual void NotifyGuitarTool(CView* sender, LPARAM hint, CObject* hintObject) = 0;

protected:
    ~CMainFrameLink() = default;
};
