#pragma once
// The one document of the program: the only owner of the song being edited, its player and the
// undo history. It opens and saves the song file (.kiv) and Standard MIDI Files (.mid), keeps the
// settings all editors share, tells every view what changed (UpdateViews) and is the undo
// framework's action: the undo registers (CStUndoRegister) snapshot the song through it, and undo
// and redo read those snapshots back.
//
// It reaches the main frame, the tool windows and the editor views only through the
// CMainFrameLink it is made with. The song's conductor maps are program-wide, so one document
// exists at a time; New and Open may reuse it (a failed Open leaves it as it was).
//
// Threads: user-interface thread. The player's threads read the song under the song lock
// (CSong.h); the document changes the song only while it holds that lock, and stops the player
// before it replaces the song.
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CCmdAction.h"
#include "CDocument.h"
#include "CPlaybackClock.h"
#include "CRect.h"
#include "CRecordLocks.h"
#include "CTrack.h"
#include "STickRange.h"

class CBeatMap;
class CCmdUI;
class CDialogService;
class CDocTemplate;
class CEditRequest;
class CEventEdit;
class CEventList;
class CFrameWnd;
class CKivCmdStack;
class CKivSong;
class CMainFrameLink;
class CMidiEvent;
class CMidiTrack;
class CMusicEvent;
class CNoteKeyMove;
class CRecordablePlayer;
class CStUndoRegister;
class CWaitCursor;
class CWnd;

class CKivDoc : public CDocument, public CCmdAction {
public:
    // IsBusy flags.
    enum EBusy : int {
        BUSY_PLAYING = 1,       // the player plays or records
        BUSY_EDIT_LOCK = 2,     // a modal edit tool runs
        BUSY_EDIT_REQUEST = 4,  // an animated edit request runs
    };

    // Makes the undo history and an empty song (resetting the program-wide conductor maps),
    // starts the player on the song (its notices go to the frame's listener, its clock is the
    // given one), gives it the input device of the port table's INPUT entry and tells the frame
    // that this is its active document. Saves lock their new files with the given record locks.
    // The frame, the clock and the locks must outlive the document.
    explicit CKivDoc(CMainFrameLink& frame, CPlaybackClock& clock = CPlaybackClock::Steady(),
                     const CRecordLocks& locks = CRecordLocks::System());
    // Deletes the undo history (and its files), the edit strategies, the player (ending its MIDI
    // thread) and the song.
    ~CKivDoc() override;

    CKivSong* GetSong() const { return m_pSong.get(); }
    CRecordablePlayer* GetPlayer() const { return m_pPlayer.get(); }
    CKivCmdStack* GetUndoStack() const { return m_pUndoStack.get(); }
    CMainFrameLink& GetFrame() const { return m_frame; }

    // ---- The framework's document operations ----
    // Clears the undo history.
    void DeleteContents() override;
    // A new song of sixteen MIDI tracks with their default events.
    BOOL OnNewDocument() override;
    // Opens a .kiv or .mid file. A file that cannot be read, is empty, damaged or of another kind
    // is reported (message 416 or the file error) and leaves the document as it was: its song,
    // undo history and modified flag.
    BOOL OnOpenDocument(const char* path) override;
    // Saves as .kiv or .mid through a new file that replaces the target only once it is
    // complete and on the disk; only then is the document unmodified and its undo history
    // cleared. A failure is reported and leaves the old file and the modified flag as they were.
    BOOL OnSaveDocument(const char* path) override;
    // Empties the clipboard, saves the settings record, stops the player, detaches from the frame
    // and its tools, then closes as the framework does.
    void OnCloseDocument() override;
    // A running recording is committed first; then, when modified, asks to save (message 417).
    BOOL SaveModified() override;
    // The document lives on when its last view goes; File New, File Open and exit close it.
    void OnChangedViewList() override {}
    void SetPathName(const char* path, BOOL addToMru = TRUE) override;
    // The song file: the song, then the three loop values of the game-engine loop setting.
    void Serialize(CArchive& ar) override;

    // Save (to the path; none: asks for one) and Save As. With replace the document takes the
    // new path.
    BOOL DoSave(const char* path, BOOL replace = TRUE);
    // Save: to the document's path; asks for one (Save As) when it has none, or when the open
    // could not load its file whole, which a save in place would cut to what was loaded.
    BOOL DoFileSave();
    // Shows the failure of an open or a save (the exception of an open or a save); defaultId is
    // the text when the exception says nothing more precise.
    void ReportSaveLoadException(const char* path, std::exception_ptr error, BOOL saving, UINT defaultId);

    // ---- Settings record ----
    // Takes the score input method and both grid kinds (and keeps the rest program-wide) from
    // the profile's record; a record that is missing or not exactly 40 bytes changes nothing, and
    // so does holding Shift and Control.
    BOOL LoadSettings();
    // Writes the record with the frame's editors and tools as they are now.
    void SaveSettings();

