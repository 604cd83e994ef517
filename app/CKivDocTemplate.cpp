/*
 * Makes room before a template opens or creates a song: both paths go through CloseDocument first,
 * and a refusal there returns null and leaves the open song as it was. The base class still does
 * the opening, numbering and frame update around these steps.
 */
#include "CKivDocTemplate.h"

#include "CChildFrame.h"
#include "CDocument.h"

int CKivDocTemplate::s_nUntitledCount = 0;

BOOL CKivDocTemplate::CloseDocument(BOOL close)
{
    if (GetDocuments().empty())
        return TRUE;
    // Asked whether or not the song is modified: a recording still running is committed there.
    for (CDocument* doc : std::vector<CDocument*>(GetDocuments()))
        if (!doc->SaveModified())
            return FALSE;
    if (close)
        CloseAllDocuments();
    return TRUE;
}

CDocument* CKivDocTemplate::OpenDocumentFile(const char* path, BOOL makeVisible)
{
    if (!CloseDocument(TRUE))
        return nullptr;
    // The base numbers from its own member, so the shared count goes in before the call and comes
    // back after it.
    m_nUntitledCount = s_nUntitledCount;
    CDocument* doc = CMultiDocTemplate::OpenDocumentFile(path, makeVisible);
    s_nUntitledCount = m_nUntitledCount;
    return doc;
}

CDocument* CKivDocTemplate::CreateNewDocument()
{
    if (!CloseDocument(TRUE))
        return nullptr;
    return CMultiDocTemplate::CreateNewDocument();
}

void CKivDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible)
{
    if (auto* child = dynamic_cast<CChildFrame*>(frame))
        child->OnAttachDocument(doc);
    CMultiDocTemplate::InitialUpdateFrame(frame, doc, makeVisible);
}

CDocTemplate::Confidence CKivDocTemplate::MatchDocType(const char* path, CDocument*& match)
{
    match = nullptr;
    CString ext;
    const CString name(path ? path : "");
    const int dot = name.ReverseFind('.');
    // The dot must follow the last slash: in "/a.kiv/song" it belongs to the folder, so the file
    // is foreign.
    if (GetDocString(ext, filterExt) && dot >= 0 && dot > name.ReverseFind('/') &&
        name.Mid(dot).CompareNoCase(ext.c_str()) == 0)
        return yesAttemptNative;
    return yesAttemptForeign;
}
