#pragma once
// Owning pointers to kernel wrappers. Unlike a plain reset, assigning the object already held
// keeps it alive.
#include "sync/CSyncKernel.h"

template <class T>
class CSyncDerivedAutoPtr {
public:
    CSyncDerivedAutoPtr() = default;
    explicit CSyncDerivedAutoPtr(T* object) : m_pObject(object) {}
    ~CSyncDerivedAutoPtr() { delete m_pObject; }
    CSyncDerivedAutoPtr(const CSyncDerivedAutoPtr&) = delete;
    CSyncDerivedAutoPtr& operator=(const CSyncDerivedAutoPtr&) = delete;

    CSyncDerivedAutoPtr& operator=(T* object)
    {
        if (object != m_pObject) {
            delete m_pObject;
            m_pObject = object;
        }
        return *this;
    }

    // Gives the object up without deleting it.
    T* release()
    {
        T* object = m_pObject;
        m_pObject = nullptr;
        return object;
    }

    T* get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }

private:
    T* m_pObject = nullptr;
};

using CSyncKernelAutoPtr = CSyncDerivedAutoPtr<CSyncKernel>;
