#pragma once
// The caret of a time-axis view: a vertical line in its own colour at the x of the song position,
// drawn last, over everything else. Its ends are in layout coordinates; the view moves it
// (CKivView::SetCaretTick) and owns it. While hidden it is not drawn but still follows.
#include "CPen.h"
#include "CRect.h"

class CDC;
class CKivView;

class CCaret {
public:
    static constexpr COLORREF kColour = RGB(255, 70, 70);
    enum EState { STATE_SHOWN = 1, STATE_HIDDEN = 2 };

    explicit CCaret(CKivView* view);
    virtual ~CCaret() = default;
    CCaret(const CCaret&) = delete;
    CCaret& operator=(const CCaret&) = delete;

    // What the caret covers: a pixel around the line.
    virtual CRect GetRect() const;
    virtual void DrawLine(CDC* dc);
    // The line from the top point down height pixels (the end point is not drawn). With a
    // context, the old and the new place are invalidated; nothing happens when nothing moves.
    virtual void SetPosition(CPoint top, int height, CDC* dc = nullptr);
    virtual void SetX(int x, CDC* dc = nullptr);
    // Only while shown.
    virtual void Draw(CDC* dc);
    // Invalidates what it covers, without erasing.
    virtual void Invalidate(CDC* dc = nullptr);

    void Show() { m_nState = STATE_SHOWN; }
    void Hide() { m_nState = STATE_HIDDEN; }
    bool IsShown() const { return m_nState == STATE_SHOWN; }
    CPoint GetTop() const { return m_top; }
    CPoint GetBottom() const { return m_bottom; }

protected:
    CKivView* m_pView;
    CPoint m_top;
    CPoint m_bottom;
    CPen m_pen;
    int m_nState = STATE_SHOWN;
};
