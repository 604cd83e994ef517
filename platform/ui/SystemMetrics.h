#pragma once
// The sizes of the window system's parts that layouts are computed from. User-interface thread.
#include "WinUi.h"

enum : int { SM_CXVSCROLL = 2, SM_CYHSCROLL = 3 };

// SM_CXVSCROLL: the width of a vertical scroll bar; SM_CYHSCROLL: the height of a horizontal one.
// Both are 16 pixels (the forms lay their bars and buttons out by them); other indices answer 0.
int GetSystemMetrics(int index);
