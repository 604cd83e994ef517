#pragma once
// The locator toolbar ("显示位置"): the song position as measure:beat:tick (CLocatorCtrl) with an
// up-down control beside it. The user picks a field and steps it (the up-down control, Up/Down)
// or types digits and presses Enter: the document's player moves there (nothing while it plays)
// and the focus goes back to the active editor. Esc gives the focus back. The main frame shows the position as the player reports it.
#include "CFont.h"
#include "CLocatorCtrl.h"
#include "CSpinButtonCtrl.h"
#include "CTrueToolBar.h"

class CKivDoc;

class CLocatorToolBar : public CTrueToolBar {
public:
    CLocatorToolBar();
    // The bar with its controls over the places of toolbar resource 200; FALSE when one fails.
    BOOL Create(CWnd* parent, DWORD style, CRect borders, UINT id);
    // The document the position refers to (null: none, the up-down control disabled).
    void SetDocument(CKivDoc* document);
    // Shows the tick (nothing when it is the one shown or without a document).
    void SetPosition(int tick);
    int GetPosition() const { return m_nPosition; }
    CLocatorCtrl& GetLocator() { return m_locator; }
    CSpinButtonCtrl& GetSpin() { return m_spin; }
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;

private:
    LRESULT OnLocatorField(WPARAM code, LPARAM values);
    void ShowTick(int tick);
    // The up-down control's range is the tick field's, one wider at each end, so that a step past
    // either end carries; its position is the tick field's value.
    void SyncSpin();
    // The fields' tick becomes the position shown and the player's (it does nothing while playing).
    void LocateToFields();
    // The active editor's view (or frame) takes the focus; without an editor, this bar.
    void ReturnFocusToEditor();

    CLocatorCtrl m_locator;
    CSpinButtonCtrl m_spin;
    CFont m_font;
    CKivDoc* m_pDocument = nullptr;
    int m_nPosition = 0;
};
