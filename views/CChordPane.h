#pragma once
// The chord tools form (the chord-judgement pane, command 33108) as the piano and score windows
// see it. The form belongs to the score's level, above the piano window: a window makes it by its
// class name (kClassName) as a pane of its split view and reaches it only through this interface.
// User-interface thread.
class CKivView;

class CChordPane {
public:
    static constexpr const char* kClassName = "CChordFormView";

    // Where the strip starts inside the form (the width of the editor's header or keyboard), so
    // that its bar boxes stand under the editor's bars.
    virtual void SetStripLeft(int left) = 0;
    // The strip follows the view's bars and scrolling (null: it follows none).
    virtual void AttachToView(CKivView* view) = 0;

protected:
    ~CChordPane() = default;
};