    // ---- Tracks ----
    // The song's full track list (special tracks included), or null without a song.
    CTrackList* GetTracks();
    // The track with the id, special tracks included, or null.
    CTrack* GetTrack(int id);
    // The selected tracks of kinds 0 to 2.
    int CountSelectedMidiTracks();
    // After New and a MIDI file import: the MIDI, tempo and time-signature tracks selected, the
    // memo, chord-name, master-volume and lyrics tracks not; then the song picks its active track.
    void ApplyDefaultTrackSelection();
    // Gives the player the input device of the port table's INPUT entry (none: no input).
    void AttachMidiDevice();

    // ---- Editor windows (CKivDocEditors.cpp) ----
    // The editor kind (EEditorKind) of the document template with the resource id; 0 for another.
    static int EditorKindOfTemplate(UINT templateId);
    // The editor kind of the frame a view lies in (its document template's), 0 for another window.
    static int EditorKindOf(const CView* view);
    // A new frame of the application's template with the id (129 score, 130 piano roll, 131 event
    // list) showing this document, then its initial update. FALSE without such a template.
    virtual BOOL CreateEditorFrame(UINT templateId, BOOL visible);
    virtual BOOL CreateEditorFrameFrom(CDocTemplate* docTemplate, BOOL visible);
    // After New and Open: reopens the editors the settings record names and activates the one of
    // the recorded kind, with the palette or the arrow tool and the keyboard tool as recorded.
    void RestoreEditors();
    // The document's first view in an editor frame of the kind, or null.
    CView* FindEditorView(int kind) const;
    // For the active editor kind 1 the score view, for 2 the piano-roll view, else null; the
    // view's frame goes to frame (when given).
    CView* GetActiveEditorView(CFrameWnd** frame = nullptr) const;
    // 33101-33103 and 32994: opens the editor, activates it, or (when it is the active one and
    // another is open) closes it.
    void OnViewEditor(UINT id);
    void OnUpdateViewEditor(CCmdUI* ui);
    // 57609: prints from the score editor, opening or activating it first. 57607: the score view
    // prints at once, when there is one.
    void OnFilePrint();
    void OnFilePrintDirect();
    // The command line's print: the score editor (opened when it is not) prints at once to the
    // program's printer, without the print dialog; false when there is no score to print.
    bool PrintDirect();
    // Set while PrintDirect runs: the score view's job then shows no dialog.
    bool IsDirectPrint() const { return m_bDirectPrint; }
    // Whether the score editor's window takes the print command itself (the document only hands
    // it on): without it the print commands are greyed.
    bool ScoreViewPrints(UINT commandId) const;
    // The score editor's view that takes the print command itself, or null.
    CView* FindScorePrinter(UINT commandId) const;
    // That view made the active one, the score editor opened first when another editor is
    // active; null when it cannot be opened.
    CView* ActivateScoreView(UINT commandId);

    // ---- Transport (CKivDocTransport.cpp) ----
    // Playing, or about to (a start requested, the count-in, a locate before playing resumes):
    // nothing may then change the song the player reads.
    bool IsPlayerBusy() const;
    // Space: stops a playing song; otherwise remembers where playing starts (when not yet) and
    // starts the player, unless the edit lock is set, the document takes no keys (a modal dialog
    // runs) or an edit request is still blinking, whose edit must not meet a playing song.
    void TogglePlay();
    // S: plays the song's active track alone, as TogglePlay starts (nothing while a tool window
    // is active, while playing, with the edit lock set or a track that is not a MIDI track).
    void PlaySoloTrack();
    // Esc: only while playing: tells the frame the stretch played, stops, silences the ports and
    // returns to where playing started.
    void StopAndReturn();
    // The editors' click on a time, only while the player is idle: the active view moves its
    // caret there and the player is located there.
    void LocateTo(int tick);
    // The record target: the MIDI track (id 0 or above, kinds 0 to 2) with the id takes the
    // value; setting it clears every other track's, so that one track at a time records.
    void SetTrackRecordFlag(int trackId, BOOL value);
    // The first MIDI track that is a record target, or null.
    CMidiTrack* FindRecordTarget() const;
    // Whether the port table's INPUT entry has a device: without one a take would record nothing.
    static bool HasMidiInput();
    // Both marks at the current position; the score and piano roll drop their own marks, and
    // every selected event is deselected (hint 4 with them).
    void ResetMarksAndSelection();
    // The Play menu and the player toolbar (33000-33011): play and stop, play the active track
    // alone, stop and return, loop, sound off, back and forward a bar, record, to the song's
    // start and end.
    void OnPlayerCommand(UINT id);
    // Disabled with the edit lock set; play always enabled, stop while playing, the rest while
    // idle; loop checked while on (and not recording), record checked while recording.
    void OnUpdatePlayerCommand(CCmdUI* ui);

    // A modal edit tool's lock (the keyboard tool, a note's property dialog); with refresh the
    // track list redraws.
    void SetEditLock(int lock, BOOL refresh);

