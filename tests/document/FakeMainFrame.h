#pragma once
// A main frame for documents under test: it records what the document tells it, in order, and
// answers the document's questions from fields the test sets. Every later document suite uses
// it in place of the application's CMainFrame.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CCmdUI.h"
#include "CDialogService.h"
#include "CKivDoc.h"
#include "CMainFrameLink.h"

class FakeMainFrame : public CMainFrameLink {
public:
    // A document update forwarded to the keyboard or the guitar tool.
    struct ToolNotice {
        CView* sender;
        LPARAM hint;
        CObject* hintObject;
    };
    struct CallbackTimer {
        UINT periodMs;
        int count;
        CEditRequest* request;
    };

    // ---- What the fake answers ----
    int editorKind = 0;
    bool paletteCreated = false;
    bool keyboardToolOpen = false;
    bool guitarToolOpen = false;
    bool toolWindowActive = false;
    bool editorViews[4] = {false, false, false, false};  // by editor kind 1 to 3
    int pianoCaretKey = -1;
    int scoreLayoutMode = 0;
    // The editors' windows that exist (editorViews) take the commands handed to them; their
    // pane toggles answer as checked by paneShown (by editor kind).
    bool editorViewTakesCommands = false;
    int paneShown[4] = {0, 0, 0, 0};
    const CView* trackListControl = nullptr;
    CNotifyTarget* playerListener = nullptr;
    CProgressTarget* progressTarget = nullptr;
    std::optional<CString> promptAnswer;  // none: the file dialog is cancelled

    // ---- What it was told ----
    std::vector<std::string> calls;  // the name of every call, in order
    CKivDoc* activeDocument = nullptr;
    std::vector<ToolNotice> keyboardNotices;
    std::vector<ToolNotice> guitarNotices;
    std::vector<int> updatedTrackRows;
    std::vector<CallbackTimer> callbackTimers;
    std::vector<UINT> postedCommands;
    std::vector<int> locatedTicks;
    std::vector<int> locatorTicks;  // each tick the locator was told to show
    std::vector<CKivSong*> paletteSelections;
    std::vector<CString> prompts;  // the proposed path of every file dialog
    std::vector<std::pair<int, UINT>> editorViewCommands;  // (editor kind, command) sent or updated
    std::vector<int> refreshedScrollBars;  // editor kinds
    int gridSnap = -1;
    bool gridShown = false;
    int paletteInputMethod = -1;
    int playedStart = 0;
    int playedEnd = 0;
    // The callback timer's state.
    bool timerRunning = false;
    int timerStepsLeft = 0;
    CEditRequest* timerRequest = nullptr;

    int CountOf(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }

    void SetActiveDocument(CKivDoc* document) override
    {
        calls.push_back("SetActiveDocument");
        activeDocument = document;
    }
    void UpdateTitle() override { calls.push_back("UpdateTitle"); }
    int GetEditorKind() const override { return editorKind; }
    void SetEditorKind(int kind) override
    {
        calls.push_back("SetEditorKind");
        editorKind = kind;
    }
    void ActivateMainWindow() override { calls.push_back("ActivateMainWindow"); }
    CNotifyTarget* GetPlayerListener() override { return playerListener; }
    CProgressTarget* GetProgressTarget() override { return progressTarget; }
    void HideProgress() override { calls.push_back("HideProgress"); }
    void EmptyClipboard() override { calls.push_back("EmptyClipboard"); }
    void CommitRecording() override { calls.push_back("CommitRecording"); }
    void SetPlayedRange(int startTick, int endTick) override
    {
        calls.push_back("SetPlayedRange");
        playedStart = startTick;
        playedEnd = endTick;
    }
    void PostCommand(UINT commandId) override
    {
        calls.push_back("PostCommand");
        postedCommands.push_back(commandId);
    }
    bool IsToolWindowActive() const override { return toolWindowActive; }
    void SetGridState(int snap, bool shown) override
    {
        calls.push_back("SetGridState");
        gridSnap = snap;
        gridShown = shown;
    }
    UINT StartCallbackTimer(UINT periodMs, int count, CEditRequest* request) override
    {
        calls.push_back("StartCallbackTimer");
        callbackTimers.push_back({periodMs, count, request});
        timerRequest = request;
        timerStepsLeft = std::clamp(count, 1, 10);
        timerRunning = true;
        return 256;
    }
    void StopCallbackTimer() override
    {
        calls.push_back("StopCallbackTimer");
        timerRunning = false;
        timerRequest = nullptr;
    }
    // One period of the callback timer, as the frame handles it: the active document blinks the
    // request while steps remain; on the last step the timer stops and the document applies it.
    void FireCallbackTimer()
    {
        if (!timerRunning)
            return;
        if (--timerStepsLeft > 0) {
            if (activeDocument)
                activeDocument->BlinkEditRequest(timerRequest);
            return;
        }
        timerRunning = false;
        CEditRequest* request = std::exchange(timerRequest, nullptr);
        if (activeDocument)
            activeDocument->ApplyEditRequest(request);
    }
    // Every period until the timer stops (at most the ten steps the frame allows).
    void RunCallbackTimer()
    {
        for (int i = 0; i < 10 && timerRunning; ++i)
            FireCallbackTimer();
    }
    // The file dialog of the application (the document reaches it through FakeDialogs).
    bool PromptFileName(CString& path, UINT, bool, CDocTemplate*)
    {
        calls.push_back("PromptFileName");
        prompts.push_back(path);
        if (!promptAnswer)
            return false;
        path = *promptAnswer;
        return true;
    }

