#pragma once
// The document's commands that run a dialog of the tools: the Settings menu's (ports per track,
// title and author, staff setup, lyric lines, TAB staff, score input method, the game-engine loop
// point), the Edit menu's blank bars, note unit and drum velocities, the View menu's sample data,
// and the dialogs the document and its views open through their dialog service (the tone of a
// program change, the piano roll's note colours). Each runs its dialog on the main window while
// the document takes no transport keys (CDocModalScope) and applies what the dialog returned. The
// states of these commands are the document's (its update handlers come first on the route); a
// command arriving while the document is busy (an accelerator) does nothing.
//
// The application gives each document one (CKivDoc::SetDialogService), with its own file dialog
// in it. User-interface thread.
#include <functional>
#include <memory>

#include "CDialogService.h"
#include "WinTypes.h"

class CKivDoc;
class CKivSong;
class CTrack;
class CWnd;

// The sample-phrase library as the sample-data command runs it: a modal dialog on the document's
// song that enters phrases into it while it runs, taking the song lock for each change (the command's undo
// register leaves the lock while the dialog runs).
class CSampleDataLink {
public:
    virtual ~CSampleDataLink() = default;
    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal() = 0;
    // Whether the phrases entered changed the song.
    virtual bool HasChangedSong() const = 0;
};

class CKivDocCommands : public CDialogService {
public:
    using SampleDataFactory = std::function<std::unique_ptr<CSampleDataLink>(CKivDoc& document)>;

    explicit CKivDocCommands(CKivDoc& document);

    // The phrase library's dialog, registered when the library exists; until then the
    // sample-data command stays disabled.
    static SampleDataFactory& SampleData();
    // Registers the program's phrase library (CDlgSampleData on the main window); at start-up.
    static void RegisterSampleLibrary();

    BOOL EditToneEvent(CMidiEvent* program, CMidiEvent* bankMsb, CMidiEvent* bankLsb) override;
    bool ChooseNoteColors(CWnd* parent, COLORREF& noteColor, COLORREF& drumColor) override;
    bool AskEventPosition(CWnd* parent, CMBT& position, int mode, bool measureOnly) override;
    bool ChooseTimeSignature(CWnd* parent, int& numerator, int& denominator) override;
    bool ChooseKeySignature(CWnd* parent, int& key, bool minor) override;
    bool EditHairpin(CWnd* parent, CTrack* track, int& from, int& last, int& startValue, int& endValue) override;
    bool AskRepeatCount(CWnd* parent, int& count) override;
    int EditNoteProperties(CMusicEvent* note, CEventList* selection) override;
    // The file dialog is the application's (its filters, its first folder): here none is shown.
    bool PromptFileName(CString& path, UINT titleId, bool open, CDocTemplate* docTemplate) override;
    bool AskChordJudgement(CWnd* parent, bool hasSelection, bool& wholeSong) override;
    bool AskChordInput(CWnd* parent) override;
    void ChordInputChoices(bool& writeNotes, int& targetTrackId) const override;

    void OnPortPerTrack();
    // Title and author written back when changed.
    void OnSongAuthor();
    // The staff of the active track; then hint 5 for the track left chosen, the track list and
    // the mixer rebuilt.
    void OnStaffSetup();
    // The count clamped to 1 to 4; hint 6 with it.
    void OnLyricLines();
    void OnTabStaff();
    void OnScoreInputMethod();
    void OnGameLoopSetting();
    // The count the dialog gives, at the bar of the range start, as one undo step; past bar 999
    // refused with message 408 and nothing recorded.
    void OnInsertBlankBars();
    void OnNoteUnit();
    void OnDrumVelocity();
    // One undo step for what the phrase library entered; Cancel takes it back at once (redo
    // brings it again), a library that changed nothing records nothing.
    void OnSampleData();
    void OnUpdateSampleData(CCmdUI* ui);

private:
    // The busy test of every command here: playing, the edit lock, an edit request.
    bool IsBusy() const;
    static CWnd* MainWindow();

    CKivDoc& m_document;
};
