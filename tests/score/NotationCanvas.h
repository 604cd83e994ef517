#pragma once
// What the notation-font tests share: the font installed for each suite, and a white 32-bit
// canvas with a memory DC to draw on and read back.
#include "CBitmap.h"
#include "CDC.h"
#include "CFontLoader.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

class NotationFontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str())); }
    static void TearDownTestSuite() { CFontLoader::DeleteInstance(); }
};

class NotationCanvas {
public:
    NotationCanvas(int width, int height)
    {
        m_bitmap.CreateCompatibleBitmap(nullptr, width, height);
        m_dc.CreateCompatibleDC(nullptr);
        m_dc.SelectObject(&m_bitmap);
        Clear();
    }
    ~NotationCanvas() { m_dc.DeleteDC(); }

    CDC& Dc() { return m_dc; }
    void Clear()
    {
        const CRect all(0, 0, m_bitmap.GetSize().cx, m_bitmap.GetSize().cy);
        m_dc.FillSolidRect(&all, RGB(255, 255, 255));
    }
    QRgb Pixel(int x, int y) { return m_bitmap.Image()->pixel(x, y) | 0xFF000000; }
    bool IsInk(int x, int y) { return Pixel(x, y) != 0xFFFFFFFF; }

    QImage Copy(const CRect& r) { return m_bitmap.Image()->copy(r.left, r.top, r.Width(), r.Height()); }

    // The box of every pixel that is not white; empty when the canvas is white.
    CRect InkBox()
    {
        CRect box(0, 0, 0, 0);
        bool any = false;
        const CSize size = m_bitmap.GetSize();
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x)
                if (IsInk(x, y)) {
                    box = any ? CRect(std::min(int(box.left), x), std::min(int(box.top), y),
                                      std::max(int(box.right), x + 1), std::max(int(box.bottom), y + 1))
                              : CRect(x, y, x + 1, y + 1);
                    any = true;
                }
        return box;
    }

private:
    CBitmap m_bitmap;
    CDC m_dc;
};
