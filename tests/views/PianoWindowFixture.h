#pragma once
// The piano window as the program makes it: a frame whose view is the piano window's form, on a
// new document's song, the tiles reachable by name; and a helper to put notes on a track.
#include "CDocTemplate.h"
#include "CDlgNoteProperty.h"
#include "CDlgPianoRollColor.h"
#include "CDlgTone.h"
#include "CDrumDrawer.h"
#include "CFrameWnd.h"
#include "CKivDocCommands.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPianoForm.h"
#include "CPianoLeftView.h"
#include "CPianoSplitView.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"
#include "CToneBodyView.h"
#include "CToneLeftView.h"
#include "CToneTrack.h"
#include "EEditTool.h"
#include "ViewFixture.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QMouseEvent>

namespace kiv::test {

// The piano window's dialogs, the real ones through the document's dialog service, answered as a
// test says: each tone, note-colour or note property dialog that opens is noted with what it
// showed and whether the transport keys were off meanwhile, then given the chosen values and
// ended with OK or Cancel.
class ScriptedPianoDialogs {
public:
    struct Tone {
        int port = 0;
        int channel = 0;
        int bankMsb = 0;
        int bankLsb = 0;
        int program = 0;
    };
    bool ok = true;
    CKivDoc* doc = nullptr;
    bool keysOff = false;
    int opened = 0;
    Tone toneShown;
    Tone toneChosen;  // program, bank: what OK answers
    COLORREF noteShown = 0, drumShown = 0;
    COLORREF noteChosen = 0, drumChosen = 0;
    struct Note {
        int gateTime = 0;
        int key = 0;
        int velocity = 0;
    };
    Note noteValuesShown;
    Note noteValuesChosen;
    bool editLocked = false;  // the document's edit lock while the note's dialog was open

    // Answers the next dialog, and every one after it.
    void Arm()
    {
        CModalRunner::Get().QueueDialog([this](CDialog& d) {
            Answer(d);
            Arm();
            return INT_PTR(d.GetModalResult());
        });
    }

private:
    void Answer(CDialog& d)
    {
        ++opened;
        keysOff = doc && !doc->IsAcceptingKeys();
        if (auto* tone = dynamic_cast<CDlgTone*>(&d)) {
            toneShown = {tone->m_nPort, tone->m_nChannel, tone->m_nBankMsb, tone->m_nBankLsb, tone->m_nProgram};
            tone->m_nProgram = toneChosen.program;
            tone->m_nBankMsb = toneChosen.bankMsb;
            tone->m_nBankLsb = toneChosen.bankLsb;
        } else if (auto* colours = dynamic_cast<CDlgPianoRollColor*>(&d)) {
            noteShown = CDlgPianoRollColor::ColorOfIndex(colours->m_nNoteColor);
            drumShown = CDlgPianoRollColor::ColorOfIndex(colours->m_nDrumColor);
            colours->m_nNoteColor = CDlgPianoRollColor::IndexOfColor(noteChosen, -1);
            colours->m_nDrumColor = CDlgPianoRollColor::IndexOfColor(drumChosen, -1);
        } else if (auto* note = dynamic_cast<CDlgNoteProperty*>(&d)) {
            noteValuesShown = {note->m_nGateTime, note->m_nKey, note->m_nVelocity};
            editLocked = doc && doc->IsBusy(CKivDoc::BUSY_EDIT_LOCK);
            note->m_nGateTime = noteValuesChosen.gateTime;
            note->m_nKey = noteValuesChosen.key;
            note->m_nVelocity = noteValuesChosen.velocity;
        } else {
            ADD_FAILURE() << "an unexpected dialog " << d.GetTemplateId();
        }
        d.EndDialog(ok ? IDOK : IDCANCEL);
    }
};

class PianoWindowFixture : public ViewWindowFixture {
protected:
    static constexpr int kWidth = 900;
    static constexpr int kHeight = 560;

