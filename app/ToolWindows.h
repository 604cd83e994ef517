#pragma once
// The tool windows the main frame owns and toggles: the input palette, the mixer, the keyboard
// tool and the guitar tool. Each is a class of the tools; the main frame knows them only by what
// it calls here. A tool's class implements its interface and registers a factory at start-up
// (CToolWindows); until then its command stays disabled and nothing of it is made.
#include "WinTypes.h"

#include <functional>
#include <memory>

class CEventList;
class CKivDoc;
class CKivSong;
class CMidiTrack;
class CObject;
class CView;
class CWnd;
struct MSG;

// The input palette: one sheet for the whole program, made on first use with the main window as
// parent, its window made and destroyed by the palette command.
class CPaletteLink {
public:
    virtual ~CPaletteLink() = default;
    virtual bool IsShown() const = 0;
    virtual bool HasWindow() const = 0;
    virtual bool IsCreated() const = 0;  // the created flag
    virtual bool Create(CWnd* parent) = 0;
    virtual void DestroyWindow() = 0;
    virtual void Show() = 0;
    // Editor kind 1 score, 2 piano roll, 3 event list; false when the mode is unchanged.
    virtual bool SetMode(int editorKind) = 0;
    virtual void SetCurrentTrack(int trackIndex) = 0;
    virtual void EnableAll(bool enable, bool syncChord) = 0;
    virtual void SetScoreInputMethod(int method) = 0;
    virtual void OnSelectionChanged(CKivSong* song) = 0;
    virtual BOOL PreTranslateMessage(MSG* msg) = 0;
};

// The mixer: a window the main window owns, as every tool is, so that it stays above the main
// window and goes with it. Its shown flag is set by the main frame when it shows the mixer and
// cleared when the frame hides it or the user closes the window.
class CMixerLink {
public:
    virtual ~CMixerLink() = default;
    virtual bool Create(CWnd* owner) = 0;
    virtual void ShowWindow(bool show) = 0;
    virtual void SetDocument(CKivDoc* document) = 0;
    virtual void UpdateStrips() = 0;
    virtual void ArrangeStrips(bool rebuild) = 0;
    virtual bool IsShown() const = 0;
    virtual void SetShown(bool shown) = 0;
};

// A note-entry tool (keyboard or guitar): a window of the main frame that follows the active
// document and hears its updates.
class CEntryToolLink {
public:
    virtual ~CEntryToolLink() = default;
    // May fail; the main frame then deletes the tool.
    virtual bool Create(CWnd* parent) = 0;
    virtual void ShowWindow(bool show) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsActiveWindow() const = 0;
    virtual void SetDocument(CKivDoc* document) = 0;
    virtual void OnDocUpdate(CView* sender, LPARAM hint, CObject* hintObject) = 0;
};

// The keyboard tool (placement "Tool:Keyboard").
class CKeyboardToolLink : public CEntryToolLink {
public:
    // When a recording stops, before the notes it buffered are committed.
    virtual void ResetInputPosition() = 0;
    // The notes entered with the tool while recording.
    virtual CEventList& GetBufferedNotes() = 0;
};

// The guitar tool (placement "Tool:Guitar"): six string slots, each a string's track and its notes.
class CGuitarToolLink : public CEntryToolLink {
public:
    static constexpr int kStrings = 6;
    // Moves the notes played on the fretboard into the string slots, ticks snapped to 60.
    virtual void CollectRecordedNotes() = 0;
    virtual CMidiTrack* GetSlotTrack(int slot) const = 0;
    virtual CEventList& GetSlotNotes(int slot) = 0;
};

// The tools' factories, registered at start-up (RegisterToolWindows) for the tools that exist
// (empty: not built yet).
struct CToolWindows {
    static std::function<std::unique_ptr<CPaletteLink>()>& Palette();
    static std::function<std::unique_ptr<CMixerLink>()>& Mixer();
    static std::function<std::unique_ptr<CKeyboardToolLink>()>& KeyboardTool();
    static std::function<std::unique_ptr<CGuitarToolLink>()>& GuitarTool();
};

// Registers the factories of the tool windows that are built.
void RegisterToolWindows();
