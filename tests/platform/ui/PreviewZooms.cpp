#include "PreviewZooms.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QPixmap>
#include <QPrintPreviewWidget>
#include <QTimer>

namespace kiv::test {

void ZoomPreview(QDialog& preview, int percent)
{
    // A resize still waiting would fit the page to the window again after the zoom is set.
    QCoreApplication::processEvents();
    if (auto* pages = preview.findChild<QPrintPreviewWidget*>())
        pages->setZoomMode(QPrintPreviewWidget::CustomZoom);
    // Typed into the zoom box of the tool bar, as the user zooms: the box shows it too.
    for (QComboBox* box : preview.findChildren<QComboBox*>()) {
        if (!box->isEditable())
            continue;
        box->lineEdit()->setText(QStringLiteral("%1%").arg(percent));
        Q_EMIT box->lineEdit()->editingFinished();
        break;
    }
    QCoreApplication::processEvents();
}

void SavePreviewAtZooms(QDialog& preview, const QString& picture)
{
    QString stem = picture;
    if (stem.endsWith(QStringLiteral(".png")))
        stem.chop(4);
    // On a real screen the window's new size comes back from the display server a little later,
    // and the preview fits its page to it: that first, then the zooms.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    for (int percent : kPreviewZoomPercents) {
        ZoomPreview(preview, percent);
        preview.grab().save(QStringLiteral("%1-%2.png").arg(stem).arg(percent));
    }
}

}  // namespace kiv::test
