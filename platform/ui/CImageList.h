#pragma once
// A row of equal images cut from one of our own image strips (a bitmap resource whose SVG holds
// the images side by side), handed out as icons: push-like buttons and statics show them.
#include "IconHandle.h"
#include "WinUi.h"

#include <memory>
#include <vector>

class QImage;

class CImageList {
public:
    CImageList();
    ~CImageList();
    // Cuts the strip registered under the bitmap id into images cx wide (the strip's height
    // high), its background transparent. FALSE when there is no such resource or cx is not
    // positive.
    BOOL Create(UINT bitmapId, int cx);
    int GetImageCount() const;
    // A new icon of the image (the caller destroys it); null for an index outside the list.
    HICON ExtractIcon(int index) const;

private:
    std::vector<std::unique_ptr<QImage>> m_images;
};
