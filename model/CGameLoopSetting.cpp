#include "CGameLoopSetting.h"

#include "CArchive.h"
#include "CMBT.h"

CGameLoopSetting g_gameLoopSetting;

void CGameLoopSetting::Store(CArchive& ar) const
{
    ar << std::int32_t(enabled) << std::int32_t(mode) << std::int32_t(measure);
}

void CGameLoopSetting::Load(CArchive& ar)
{
    std::int32_t loaded[3] = {};
    ar >> loaded[0] >> loaded[1] >> loaded[2];
    // The loop dialog's choices: on or off, one of the three modes, a measure of the song.
    if (loaded[0] < 0 || loaded[0] > 1 || loaded[1] < MODE_NONE || loaded[1] > MODE_FROM_MEASURE
        || loaded[2] < 0 || loaded[2] >= CMBT::kMaxMeasure)
        ThrowFormatError();
    enabled = loaded[0];
    mode = loaded[1];
    measure = loaded[2];
}
