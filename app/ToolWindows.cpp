/*
 * Adapts the mixer, keyboard and guitar dialogs to the link interfaces, so that the main frame
 * needs none of the dialogs' headers. Each adapter holds its dialog as a member and forwards calls
 * to it, turning BOOL and show codes into bool and back. The adapters are reached through factory
 * slots kept in CToolWindows; RegisterToolWindows fills three of them and leaves the palette's
 * alone. A slot has to be filled before it is called: an empty std::function throws
 * std::bad_function_call.
 */
#include "ToolWindows.h"

#include "CDlgGuitar.h"
#include "CDlgKeyboard.h"
#include "CDlgMixer.h"
#include "CWnd.h"

namespace {

// The mixer dialog as the main frame knows it.
class CMixerWindow final : public CMixerLink {
public:
    bool Create(CWnd* owner) override { return m_mixer.Create(CDlgMixer::IDD, owner) != FALSE; }
    void ShowWindow(bool show) override { m_mixer.ShowWindow(show ? SW_SHOW : SW_HIDE); }
    void SetDocument(CKivDoc* document) override { m_mixer.SetDocument(document); }
    void UpdateStrips() override { m_mixer.UpdateStrips(FALSE); }
    void ArrangeStrips(bool rebuild) override { m_mixer.ArrangeStrips(rebuild); }
    // Reads the flag, not the window: ShowWindow above does not set it here, so a caller that
    // shows or hides the mixer calls SetShown as well.
    bool IsShown() const override { return m_mixer.m_nShown != 0; }
    void SetShown(bool shown) override { m_mixer.m_nShown = shown ? 1 : 0; }

private:
    CDlgMixer m_mixer;
};

// The keyboard tool as the main frame knows it.
class CKeyboardWindow final : public CKeyboardToolLink {
public:
    bool Create(CWnd* parent) override { return m_tool.Create(CDlgKeyboard::IDD, parent) != FALSE; }
    void ShowWindow(bool show) override { m_tool.ShowWindow(show ? SW_SHOW : SW_HIDE); }
    // The handle is tested first, so before Create the answer is false and the window is not
    // asked.
    bool IsVisible() const override { return m_tool.m_hWnd && m_tool.IsWindowVisible(); }
    bool IsActiveWindow() const override { return m_tool.m_hWnd && m_tool.IsActive(); }
    void SetDocument(CKivDoc* document) override { m_tool.SetDocument(document); }
    void OnDocUpdate(CView* sender, LPARAM hint, CObject* hintObject) override { m_tool.OnDocUpdate(sender, hint, hintObject); }
    void ResetInputPosition() override { m_tool.ResetInputPosition(); }
    // A reference, not a copy: changes made through it reach the list the tool works with.
    CEventList& GetBufferedNotes() override { return m_tool.GetNoteBuffer(); }

private:
    CDlgKeyboard m_tool;
};

// The guitar tool as the main frame knows it.
class CGuitarWindow final : public CGuitarToolLink {
public:
    bool Create(CWnd* parent) override { return m_tool.Create(CDlgGuitar::IDD, parent) != FALSE; }
    void ShowWindow(bool show) override { m_tool.ShowWindow(show ? SW_SHOW : SW_HIDE); }
    bool IsVisible() const override { return m_tool.m_hWnd && m_tool.IsWindowVisible(); }
    bool IsActiveWindow() const override { return m_tool.m_hWnd && m_tool.IsActive(); }
    void SetDocument(CKivDoc* document) override { m_tool.SetDocument(document); }
    void OnDocUpdate(CView* sender, LPARAM hint, CObject* hintObject) override { m_tool.OnDocUpdate(sender, hint, hintObject); }
    void CollectRecordedNotes() override { m_tool.CollectRecordedNotes(); }
    CMidiTrack* GetSlotTrack(int slot) const override { return m_tool.GetStringTrack(slot); }
    CEventList& GetSlotNotes(int slot) override { return m_tool.GetStringNotes(slot); }

private:
    CDlgGuitar m_tool;
};

}  // namespace

std::function<std::unique_ptr<CPaletteLink>()>& CToolWindows::Palette()
{
    // Built empty on the first call, so start-up code may use the slot whatever the order of
    // static initialisation. The returned reference serves both to assign the factory and to test
    // or call it.
    static std::function<std::unique_ptr<CPaletteLink>()> factory;
    return factory;
}

std::function<std::unique_ptr<CMixerLink>()>& CToolWindows::Mixer()
{
    static std::function<std::unique_ptr<CMixerLink>()> factory;
    return factory;
}

std::function<std::unique_ptr<CKeyboardToolLink>()>& CToolWindows::KeyboardTool()
{
    static std::function<std::unique_ptr<CKeyboardToolLink>()> factory;
    return factory;
}

std::function<std::unique_ptr<CGuitarToolLink>()>& CToolWindows::GuitarTool()
{
    static std::function<std::unique_ptr<CGuitarToolLink>()> factory;
    return factory;
}

void RegisterToolWindows()
{
    // Only the factory is stored; no dialog object exists until it is called, and each call makes
    // a new one that the caller owns.
    CToolWindows::Mixer() = [] { return std::make_unique<CMixerWindow>(); };
    CToolWindows::KeyboardTool() = [] { return std::make_unique<CKeyboardWindow>(); };
    CToolWindows::GuitarTool() = [] { return std::make_unique<CGuitarWindow>(); };
}
