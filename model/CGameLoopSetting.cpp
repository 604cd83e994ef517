#include "CGameLoopSetting.h"

#include "CArchive.h"

CGameLoopSetting g_gameLoopSetting;

void CGameLoopSetting::Store(CArchive& ar) const
{
    ar << std::int32_t(enabled) << std::int32_t(mode) << std::int32_t(measure);
}

void CGameLoopSetting::Load(CArchive& ar)
{
    std::int32_t loaded[3] = {};
    ar >> loaded[0] >> loaded[1] >> loaded[2];
    enabled = loaded[0];
    mode = loaded[1];
    measure = loaded[2];
}
