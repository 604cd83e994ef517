#pragma once
// A row of equal images cut from one of our own image strips (a bitmap resource whose SVG holds
// the images side by side), handed out as icons (push-like buttons and statics show them) or
// drawn into a device context (a list's rows).
//
// The drag image: one image list at a time may be dragged (BeginDrag to EndDrag). Its image is
// shown above every window, at screen points, with its hot spot under the point; DragShowNolock
// hides it while the window under it is drawn on and shows it again. User-interface thread.
#include "IconHandle.h"
#include "WinUi.h"

#include <memory>
#include <vector>

class CDC;
class CWnd;
class QImage;

enum : UINT { ILD_NORMAL = 0x0, ILD_TRANSPARENT = 0x1 };

class CImageList {
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Cuts the strip registered under the bitmap id into images cx wide (the strip's height
    // high), its background transparent. FALSE when there is no such resource or cx is not
    // positive.
    BOOL Create(UINT bitmapId, int cx);
    // The same for a strip drawn on a key colour: every pixel of exactly that colour becomes
    // transparent. The images are drawn at twice their size, so that they stay sharp on a screen
    // scaled by two. (grow is how far the list would grow; the list is as long as the strip.)
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF maskColour);
    // Appends a picture (a list's drag image); answers its index.
    int Add(const QImage& image);
    int GetImageCount() const;
    // The size of one image in logical pixels (0 x 0 for an empty list).
    SIZE GetImageSize() const;
    // A new icon of the image (the caller destroys it); null for an index outside the list.
    HICON ExtractIcon(int index) const;
    // Draws the image with its transparency at the point; FALSE for an index outside the list.
    BOOL Draw(CDC* dc, int index, POINT point, UINT style) const;
    // Draws the top-left part of the image of the given size (cut to the image's own).
    BOOL DrawEx(CDC* dc, int index, POINT point, SIZE size, UINT style) const;

    // The drag of image index, its hot spot (x, y in the image) under the point DragEnter and
    // DragMove give. FALSE while another drag runs or for an index outside the list.
    BOOL BeginDrag(int index, POINT hotSpot);
    // Shows the drag image at the screen point (the lock window is not used: the image floats
    // above every window).
    static BOOL DragEnter(CWnd* lock, POINT screenPoint);
    static BOOL DragMove(POINT screenPoint);
    static BOOL DragShowNolock(BOOL show);
    static BOOL DragLeave(CWnd* lock);
    static void EndDrag();

private:
    std::vector<std::unique_ptr<QImage>> m_images;
};
