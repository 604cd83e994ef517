#pragma once
// What the stacked-lane tests share: rows of fixed heights that count what is asked of them, a
// view without a window whose factory makes them by track kind and that notes the rows it is told
// to forget, and a new document's song whose shown tracks a test chooses.
#include "CAbstractScoreTrack.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CScoreTrackSet.h"
#include "RecordingScoreCanvas.h"
#include "ViewFixture.h"

#include <vector>

namespace kiv::test {

class TestRow : public CAbstractScoreTrack {
public:
    TestRow(CKivMultiTrView* view, CTrack* track, ERowClass rowClass, int height)
        : CAbstractScoreTrack(view, track), m_class(rowClass), m_height(height)
    {
    }
    ERowClass GetRowClass() const override { return m_class; }
    CSize GetExtent() const override { return CSize(5000, m_height); }
    int GetItemY(int, int) const override { return GetOrigin().y; }
    void RectToTickRange(CScoreCanvas&, CRect&, bool) override {}
    CScoreCanvas::EFont GetRowFont() const override { return CScoreCanvas::EFont::Text; }
    void DrawEvent(CScoreCanvas&, CMidiEvent* event) override { drawn.push_back(event->GetTick()); }
    void Relayout(CScoreCanvas& dc, CPoint origin, bool force) override
    {
        ++relayouts;
        CAbstractScoreTrack::Relayout(dc, origin, force);
    }

    void SelectEventsInRange(CScoreCanvas& dc, const CRect& rect) override
    {
        selectedBy.push_back(rect);
        CAbstractScoreTrack::SelectEventsInRange(dc, rect);
    }

    std::vector<int> drawn;
    int relayouts = 0;
    // The rectangles the row was asked to select its events in.
    std::vector<CRect> selectedBy;

private:
    ERowClass m_class;
    int m_height;
};

// Rows: staves 50 high (drum staves 60), conductor lanes 30, the lyric lane 20.
class LaneTestView : public CKivMultiTrView {
public:
    static constexpr int kStaff = 50, kDrum = 60, kLane = 30, kLyrics = 20;

    std::unique_ptr<CAbstractScoreTrack> CreateRow(CTrack& track) override
    {
        ++made;
        using C = CAbstractScoreTrack::ERowClass;
        switch (track.GetKind()) {
        case TK_MIDI:
        case TK_TAB_STRING: return std::make_unique<TestRow>(this, &track, C::Staff, kStaff);
        case TK_DRUM: return std::make_unique<TestRow>(this, &track, C::DrumStaff, kDrum);
        case TK_LYRICS: return std::make_unique<TestRow>(this, &track, C::Lane, kLyrics);
        case TK_MEMO:
        case TK_CODE_NAME:
        case TK_TEMPO:
        case TK_BEAT:
        case TK_VOLUME: return std::make_unique<TestRow>(this, &track, C::Lane, kLane);
        default: --made; return nullptr;
        }
    }
    void ForgetRow(CAbstractScoreTrack* row) override
    {
        forgotten.push_back(row);
        CKivMultiTrView::ForgetRow(row);
    }
    void Press(CAbstractScoreTrack* pressed, CAbstractScoreTrack* hover, CAbstractScoreTrack* editing)
    {
        m_pPressedRow = pressed;
        m_pHoverRow = hover;
        m_pEditingRow = editing;
    }
    int made = 0;
    std::vector<CAbstractScoreTrack*> forgotten;
};

class LaneFixture : public ViewWindowFixture {
protected:
    void SetUp() override
    {
        ViewWindowFixture::SetUp();
        m_view.SetMetrics(&m_metrics);
        m_doc->AddView(&m_view);
        m_dc.CreateCompatibleDC(nullptr);
        m_view.LayoutBars(&m_dc, CKivView::kBars);
        for (CTrack* track : Song().GetTrackList())
            track->SetSelected(false);
    }
    void TearDown() override
    {
        m_doc->RemoveView(&m_view);
        ViewWindowFixture::TearDown();
    }
    // The first ordinary tracks of the song, by position.
    CMidiTrack* Midi(int index)
    {
        int seen = 0;
        for (CTrack* track : Song().GetTrackList())
            if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && track->GetKind() == TK_MIDI && track->GetId() >= 0)
                if (seen++ == index)
                    return midi;
        return nullptr;
    }
    void Show(CTrack* track, bool shown = true) { track->SetSelected(shown); }
    int TopOf(CScoreTrackSet& set, const CTrack* track)
    {
        for (CAbstractScoreTrack* row : set.GetDisplayedRows())
            if (row->GetTrack() == track)
                return row->GetOrigin().y;
        return -1;
    }

    LaneTestView m_view;
    CDC m_dc;
    RecordingScoreCanvas m_canvas;
};

}  // namespace kiv::test
