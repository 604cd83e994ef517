#pragma once
// A bare scroll view that can be made by its class name: at its initial update its scrolling
// area is its client and its frame shrinks to fit it; it draws its class name and a green frame
// around its client. No window of the program makes one. User-interface thread.
#include "CRuntimeClass.h"
#include "CTiledView.h"

class CTitleView : public CTiledView {
    DECLARE_DYNCREATE(CTitleView)
public:
    static constexpr COLORREF kFrameColour = RGB(0, 255, 0);

    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
};