    // ---- View and settings commands (CKivDocViewCommands.cpp) ----
    // The grid to snap to (forSnap: the last one shown, never 0) or the grid shown (0: none).
    int GetGrid(BOOL forSnap) const { return forSnap ? m_nGridSnap : m_nGridShown; }
    // 32807-32811 and 32987-32989: the grid shown (hint 9 with the kind); a grid other than none
    // also becomes the grid to snap to.
    void OnGrid(UINT id);
    void OnUpdateGrid(CCmdUI* ui);
    // The score's input method (0 from the left, 1 where clicked): hint 17 and the palette.
    void SetScoreInputMethod(int method);
    // 32980: the arrow tool, then the score view's other layout mode.
    void OnFoldedDisplay();
    // 32983: the piano roll owns its colour dialog; the command goes there.
    BOOL OnNoteBarColor(UINT id);
    // 33108 and 33109: a pane of the score's and the piano roll's split views; when both
    // editors exist and only the other one shows the pane, both toggle, so that they agree.
    BOOL OnViewPane(UINT id);
    void OnUpdateViewPane(CCmdUI* ui);
    // The Settings menu: disabled while busy; the score's settings in the score editor only, the
    // note-bar colour in the piano roll only.
    void OnUpdateSettingsCommand(CCmdUI* ui);
    // The edit tools (the current one checked), blank bars (bar unit only), undo and redo.
    void OnUpdateEditCommands(CCmdUI* ui);
    // A change the undo history cannot take back (the title, the lyric lines, the tracks' ports,
    // the loop point): the document is modified, and stays so when undo reaches the bottom.
    void MarkChangedWithoutUndo();

    // ---- Whole edit operations (CKivDocOperations.cpp) ----
    // Quantizes to the unit (ticks) what the edit tool takes (bar unit: every track but the TAB
    // track; track unit: the active track; else the tracks of the selection) over the marked
    // range, fits the parts to whole bars, as one undo step; hint 11.
    void QuantizeSelection(int unit);
    // Moves the selected notes by the semitones (within 0 to 127) as one undo step; notes of
    // the new key they now overlap blink and go within the same step. FALSE when no key changed
    // (nothing recorded) or the document is busy; TRUE for an empty selection.
    BOOL TransposeSelection(int semitones);
    // The tone dialog on a program change (with its bank selects, or without: found in the
    // track, and then this records its own undo step and hint); the dialog service runs it. TRUE
    // when the dialog ended with OK, FALSE also without a service.
    BOOL EditToneEvent(CMidiEvent* program, CMidiEvent* bankMsb, CMidiEvent* bankLsb);
    // The editors' right-click menu (menu 135) at the screen point, owned by the view; with the
    // pencil or the eraser the arrow tool comes back instead (FALSE).
    BOOL ShowEditContextMenu(CView* view, int x, int y);

    // ---- Edits in the user's terms (CKivDocNoteEdits.cpp) ----
    // What the views ask for when the user writes, moves, lengthens or erases notes and tones of
    // one track. Each is one undo step of the track that removes the stored rests it covers, hands
    // notes or tones it lands on to an animated edit request (they blink and go in the same step),
    // refuses whatever would reach bar 999 with message 408, marks the document modified and tells
    // the views (hint 11; the sender view, which repaints itself, is not told).
    enum class EEditOutcome {
        Refused,    // against the bar limit: the message was shown, nothing changed
        Unchanged,  // nothing to do
        Done,       // recorded and announced
        Animated,   // handed to an edit request, which records and announces it when it ends
    };
    // A note's place after a move.
    struct SNotePlace {
        CMidiEvent* note;
        int tick;
        int key;
    };
    // The longest note that lengthening makes, in ticks.
    static constexpr int kMaxLengthenTicks = 1920;
    // Writes the notes (keys as they are, ticks as the list files them) into the track; notes
    // already there at a new note's tick and key make way. FALSE when nothing went in: the notes
    // are then left as they were given.
    BOOL AddNotes(CEventList& notes, CMidiTrack& track);
    // Erases the note; the hint covers the notes tied to it. FALSE when it could not go.
    BOOL EraseNote(CMidiEvent& note, CMidiTrack& track, CView* sender);
    // Gives the note a new length from its unchanged start (1 to kMaxLengthenTicks ticks); every
    // view is told.
    EEditOutcome LengthenNote(CMidiEvent& note, CMidiTrack& track, int length);
    // Moves notes of the track to their places, the first the one the user holds: when it stays
    // where it is, nothing moves. The whole move is refused when any note would reach bar 999.
    EEditOutcome MoveNotes(CMidiTrack& track, const std::vector<SNotePlace>& places, CView* sender);
    // Opens a run of moves of the notes by ticks and keys (the arrow keys held down) as one undo
    // step; null when the list is empty or the step cannot be recorded.
    std::unique_ptr<CNoteKeyMove> BeginNoteKeyMove(CMidiTrack& track, std::unique_ptr<CEventList> notes);
    // The program change with the bank selects (controls 0 and 32) just before it at its tick,
    // those first: what moves or goes when a tone does.
    static std::vector<CMidiEvent*> GetToneWithBank(CMidiTrack& track, CMidiEvent* program);
    // Moves a program change with its bank selects to the tick; the tones there make way.
    EEditOutcome MoveTone(CMidiTrack& track, CMidiEvent& program, int tick, CView* sender);
    // Moves the program changes of the track (with their bank selects) by steps of the ticks,
    // each to the nearest step of its bar. FALSE when none moved.
    BOOL MoveTonesBySteps(CMidiTrack& track, const CEventList& tones, int steps, int stepTicks);
    // A new tone at the tick, chosen in the tone dialog; Cancel adds nothing. The views are told
    // of every track either way.
    BOOL AddTone(CMidiTrack& track, int tick, CView* sender);
    // Takes the stored rests of the track between the ticks (both included) out of the song,
    // inside the caller's undo step.
    void RemoveStoredRests(CMidiTrack& track, int from, int to);
    // Message 408 unless the stretch of ticks lies within bar 999 (a length below 1 counts as one
    // tick); false when it does not.
    static bool CheckBarLimit(int tick, int length);
    // Message 408: "小节数超过了 999。无法进行此项操作。"
    static void ReportBarLimit();

