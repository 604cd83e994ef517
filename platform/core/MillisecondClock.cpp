/*
 * Reads the steady clock and cuts its millisecond count down to a DWORD.
 */
#include "MillisecondClock.h"

#include <chrono>

namespace kiv {

DWORD TimeGetTime()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace kiv
