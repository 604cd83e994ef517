/*
 * Sets the default image, button and border sizes at construction and makes each command update
 * object anew, handing its ownership to the caller.
 */
#include "CTrueToolBar.h"

#include "CTrueToolCmdUI.h"

CTrueToolBar::CTrueToolBar()
{
    m_sizeImage = CSize(16, 15);
    m_sizeButton = CSize(23, 22);
    m_borders = CRect(0, 3, 0, 3);
}

BOOL CTrueToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect borders, UINT id)
{
    return CToolBar::CreateEx(parent, ctrlStyle, style, borders, id);
}

std::unique_ptr<CCmdUI> CTrueToolBar::MakeCmdUI(int) { return std::make_unique<CTrueToolCmdUI>(this); }