    // ---- Expression values drawn over a stretch of a track (CKivDocExpressionEdits.cpp) ----
    // The expression editor's two edits, each one undo step of the track; an edit that changes
    // nothing records nothing and tells nobody.
    //
    // Takes the listed events (the track's controller, pitch-bend or bend-range events of one
    // kind over the stretch) out of the track and puts the new ones in at their own ticks,
    // leaving every other event where it is whatever the edit tool (the bar unit clears no
    // bars). Hint 11 over the stretch and the new events, for the track, or for every track
    // when the song end moved; the sender (which repaints itself) is not told. FALSE when
    // nothing changed. changed, when given, receives the ticks outside which no event of the
    // track is filed anew or taken out: the stretch's where the edit kept to it, every tick where
    // it reached further (a ramp's other events, a part made).
    BOOL ReplaceTrackEvents(CMidiTrack& track, CEventList& removed, CEventList& added, STickRange range, CView* sender,
                            STickRange* changed = nullptr);
    // Gives notes of the track new velocities (1 to 127: no note is silenced). Hint 11 over the
    // notes for the track, to every view. FALSE when no velocity changed.
    BOOL SetNoteVelocities(CMidiTrack& track, const std::vector<std::pair<CMidiEvent*, int>>& velocities);

    // ---- Dialogs ----
    // The dialogs live above the document: the application gives every document its dialog
    // service, the one road to them for the document and its views, which also takes every
    // command the document's own handlers do not. Null: none (each dialog answers Cancel).
    void SetDialogService(std::unique_ptr<CDialogService> dialogs);
    CDialogService* GetDialogService() const { return m_pDialogs.get(); }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // ---- Edit strategies ----
    // The strategy of the class (EEventType) of the list's first event; null for an empty list
    // and for key signatures, which have none.
    CEventEdit* FindEventEdit(const CEventList& list) const;

    // ---- Selection (CKivDocClipboard.cpp) ----
    // Events carry their own selected flag: the selection is the song's events that have it set.
    //
    // Mode 1 selects the listed events, 2 deselects them, 0 toggles them. Unless Control is held
    // or keep is set, the song's selected events are deselected first; but a click that selects
    // one event (one event, mode 1) that is already selected keeps the whole selection and tells
    // nobody. Every view but the sender gets hint 4 with the events whose flag was set or cleared,
    // each once.
    void SelectEvents(const CEventList& list, int mode, CView* sender, BOOL keep);
    void SelectEvent(CMusicEvent* event, int mode, CView* sender, BOOL keep);
    // Deselects every selected event of the song; with notify, hint 4 with them.
    void ClearSelection(BOOL notify);
    // The selection the Edit commands take: in the score (editor kind 1) the selected events of
    // the selected tracks over the whole song (the repeat marks too when asked), in the other
    // editors the active track's selected events. TRUE when the list is not empty.
    BOOL CollectTrackEvents(CEventList& list, BOOL withRepeatMarks);

    // ---- Clipboard (CKivDocClipboard.cpp) ----
    // The clipboard format of the active editor kind and the edit tool (CKivClipboard): a copy
    // pastes only into the editor and mode it was made in.
    UINT GetClipboardFormat() const;
    // Whether the clipboard holds that format.
    BOOL CanPaste() const;
    // The strategy of the list's first event copies the list (CEventEdit::Copy, which may add to
    // it); FALSE for an empty list or one without a strategy (key signatures).
    BOOL CopyEvents(CEventList& list, CWnd* owner);
    // Puts the list's record (BuildClipboardData) on the clipboard under the current format;
    // FALSE, the clipboard as it was, when there is nothing to put there.
    virtual BOOL CopyToClipboard(CWnd* owner, CEventList& events);
    // The clipboard record of the list (CKivClipboard). The copied range runs from the earlier of
    // the song's range start and the list's first tick to the later of the range end and the end
    // of the list's last event; its start becomes tick 0. In the piano roll's event formats the
    // note keys count down from the highest of the notes and the marked key range (0 or less).
    // The repeat marks leave the list and the record. Empty when nothing is left to copy.
    std::vector<BYTE> BuildClipboardData(CEventList& list);
    // Reads the clipboard's record of the current format into list: the record's area (left 0,
    // top the key span, right the tick span, bottom 0). All zeros, the list empty, when the
    // clipboard does not hold the format or its record is refused (CKivClipboard::Read).
    CRect ReadClipboard(CWnd* owner, CEventList& list);
    // Copies the list and removes it from the song; FALSE, nothing removed, when the clipboard
    // did not take it. With a track the track's strategy cuts (CEventEdit::Cut; withUndo: the
    // register that restores what goes); without one each owner track's events go through their
    // strategy. A marked crescendo travels with its ramp. Hint 11 (13 with time signatures) with
    // the one track, or every track when the song end moved or repeat marks went.
    BOOL CutEvents(CEventList& list, CTrack* track, CWnd* owner, BOOL withUndo);