    void SetUp() override
    {
        ViewWindowFixture::SetUp();
        m_dialogs.doc = m_doc.get();
        m_doc->SetDialogService(std::make_unique<CKivDocCommands>(*m_doc));
        m_dialogs.Arm();
        m_app->DeleteProfileSection(CPianoView::kSettingsSection);
        m_doc->ApplyDefaultTrackSelection();
        Song().GetToneTrack()->SetSelected(true);
        OpenWindow();
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->DestroyWindow();
        CModalRunner::Get().Reset();
        ViewWindowFixture::TearDown();
    }
    void OpenWindow()
    {
        CCreateContext context;
        context.m_pCurrentDoc = m_doc.get();
        context.m_newView = [] { return new CPianoSplitForm; };
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context));
        m_frame->MoveWindow(0, 0, kWidth, kHeight);
        m_frame->InitialUpdateFrame(m_doc.get(), TRUE);
        m_splitForm = dynamic_cast<CPianoSplitForm*>(m_frame->GetActiveView());
        ASSERT_NE(m_splitForm, nullptr);
        m_split = dynamic_cast<CPianoSplitView*>(m_splitForm->GetChildView());
        ASSERT_NE(m_split, nullptr);
        m_form = m_split->GetPianoForm();
        ASSERT_NE(m_form, nullptr);
        m_tiling = m_form->GetTilingView();
        ASSERT_NE(m_tiling, nullptr);
        m_roll = m_tiling->GetPianoView();
        m_keyboard = m_tiling->GetKeyboard();
        m_lane = m_tiling->GetToneLane();
        ASSERT_TRUE(m_roll && m_keyboard && m_lane);
        QCoreApplication::processEvents();
    }

    CMidiTrack* Track(int id) { return dynamic_cast<CMidiTrack*>(Song().FindTrack(id)); }
    // A note on the track, filed in its part; the song end follows.
    CMidiEvent* AddNoteTo(CMidiTrack* track, int tick, int length, int key, int velocity = 100)
    {
        CSongLock lock = Song().Lock();
        auto* note = new CMidiEvent(0, track->GetChannel(), tick, MEK_NOTE, key, velocity, 0, length);
        if (!Song().InsertTrackEvent(track, note)) {
            delete note;
            return nullptr;
        }
        Song().UpdateEnd(false);
        return note;
    }
    void Repaint(CWnd* wnd)
    {
        wnd->Invalidate(FALSE);
        wnd->UpdateWindow();
    }
    // The client point of a tick in a key's row (the row's middle).
    CPoint RollPoint(int tick, int key)
    {
        CRect row;
        m_roll->GetDrawer()->GetRowRect(key, row);
        return m_roll->LayoutToClient(CPoint(m_roll->TickToX(tick), (row.top + row.bottom) / 2));
    }
    QRgb RollPixel(CPoint client) { return ClientPixel(m_roll, client.x, client.y); }
    void Tool(int tool) { m_doc->SetEditTool(kEditModeFirstCommand + tool); }
    // The left button on the roll: held from a press through its moves, up at the release.
    void Mouse(QEvent::Type type, CPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const bool down = type != QEvent::MouseButtonRelease;
        QWidget* client = m_roll->GetClientWidget();
        const QPoint at(p.x, p.y);
        QMouseEvent e(type, QPointF(at), QPointF(client->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      down ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), mods);
        QApplication::sendEvent(client, &e);
    }

    ScriptedPianoDialogs m_dialogs;
    CFrameWnd* m_frame = nullptr;
    CPianoSplitForm* m_splitForm = nullptr;
    CPianoSplitView* m_split = nullptr;
    CPianoForm* m_form = nullptr;
    CPianoTilingView* m_tiling = nullptr;
    CPianoView* m_roll = nullptr;
    CPianoLeftView* m_keyboard = nullptr;
    CToneBodyView* m_lane = nullptr;
};

}  // namespace kiv::test
