/*
 * Shows text, an icon or a bitmap in a QLabel, which holds one of them at a time, so setting a
 * picture replaces the text and the reverse. Text is read back from the label itself, while the
 * icon's handle is remembered in State, because the label keeps only its pixels. When the widget
 * is not a QLabel, the text calls fall back to CWnd and the picture is not drawn.
 */
#include "CStatic.h"

#include "CBitmap.h"
#include "ControlState.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>

struct CStatic::State {
    HICON icon = nullptr;
};

CStatic::State* CStatic::Data() const { return ControlStateOrBlank<State>(GetWidget()); }

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* label = new QLabel(QString::fromUtf8(text ? text : ""), parent ? parent->GetWidget() : nullptr);
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        label->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // The type is a value within the masked bits, not a set of flags, so it is compared whole.
    DWORD kind = style & SS_TYPEMASK;
    if (kind == SS_ICON || kind == SS_BITMAP || kind == SS_CENTER)
        label->setAlignment(Qt::AlignCenter);
    else if (kind == SS_RIGHT)
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return AttachWidget(label, parent, id, style);
}

void CStatic::SetWindowText(const char* text)
{
    if (auto* label = qobject_cast<QLabel*>(GetWidget()))
        label->setText(QString::fromUtf8(text ? text : ""));
    else
        CWnd::SetWindowText(text);  // a static drawn by its object keeps the text it shows
}

CString CStatic::GetText() const
{
    if (auto* label = qobject_cast<QLabel*>(GetWidget()))
        return CString(label->text().toStdString());
    return CWnd::GetWindowText();
}

HICON CStatic::SetIcon(HICON icon)
{
    // The previous handle goes back to the caller and is not destroyed here.
    HICON old = Data()->icon;
    Data()->icon = icon;
    if (auto* label = qobject_cast<QLabel*>(GetWidget())) {
        const SIZE size = GetIconSize(icon);
        // Rendered for the label's pixel ratio, so the icon keeps its size and stays sharp on
        // scaled displays; null clears the label.
        label->setPixmap(icon ? IconOf(icon).pixmap(QSize(size.cx, size.cy), label->devicePixelRatioF()) : QPixmap());
    }
    return old;
}

HICON CStatic::GetIcon() const { return Data()->icon; }

void CStatic::SetBitmap(CBitmap* bitmap)
{
    auto* label = qobject_cast<QLabel*>(GetWidget());
    if (!label)
        return;
    if (!bitmap || !bitmap->Image()) {
        label->setPixmap(QPixmap());
        return;
    }
    // The pixmap is a copy: later drawing into the bitmap shows only after another SetBitmap.
    label->setPixmap(QPixmap::fromImage(*bitmap->Image()));
}
