#pragma once
// A document and its views. Views register themselves; UpdateAllViews hands a hint to every
// view but the sender. When the last view goes, OnChangedViewList closes the document only if
// m_bAutoDelete is set: documents that must outlive their windows clear it or override.
#include "CCmdTarget.h"
#include "CObject.h"
#include "CString.h"
#include "WinUi.h"

#include <vector>

class CArchive;
class CView;
class CFrameWnd;
class CDocTemplate;

class CDocument : public CCmdTarget, public CObject {
public:
    ~CDocument() override;

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetTitle(const char* title);
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetPathName(const char* path, BOOL addToMru = TRUE);
    const CString& GetPathName() const { return m_strPathName; }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const char* path);
    virtual BOOL OnSaveDocument(const char* path);
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    virtual BOOL SaveModified() { return TRUE; }
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    virtual void PreCloseFrame(CFrameWnd*) {}
    virtual void OnChangedViewList();
    virtual void Serialize(CArchive&) {}

    BOOL m_bAutoDelete = TRUE;

private:
    friend class CDocTemplate;
    std::vector<CView*> m_views;
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;
    CDocTemplate* m_pDocTemplate = nullptr;
};