    // ---- The Edit menu (CKivDocEditCommands.cpp) ----
    // What each command takes follows the edit tool: whole bars of every track between the
    // locator marks or at the current position (bar unit), the whole active track (track unit),
    // the selection (the other tools). Each change is one undo step; an edit that runs into
    // existing events blinks them first (an edit request) and is still one step. Cut, paste,
    // repeat, insert and delete do nothing while the document is busy (an edit request, the
    // player, the edit lock); copy, which changes nothing, relies on being disabled then
    // (OnUpdateEditMenu).
    void OnEditCopy();
    void OnEditCut();
    // The clipboard's material at the current position (the bar unit: the start of its bar,
    // which is emptied in every track first; the track unit: in place of the active track's
    // parts). Material of one track goes to the active track, of several tracks to the active
    // track and those after it; material that would pass bar 999 is refused with message 408.
    void OnEditPaste();
    // As paste, but added beside what is there, collisions blinking before they go; without
    // material the bar unit inserts one blank bar.
    void OnEditRepeat();
    // As paste, but what follows moves back to make room (the bar unit inserts the material's
    // bars at the bar of the current position).
    void OnEditInsert();
    // Removes the selection (in the event list and in the score's input method 0 the later notes
    // close the gaps), the bars of the locator range (bar unit) or the active track's parts.
    void OnEditDelete();
    // Copy, cut, paste, repeat, insert, delete, blank bars, note unit and drum velocity:
    // disabled while an edit request runs, the player plays or the edit lock is set; otherwise
    // by the selection, the tool, the clipboard and the active track.
    void OnUpdateEditMenu(CCmdUI* ui);
    // Inserts count blank bars at the bar of the song's range start; refused with message 408
    // when the song would pass 999 bars. withHint: hint 13 for every track.
    BOOL InsertBlankBars(int count, BOOL withHint);

    // ---- Edit primitives (CKivDocEdits.cpp) ----
    // Every editor, tool and command inserts, pastes, moves and removes events through these.
    // Each finds the strategy of its list (FindEventEdit): with a track for the whole list, without
    // one (song-wide) for the list's events of each owner track in turn, in ascending id order.
    // With notify they mark the document modified and tell the views (hint 11, or 13 when time
    // signatures changed) which tracks and ticks changed; when the song end moved, every track
    // (KIVHINT_ALL_TRACKS) up to the farther end.
    //
    // Lists: the caller's; the strategies move its events, and the inserted ones become the
    // song's. A song-wide edit takes out of the list the events of each track it has finished,
    // so that the list ends up holding only what still has to be inserted.
    //
    // Collisions: when the insert-like primitives (paste, add, shifting insert) would run into
    // existing events, they do not finish the edit: they hand it to an animated edit request that
    // makes those events blink, deletes them and then inserts, all as one undo step, and return
    // TRUE. The request records through the register the caller hands in (reg: it is moved out
    // of the caller's pointer when a request takes it; otherwise the caller keeps it and commits
    // it), else through a new whole-song register. While a request runs (IsBusy with
    // BUSY_EDIT_REQUEST), a further collision is refused: the primitive returns FALSE.
    //
    // Registers of their own (withUndo): a one-track edit opens the track's register (1, 7, 11);
    // a refused edit, which changes nothing, records nothing. A refused strategy has shown
    // message 408 where the bar limit refused it.
    //
    // The piano roll's caret key aims one-track pastes, adds, moves and shifting inserts
    // (CEventEdit::SetTargetKey) while the piano roll is the active editor: the list's note keys
    // are then relative to it, as the clipboard keeps them.
    //
    // User-interface thread; callers refuse to edit while the player plays or a request runs.

