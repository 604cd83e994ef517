/*
 * Tiles the score pane with notation views; the cast gives null without such a tile.
 */
#include "CScoreTilingView.h"

#include "CNotationView.h"

IMPLEMENT_DYNCREATE(CScoreTilingView)

const CRuntimeClass* CScoreTilingView::GetTileClass() const { return RUNTIME_CLASS(CNotationView); }

CNotationView* CScoreTilingView::GetNotationView() const { return dynamic_cast<CNotationView*>(GetTile()); }
