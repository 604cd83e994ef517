#pragma once
// The system time in milliseconds (the stand-in of timeGetTime): a monotonic clock that wraps
// around after 2^32 ms like the counter it stands for, so callers compare by difference.
#include "WinTypes.h"

namespace kiv {

DWORD TimeGetTime();

}  // namespace kiv
