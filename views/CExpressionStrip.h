#pragma once
// The expression editor's strip (the display-settings panel, command 33109) as the piano and
// score windows see it. The strip belongs to the editors' level, above these windows: a window
// makes it by its class name (kClassName) as a pane of its split view and reaches it only
// through this interface, which the strip's container view fills.
//
// The strip shares the window's horizontal scroll bar without moving it: the split view hands it
// each horizontal request after the other panes, once the bar has moved, and it only repaints.
// User-interface thread.
class CKivView;
class CWnd;

class CExpressionStrip {
public:
    static constexpr const char* kClassName = "CExpTilingView";

    // With attach, the strip follows the view's time axis (its bar layout, zoom and scroll
    // position) and draws over its ticks; without, the view forgets the strip.
    virtual void AttachToView(CKivView* view, bool attach) = 0;
    // The pane that takes the window's zoom commands (the strip's body).
    virtual CWnd* GetMainPane() const = 0;
    // The window shows another track (the song's current one): the strip shows it too.
    virtual void OnTrackChanged() = 0;

protected:
    ~CExpressionStrip() = default;
};
