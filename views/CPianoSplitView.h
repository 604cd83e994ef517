#pragma once
// The panes of the piano window from top to bottom: at most one optional panel (the expression
// editor, 33109, made by its class name from the editors' level, or the chord tools form, 33108,
// made by its class name from the score's level), then the one piano form. It chooses the track the form
// shows (the song's current track, else the first selected one in display order) and follows the
// track list's check marks (hint 22): the tone track's opens and closes the tone band, a MIDI
// track's shows that track. The horizontal zoom commands go to every pane, the expression
// editor's body last. User-interface thread.
#include "CSplitView.h"

class CExpressionStrip;
class CMidiTrack;
class CPianoForm;
class CPianoView;

class CPianoSplitView : public CSplitView {
    DECLARE_DYNCREATE(CPianoSplitView)
public:
    CPianoSplitView();

    // Gives the piano form its track.
    virtual void AssignTracks();
    // Sends the command to every pane's view; answers the last answer.
    virtual LRESULT BroadcastCommand(UINT command);
    // A track's check mark in the track list changed: a MIDI track becomes the one shown.
    void FollowTrackSelection(int trackId, bool selected);
    // The first pane that is a piano form, or null.
    CPianoForm* GetPianoForm() const;
    // The roll of the first piano form, or null.
    CPianoView* GetPianoView() const;
    // The expression editor as pane 0, attached to the roll, or taken away again; the roll keeps
    // its scroll position.
    void ShowExpressionPane();
    void HideExpressionPane();
    bool IsExpressionShown() const { return m_bExpressionShown; }
    // The chord tools form as pane 0, its strip right of the keyboard under the roll's bars, or
    // taken away again.
    void ShowChordPane();
    void HideChordPane();
    bool IsChordShown() const { return m_bChordShown; }
    // Pane 0 when it is the expression editor, else null.
    bool IsToneLaneOpen() const { return m_bToneLaneOpen; }

    void CreateEqualPanes(int count) override;
    CWnd* CreateDefaultPane(int index, int width, int height) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;

private:
    // The tone band as the tone track's check mark has it, then the track, then the form's
    // initial update.
    void GiveTrack(CPianoForm* form, CMidiTrack* track, bool withToneLane);
    void OnZoomHorz(UINT id) { BroadcastCommand(id); }
    // The note colours belong to the roll.
    void OnNoteBarColor();
    // 33108: the chord tools form shown or hidden.
    void OnChordJudgement();
    void OnUpdateChordJudgement(CCmdUI* ui);
    // 33109: the expression editor shown or hidden.
    void OnDisplaySettings();
    void OnUpdateDisplaySettings(CCmdUI* ui);
    LRESULT OnPlayerNotify(WPARAM, LPARAM) { return 1; }

    bool m_bChordShown = false;
    bool m_bExpressionShown = false;
    bool m_bToneLaneOpen = true;
};
