#pragma once
// A bitmap is a 32-bit image in the Qt image's layout (rows top-down, 0xAARRGGBB words); a
// monochrome bitmap is such an image holding only black and white, marked so that blits into it
// turn colours into the two values the way memory masks need.
//
// A bitmap made for a context (CreateCompatibleBitmap, CreateDIBSection32) takes the pixel ratio
// of the context's surface: on a HiDPI screen its image has ratio x ratio pixels for each logical
// pixel, so what is drawn into it and blitted to a window stays sharp. Sizes and coordinates are
// logical; GetBits and GetPitch address the image's own pixels (GetPixelSize of them).
#include "CGdiObject.h"
#include "CSize.h"
#include "WinUi.h"

#include <memory>

class QImage;
class CDC;

class CBitmap : public CGdiObject {
public:
    CBitmap();
    ~CBitmap() override;
    // FALSE when the image cannot be had (the size is out of reach of the memory); the bitmap
    // then holds nothing.
    bool CreateCompatibleBitmap(CDC* dc, int width, int height);
    bool CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    // A 32-bit image whose pixels the caller reads and writes through GetBits (rows top-down,
    // each pixel 0x00RRGGBB in a 32-bit word, GetPitch bytes a row); its ratio is the context's.
    bool CreateDIBSection32(CDC* dc, int width, int height);
    bool LoadFromImage(const QImage& image);
    // The bitmap registered under the id (UiResources.h), drawn on white at its default size.
    bool LoadBitmap(UINT resourceId);
    // The same drawn at the pixel ratio (2: twice the pixels each way, sharp on a screen scaled by
    // two); its logical size stays the resource's.
    bool LoadBitmap(UINT resourceId, double pixelRatio);
    std::uint32_t* GetBits();
    int GetPitch() const;
    CSize GetSize() const;       // logical pixels
    CSize GetPixelSize() const;  // the image's pixels
    double GetPixelRatio() const;
    bool IsMonochrome() const { return m_bMono; }
    bool DeleteObject() override;
    Kind GetKind() const override { return Kind::Bitmap; }
    QImage* Image() { return m_image.get(); }

    // For tests of the callers' failure paths: the next count creations fail as an exhausted
    // memory would make them fail.
    static void FailNextCreations(int count);

private:
    friend class CDC;
    bool MakeImage(int width, int height, double ratio);
    std::unique_ptr<QImage> m_image;
    bool m_bMono = false;
    CDC* m_pSelectedInto = nullptr;  // a bitmap deleted while selected leaves its context first
};
