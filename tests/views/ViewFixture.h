#pragma once
// What the view tests share: a metrics source with numbers the test chooses (the notation font
// stays out of the geometry), the pure fixture of a view without window or document, and the
// window fixture of a new document with its views in a shown top-level window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "CBeatMap.h"
#include "CDC.h"
#include "CKivDoc.h"
#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CKivView.h"
#include "CRecordablePlayer.h"
#include "CScale.h"
#include "CViewMetrics.h"
#include "DocumentFixture.h"
#include "SongGlobals.h"
#include "UiTestApp.h"

#include <QCoreApplication>
#include <QWidget>

namespace kiv::test {

// Glyph widths and a staff glyph whose height is the font's own (a font whose cell is its
// height), or a fixed height.
class CFakeMetrics : public CViewMetrics {
public:
    std::map<UINT, int> widths;
    int fixedGlyphHeight = 0;  // 0: the font's height
    int keyWidthPerAccidental = 0;
    int cellHeight = 244;
    int fontsMade = 0;
    int lastFontHeight = 0;

    void CreateScoreFont(CFont& font, int height) override
    {
        ++fontsMade;
        lastFontHeight = height;
        CViewMetrics::CreateScoreFont(font, height);
    }
    int MeasureGlyphHeight(CDC* dc, UINT) override
    {
        LOGFONT lf;
        if (fixedGlyphHeight || !dc->GetCurrentFont()->GetLogFont(&lf))
            return fixedGlyphHeight;
        return int(lf.lfHeight);
    }
    int GetGlyphWidth(CDC*, UINT code) override
    {
        auto it = widths.find(code);
        return it == widths.end() ? 0 : it->second;
    }
    int GetCellHeight() override { return cellHeight; }
    int GetKeySignatureWidth(CDC*, const CScale& scale) override
    {
        return keyWidthPerAccidental * std::abs(scale.GetAccidentals());
    }
};

// The conductor maps at their defaults on both sides of a test.
class SongGlobalsGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        RestoreSongGlobals();
    }
    void TearDown() override { RestoreSongGlobals(); }
    // Gives the bar holding the tick the signature from there on.
    static void Signature(int bar, int numerator, int denominator)
    {
        CBeatMap::GetGlobal()->InsertBeat(CBeatMap::GetGlobal()->MeasureToTick(bar, 0, 0), numerator, denominator);
    }
};

// A view object without window or document, laid out on a memory context.
class PureView : public SongGlobalsGuard {
protected:
    void SetUp() override
    {
        SongGlobalsGuard::SetUp();
        m_view.SetMetrics(&m_metrics);
        m_dc.CreateCompatibleDC(nullptr);
    }
    void Layout() { m_view.LayoutBars(&m_dc, CKivView::kBars); }
    CFakeMetrics m_metrics;
    CKivView m_view;
    CDC m_dc;
};

// A new document on its fake main frame, and a shown, active top-level window for its views.
class ViewWindowFixture : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
        ASSERT_TRUE(m_host.Create(nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 400), nullptr, 0));
        m_host.GetWidget()->activateWindow();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        if (m_doc && m_doc->GetPlayer()->IsPlaying())
            m_doc->GetPlayer()->Stop();
        m_host.DestroyWindow();
        DocumentFixture::TearDown();
    }
    // A view of the document as a child of the parent, after its initial update.
    template <class View>
    View* MakeView(CWnd* parent, const CRect& rect, UINT id = 1)
    {
        auto* view = new View;
        view->SetMetrics(&m_metrics);
        m_doc->AddView(view);
        if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id))
            return nullptr;
        view->SendMessage(WM_INITIALUPDATE);
        return view;
    }
    // The grid kinds as the settings record holds them: the snap grid and the one shown.
    void SetGrid(int snap, int shown)
    {
        CKivDocSettings record;
        record.gridSnap = snap;
        record.gridShown = shown;
        const std::vector<BYTE> bytes = record.ToBytes();
        m_app->WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, bytes.data(), UINT(bytes.size()));
        m_doc->LoadSettings();
    }

    CFakeMetrics m_metrics;
    CWnd m_host;
};

}  // namespace kiv::test
