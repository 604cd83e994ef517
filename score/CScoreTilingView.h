#pragma once
// The tiling view of the score window: its one tile is the score view.
#include "CRuntimeClass.h"
#include "CTilingView.h"

class CNotationView;

class CScoreTilingView : public CTilingView {
    DECLARE_DYNCREATE(CScoreTilingView)
public:
    CNotationView* GetNotationView() const;

protected:
    const CRuntimeClass* GetTileClass() const override;
};
