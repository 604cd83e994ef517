#pragma once
// A toolbar: buttons by command id with images from an image strip, separators, and separator
// places that host controls (SetButtonInfo with TBBS_SEPARATOR and a width; the child control of
// the place's id moves with its place). A click sends the command to the owning frame; the
// idle-time update asks the frame's route for each button's state. A button's string
// ("prompt\ntip") gives its tool tip (with CBRS_TOOLTIPS) and the status-bar prompt shown while the
// mouse is over it (with CBRS_FLYBY). Check-group buttons next to each other act as one choice; a
// drop-down button's arrow sends the owner WM_NOTIFY TBN_DROPDOWN. With a gripper the bar can be
// dragged to another side the frame and the bar allow, or off to float.
#include "CControlBar.h"

#include <memory>
#include <vector>

class CBitmap;
class CCmdUI;
class QAction;
class QObject;
class QToolBar;

enum : UINT {
    TBBS_BUTTON = 0x00, TBBS_SEPARATOR = 0x01, TBBS_CHECKBOX = 0x02, TBBS_GROUP = 0x04,
    TBBS_CHECKGROUP = TBBS_CHECKBOX | TBBS_GROUP, TBBS_DROPDOWN = 0x08,
    TBBS_CHECKED = 0x0100, TBBS_INDETERMINATE = 0x0200, TBBS_DISABLED = 0x0400, TBBS_PRESSED = 0x0800,
};
enum : UINT { TBN_DROPDOWN = UINT(-710) };
enum : LRESULT { TBDDRET_DEFAULT = 0, TBDDRET_NODEFAULT = 1 };

// TBN_DROPDOWN: the button whose arrow was pressed, and its rectangle in the bar's coordinates.
struct NMTOOLBAR {
    NMHDR hdr;
    int iItem = 0;  // the button's command id
    RECT rcButton;
};

class CToolBar : public CControlBar {
public:
    CToolBar();
    ~CToolBar() override;
    virtual BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                          CRect borders = CRect(), UINT id = AFX_IDW_TOOLBAR);
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR)
    {
        return CreateEx(parent, 0, style, CRect(), id);
    }
    // Buttons and images of the toolbar registered under the id.
    virtual BOOL LoadToolBar(UINT resourceId);
    BOOL SetButtons(const UINT* ids, int count);
    // The image strip; button i (counting buttons, not separators) shows image i.
    BOOL SetBitmap(const CBitmap& strip);
    void SetSizes(SIZE button, SIZE image);
    CSize GetButtonSize() const { return m_sizeButton; }
    CSize GetImageSize() const { return m_sizeImage; }

    int GetCount() const { return int(m_items.size()); }
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    void GetItemRect(int index, RECT* r) const;
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    // With TBBS_SEPARATOR the item becomes a place of the given width for a hosted control.
    void SetButtonInfo(int index, UINT id, UINT style, int imageOrWidth);

    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    void EnableDocking(DWORD style) override;
    BOOL IsFloating() const override;
    // The bar's caption (shown while it floats).
    void SetWindowText(const char* text) override;
    QToolBar* GetToolBarWidget() const { return m_pToolBar; }

protected:
    // The update object for one button; subclasses give their own.
    virtual std::unique_ptr<CCmdUI> MakeCmdUI(int index);
    void DockInto(QMainWindow* window, UINT dockBarId) override;
    void RebuildButtons();
    // A click on the item: a check-group button checks itself and unchecks its neighbours of the
    // group, then the command goes to the owner.
    void OnButtonClicked(int index);
    void OnDropDown(int index);

public:
    // Moves each hosted control (a child window with its place's id) onto its place; the bar does
    // it whenever its layout changes.
    void PlaceControls();

protected:

    struct Item {
        UINT id = 0;
        UINT style = TBBS_BUTTON;
        int image = -1;
        int width = 0;
        QAction* action = nullptr;
    };
    std::vector<Item> m_items;
    CSize m_sizeButton{23, 22};
    CSize m_sizeImage{16, 15};
    std::unique_ptr<CBitmap> m_pStrip;
    QToolBar* m_pToolBar = nullptr;
    QObject* m_pWatcher = nullptr;  // owned by the bar's widget
    // While a resource sets the buttons, sizes and picture, the buttons are made once, at its end.
    bool m_bHoldRebuild = false;
};
