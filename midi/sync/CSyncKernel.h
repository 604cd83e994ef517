#pragma once
// A wrapper that owns one kernel object and releases it when destroyed. The derived constructors
// set the creation status; a wrapper whose object could not be created is never handed out: its
// constructor throws the status as an unsigned long.
#include <memory>

#include "Waitable.h"
#include "sync/CSyncWaitableObject.h"

class CSyncKernel : public CSyncWaitableObject {
public:
    CSyncKernel(const CSyncKernel&) = delete;
    CSyncKernel& operator=(const CSyncKernel&) = delete;

    virtual kiv::KernelObject* GetHandle() const { return m_handle.get(); }
    virtual DWORD Status() const { return m_nStatus; }
    ~CSyncKernel() override = default;

protected:
    CSyncKernel() = default;

    // The status before a derived constructor has run: the system's invalid-handle error.
    static constexpr DWORD kStatusNotCreated = 6;

    std::unique_ptr<kiv::KernelObject> m_handle;
    DWORD m_nStatus = kStatusNotCreated;
};
