// Shows an editor window built of the view framework and saves a picture of it to the path given
// (scripts/screenshot-views runs it under a virtual X server): a bottom-edge scroll form with its
// bar and zoom buttons around a split view of two panes, each a right-edge scroll form around an
// editor view. The upper view has a ruler strip and the notation font's room for signatures
// (a 3/4 bar from bar 5); the lower one is laid out like the piano roll. Both show the sixteenth
// grid and the caret; the window is scrolled a bar to the right.
#include "CBeatMap.h"
#include "CCaret.h"
#include "CDC.h"
#include "CFontLoader.h"
#include "CKivDoc.h"
#include "EEditTool.h"
#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CKivView.h"
#include "CKivViewGridDrawer.h"
#include "CKivViewRulerDrawer.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotationViewMetrics.h"
#include "CScrlForm.h"
#include "CScrollBar.h"
#include "CSplitView.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "NotationFont.h"
#include "TestPaths.h"
#include "UiFonts.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

// An editor view with the ruler strip above its lanes.
class CRulerShowView : public CKivView {
    DECLARE_DYNCREATE(CRulerShowView)
public:
    void OnDraw(CDC* dc) override
    {
        CRect area;
        dc->GetClipBox(&area);
        dc->FillSolidRect(&area, RGB(255, 255, 255));
        const STickRange range = RectToTickRange(area, true);
        {
            CKivViewGridDrawer grid(dc, 26);
            grid.SetGridLines(true);
            WalkBars(grid, range);
        }
        {
            CRect strip = GetClientLayoutRect();
            strip.top += 1;
            CKivViewRulerDrawer ruler(dc, 24);
            ruler.SetRect(strip);
            WalkBars(ruler, range);
        }
        if (GetCaret())
            GetCaret()->Draw(dc);
    }

protected:
    void OnSize(UINT type, int cx, int cy) override
    {
        CKivView::OnSize(type, cx, cy);
        UpdateBars();  // as the tiling container of an editor window does
    }
};
IMPLEMENT_DYNCREATE(CRulerShowView)

// An editor view laid out as the piano roll is: no room for signatures.
class CGridShowView : public CKivView {
    DECLARE_DYNCREATE(CGridShowView)
public:
    void AddSignatureRoom(CDC*, bool) override {}
    void GetBarMargins(CDC*, int, int& left, int& right) const override { left = right = 0; }

protected:
    void OnSize(UINT type, int cx, int cy) override
    {
        CKivView::OnSize(type, cx, cy);
        UpdateBars();
    }
};
IMPLEMENT_DYNCREATE(CGridShowView)

class CRulerForm : public CVScrlForm {
    DECLARE_DYNCREATE(CRulerForm)
protected:
    const CRuntimeClass* GetChildViewClass() const override { return RUNTIME_CLASS(CRulerShowView); }
};
IMPLEMENT_DYNCREATE(CRulerForm)

class CGridForm : public CVScrlForm {
    DECLARE_DYNCREATE(CGridForm)
protected:
    const CRuntimeClass* GetChildViewClass() const override { return RUNTIME_CLASS(CGridShowView); }
};
IMPLEMENT_DYNCREATE(CGridForm)

class CShowSplitView : public CSplitView {
    DECLARE_DYNCREATE(CShowSplitView)
public:
    void OnInitialUpdate() override { CreatePanes(2); }
    CWnd* CreateDefaultPane(int index, int width, int height) override
    {
        UINT id = CreateView(index, index == 0 ? RUNTIME_CLASS(CRulerForm) : RUNTIME_CLASS(CGridForm), width, height);
        return id ? GetDlgItem(int(id)) : nullptr;
    }
};
IMPLEMENT_DYNCREATE(CShowSplitView)

class CShowForm : public CHScrlForm {
protected:
    const CRuntimeClass* GetChildViewClass() const override { return RUNTIME_CLASS(CShowSplitView); }
};

}  // namespace

int main(int argc, char** argv)
{
    kiv::test::UiApp();
    kiv::InstallUiFonts();
    CWinApp app("KivViewShowcase");
    CKivDocSettings settings;
    settings.gridSnap = 3;
    settings.gridShown = 3;
    const std::vector<BYTE> record = settings.ToBytes();
    app.WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, record.data(), UINT(record.size()));

    // The notation font, measured as at start-up, gives the score's room for signatures.
    if (CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str()))
        CNotationViewMetrics::Install();

    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    doc.SetEditTool(kEditModeFirstCommand);
    {
        // A note in bar 20 makes the song long enough to fill the window.
        CKivSong& song = *doc.GetSong();
        CSongLock lock = song.Lock();
        for (CTrack* track : song.GetTrackList())
            if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && track->GetId() >= 0) {
                song.InsertTrackEvent(midi, new CMidiEvent(0, 0, 1920 * 19, MEK_NOTE, 60, 100, 0, 480));
                break;
            }
        song.UpdateEnd(false);
    }
    CBeatMap::GetGlobal()->InsertBeat(CBeatMap::GetGlobal()->MeasureToTick(4, 0, 0), 3, 4);
    doc.GetSong()->SetPosition(CSong::POS_CURRENT, 1920 * 2 + 720);

    CWnd host;
    host.Create(nullptr, "视图框架", WS_POPUP | WS_VISIBLE | WS_CAPTION, CRect(0, 0, 900, 560), nullptr, 0);
    auto* form = new CShowForm;
    doc.AddView(form);
    form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 560), &host, 1);
    form->SendMessage(WM_INITIALUPDATE);
    form->SendMessage(WM_HSCROLL, SB_LINERIGHT, LPARAM(form->GetScrollBar()->m_hWnd));

    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kiv-views.png");
    QTimer::singleShot(1000, [&] {
        host.GetWidget()->grab().save(out);
        QApplication::quit();
    });
    const int result = QApplication::exec();
    host.DestroyWindow();
    SetViewMetrics(nullptr);
    CFontLoader::DeleteInstance();
    return result;
}
