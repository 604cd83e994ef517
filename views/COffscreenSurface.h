#pragma once
// The off-screen picture a pane paints into before one copy to its window, so that what is drawn
// on the window outside painting (XOR outlines, inverted marks) never flickers against the
// painting: a memory context compatible with the window's, holding a 32-bit bitmap of the client
// size plus one pixel each way. User-interface thread.
#include "CSize.h"

#include <memory>

class CBitmap;
class CDC;
class CWnd;

class COffscreenSurface {
public:
    COffscreenSurface();
    ~COffscreenSurface();
    COffscreenSurface(const COffscreenSurface&) = delete;
    COffscreenSurface& operator=(const COffscreenSurface&) = delete;

    // The memory context, made once on the window's context.
    void CreateContext(CWnd* wnd);
    bool HasContext() const { return m_pDC != nullptr; }
    // A new bitmap for the window's client size (only once the context exists); the old one goes.
    // When memory runs out, message 419 is shown and the answer is false: the surface keeps no
    // bitmap, or with keepOld the one it had (the pane then shows at least what it showed).
    bool Rebuild(CWnd* wnd, bool keepOld = false);
    // The context to paint into while it holds a bitmap, else null.
    CDC* GetDC() const;
    CSize GetSize() const { return m_size; }

private:
    void DropBitmap();

    std::unique_ptr<CDC> m_pDC;
    std::unique_ptr<CBitmap> m_pBitmap;
    CBitmap* m_pPrevious = nullptr;
    CSize m_size;
};
