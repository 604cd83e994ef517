#pragma once
// The expression editor as the user meets it: the piano window of a new document with the
// display-settings panel (33109) shown above the piano form, its three panes at hand, and the
// mouse and the left form's choices injected as the user makes them.
#include "CComboBox.h"
#include "CExpBodyView.h"
#include "CExpLeftView.h"
#include "CExpRightView.h"
#include "CExpTilingView.h"
#include "CKivCmdStack.h"
#include "CPart.h"
#include "KivResourceIds.h"
#include "PianoWindowFixture.h"

#include <QMouseEvent>

#include <functional>
#include <utility>
#include <vector>

namespace kiv::test {

class ExpressionFixture : public PianoWindowFixture {
protected:
    void SetUp() override
    {
        PianoWindowFixture::SetUp();
        // The strip is made by its class name: the class must be in the program.
        ASSERT_NE(RUNTIME_CLASS(CExpTilingView), nullptr);
        m_track = Track(0);
        ASSERT_EQ(m_roll->GetTrack(), m_track);
        ShowStrip();
    }
    void ShowStrip()
    {
        m_split->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_SETTINGS);
        QCoreApplication::processEvents();
        m_strip = dynamic_cast<CExpTilingView*>(m_split->GetExpressionStrip());
        ASSERT_NE(m_strip, nullptr);
        m_body = m_strip->GetBody();
        m_left = m_strip->GetLeftPane();
        m_right = m_strip->GetRightPane();
        ASSERT_TRUE(m_body && m_left && m_right);
    }
    CComboBox* Combo(UINT id) { return static_cast<CComboBox*>(m_left->GetDlgItem(int(id))); }
    // The user's choice in a combo of the left form.
    void Choose(UINT id, int index)
    {
        CComboBox* combo = Combo(id);
        combo->SetCurSel(index);
        m_left->SendMessage(WM_COMMAND, MAKELONG(WORD(id), WORD(CBN_SELCHANGE)), LPARAM(combo->m_hWnd));
    }
    void Kind(int index) { Choose(CExpLeftView::IDC_KIND, index); }
    void Method(EExpMethod method) { Choose(CExpLeftView::IDC_METHOD, int(method)); }
    // The body's client point of a value at a tick.
    CPoint At(int tick, int value) { return m_body->LayoutToClient(m_body->ValueToPoint(tick, value)); }
    // The layout x of a tick in the body.
    int X(int tick) { return m_body->GetOrigin().x + m_body->TickToX(tick); }
    // The tick a layout x of the body reads as.
    int TickAt(int x) { return m_body->PointToTickValue(CPoint(x, 0)).tick; }
    void BodyMouse(QEvent::Type type, CPoint p)
    {
        QWidget* client = m_body->GetClientWidget();
        const QPoint at(p.x, p.y);
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, QPointF(at), QPointF(client->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      down ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    // A drag through the points (client coordinates).
    void Draw(const std::vector<CPoint>& points)
    {
        BodyMouse(QEvent::MouseButtonPress, points.front());
        for (size_t i = 1; i < points.size(); ++i)
            BodyMouse(QEvent::MouseMove, points[i]);
        BodyMouse(QEvent::MouseButtonRelease, points.back());
    }
    void Apply() { m_left->SendMessage(WM_COMMAND, MAKELONG(WORD(CExpLeftView::IDC_APPLY), WORD(BN_CLICKED)), 0); }
    CString Field(UINT id) { return m_left->GetDlgItem(int(id))->GetWindowText(); }
    bool Enabled(UINT id) { return m_left->GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }
    // The steps an undo could take back.
    int UndoSteps() { return m_doc->GetUndoStack()->GetCursor(); }
    // Runs the user's action; expects one undo step (or none) and that undoing it gives the song's
    // bytes before and redoing it the bytes after.
    void Recorded(int steps, const std::function<void()>& action)
    {
        const std::vector<BYTE> before = SongBytes();
        const int count = UndoSteps();
        action();
        const std::vector<BYTE> after = SongBytes();
        ASSERT_EQ(UndoSteps(), count + steps);
        if (steps == 0) {
            EXPECT_EQ(after, before) << "nothing changed";
            return;
        }
        m_doc->OnEditUndo();
        EXPECT_EQ(SongBytes(), before) << "undo";
        m_doc->OnEditRedo();
        EXPECT_EQ(SongBytes(), after) << "redo";
    }
    static int BarTick(int bar) { return CBeatMap::GetGlobal()->MeasureToTick(bar, 0, 0); }
    // The track's events of a kind as (tick, value), in tick order.
    std::vector<std::pair<int, int>> Values(const SExpKind& kind)
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& [start, part] : m_track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (CExpBodyView::IsKindEvent(event, kind))
                    out.emplace_back(tick, CExpBodyView::EventValue(event, kind));
        std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
        return out;
    }
    // A control change of the track, filed in its part.
    CMidiEvent* AddControl(int tick, int controller, int value)
    {
        CSongLock lock = Song().Lock();
        auto* event = new CMidiEvent(0, m_track->GetChannel(), tick, MEK_CONTROL_CHANGE, controller, value, 0, 0);
        if (!Song().InsertTrackEvent(m_track, event)) {
            delete event;
            return nullptr;
        }
        Song().UpdateEnd(false);
        return event;
    }

    CMidiTrack* m_track = nullptr;
    CExpTilingView* m_strip = nullptr;
    CExpBodyView* m_body = nullptr;
    CExpLeftView* m_left = nullptr;
    CExpRightView* m_right = nullptr;
};

}  // namespace kiv::test
