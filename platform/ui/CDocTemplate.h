#pragma once
// Makes documents, their frames and views. The factories stand for the classes a template names;
// a multi-document template opens each document in a new child frame of the main frame.
#include "CCmdTarget.h"
#include "CString.h"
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
    // The fields of the template's document string (the string-table entry of its resource id,
    // fields separated by '\n').
    enum DocStringIndex {
        windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName,
    };
    // How well a template takes a file (MatchDocType).
    enum Confidence {
        noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative, yesAlreadyOpen,
    };

    CDocTemplate(UINT resourceId, std::function<CDocument*()> newDocument, std::function<CFrameWnd*()> newFrame,
                 std::function<CView*()> newView);
    ~CDocTemplate() override;

    UINT GetResourceId() const { return m_nIDResource; }
    // FALSE (and an empty text) when the string or the field is missing.
    virtual BOOL GetDocString(CString& text, DocStringIndex index) const;
    // yesAlreadyOpen (and the document) for a file one of its documents holds; yesAttemptNative
    // when the file's extension is the filter extension (case ignored); yesAttemptForeign otherwise.
    virtual Confidence MatchDocType(const char* path, CDocument*& match);
    // A new document's title: the document name and, counting the new documents this template
    // made, its number ("未命名1", "未命名2" ...).
    virtual void SetDefaultTitle(CDocument* doc);
    int m_nUntitledCount = 0;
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
