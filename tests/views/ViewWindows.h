#pragma once
// Windows the view suites are built of: an editor view that records what the base hands its
// hooks, the two scroll forms with it inside, and helpers to fill the song.
#include "CKivSong.h"
#include "CKivView.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CScrlForm.h"
#include "CSplitView.h"

#include <functional>
#include <vector>

namespace kiv::test {

class CTestKivView : public CKivView {
    DECLARE_DYNCREATE(CTestKivView)
public:
    CString toolTip;  // GetToolTipText answers it when not empty
    std::vector<int> widthChanges;
    std::vector<UINT> commands;
    std::vector<UINT> keys;  // the virtual keys pressed in it
    // The layout passes run; while declinePass is set the pass declines, as the score's does
    // while it prints.
    int passes = 0;
    bool declinePass = false;

    CTestKivView();
    // No room for signatures: every bar as wide as the zoom makes it (as in the piano roll).
    void AddSignatureRoom(CDC*, bool) override {}
    bool GetToolTipText(UINT, int, int, CString& text) override
    {
        if (toolTip.IsEmpty())
            return false;
        text = toolTip;
        return true;
    }
    void OnBarWidthsChanged(int bar, int width) override
    {
        widthChanges.push_back(width);
        CKivView::OnBarWidthsChanged(bar, width);
    }

    // The pass held back by a hold (LayOutPending once it is let go).
    void HoldLayout(const std::function<void()>& during)
    {
        CLayoutHold hold(*this);
        during();
    }

protected:
    void OnKeyDown(UINT vk, UINT, UINT) override { keys.push_back(vk); }
    bool RunLayoutPass() override
    {
        if (declinePass)
            return false;
        ++passes;
        return true;
    }

private:
    void OnCommandSeen(UINT id) { commands.push_back(id); }
};

// The bottom-edge form around a test view.
class CTestHForm : public CHScrlForm {
protected:
    const CRuntimeClass* GetChildViewClass() const override { return RUNTIME_CLASS(CTestKivView); }
};

class CTestVForm : public CVScrlForm {
protected:
    const CRuntimeClass* GetChildViewClass() const override { return RUNTIME_CLASS(CTestKivView); }
};

// The first MIDI track of the song, and a note put on it (the song end follows).
CMidiTrack* FirstMidiTrack(CKivSong& song);
CMidiEvent* AddNote(CKivSong& song, int tick, int length);

}  // namespace kiv::test
