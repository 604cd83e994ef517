#pragma once
// The panes of the score window from top to bottom: at most one optional panel (the expression
// editor, 33109, made by its class name from the editors' level, or the chord tools form, 33108),
// then the one score form. It owns the window's bar
// layout, which every pane's view follows, and passes the horizontal zoom commands to the score
// form's tiling view and then to the expression editor. User-interface thread.
#include "CBarLayout.h"
#include "CSplitView.h"

class CNotationView;
class CScoreForm;

class CScoreSplitView : public CSplitView, public CBarLayoutHost {
    DECLARE_DYNCREATE(CScoreSplitView)
public:
    CScoreSplitView();

    CScoreForm* GetScoreForm() const;
    CNotationView* GetNotationView() const;
    bool IsExpressionPaneShown() const { return m_nExpressionShown != 0; }
    bool IsChordPaneShown() const { return m_nChordShown != 0; }
    void ShowExpressionPane();
    void HideExpressionPane();
    // The chord tools form as pane 0, its strip under the score's bars (right of the view's
    // header), or taken away again.
    void ShowChordPane();
    void HideChordPane();

    CBarLayout& GetSharedBarLayout() override { return m_barLayout; }
    CWnd* CreateDefaultPane(int index, int width, int height) override;
    void OnInitialUpdate() override;

private:
    // The zoom commands to the panes.
    void OnZoom(UINT id);
    // 33108: the chord tools form shown or hidden.
    void OnChordJudgement();
    void OnUpdateChordJudgement(CCmdUI* ui);

    // The score view's header width.
    static constexpr int kChordStripLeft = 108;
    // 33109: the expression editor shown or hidden.
    void OnDisplaySettings();
    void OnUpdateDisplaySettings(CCmdUI* ui);

    CBarLayout m_barLayout;
    int m_nExpressionShown = 0;
    int m_nChordShown = 0;
};