    // Pastes the list with its first event at the tick, replacing what the strategy replaces
    // (Paste). Song-wide, each track's events keep their distance to the list's first event;
    // with the bar-unit tool every track of the song first loses the bar that holds the tick.
    BOOL InsertEventsAtTick(CEventList& list, CTrack* track, int tick, BOOL notify, BOOL withUndo);
    // Pastes into a tick-key area (left and right ticks, top and bottom key bounds; PasteAt, and
    // song-wide PasteRange over the area's ticks, TAB track skipped, with the bar-unit tool the
    // area first emptied in every track). A song-wide paste and a paste into the repeat-mark lane
    // hint every track. On collisions the request pastes into the same area.
    BOOL PasteEventsAt(CEventList& list, CTrack* track, const CRect* area, BOOL notify, BOOL withUndo,
                       std::unique_ptr<CStUndoRegister>* reg = nullptr);
    // Pastes the list over the range of one track, its events replacing those of the track that
    // match them there (the strategy's range paste, PasteEventsAt over the range's ticks); the
    // list's ticks count from the range's start. One undo step with withUndo; collisions blink
    // and go first, as a paste's do.
    BOOL InsertEventsOverwrite(CEventList& list, CTrack* track, STickRange range, BOOL withUndo);
    // Adds the list with its first event at the tick (Add; force lets conductor strategies skip
    // the collision check). On collisions nothing is hinted until the request is applied
    // (song-wide, the tracks already added are).
    BOOL AddEvents(CEventList& list, CTrack* track, int tick, BOOL notify, BOOL withUndo, BOOL force,
                   std::unique_ptr<CStUndoRegister>* reg = nullptr);
    // Puts the list at the tick without the replacement rules (MoveTo); a track's register is
    // always opened. Song-wide, each track keeps its offset from the start of the bar that holds
    // the list's first event.
    BOOL MoveEventsToTrack(CEventList& list, CTrack* track, int tick, BOOL notify);
    // Inserts the list at from (its ticks relative to from), the later events of each target part
    // moving right by the length of [from, to] (InsertShift); a track's register is always
    // opened. On collisions the shifted part stays and the request, which takes the track's
    // register, adds the list where it was to go.
    BOOL InsertEventsShifting(CEventList& list, CTrack* track, int from, int to, BOOL notify,
                              std::unique_ptr<CStUndoRegister>* reg = nullptr);
    // Whether InsertEventsShifting of the list would keep, in every track it goes to, what it puts
    // and what it moves within bar 999 of the bars given (those the list's time signatures make,
    // which go in before any track's events move); asked before the command's register opens, it
    // changes nothing.
    bool InsertShiftFits(CEventList& list, CTrack* track, int from, int to, const CBeatMap& bars);
    // Removes the listed events (Delete, or DeleteClosingGaps with closeGaps), then fits every
    // MIDI track's parts to whole measures. withUndo opens the register that restores what goes:
    // a special track's own register, an ordinary track's event-list register (its track register
    // when gaps close or a crescendo mark takes its ramp along), and without a track the register
    // of the one track the events belong to or of the whole song. A failure records nothing.
    BOOL EraseEvents(CEventList& list, CTrack* track, BOOL notify, BOOL closeGaps, BOOL deleteFlag,
                     BOOL withUndo, BOOL closeGapsFlag);
    // The Delete command's eraser: EraseEvents song-wide without a register of its own (the
    // command brackets it), gaps never closed for a list holding a repeat mark, then one hint
    // over every track of the list (every track of the song when the end moved or repeat marks
    // went). TRUE whatever happened.
    BOOL EraseEventsInRange(CEventList& list, BOOL perform, BOOL closeGaps);
    // Removes the list's events track by track (repeat marks never closing gaps); hint 12 (13
    // with time signatures) over {0, song end}. TRUE when any track's strategy succeeded. No
    // register: the caller brackets it.
    BOOL DeleteEvents(CEventList& list, BOOL notify, BOOL closeGaps, BOOL deleteFlag);
    // Writes recorded or tool-made notes into a MIDI track: its notes and rests starting in the
    // range go first (with clearFirst even for an empty list), then the list is pasted at its first
    // tick. Returns whether the song end changed; FALSE for a track that is not a MIDI track. No
    // register and no hint: the caller provides both.
    BOOL CommitToTrack(CTrack* track, CEventList& list, const STickRange* range, BOOL clearFirst);
    // Clipboard material before a paste: the ordinary tracks' events move onto the active track
    // and those after it, keeping their distance (the smallest track id lands on the active
    // track); an event whose new track does not exist, or is not a MIDI track, leaves the list.
    // Events of special tracks stay where they are. Nothing without an active track or with the
    // TAB track active.
    void RetargetToActiveTrack(CEventList& list);

    // The events' selected flags: mode 0 toggles, 1 sets, any other value clears.
    static void SetListSelected(const CEventList& list, int mode);
    // The events' display state (CMusicEvent::GetState): 4 about to be inserted, 1 and 0 while
    // blinking before deletion.
    static void SetListBlinkState(const CEventList& list, WORD state);

