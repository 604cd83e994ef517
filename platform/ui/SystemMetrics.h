#pragma once
// The sizes of the window system's parts that layouts are computed from: GetSystemMetrics (in
// Desktop.h, where tests can replace its answers). SM_CXVSCROLL, the width of a vertical scroll
// bar, and SM_CYHSCROLL, the height of a horizontal one, are both 16 pixels: the forms lay their
// bars and buttons out by them. User-interface thread.
#include "Desktop.h"
