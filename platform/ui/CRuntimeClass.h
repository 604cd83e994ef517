#pragma once
// Windows made from a class named at run time: the containers of the editor windows create their
// panes from a class they are given (RUNTIME_CLASS) or find by its name. A class takes part with
// DECLARE_DYNCREATE in its declaration and IMPLEMENT_DYNCREATE in its source file; a class that
// cannot be made (an abstract base) declares DECLARE_RUNTIMECLASS and IMPLEMENT_RUNTIMECLASS, and
// making it answers null. User-interface thread.
#include "CString.h"
#include "WinUi.h"

class CView;
class CWnd;

class CRuntimeClass {
public:
    using Factory = CWnd* (*)();
    // Registers the class under its name for FromName.
    CRuntimeClass(const char* name, Factory factory);

    const char* m_lpszClassName;
    // A new object of the class, or null when the class cannot be made or its constructor failed.
    CWnd* CreateObject() const;
    bool IsCreatable() const { return m_pfnCreateObject != nullptr; }
    static const CRuntimeClass* FromName(const char* name);

private:
    Factory m_pfnCreateObject;
};

struct CCreateContext;

// A new view of the class; null when the class makes no object or makes one that is not a view.
CView* CreateViewOfClass(const CRuntimeClass* cls);
// Makes a view (the context's factory, else its class, else the class given) as a child window
// of the parent, joined to the context's document, and, when asked, gives it its initial update.
// Null when no view could be made (a view whose window failed has deleted itself).
CView* CreateChildViewOfClass(CWnd* parent, UINT id, const RECT& rect, DWORD style, const CCreateContext& context,
                              const CRuntimeClass* cls, bool initialUpdate);

#define DECLARE_DYNCREATE(class_name) \
public:                               \
    static const CRuntimeClass class##class_name;
#define DECLARE_RUNTIMECLASS(class_name) DECLARE_DYNCREATE(class_name)
#define IMPLEMENT_DYNCREATE(class_name) \
    const CRuntimeClass class_name::class##class_name(#class_name, []() -> CWnd* { return new class_name; });
#define IMPLEMENT_RUNTIMECLASS(class_name) const CRuntimeClass class_name::class##class_name(#class_name, nullptr);
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