    bool HasEditorView(int kind) const override { return kind >= 1 && kind <= 3 && editorViews[kind]; }
    int GetPianoCaretKey() const override { return pianoCaretKey; }
    void ClearEditorSelections() override { calls.push_back("ClearEditorSelections"); }
    void SetLocatorPosition(int tick) override
    {
        calls.push_back("SetLocatorPosition");
        locatorTicks.push_back(tick);
    }
    void NotifyActiveViewLocate(int tick) override
    {
        calls.push_back("NotifyActiveViewLocate");
        locatedTicks.push_back(tick);
    }

    int GetScoreLayoutMode() const override { return scoreLayoutMode; }
    void SetScoreLayoutMode(int mode) override
    {
        calls.push_back("SetScoreLayoutMode");
        scoreLayoutMode = mode;
    }
    bool SendToEditorView(int kind, UINT commandId) override
    {
        calls.push_back("SendToEditorView");
        editorViewCommands.emplace_back(kind, commandId);
        return editorViewTakesCommands && HasEditorView(kind);
    }
    bool UpdateEditorViewCommand(int kind, CCmdUI* ui) override
    {
        calls.push_back("UpdateEditorViewCommand");
        editorViewCommands.emplace_back(kind, ui ? ui->m_nID : 0);
        if (!editorViewTakesCommands || !HasEditorView(kind) || !ui)
            return false;
        ui->SetCheck(paneShown[kind]);
        ui->Enable(TRUE);
        return true;
    }

    void RefreshEditorScrollBars(int kind) override
    {
        calls.push_back("RefreshEditorScrollBars");
        refreshedScrollBars.push_back(kind);
    }

    bool IsTrackListSender(const CView* sender) const override
    {
        return sender && sender == trackListControl;
    }
    void UpdateTrackRow(int trackId) override
    {
        calls.push_back("UpdateTrackRow");
        updatedTrackRows.push_back(trackId);
    }
    void RefreshTrackList(bool) override { calls.push_back("RefreshTrackList"); }
    void RefreshMixerStrips() override { calls.push_back("RefreshMixerStrips"); }
    void RelayoutMixer(bool) override { calls.push_back("RelayoutMixer"); }

    bool IsPaletteCreated() const override { return paletteCreated; }
    void ClosePalette() override { calls.push_back("ClosePalette"); }
    void SetPaletteScoreInputMethod(int method) override
    {
        calls.push_back("SetPaletteScoreInputMethod");
        paletteInputMethod = method;
    }
    void PaletteSelectionChanged(CKivSong* song) override
    {
        calls.push_back("PaletteSelectionChanged");
        paletteSelections.push_back(song);
    }
    bool IsKeyboardToolOpen() const override { return keyboardToolOpen; }
    void ShowKeyboardTool() override { calls.push_back("ShowKeyboardTool"); }
    bool CloseKeyboardTool() override
    {
        calls.push_back("CloseKeyboardTool");
        return std::exchange(keyboardToolOpen, false);
    }
    void NotifyKeyboardTool(CView* sender, LPARAM hint, CObject* hintObject) override
    {
        keyboardNotices.push_back({sender, hint, hintObject});
    }
    bool IsGuitarToolOpen() const override { return guitarToolOpen; }
    void OpenGuitarTool() override
    {
        calls.push_back("OpenGuitarTool");
        guitarToolOpen = true;
    }
    bool CloseGuitarTool() override
    {
        calls.push_back("CloseGuitarTool");
        return std::exchange(guitarToolOpen, false);
    }
    void NotifyGuitarTool(CView* sender, LPARAM hint, CObject* hintObject) override
    {
        guitarNotices.push_back({sender, hint, hintObject});
    }
};

// The dialog service the fake frame's application gives its documents: the file dialog answers
// from the frame's fields, every other dialog as Cancel.
class FakeDialogs : public CDialogService {
public:
    explicit FakeDialogs(FakeMainFrame& frame) : m_frame(frame) {}
    BOOL EditToneEvent(CMidiEvent*, CMidiEvent*, CMidiEvent*) override { return FALSE; }
    bool ChooseNoteColors(CWnd*, COLORREF&, COLORREF&) override { return false; }
    bool AskEventPosition(CWnd*, CMBT&, int, bool) override { return false; }
    bool ChooseTimeSignature(CWnd*, int&, int&) override { return false; }
    bool ChooseKeySignature(CWnd*, int&, bool) override { return false; }
    bool EditHairpin(CWnd*, CTrack*, int&, int&, int&, int&) override { return false; }
    bool AskRepeatCount(CWnd*, int&) override { return false; }
    int EditNoteProperties(CMusicEvent*, CEventList*) override { return IDCANCEL; }
    bool AskChordJudgement(CWnd*, bool, bool&) override { return false; }
    bool AskChordInput(CWnd*) override { return false; }
    void ChordInputChoices(bool& writeNotes, int& targetTrackId) const override
    {
        writeNotes = false;
        targetTrackId = 15;
    }
    bool PromptFileName(CString& path, UINT titleId, bool open, CDocTemplate* docTemplate) override
    {
        return m_frame.PromptFileName(path, titleId, open, docTemplate);
    }

private:
    FakeMainFrame& m_frame;
};
