#pragma once
// The MDI child frames of the three editors. Each remembers its placement in the profile (the
// section its kind names), tells the main frame its editor kind when it becomes the active one,
// and closes the song when it is the last frame showing it (after the save offer).
#include "CMDIChildWnd.h"
#include "CWindowPlacementSaver.h"

class CDocument;

class CChildFrame : public CMDIChildWnd {
public:
    // The placement section and the editor kind (EEditorKind) of the frame.
    CChildFrame(const char* placementSection, int editorKind);
    // Restores the stored placement once the frame exists.
    BOOL LoadFrame(UINT resourceId, DWORD style = DWORD(WS_OVERLAPPEDWINDOW), CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;
    // The template calls it before the frame's first update; nothing to do in these frames.
    virtual void OnAttachDocument(CDocument* doc) {}
    // A hidden frame shown without a command (-1) takes the show command of its stored placement.
    void ActivateFrame(int showCmd = -1) override;
    int GetEditorKind() const { return m_nEditorKind; }

protected:
    void OnClose() override;
    void OnDestroy() override;
    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    // Called after the frame's window exists, before its placement is restored.
    virtual void OnFrameCreated() {}

    CWindowPlacementSaver m_saver;

private:
    int m_nEditorKind;
    bool m_bShownOnce = false;
};

// The score editor's frame: 90 % of the main window's client area, captioned "区域编辑器".
class CChildFrameScore : public CChildFrame {
public:
    CChildFrameScore();
    // The caption stays the editor's name, whatever the song.
    void OnUpdateFrameTitle(BOOL) override {}

protected:
    void OnFrameCreated() override;
};

// The piano roll's frame, captioned "钢琴编辑器".
class CChildFramePiano : public CChildFrame {
public:
    CChildFramePiano();
    void OnUpdateFrameTitle(BOOL) override {}

protected:
    void OnFrameCreated() override;
};

// The event list's frame; its caption is the song's title until the list names its track.
class CChildFrameEvent : public CChildFrame {
public:
    CChildFrameEvent();
    void OnUpdateFrameTitle(BOOL addToTitle) override;
};
