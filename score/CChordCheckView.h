#pragma once
// The chord-judgement strip of the chord tools form: for each bar of its editor view four
// candidate chords, the best first, the one the user chose in red, in boxes that stand under the
// bars of the view (the score view or the piano roll) at the x the view gives them. It judges the
// chords of a tick range (one packed word per bar, JudgeChord) and writes the chosen ones out as
// chord names and chord tones (Apply). Laying the boxes out, judging and applying are each one
// walk of the bar iterator with the strip as its visitor; the boxes are laid out where what the
// strip shows changes (its view's bars and scrolling, its size, the score's system), and the
// paint and the clicks read them.
//
// Under the score view a line closes each box at its bar's right edge, under the piano roll one
// opens it at the bar's left edge. In the score's folded layout the strip shows the bars of the
// system the score view names (SetMarkRange) rather than following the scroll position.
//
// User-interface thread; the player's notices arrive as window messages.
#include "CBarLayout.h"
#include "CGridVisitor.h"
#include "CRect.h"
#include "CWnd.h"
#include "STickRange.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CDC;
class CEventList;
class CKivView;
class CMidiTrack;
class CNotationView;
class CTrack;
class CWndNotifyTarget;

class CChordCheckView : public CWnd, public CGridVisitor, private CBarLayout::CListener {
public:
    static constexpr int kBars = 1000;
    static constexpr int kRows = 4;
    static constexpr COLORREF kChosenColor = RGB(255, 0, 0);

    // One bar's box as the strip shows it (strip client coordinates).
    struct SBox {
        int bar = 0;
        CRect rect;
    };

    CChordCheckView();
    ~CChordCheckView() override;

    // Makes the strip's window as a child of the form.
    BOOL CreateStrip(CWnd* parent, const CRect& rect, UINT id);
    // Binds the strip to an editor view (null: to none), moving its player notices along.
    void AttachView(CKivView* view);
    CKivView* GetView() const { return m_pView; }

    // Every bar of the range judged afresh from the notes of all tracks but the first drum track
    // (allTracks) or from the selected events of the selected tracks; every choice goes back to
    // the best candidate. False without a view or a song (the bars are cleared then).
    bool Judge(bool allTracks, STickRange range);
    // The chosen chord of every bar of the range, as a chord name at the bar start into the chord
    // list (for the chord-name track) and as three chord tones over the bar into the note list
    // (for the note track); either pair may be null. False without a view or a song.
    bool Apply(CEventList* chordList, CTrack* chordTrack, CEventList* noteList, CMidiTrack* noteTrack, STickRange range);
    // The folded score's system: its ticks and the score view's x of them; the strip shows those
    // bars until the source (the score view) lets it go.
    void SetMarkRange(CNotationView* source, STickRange ticks, std::pair<int, int> xRange);

    std::uint32_t GetChordWord(int bar) const { return bar >= 0 && bar < kBars ? m_chords[size_t(bar)] : 0; }
    int GetChosenRow(int bar) const { return bar >= 0 && bar < kBars ? m_chosen[size_t(bar)] : 0; }
    // The chord the bar's chosen row names (0: none).
    int GetChosenChord(int bar) const;
    const std::vector<SBox>& GetBoxes() const { return m_boxes; }
    int GetRowHeight() const { return m_nRowHeight; }
    // The boxes laid out again, and painted at once.
    void Redraw();
    // The bars' boxes laid out for what the strip shows now; painted again when they moved. Its
    // editor calls it once it laid itself out (a scroll of its own, bars that widened).
    void LayOutBoxes();

    // The visitor of the three walks.
    void Begin(CBarIterator& it) override;
    void OnBarLine(CBarIterator& it) override;
    void OnBarEnd(CBarIterator& it) override;
    int End(CBarIterator& it) override;

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnDestroy() override;
    BOOL OnEraseBkgnd(CDC* dc) override;

private:
    enum EMode { MODE_IDLE, MODE_LAYOUT, MODE_JUDGE, MODE_APPLY };

    LRESULT OnPlayerNotify(WPARAM code, LPARAM value);
    void Detach();
    void OnBarLayoutChanged(int bar) override;
    void OnBarLayoutGone() override { m_pBarLayout = nullptr; }
    int ScrollX() const;

    std::array<std::uint32_t, kBars> m_chords{};
    std::array<std::uint8_t, kBars> m_chosen{};
    CKivView* m_pView = nullptr;
    bool m_bNotation = true;
    CRect m_client;
    int m_nRowHeight = 0;
    EMode m_mode = MODE_IDLE;
    SBox m_current;
    std::vector<SBox> m_boxes;
    // The layout box walk's boxes before they replace m_boxes.
    std::vector<SBox> m_laying;
    // The bars of the view the strip follows.
    CBarLayout* m_pBarLayout = nullptr;
    bool m_bAllTracks = true;
    CTrack* m_pChordTrack = nullptr;
    CEventList* m_pChordList = nullptr;
    CMidiTrack* m_pNoteTrack = nullptr;
    CEventList* m_pNoteList = nullptr;
    STickRange m_markTicks{};
    std::pair<int, int> m_markX{};
    CNotationView* m_pMarkSource = nullptr;
    // The scroll x at the last playing notice: the strip repaints while playing only when it moved.
    int m_nLastScrollX = -1;
    std::unique_ptr<CWndNotifyTarget> m_pListener;
};
