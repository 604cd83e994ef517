#include "ToolWindows.h"

#include "CDlgMixer.h"

namespace {

// The mixer dialog as the main frame knows it.
class CMixerWindow final : public CMixerLink {
public:
    bool Create() override { return m_mixer.Create(CDlgMixer::IDD, nullptr) != FALSE; }
    void ShowWindow(bool show) override { m_mixer.ShowWindow(show ? SW_SHOW : SW_HIDE); }
    void SetDocument(CKivDoc* document) override { m_mixer.SetDocument(document); }
    void UpdateStrips() override { m_mixer.UpdateStrips(FALSE); }
    void ArrangeStrips(bool rebuild) override { m_mixer.ArrangeStrips(rebuild); }
    bool IsShown() const override { return m_mixer.m_nShown != 0; }
    void SetShown(bool shown) override { m_mixer.m_nShown = shown ? 1 : 0; }

private:
    CDlgMixer m_mixer;
};

}  // namespace

std::function<std::unique_ptr<CPaletteLink>()>& CToolWindows::Palette()
{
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
    CToolWindows::Mixer() = [] { return std::make_unique<CMixerWindow>(); };
}
