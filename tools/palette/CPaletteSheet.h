#pragma once
// The input palette: one floating tool window for the whole program, a modeless sheet of three
// pages (0 notes and symbols, 1 chords, 2 events). It follows the active editor (its mode: 1
// score, note and chord pages; 2 piano roll, the note page; 3 event list, the event page) and is
// disabled while the song plays or records.
//
// It is the broker between the pages and the rest of the program: the editors and tools ask it for
// what the user chose to enter, and the document, views and main frame tell it about selections,
// the score input method and the current track. It turns each call into one WM_KIV_PALETTE
// request to the page on show, so only that page answers; without a window, or before the page on
// show has one, the calls do nothing and answer null or FALSE, but for the pencil's, which the
// note page's first choice answers while there is no window.
//
// Profile: the window's placement in "Tool:Palette". User-interface thread.
#include "CPaletteChordInputPage.h"
#include "CPaletteEventInputPage.h"
#include "CPaletteNotePage.h"
#include "CPropertySheet.h"
#include "CWindowPlacementSaver.h"

#include <memory>

class CAbstractScoreItem;
class CKivDoc;
class CKivSong;
class CKivView;
class CMidiEvent;
class CMidiTrack;
class CPaletteHost;
class CStaveNotationTrack;
class CTabCtrlEx;

class CPaletteSheet : public CPropertySheet {
public:
    enum EPage : int { PAGE_NOTES = 0, PAGE_CHORDS = 1, PAGE_EVENTS = 2 };

    CPaletteSheet();
    ~CPaletteSheet() override;

    // The program's palette, made on first use (page 0 chosen); never its window.
    static CPaletteSheet* GetPalette();
    // The main frame's end: the window and the object go.
    static void DeletePalette();

    // Who answers the palette's questions (null: nobody, and the palette acts as without a
    // document).
    void SetHost(CPaletteHost* host) { m_pHost = host; }
    CPaletteHost* GetHost() const { return m_pHost; }
    CKivDoc* GetDocument() const;
    // The score's view, null without a score window (or a host).
    CKivView* GetScoreView() const;
    // The MIDI track of the score's current staff row, or null.
    CMidiTrack* GetScoreRowTrack() const;
    // The window at its saved place, else at the lower right of the parent's client area, not
    // visible; whatever style the caller gives, the palette's own (a tool window's).
    BOOL Create(CWnd* parent = nullptr, DWORD style = DWORD(-1), DWORD exStyle = 0) override;
    // The window exists (made since it was last destroyed) and is visible.
    BOOL IsShown() const;
    BOOL IsCreated() const { return m_bCreated; }
    // The editor kind the pages follow (0 before the first SetMode of a window).
    int GetMode() const { return m_nMode; }
    // Enables the pages of the editor kind and shows the one it starts on (see the table in the
    // .cpp); FALSE, nothing done, without a window, without exactly three pages, or for the kind
    // in force. Then the pages follow the player (EnableAll).
    BOOL SetMode(int editorKind);
    // Every page window and the tabs; with syncChordTab in the score mode, the tab of the score
    // page not on show follows too.
    void EnableAll(BOOL enable, int syncChordTab);
    // One page and its tab (PR_ENABLE); a page without a window is made first, by showing it once.
    void EnablePage(int index, BOOL enable);
    // The event page takes the track (its id).
    void SetCurrentTrack(int trackId);
    // A new event of the value chosen (the caller owns it and sets tick, key, port, channel and
    // track), or null.
    CMidiEvent* GetInputItem();
    // The score symbol the pencil writes on the staff row (note, rest, dynamic or repeat mark of
    // the choice), or null.
    std::unique_ptr<CAbstractScoreItem> CreateScoreItem(CStaveNotationTrack* row);
    // What the pencil of the piano roll and of the score writes: GetInputItem and CreateScoreItem
    // while the palette has a window. Before it has one (the document's first tool is the pencil,
    // and the palette opens only when the pencil is chosen or from the View menu) the note page's
    // first choice, a quarter note, which the page shows when its window opens; a score item only
    // with a song that does not play.
    CMidiEvent* GetPencilItem();
    std::unique_ptr<CAbstractScoreItem> CreatePencilScoreItem(CStaveNotationTrack* row);
    void OnSelectionChanged(CKivSong* song);
    void SetTabInput(BOOL overTab);
    // To the page on show and to the note page.
    void SetScoreInputMethod(int method);
    // The note page is on show and one of its note values is chosen.
    BOOL IsNoteValueChosen();
    // Sees the program's messages first (the main frame hands them over while the player is
    // idle): the page on show gets the keys typed in other windows (the note page's F4 to F9).
    BOOL PreTranslateMessage(MSG* msg) override;

    CPaletteNotePage& GetNotePage() { return m_notePage; }
    CPaletteChordInputPage& GetChordPage() { return m_chordPage; }
    CPaletteEventInputPage& GetEventPage() { return m_eventPage; }
    CTabCtrlEx* GetTabs() const { return m_pTabs.get(); }
    // Sends the request to the page on show, which must have a window; 0 when it has none.
    LRESULT SendToActivePage(int request, LPARAM value);

protected:
    void OnDestroy() override;
    void OnShowWindow(BOOL show, UINT status) override;

private:
    void PlaceAtLowerRight(CWnd* parent);

    CPaletteHost* m_pHost = nullptr;
    // The main window the palette goes to the lower right of when it first shows (null: placed).
    HWND m_hPlaceOver = nullptr;
    BOOL m_bCreated = FALSE;
    int m_nMode = 0;
    std::unique_ptr<CTabCtrlEx> m_pTabs;
    CWindowPlacementSaver m_placement;
    CPaletteNotePage m_notePage;
    CPaletteChordInputPage m_chordPage;
    CPaletteEventInputPage m_eventPage;
};
