#pragma once
// Makes documents, their frames and views. The factories stand for the classes a template names;
// a multi-document template opens each document in a new child frame of the main frame.
#include "CCmdTarget.h"
#include "WinUi.h"

#include <functional>
#include <memory>
#include <vector>

class CDocument;
class CFrameWnd;
class CView;
class CDocTemplate;

class CRuntimeClass;

// What a new view needs: how to make it (a factory, or else a class made by name) and the
// document it shows.
struct CCreateContext {
    std::function<CView*()> m_newView;
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
};

class CDocTemplate : public CCmdTarget {
public:
    CDocTemplate(UINT resourceId, std::function<CDocument*()> newDocument, std::function<CFrameWnd*()> newFrame,
                 std::function<CView*()> newView);
    ~CDocTemplate() override;

    UINT GetResourceId() const { return m_nIDResource; }
    // With a path the document is opened from it; without, a new document is made.
    virtual CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE);
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
    void AddDocument(CDocument* doc);
    void RemoveDocument(CDocument* doc);
    const std::vector<CDocument*>& GetDocuments() const { return m_docs; }
    // Offers each document its save; FALSE as soon as one refuses.
    BOOL SaveAllModified();
    void CloseAllDocuments();

protected:
    UINT m_nIDResource;
    std::function<CDocument*()> m_newDocument;
    std::function<CFrameWnd*()> m_newFrame;
    std::function<CView*()> m_newView;
    std::vector<CDocument*> m_docs;
};

class CMultiDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
};