    // ---- Animated edit requests (CKivDocEdits.cpp) ----
    // The busy/blink/cancel contract with the main frame:
    // - SubmitEditRequest takes the request over, sets the busy flag (IsBusy BUSY_EDIT_REQUEST),
    //   begins the wait cursor, clears the selected flag of the events to delete, gives the events
    //   to insert state 4 and starts the frame's callback timer (300 ms, 5 steps, the request).
    //   FALSE, the request destroyed and its register cancelled, while another request runs.
    // - On each of the first four timer steps the frame calls BlinkEditRequest: the events to
    //   delete take state 1, 0, 1, 0 and the views get hint 16 with them.
    // - On the fifth the frame stops its timer and calls ApplyEditRequest: the deletion
    //   (DeleteEvents), then the insertion (AddEvents or PasteEventsAt, where the edit was aimed
    //   (CEditRequest::SetAim), else into the one track its events belong to, else song-wide),
    //   the register committed as one undo step, hint 32 and the edit's hint (every track: high
    //   word KIVHINT_ALL_TRACKS); then the busy flag and the wait cursor end. A deletion or an
    //   insertion that fails rolls the register back (CStUndoRegister::Rollback): the song is as
    //   the command found it, the deletion and whatever the command changed before the blinking
    //   taken back, and no step is recorded; the roll-back alone tells the views.
    // - Blink and Apply ignore a request that is not the running one (the frame's pointer may be
    //   stale); ApplyEditRequest (null) only ends a busy state without a running request.
    // - Closing the document, New, an Open that replaces the song and the destructor cancel a
    //   running request (CancelEditRequest): the timer stops, nothing is applied, the register
    //   records nothing.
    BOOL SubmitEditRequest(std::unique_ptr<CEditRequest> request);
    void BlinkEditRequest(CEditRequest* request);
    void ApplyEditRequest(CEditRequest* request);
    void CancelEditRequest();
    // The running request, or null.
    CEditRequest* GetEditRequest() const { return m_pEditRequest.get(); }

    // ---- State ----
    // True when one of the conditions the flags (EBusy) select holds.
    bool IsBusy(int flags) const;
    int GetEditTool() const { return m_nEditTool; }
    // The edit-mode command's tool (kEditModeFirstCommand + EEditTool; any other command: the
    // arrow). A new tool puts both song marks at the current position, deselects every event
    // (without a hint) and is announced to the views (hint 8 with the tool).
    void SetEditTool(UINT commandId);
    int GetGridShown() const { return m_nGridShown; }
    int GetGridSnap() const { return m_nGridSnap; }
    int GetScoreInputMethod() const { return m_nScoreInputMethod; }
    int GetEditLock() const { return m_nEditLock; }
    int GetPlayStartTick() const { return m_nPlayStartTick; }
    bool IsAcceptingKeys() const { return m_nAcceptKeys != 0; }
    // The modified state that undoing to the bottom of the history returns to; a change made
    // without undo that empties the history sets it, so the document stays modified.
    bool GetSavedModified() const { return m_bSavedModified; }
    void SetSavedModified(bool modified) { m_bSavedModified = modified; }

    // ---- Update hints ----
    // Tells every view but the sender what changed (the hint value: code and track, CHintParam),
    // and the keyboard and guitar tools when they are open. A track-name change that does not
    // come from the track list also refreshes its row and the mixer's strips.
    void UpdateViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

    // ---- Undo ----
    // The undo framework's action: writes or reads and applies a snapshot (SerializeSnapshot).
    void Serialize(CCmdPacket* packet, CArchive& ar) override;
    void ReportSnapshotError(std::exception_ptr error) override;
    void SerializeSnapshot(CCmdPacket* packet, CArchive& ar);
    void SerializeEventListSnapshot(CCmdPacket* packet, CArchive& ar);
    // The position block every snapshot body starts with, as the song stands now: a register
    // that writes its snapshots when it closes takes its first one when it opens.
    std::vector<BYTE> SnapshotPosition();
    // A register's roll-back of a change refused half-way (CStUndoRegister::Rollback): the song,
    // or one MIDI track, put back from what the register captured when it opened, the events'
    // selection with it, and no step recorded; the views are told as after an undo of the bars.
    // The song's Store in pieces, in order, or (tracksOnly) the records of the tracks the change
    // touched as a snapshot of changed tracks holds them; the track's whole record; and the song
    // end it had, which a song may keep past its last part. Throws what the load throws; song
    // lock taken here.
    void PutBackSong(const std::vector<std::pair<const BYTE*, size_t>>& pieces, bool tracksOnly, int songEnd);
    void PutBackTrack(CMidiTrack& track, const std::vector<BYTE>& record, int songEnd);
    // Hint 26, then DoUndo.
    void OnEditUndo();
    // Undoes the last operation; at the bottom of the history the modified flag returns to the
    // state of the last new, open or save.
    void DoUndo();
    // Hint 27, then redoes the next operation; the document is modified.
    void OnEditRedo();
    void OnUpdateEditUndo(CCmdUI* ui);
    void OnUpdateEditRedo(CCmdUI* ui);
    // New, Open, Save, Save As, print, Exit and the settings commands that replace the song:
    // enabled unless an edit request runs, the player plays or the edit lock is set (print also
    // needs a score view that prints).
    void OnUpdateFileCommand(CCmdUI* ui);

private:
    friend class CDocModalScope;

    // An undo or redo whose snapshot could not be applied changed nothing, and no notice of a change
    // follows: the views told that it comes (hints 26 and 27), which put aside what it was to
    // replace, hear a general hint and take the song as it stands.
    void RestoreFailed();
    // Starts the player as Space does, when the keys are taken and nothing holds it back.
    void StartPlaying();
    // The locate commands' end: the player at the tick, no remembered start, no marks.
    void LocateCommand(int tick);
    // Sends the command to the editor kind's window, which owns it; false when none took it.
    bool ForwardToEditor(int kind, UINT id);

