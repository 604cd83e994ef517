/*
 * Paints a message for one editor kind over a plain background, preceded by the document's title
 * when there is a document.
 */
#include "CEditorPlaceholderView.h"

#include "CDC.h"
#include "CDocument.h"
#include "CFont.h"
#include "EEditorKind.h"

CString CEditorPlaceholderView::TextFor(int editorKind)
{
    switch (editorKind) {
    case EDITOR_SCORE: return "区域编辑器：乐谱（五线谱、鼓谱、吉他 TAB 谱和指挥轨）将显示在这里。";
    case EDITOR_PIANO_ROLL: return "钢琴编辑器：键盘、钢琴卷帘和音色栏将显示在这里。";
    default: return "事件列表：所选音轨的事件将一行一行地列在这里。";
    }
}

void CEditorPlaceholderView::OnDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(250, 250, 246));
    CFont font;
    font.CreatePointFont(100, "宋体", dc);
    CFont* old = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(90, 90, 90));
    CString text = TextFor(m_nEditorKind);
    if (CDocument* doc = GetDocument())
        text = doc->GetTitle() + "\n\n" + text;
    CRect box = client;
    box.DeflateRect(16, 16);
    // DT_NOPREFIX keeps an ampersand in a title visible instead of turning it into an underline.
    dc->DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX);
    // The font must be deselected before its local object is destroyed.
    dc->SelectObject(old);
}
