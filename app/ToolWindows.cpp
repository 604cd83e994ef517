#include "ToolWindows.h"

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
