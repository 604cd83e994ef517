#pragma once
// Root of the wrappers a thread can wait on.
class CSyncWaitableObject {
public:
    virtual ~CSyncWaitableObject() = default;
};
