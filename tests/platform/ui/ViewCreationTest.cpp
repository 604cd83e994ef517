/*
 * Tests how views come into being from their runtime class and how WM_INITIALUPDATE reaches them.
 * Three classes differ in what they offer: a view that can be made by name, a view without a
 * factory, and a window that can be made but is no view. CreateViewOfClass() must give an object
 * for the first and null for the others. The second test nests two views in a host and counts
 * their entries in UpdateLog().
 */
#include "CDocument.h"
#include "CRuntimeClass.h"
#include "CView.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::test {

// Shared by all the views and kept between tests, so a test clears it before counting.
std::vector<std::string>& UpdateLog()
{
    static std::vector<std::string> log;
    return log;
}

// A view made by its class name that logs its initial update, and nests a second one.
class CNamedView : public CView {
    DECLARE_DYNCREATE(CNamedView)
public:
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override { UpdateLog().push_back("named"); }
};
IMPLEMENT_DYNCREATE(CNamedView)

class CAbstractPane : public CView {
    // Declares the runtime class without the means to create an object, which is why
    // CreateViewOfClass() has to answer null for it.
    DECLARE_RUNTIMECLASS(CAbstractPane)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_RUNTIMECLASS(CAbstractPane)

class CPlainWindow : public CWnd {
    // Can be created dynamically but does not derive from CView, so the refusal must come from a
    // check of the type.
    DECLARE_DYNCREATE(CPlainWindow)
};
IMPLEMENT_DYNCREATE(CPlainWindow)

namespace {

TEST(ViewCreation, ClassesMakeTheirViewsByNameOrNone)
{
    UiApp();
    const CRuntimeClass* byName = CRuntimeClass::FromName("CNamedView");
    ASSERT_EQ(byName, RUNTIME_CLASS(CNamedView));
    CView* view = CreateViewOfClass(byName);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<CNamedView*>(view), nullptr);
    // No window was created for this view, so the object is simply deleted by the caller.
    delete view;
    EXPECT_EQ(CreateViewOfClass(RUNTIME_CLASS(CAbstractPane)), nullptr);
    EXPECT_EQ(CreateViewOfClass(RUNTIME_CLASS(CPlainWindow)), nullptr) << "not a view";
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchView"), nullptr);
}

TEST(ViewCreation, InitialUpdateReachesNestedViewsThroughTheirDescendants)
{
    UiApp();
    UpdateLog().clear();
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, "host", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    auto* outer = new CNamedView;
    ASSERT_TRUE(outer->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &host, 1));
    auto* inner = new CNamedView;
    ASSERT_TRUE(inner->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), outer, 2));
    // The last argument, FALSE, keeps the message to the host's direct children: the outer view
    // hears it and the inner one does not.
    host.SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, FALSE);
    EXPECT_EQ(UpdateLog().size(), 1u) << "children only";
    // By default the message goes down through all levels, so both views add an entry: 1 + 2 = 3.
    host.SendMessageToDescendants(WM_INITIALUPDATE);
    EXPECT_EQ(UpdateLog().size(), 3u);
    host.DestroyWindow();
}

}  // namespace
}  // namespace kiv::test