    void OnFileSave() { DoFileSave(); }
    void OnFileSaveAs() { DoSave(nullptr); }
    // The song as a new document's song has it: no tracks, every lane and setting at its default.
    void ClearSong();
    // Stops the player when it plays, so that nothing reads a song being replaced.
    void StopPlayer();
    void AddNewTracks();
    // What an open of a Standard MIDI File left out of the song: bars past 999, and the tracks
    // of which a part could not be read, as the warning lists them (empty: none).
    struct SLeftOut {
        bool pastBarLimit = false;
        CString damagedTracks;
        // The file was read other than as its declared structure has it, damaged or not.
        bool notAsWritten = false;
        // A header that counts fewer track chunks than the file holds: its count, and the chunks
        // held (0 and 0 where the count is right).
        int countedTracks = 0;
        int heldTracks = 0;
        bool TrackCountWrong() const { return heldTracks > countedTracks; }
    };
    // Open: reads the file into the song (throws the file's or the reader's exception).
    SLeftOut ReadSong(const char* path, bool midiFile);
    // The frame, the grid bar and the palette follow the document after New and Open.
    void Attach();
    // Clears every selected event's flag; returns them in out.
    void ClearEventSelection(CEventList& out);
    void LoadWholeSong(CCmdPacket* packet, CArchive& ar);
    void LoadTrack(CCmdPacket* packet, CArchive& ar);
    // Puts back the events and the parts' ranges a track's snapshot of changed events holds
    // (SNAPSHOT_TRACK_EVENTS).
    void LoadTrackEvents(CCmdPacket* packet, CArchive& ar);
    // What every restore of one track ends with, song lock held: every track's parts fitted to
    // the bars of a time-signature track restored, the song's end taken again, the selection
    // cleared; returns the new end.
    int FinishTrackRestore_locked(int id);
    // The views are told of a track's restore (the song's end before and after it); filed, where
    // known, the ticks under which the restore filed or took out the track's events.
    void SendTrackRestoreHints(CCmdPacket* packet, int oldEnd, int newEnd, const STickRange* filed = nullptr);
    void LoadTrackName(CCmdPacket* packet, CArchive& ar);

    // The piano roll's caret key while it is the active editor, else -1.
    int GetTargetKey() const;

    // What the clipboard held for the current format.
    enum EClipboardRead { CLIPBOARD_EMPTY, CLIPBOARD_REFUSED, CLIPBOARD_READ };
    EClipboardRead ReadClipboardRecord(CEventList& list, CRect& area) const;
    // Clipboard material whose note keys count down from its highest key, on its way to a paste
    // the piano roll's caret key does not aim: the keys are counted from that key (60 without a
    // piano roll) so that no note enters the song below 0.
    void ResolveRelativeKeys(CEventList& list, bool aimedByPrimitive) const;
    // The whole active MIDI track's events (every part); null without such a track.
    CMidiTrack* CollectActiveTrack(CEventList& list) const;
    // The track-unit tool's cut and delete: the active track loses every part for one empty part.
    void ClearActiveTrack(CMidiTrack& track, STickRange range);
    // Ends a command's register: committed when the command succeeded; when it failed, what it
    // changed before the failure is taken back (CStUndoRegister::Rollback) and no step stays.
    // Nothing when a request took it.
    void FinishCommand(std::unique_ptr<CStUndoRegister>& reg, BOOL succeeded);
    // Ends the busy state of a request: the wait cursor, the flag.
    void EndEditRequest();

    CMainFrameLink& m_frame;
    std::unique_ptr<CKivCmdStack> m_pUndoStack;
    std::unique_ptr<CKivSong> m_pSong;
    std::unique_ptr<CRecordablePlayer> m_pPlayer;
    // One strategy per event class but key signatures, by EEventType.
    std::map<int, std::unique_ptr<CEventEdit>> m_eventEdits;
    int m_nEditTool = 1;  // EEditTool: the pencil
    int m_nGridShown = 0;
    int m_nGridSnap = 1;
    int m_nScoreInputMethod = 0;
    bool m_bBusy = false;
    bool m_bDirectPrint = false;
    // The running request (from Submit to the end of Apply) and its wait cursor.
    std::unique_ptr<CEditRequest> m_pEditRequest;
    std::unique_ptr<CWaitCursor> m_pRequestCursor;
    bool m_bApplying = false;
    // While a request is applied: the piano roll's key its edit was aimed at.
    std::optional<int> m_applyTargetKey;
    // Counts the blink steps down from 0: even steps show the events, odd ones hide them.
    int m_nBlinkStep = 0;
    int m_nEditLock = 0;
    int m_nPlayStartTick = -1;
    bool m_bSavedModified = false;
    // The open file holds a Standard MIDI File (read by its content, or last saved as one).
    bool m_bMidiFile = false;
    // The open file holds more than the song: the open cut it at bar 999 or could not read part of
    // a track. Cleared when the song is saved under the name the user chose, and when another
    // song replaces it.
    bool m_bLoadedPartly = false;
    const CRecordLocks& m_locks;
    int m_nAcceptKeys = 1;
    // Set while a command goes on to an editor's window: the window's route comes back here and
    // must not be sent on again.
    bool m_bForwarding = false;
    std::unique_ptr<CDialogService> m_pDialogs;
};
