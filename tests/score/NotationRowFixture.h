#pragma once
// The score's rows on a score view without a window: a new document's song, the view's bars laid
// out with synthetic metrics, a notation row of the first ordinary track placed as the view places
// it, and a recording canvas with synthetic font metrics to lay out and draw it on.
#include "CBeatMap.h"
#include "CKeySigMap.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotationTrack.h"
#include "CNotationView.h"
#include "CPart.h"
#include "RecordingScoreCanvas.h"
#include "ScoreRowFactory.h"
#include "ViewFixture.h"

#include <memory>

namespace kiv::test {

class TestNotationView : public CNotationView {
public:
    void SetClient(int width, int height) { m_clientRect = CRect(0, 0, width, height); }
    // The folded layout without a window: the systems of the client's width.
    void Fold()
    {
        m_nLayoutMode = LAYOUT_FOLDED;
        LayoutSystems();
    }
};

class NotationRowFixture : public ViewWindowFixture {
protected:
    static constexpr int kBar = 230;  // a 4/4 bar at the default zoom without signature room

    void SetUp() override
    {
        ViewWindowFixture::SetUp();
        m_metrics.widths = {{'|', 4}, {'0', 14}};
        m_metrics.keyWidthPerAccidental = 10;
        m_view.SetMetrics(&m_metrics);
        m_doc->AddView(&m_view);
        m_view.SetClient(1400, 600);
        m_dc.CreateCompatibleDC(nullptr);
        Relayout();
        for (CTrack* track : Song().GetTrackList())
            if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && track->GetKind() == TK_MIDI && track->GetId() >= 0) {
                m_track = midi;
                break;
            }
        ASSERT_NE(m_track, nullptr);
        MakeRow();
    }
    void TearDown() override
    {
        m_row.reset();
        m_doc->RemoveView(&m_view);
        ViewWindowFixture::TearDown();
    }
    // The bars again after a change of the signatures.
    void Relayout() { m_view.LayoutBars(&m_dc, CKivView::kBars); }
    // A fresh row of the track, laid out where the view puts the first row.
    void MakeRow()
    {
        m_row.reset(static_cast<CNotationTrack*>(CreateScoreRow(&m_view, m_track).release()));
        ASSERT_NE(m_row, nullptr);
        m_row->CheckLayout(m_canvas, CPoint(m_view.GetOrigin().x, CNotationView::kRulerHeight));
        m_row->Recalc(m_canvas);
    }
    // Draws the row's content for the tick range into a new recording, with the offset given,
    // laid out first as the view lays it out.
    RecordingScoreCanvas Draw(STickRange range, CPoint offset = CPoint(0, 0))
    {
        RecordingScoreCanvas layout;
        m_row->LayOutRange(layout, range);
        RecordingScoreCanvas canvas;
        canvas.SetDrawOffset(offset);
        m_row->SetTickRange(range);
        m_row->Refresh(canvas);
        EXPECT_TRUE(canvas.Balanced());
        return canvas;
    }
    RecordingScoreCanvas DrawHeader()
    {
        RecordingScoreCanvas canvas;
        m_row->SetTickRange({0, CKivView::BarStartTick(4) - 1});
        m_row->DrawAtLeft(canvas);
        EXPECT_TRUE(canvas.Balanced());
        return canvas;
    }
    // A note that makes the song end where it ends.
    void AddNote(int tick, int length, int key = 60)
    {
        CSongLock lock = Song().Lock();
        ASSERT_TRUE(Song().InsertTrackEvent(m_track, new CMidiEvent(0, m_track->GetChannel(), tick, MEK_NOTE, key, 100, 0, length)));
        Song().UpdateEnd(false);
    }
    // A program change with its bank selects at the tick.
    CMidiEvent* AddTone(int tick, int programNumber, int msb, int lsb)
    {
        CSongLock lock = Song().Lock();
        CPart* part = Song().PreparePart(m_track, tick);
        auto add = [&](int kind, int a, int b) {
            auto* event = new CMidiEvent(0, m_track->GetChannel(), tick, kind, a, b, 0, 0);
            event->SetTrack(m_track, true);
            Song().AddEventToPart(event, part);
            return event;
        };
        add(MEK_CONTROL_CHANGE, 0, msb);
        add(MEK_CONTROL_CHANGE, 32, lsb);
        CMidiEvent* program = add(MEK_PROGRAM_CHANGE, programNumber, 0);
        Song().UpdateEnd(false);
        return program;
    }
    int StaffY(int staff = 0) const { return m_row->GetStaffOrigin(staff).y; }
    // The row x of a tick.
    int RowX(int tick) const { return m_row->TickToRowX(nullptr, tick); }

    TestNotationView m_view;
    CDC m_dc;
    RecordingScoreCanvas m_canvas;
    CMidiTrack* m_track = nullptr;
    std::unique_ptr<CNotationTrack> m_row;
};

}  // namespace kiv::test
