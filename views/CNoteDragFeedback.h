#pragma once
// The pencil's ghost note: the note a click would enter, drawn as an outline-coloured note that
// follows the mouse over the piano roll, on the snap grid counted from each bar's start and never
// past the end of bar 999. It holds one reference of its event, so the note lives as long as the
// ghost shows it, whatever happens to the song meanwhile. User-interface thread.
#include "CRect.h"
#include "WinTypes.h"

#include <functional>

class CDC;
class CMidiEvent;
class CPianoView;

// Where the pencil's notes come from: the palette's input item (a new note of the value chosen
// there, velocity 100; null while its page offers none). Until a palette installs its own, the
// pencil writes quarter notes.
using NoteInputSource = std::function<CMidiEvent*()>;
void SetNoteInputSource(NoteInputSource source);
CMidiEvent* MakeNoteInputItem();
// Told whether the pencil is over a TAB staff, so that the palette's next input item is a note
// of that kind; nobody hears it until a palette installs itself.
using TabInputSink = std::function<void(bool overTab)>;
void SetTabInputSink(TabInputSink sink);
void TellTabInput(bool overTab);

class CNoteDragFeedback {
public:
    explicit CNoteDragFeedback(CPianoView* view) : m_pView(view) {}
    ~CNoteDragFeedback() { ReleaseEvent(); }
    CNoteDragFeedback(const CNoteDragFeedback&) = delete;
    CNoteDragFeedback& operator=(const CNoteDragFeedback&) = delete;

    // Holds the event (one reference) in place of the one held before; the colour becomes the
    // shown track's note colour.
    void SetEvent(CMidiEvent* event);
    // Lets the event go (deleted when nobody else holds it).
    void ReleaseEvent();
    CMidiEvent* GetEvent() const { return m_pEvent; }
    bool IsShown() const { return m_bShown; }
    COLORREF GetColour() const { return m_colour; }

    // Shows the event at the layout point (with an event only).
    void Show(CPoint layout);
    // Follows the mouse while shown; the rectangles left and entered are invalidated.
    void Track(CPoint layout);
    void Hide();
    // Paints the shown note (the view's painting calls it); layout clip.
    void Draw(CDC* dc, const CRect* clip);
    // Puts the note at the grid step at or before the point's tick, in the row under it (its key
    // kept where no row lies); answers whether anything changed, or true when forced.
    bool MoveTo(CPoint layout, bool forced);

private:
    void InvalidateNote(bool erase);

    CPianoView* m_pView;
    CMidiEvent* m_pEvent = nullptr;
    bool m_bShown = false;
    CPoint m_lastPoint;
    COLORREF m_colour = 0;
};
