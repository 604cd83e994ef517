#pragma once
// A bitmap is a 32-bit image in the Qt image's layout (rows top-down, 0xAARRGGBB words); a
// monochrome bitmap is such an image holding only black and white, marked so that blits into it
// turn colours into the two values the way memory masks need.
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
    bool CreateCompatibleBitmap(CDC* dc, int width, int height);
    bool CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    // A 32-bit image whose pixels the caller reads and writes through GetBits (rows top-down,
    // each pixel 0x00RRGGBB in a 32-bit word, GetPitch bytes a row).
    bool CreateDIBSection32(int width, int height);
    bool LoadFromImage(const QImage& image);
    // The bitmap registered under the id (UiResources.h), drawn on white at its default size.
    bool LoadBitmap(UINT resourceId);
    std::uint32_t* GetBits();
    int GetPitch() const;
    CSize GetSize() const;
    bool IsMonochrome() const { return m_bMono; }
    bool DeleteObject() override;
    Kind GetKind() const override { return Kind::Bitmap; }
    QImage* Image() { return m_image.get(); }

private:
    friend class CDC;
    std::unique_ptr<QImage> m_image;
    bool m_bMono = false;
    CDC* m_pSelectedInto = nullptr;  // a bitmap deleted while selected leaves its context first
};
