#pragma once
// The level lamp of a mixer strip: a thin bar whose colour tells how loud its channel plays,
// navy when silent, then green, yellow from 110 and red from 120. The strip sets the level as
// the channel plays.
#include "CStatic.h"

class CLevelLampCtrl : public CStatic {
public:
    enum EState : int { LAMP_OFF = 0, LAMP_GREEN = 1, LAMP_YELLOW = 2, LAMP_RED = 3 };

    void SetLevel(int level);
    int GetLevel() const { return m_nLevel; }
    int GetState() const { return m_nState; }

    static int StateOfLevel(int level);
    static COLORREF ColorOfState(int state);

protected:
    int OnCreate(void* createStruct) override;
    void OnPaint() override;

private:
    int m_nLevel = 0;
    int m_nState = LAMP_OFF;
};
