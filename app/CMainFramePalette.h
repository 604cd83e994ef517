#pragma once
// The input palette as the main frame holds it (CPaletteLink) and as the palette reaches the
// program (CPaletteHost): the program's one palette sheet, its document the frame's active one,
// its tool commands sent to the frame. While it exists the piano roll's pencil takes its notes
// from the palette. User-interface thread.
#include "CPaletteHost.h"
#include "ToolWindows.h"
#include "WinUi.h"

class CMainFrame;
class CPaletteSheet;

class CMainFramePalette : public CPaletteLink, public CPaletteHost {
public:
    CMainFramePalette();
    ~CMainFramePalette() override;
    CMainFramePalette(const CMainFramePalette&) = delete;
    CMainFramePalette& operator=(const CMainFramePalette&) = delete;

    // The main frame's factory: registered before the frame is made.
    static void Register();

    // ---- CPaletteLink ----
    bool IsShown() const override;
    bool HasWindow() const override;
    bool IsCreated() const override;
    bool Create(CWnd* parent) override;
    void DestroyWindow() override;
    void Show() override;
    bool SetMode(int editorKind) override;
    void SetCurrentTrack(int trackId) override;
    void EnableAll(bool enable, bool syncChord) override;
    void SetScoreInputMethod(int method) override;
    void OnSelectionChanged(CKivSong* song) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // ---- CPaletteHost ----
    CKivDoc* GetActiveDocument() const override;
    CTrack* GetEventListTrack() const override;
    CKivView* GetScoreView() const override;
    CMidiTrack* GetScoreRowTrack() const override;
    void SendCommand(UINT id) override;

    CPaletteSheet& GetSheet() const { return *m_pSheet; }

private:
    CMainFrame* Frame() const;

    CPaletteSheet* m_pSheet;
    HWND m_hFrame = nullptr;
};
