#pragma once
// The ruler of a system of the score's folded layout: the ruler strip of the views, its band
// across the whole width of the window whatever the drawing offset that places the system's bars.
#include "CKivViewRulerDrawer.h"

class CNotationRulerDrawer : public CKivViewRulerDrawer {
public:
    using CKivViewRulerDrawer::CKivViewRulerDrawer;

protected:
    void GetBandSpan(CBarIterator& it, int& left, int& right) const override;
};
