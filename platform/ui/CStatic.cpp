#include "CStatic.h"

#include <QLabel>

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* label = new QLabel(QString::fromUtf8(text ? text : ""), parent ? parent->GetWidget() : nullptr);
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        label->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return AttachWidget(label, parent, id, style);
}

void CStatic::SetWindowText(const char* text)
{
    if (auto* label = qobject_cast<QLabel*>(GetWidget()))
        label->setText(QString::fromUtf8(text ? text : ""));
}

CString CStatic::GetText() const
{
    auto* label = qobject_cast<QLabel*>(GetWidget());
    return label ? CString(label->text().toStdString()) : CString();
}
