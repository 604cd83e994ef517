/*
 * Declares a GDI-style region held as a QRegion, with calls to build it, combine it, move it and
 * test points against it.
 */
#pragma once
#include "CGdiObject.h"
#include "WinUi.h"

#include <memory>

class QRegion;

class CRgn : public CGdiObject {
public:
    CRgn();
    // Defined out of line because unique_ptr needs the complete QRegion to delete it.
    ~CRgn() override;
    bool CreateRectRgn(int l, int t, int r, int b);
    bool CreateRectRgnIndirect(const RECT* r);
    bool CreatePolygonRgn(const POINT* points, int count, int fillMode);
    // Combines a and b into this region; answers the region type (NULLREGION, SIMPLEREGION ...).
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    bool PtInRegion(int x, int y) const;
    int GetRgnBox(RECT* r) const;
    void OffsetRgn(int dx, int dy);
    bool DeleteObject() override;
    Kind GetKind() const override { return Kind::Region; }
    // Dereferences m_region unchecked, so a region must be held when this is called.
    const QRegion& Region() const { return *m_region; }
    bool CreateFromRegion(const QRegion& region);

private:
    std::unique_ptr<QRegion> m_region;
};
