#pragma once
// The score window as the program makes it, offscreen: a frame with the split form, the score
// form and its score view over a new document whose dialogs run through the real service.
#include "CDocTemplate.h"
#include "CFontLoader.h"
#include "CFrameWnd.h"
#include "CKivDocCommands.h"
#include "CModalRunner.h"
#include "CNotationView.h"
#include "CNotationViewMetrics.h"
#include "NotationFont.h"
#include "NotationGlyphs.h"
#include "CScoreForm.h"
#include "CScoreSplitView.h"
#include "CScoreTrackSet.h"
#include "KeyState.h"
#include "TestPaths.h"
#include "UiSeams.h"
#include "ViewFixture.h"

#include <QApplication>

#include <cstring>
#include <functional>
#include <optional>

namespace kiv::test {

// The notation font installed and measured as the program starts it, for the windows opened
// while it lives; the process's font tables are put back when it goes.
class NotationFontScope {
public:
    NotationFontScope()
    {
        std::memcpy(m_widths, g_notationCharWidths, sizeof m_widths);
        m_metrics = g_notationTextMetrics;
        m_glyphs = NotationGlyphs();
        EXPECT_TRUE(CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str()));
        CNotationViewMetrics::Install();
    }
    ~NotationFontScope()
    {
        SetViewMetrics(nullptr);
        CFontLoader::DeleteInstance();
        std::memcpy(g_notationCharWidths, m_widths, sizeof m_widths);
        g_notationTextMetrics = m_metrics;
        SetNotationGlyphs(m_glyphs);
    }
    NotationFontScope(const NotationFontScope&) = delete;
    NotationFontScope& operator=(const NotationFontScope&) = delete;

private:
    int m_widths[256] = {};
    TEXTMETRIC m_metrics{};
    SNotationGlyphs m_glyphs;
};

class ScoreWindowFixture : public ViewWindowFixture {
protected:
    static constexpr int kWidth = 900;
    static constexpr int kHeight = 560;

    void SetUp() override
    {
        ViewWindowFixture::SetUp();
        m_doc->SetDialogService(std::make_unique<CKivDocCommands>(*m_doc));
        m_app->DeleteProfileSection(CNotationView::kSettingsSection);
        ChooseTracks();
        OpenWindow();
    }
    void TearDown() override
    {
        CloseWindow();
        SetKeyStateHook(nullptr);
        CModalRunner::Get().Reset();
        ViewWindowFixture::TearDown();
        m_font.reset();
    }
    // The tracks the window shows when it opens: those a new document shows.
    virtual void ChooseTracks() { m_doc->ApplyDefaultTrackSelection(); }
    void OpenWindow(int width = kWidth)
    {
        CCreateContext context;
        context.m_pCurrentDoc = m_doc.get();
        context.m_newView = [] { return new CScoreSplitForm; };
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context));
        m_frame->MoveWindow(0, 0, width, kHeight);
        m_frame->InitialUpdateFrame(m_doc.get(), TRUE);
        m_splitForm = dynamic_cast<CScoreSplitForm*>(m_frame->GetActiveView());
        ASSERT_NE(m_splitForm, nullptr);
        m_split = dynamic_cast<CScoreSplitView*>(m_splitForm->GetChildView());
        ASSERT_NE(m_split, nullptr);
        m_form = m_split->GetScoreForm();
        ASSERT_NE(m_form, nullptr);
        m_score = m_form->GetNotationView();
        ASSERT_NE(m_score, nullptr);
        QCoreApplication::processEvents();
    }
    void CloseWindow()
    {
        if (m_frame)
            m_frame->DestroyWindow();
        m_frame = nullptr;
        m_score = nullptr;
    }
    void Repaint()
    {
        m_score->Invalidate(FALSE);
        m_score->UpdateWindow();
    }
    // How many times a paint of the whole window measures a font: the layout measured what the
    // rows show, so none.
    int MeasuresOfAPaint()
    {
        int measures = 0;
        m_score->Invalidate(FALSE);
        kiv::SetTextMeasureHook([&measures] { ++measures; });
        m_score->UpdateWindow();
        kiv::SetTextMeasureHook(nullptr);
        return measures;
    }
    CAbstractScoreTrack* Row(int index) { return m_score->GetRowSet()->GetDisplayedRows().at(size_t(index)); }
    COwnerDrawnButton* Button(UINT id)
    {
        return id == ID_ZOOM_VERT_IN || id == ID_ZOOM_VERT_OUT
                   ? (id == ID_ZOOM_VERT_IN ? m_form->GetZoomInButton() : m_form->GetZoomOutButton())
                   : (id == ID_ZOOM_HORZ_IN ? m_splitForm->GetZoomInButton() : m_splitForm->GetZoomOutButton());
    }
    bool Enabled(UINT id) { return Button(id)->IsWindowEnabled() != FALSE; }
    // A button's command as its click sends it.
    void Zoom(UINT id)
    {
        CWnd* form = id == ID_ZOOM_VERT_IN || id == ID_ZOOM_VERT_OUT ? static_cast<CWnd*>(m_form) : m_splitForm;
        form->SendMessage(WM_COMMAND, id);
        // The vertical form posts its zoom on.
        QCoreApplication::processEvents();
    }
    // The check at each height of the vertical zoom, the smallest first.
    void AtEveryVerticalZoom(const std::function<void()>& check)
    {
        while (m_score->GetZoom().cy > CNotationView::kZoomYMin)
            Zoom(ID_ZOOM_VERT_OUT);
        for (;;) {
            SCOPED_TRACE(m_score->GetZoom().cy);
            check();
            if (m_score->GetZoom().cy >= CNotationView::kZoomYMax)
                break;
            Zoom(ID_ZOOM_VERT_IN);
        }
    }

    CFrameWnd* m_frame = nullptr;
    CScoreSplitForm* m_splitForm = nullptr;
    CScoreSplitView* m_split = nullptr;
    CScoreForm* m_form = nullptr;
    CNotationView* m_score = nullptr;
    // The notation font as the program installs it, for the fixtures that set it up (and then open
    // their windows): it spaces the bars. It goes after the windows.
    std::optional<NotationFontScope> m_font;
};

}  // namespace kiv::test
