#pragma once
// The zooms at which the print preview once lost lines of its pages (a line one logical unit wide
// thinner than a screen pixel there): the print tests look at the preview at each of them, and
// the showcases picture it there.
#include <QString>

class QDialog;

namespace kiv::test {

inline constexpr int kPreviewZoomPercents[] = {77, 93, 137, 200};

// Sets the preview's zoom and lets it show its pages at it.
void ZoomPreview(QDialog& preview, int percent);
// Saves a picture of the preview at each zoom beside the picture named: x.png gives x-77.png,
// x-93.png ...
void SavePreviewAtZooms(QDialog& preview, const QString& picture);

}  // namespace kiv::test
