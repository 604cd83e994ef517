#pragma once
#include "WinTypes.h"

// The body of a thread that CSyncThread starts.
class CSyncThreadHandler {
public:
    virtual ~CSyncThreadHandler() = default;
    // Runs on the new thread; the result is the thread's exit code.
    virtual DWORD ThreadHandlerProc() = 0;
};
