/*
 * Keeps a document and its views pointing at each other, loads and saves its contents through
 * Serialize, and ends its life. Losing the last view leads through OnChangedViewList to
 * OnCloseDocument, which destroys the frames still showing the document and may delete it. Callers
 * of RemoveView and OnCloseDocument must therefore not touch the document afterwards while
 * m_bAutoDelete is set.
 */
#include "CDocument.h"

#include "CArchive.h"
#include "CAtomicFile.h"
#include "CDocTemplate.h"
#include "CException.h"
#include "CFile.h"
#include "CFrameWnd.h"
#include "CView.h"
#include "Cp936.h"
#include "CWinApp.h"

CDocument::~CDocument()
{
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::AddView(CView* view)
{
    m_views.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    // A view that is not registered changes nothing: reporting it could close a document whose
    // list is empty.
    if (std::erase(m_views, view) == 0)
        return;
    view->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
    if (m_views.empty() && m_bAutoDelete)
        OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    // A copy: a view may close itself or open another while it updates.
    std::vector<CView*> views = m_views;
    // A view removed since the copy is skipped, and one added since gets no update from this call.
    for (CView* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, hintObject);
}

void CDocument::SetTitle(const char* title) { m_strTitle = title ? title : ""; }

void CDocument::SetPathName(const char* path, BOOL addToMru)
{
    m_strPathName = path ? path : "";
    // Without a slash ReverseFind gives -1, so Mid(0) takes the whole path.
    int slash = m_strPathName.ReverseFind('/');
    SetTitle(kiv::FileNameToText(m_strPathName.Mid(slash + 1).view()).c_str());
    if (CWinApp* app = AfxGetApp(); app && addToMru && !m_strPathName.IsEmpty())
        app->AddToRecentFileList(m_strPathName);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* path)
{
    try {
        CFile file(path, CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        DeleteContents();
        Serialize(ar);
    } catch (const CException&) {
        // Serialize may have thrown half-way; clearing again keeps partly read contents from
        // staying behind.
        DeleteContents();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char* path)
{
    // The file is replaced whole or not at all: a save that fails half-way (a full disk, an
    // error of Serialize) leaves the old file as it was.
    CAtomicFile file;
    if (!file.Open(path))
        return FALSE;
    try {
        {
            // The inner block ends the archive before Commit, so what it wrote reaches the file
            // before the old one is replaced.
            CArchive ar(&file, CArchive::store);
            Serialize(ar);
            ar.Close();
        }
        file.Commit();
    } catch (const CException&) {
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;  // closing the frames below must not close this document again
    // Frames are gathered first, since destroying one can remove views from m_views. Two views in
    // one frame yield one entry, so it is destroyed once.
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_views)
        if (CFrameWnd* frame = view->GetParentFrame(); frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    for (CFrameWnd* frame : frames) {
        PreCloseFrame(frame);
        frame->DestroyWindow();
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    // With views in frames A and B, closing A passes without asking; only the last frame leads to
    // SaveModified.
    for (CView* view : m_views)
        if (view->GetParentFrame() != frame)
            return TRUE;  // another frame still shows this document
    return SaveModified();
}
