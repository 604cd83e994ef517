/*
 * Keeps a table from class name to runtime class and makes windows and views through the stored
 * factories. Each CRuntimeClass enters itself when constructed; FromName looks it up later, and
 * the two view helpers build on CreateObject, narrowing its result to a CView.
 */
#include "CRuntimeClass.h"

#include "CDocTemplate.h"
#include "CDocument.h"
#include "CView.h"

#include <cstring>
#include <map>
#include <new>
#include <string>

namespace {

// Filled while static objects are constructed; read on the user-interface thread afterwards.
std::map<std::string, const CRuntimeClass*>& Registry()
{
    // A local static is built on first use, so registrations from static objects in other sources
    // work whatever their initialisation order.
    static std::map<std::string, const CRuntimeClass*> registry;
    return registry;
}

}  // namespace

CRuntimeClass::CRuntimeClass(const char* name, Factory factory) : m_lpszClassName(name), m_pfnCreateObject(factory)
{
    // A second class of the same name replaces the first.
    Registry()[name] = this;
}

CWnd* CRuntimeClass::CreateObject() const
{
    if (!m_pfnCreateObject)
        return nullptr;
    try {
        return m_pfnCreateObject();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name)
{
    // A std::string key cannot be made from a null pointer.
    auto it = Registry().find(name ? name : "");
    return it == Registry().end() ? nullptr : it->second;
}

CView* CreateViewOfClass(const CRuntimeClass* cls)
{
    CWnd* object = cls ? cls->CreateObject() : nullptr;
    auto* view = dynamic_cast<CView*>(object);
    if (object && !view)
        delete object;
    return view;
}

CView* CreateChildViewOfClass(CWnd* parent, UINT id, const RECT& rect, DWORD style, const CCreateContext& context,
                              const CRuntimeClass* cls, bool initialUpdate)
{
    CView* view = context.m_newView ? context.m_newView() : CreateViewOfClass(context.m_pNewViewClass ? context.m_pNewViewClass : cls);
    if (!view)
        return nullptr;
    // Joined before Create, so the view already has its document while its window is being made.
    if (context.m_pCurrentDoc)
        context.m_pCurrentDoc->AddView(view);
    if (!view->Create(nullptr, nullptr, style, rect, parent, id))
        return nullptr;
    if (initialUpdate)
        view->SendMessage(WM_INITIALUPDATE);
    return view;
}
