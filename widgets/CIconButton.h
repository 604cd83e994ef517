#pragma once
// A push button showing an icon that belongs to it: a new icon destroys the old one, and so does
// the window's destruction.
#include "CButton.h"

class CIconButton : public CButton {
public:
    void SetIcon(HICON icon);

protected:
    void OnDestroy() override;
};
