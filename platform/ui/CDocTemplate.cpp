/*
 * Turns a path, or none, into an open document: one factory makes the document, another its frame,
 * and only then are the contents loaded and the frame given its initial update. A list of live
 * documents that does not own them ties this together. CreateNewDocument adds to it, a document's
 * destructor takes the document out, and matching, saving and closing walk it.
 */
#include "CDocTemplate.h"

#include "CDocument.h"
#include "CFrameWnd.h"
#include "CStringTable.h"
#include "CView.h"
#include "CWinApp.h"

CDocTemplate::CDocTemplate(UINT resourceId, std::function<CDocument*()> newDocument,
                           std::function<CFrameWnd*()> newFrame, std::function<CView*()> newView)
    : m_nIDResource(resourceId),
      m_newDocument(std::move(newDocument)),
      m_newFrame(std::move(newFrame)),
      m_newView(std::move(newView))
{
}

// Documents are not deleted here. Clearing their back pointer keeps a later document destructor
// from calling RemoveDocument on a template that is gone.
CDocTemplate::~CDocTemplate()
{
    for (CDocument* doc : m_docs)
        doc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CDocument* doc = m_newDocument();
    if (doc)
        AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd*)
{
    CCreateContext context;
    context.m_newView = m_newView;
    context.m_pCurrentDoc = doc;
    context.m_pNewDocTemplate = this;
    CFrameWnd* frame = m_newFrame();
    CWinApp* app = AfxGetApp();
    if (!frame->LoadFrame(m_nIDResource, DWORD(WS_OVERLAPPEDWINDOW) | DWORD(FWS_ADDTOTITLE), app ? app->m_pMainWnd : nullptr, &context))
        return nullptr;  // the frame deleted itself with its window
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible)
{
    frame->InitialUpdateFrame(doc, makeVisible);
}

CDocument* CDocTemplate::OpenDocumentFile(const char* path, BOOL makeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc)
        return nullptr;
    BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;  // a failed frame must not take the document with it
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        delete doc;
        return nullptr;
    }
    if (path) {
        if (!doc->OnOpenDocument(path)) {
            frame->DestroyWindow();
            // Destroying the frame may already have deleted the document, whose destructor takes
            // it out of m_docs. The pointer is therefore looked up in the list before anything is
            // read through it.
            if (std::find(m_docs.begin(), m_docs.end(), doc) != m_docs.end() && doc->GetViews().empty() && !doc->m_bAutoDelete)
                delete doc;
            return nullptr;
        }
        doc->SetPathName(path);
    } else {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            frame->DestroyWindow();
            return nullptr;
        }
        // Counted only after success, so a refused new document uses up no number.
        ++m_nUntitledCount;
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const
{
    text.Empty();
    CString all;
    if (!kiv::LoadResString(m_nIDResource, all))
        return FALSE;
    // Skips one '\n' per field: with "a\nb\nc" and index 1, start becomes 2, end is 3 and the text
    // is "b". The last field has no closing '\n' and runs to the end.
    int start = 0;
    for (int field = 0; field < int(index); ++field) {
        start = all.Find('\n', start);
        if (start < 0)
            return FALSE;
        ++start;
    }
    const int end = all.Find('\n', start);
    text = end < 0 ? all.Mid(start) : all.Mid(start, end - start);
    return !text.IsEmpty();
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(const char* path, CDocument*& match)
{
    match = nullptr;
    const CString name(path ? path : "");
    for (CDocument* doc : m_docs)
        if (!doc->GetPathName().IsEmpty() && doc->GetPathName() == name) {
            match = doc;
            return yesAlreadyOpen;
        }
    CString ext;
    if (GetDocString(ext, filterExt)) {
        // The dot must come after the last slash: in "/a.b/c" it belongs to a folder. Mid(dot)
        // keeps the dot, so the filter field must start with one too.
        const int dot = name.ReverseFind('.');
        if (dot >= 0 && dot > name.ReverseFind('/') && name.Mid(dot).CompareNoCase(ext.c_str()) == 0)
            return yesAttemptNative;
    }
    return yesAttemptForeign;
}

void CDocTemplate::SetDefaultTitle(CDocument* doc)
{
    CString title;
    if (!GetDocString(title, docName))
        title = kiv::LoadResString(AFX_IDS_UNTITLED);
    title += FormatString("%d", m_nUntitledCount + 1);
    doc->SetTitle(title);
}

void CDocTemplate::AddDocument(CDocument* doc)
{
    m_docs.push_back(doc);
    doc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* doc)
{
    std::erase(m_docs, doc);
    doc->m_pDocTemplate = nullptr;
}

BOOL CDocTemplate::SaveAllModified()
{
    std::vector<CDocument*> docs = m_docs;
    for (CDocument* doc : docs)
        if (!doc->SaveModified())
            return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments()
{
    // A copy, because a document that deletes itself on closing also erases itself from m_docs
    // during the walk.
    std::vector<CDocument*> docs = m_docs;
    for (CDocument* doc : docs) {
        doc->m_bAutoDelete = TRUE;  // the program ends: every document goes
        doc->OnCloseDocument();
    }
}
