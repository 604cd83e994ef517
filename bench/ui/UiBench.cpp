// Window layer drawing speed: a 1600 x 900 view paints a piano-roll-like picture (128 row fills,
// 100 grid lines with solid and alternate pens, 5,000 notes each filled and framed with one in
// ten inverted, 20 labels), through OnPaint and through a client DC; the same picture is painted
// with plain QPainter on a QImage of the same size and pixel ratio. Then 5,000 InvalidateRect
// calls and a 20-pixel scroll with its repaint. Prints
//   scale=<s> layer_ms=<x> qpainter_ms=<y> ratio=<r> invalidate_ms=<z> scroll_ms=<w>
// where layer_ms is the slower of the two layer paths; a second line on stderr gives both.
// Each figure is the median of several runs. Run it again with QT_SCALE_FACTOR=2 for HiDPI.
//
// Targets: ratio <= 1.3 and invalidate_ms <= 5.
#include "CClientDC.h"
#include "CPaintDC.h"
#include "CWnd.h"
#include "UiFonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kRows = 128;
constexpr int kGridLines = 100;
constexpr int kNotes = 5000;
constexpr int kLabels = 20;
constexpr int kRuns = 21;

struct Note {
    int x, y, w, h;
    bool inverted;
};

// The picture's content, laid out once so that both painters draw exactly the same shapes.
struct Picture {
    std::vector<Note> notes;
    Picture()
    {
        unsigned seed = 12345;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
        for (int i = 0; i < kNotes; ++i) {
            int row = int(next() % kRows);
            int x = int(next() % (kWidth - 60));
            notes.push_back({x, row * kHeight / kRows, 8 + int(next() % 50), kHeight / kRows, i % 10 == 0});
        }
    }
};

const Picture& ThePicture()
{
    static const Picture picture;
    return picture;
}

QString Label(int i) { return QString::fromUtf8("小节 %1").arg(i + 1); }

void DrawWithLayer(CDC* dc)
{
    CRect clip;
    dc->GetClipBox(&clip);
    for (int r = 0; r < kRows; ++r) {
        CRect row(0, r * kHeight / kRows, kWidth, (r + 1) * kHeight / kRows);
        if (CRect hit; hit.IntersectRect(row, clip))
            dc->FillSolidRect(&row, r % 12 == 1 || r % 12 == 3 || r % 12 == 6 || r % 12 == 8 || r % 12 == 10
                                        ? RGB(232, 232, 240) : RGB(250, 250, 255));
    }
    CPen solid(PS_SOLID, 0, RGB(120, 120, 140));
    CPen alternate(PS_ALTERNATE, 0, RGB(170, 170, 190));
    for (int i = 0; i < kGridLines; ++i) {
        int x = i * kWidth / kGridLines;
        if (x < clip.left || x >= clip.right)
            continue;
        CPen* old = dc->SelectObject(i % 4 == 0 ? &solid : &alternate);
        dc->MoveTo(x, 0);
        dc->LineTo(x, kHeight);
        dc->SelectObject(old);
    }
    CBrush frame(RGB(20, 40, 120));
    for (const Note& n : ThePicture().notes) {
        CRect r(n.x, n.y, n.x + n.w, n.y + n.h);
        if (CRect hit; !hit.IntersectRect(r, clip))
            continue;
        dc->FillSolidRect(&r, RGB(90, 140, 230));
        dc->FrameRect(&r, &frame);
        if (n.inverted)
            dc->InvertRect(&r);
    }
    CFont font;
    font.CreatePointFont(90, "宋体");
    CFont* oldFont = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    for (int i = 0; i < kLabels; ++i)
        dc->TextOut(i * kWidth / kLabels + 2, 2, CString(Label(i).toStdString()));
    dc->SelectObject(oldFont);
}

void DrawWithQPainter(QPainter& p)
{
    for (int r = 0; r < kRows; ++r) {
        QRect row(0, r * kHeight / kRows, kWidth, (r + 1) * kHeight / kRows - r * kHeight / kRows);
        p.fillRect(row, r % 12 == 1 || r % 12 == 3 || r % 12 == 6 || r % 12 == 8 || r % 12 == 10
                            ? QColor(232, 232, 240) : QColor(250, 250, 255));
    }
    QPen solid(QColor(120, 120, 140), 0);
    QPen alternate(QColor(170, 170, 190), 0);
    alternate.setDashPattern({1, 1});
    for (int i = 0; i < kGridLines; ++i) {
        int x = i * kWidth / kGridLines;
        p.setPen(i % 4 == 0 ? solid : alternate);
        p.drawLine(x, 0, x, kHeight - 1);
    }
    const QColor frame(20, 40, 120);
    for (const Note& n : ThePicture().notes) {
        QRect r(n.x, n.y, n.w, n.h);
        p.fillRect(r, QColor(90, 140, 230));
        // The frame as four strips, the quickest a plain painter has for a one-pixel outline.
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), frame);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), frame);
        p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), frame);
        p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), frame);
        if (n.inverted) {
            p.setCompositionMode(QPainter::RasterOp_NotDestination);
            p.fillRect(r, Qt::black);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < kLabels; ++i)
        p.drawText(i * kWidth / kLabels + 2, 2 + QFontMetrics(font).ascent(), Label(i));
}

class CPictureView : public CWnd {
protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        DrawWithLayer(&dc);
    }
};

double ElapsedMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double MedianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(ElapsedMs(work));
    return Median(std::move(times));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiv::InstallUiFonts();

    CPictureView view;
    if (!view.Create(nullptr, "ui_bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0))
        return 1;
    QCoreApplication::processEvents();
    const qreal scale = view.GetWidget()->devicePixelRatioF();

    QImage image(QSize(kWidth, kHeight) * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    // The three ways of painting take turns, so that a busy machine slows them alike.
    std::vector<double> paint, client, plain;
    for (int i = 0; i < kRuns; ++i) {
        paint.push_back(ElapsedMs([&] {
            view.Invalidate(FALSE);
            view.UpdateWindow();
        }));
        client.push_back(ElapsedMs([&] {
            CClientDC dc(&view);
            DrawWithLayer(&dc);
        }));
        plain.push_back(ElapsedMs([&] {
            QPainter p(&image);
            DrawWithQPainter(p);
        }));
    }
    double paintMs = Median(paint), clientMs = Median(client), qpainterMs = Median(plain);
    double invalidateMs = MedianMs(kRuns, [&] {
        for (const Note& n : ThePicture().notes) {
            CRect r(n.x, n.y, n.x + n.w, n.y + n.h);
            view.InvalidateRect(&r, FALSE);
        }
    });
    view.UpdateWindow();
    bool scrollFlip = false;
    double scrollMs = MedianMs(kRuns, [&] {
        view.ScrollWindow(0, (scrollFlip = !scrollFlip) ? 20 : -20);
        view.UpdateWindow();
    });

    double layerMs = std::max(paintMs, clientMs);
    std::printf("scale=%g layer_ms=%.2f qpainter_ms=%.2f ratio=%.2f invalidate_ms=%.2f scroll_ms=%.2f\n", scale,
                layerMs, qpainterMs, layerMs / qpainterMs, invalidateMs, scrollMs);
    std::fprintf(stderr, "onpaint_ms=%.2f clientdc_ms=%.2f\n", paintMs, clientMs);
    view.DestroyWindow();
    return 0;
}
