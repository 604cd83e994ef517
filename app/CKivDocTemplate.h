#pragma once
// The document template of one editor kind (129 score, 130 piano roll, 131 event list). Each holds
// at most one song: before it opens or makes another it offers the open one for saving and closes
// it. The three share one counter for the numbers of untitled songs, so "未命名1", "未命名2" ...
// run on whichever editor a new song opens in. User-interface thread.
#include "CDocTemplate.h"

class CKivDocTemplate : public CMultiDocTemplate {
public:
    using CMultiDocTemplate::CMultiDocTemplate;

    // After releasing the open song (CloseDocument(TRUE)); null when that was refused.
    CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) override;
    CDocument* CreateNewDocument() override;
    // Tells a child frame its document (CChildFrame::OnAttachDocument) before the usual update.
    void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE) override;
    // yesAttemptNative for the filter extension (case ignored), yesAttemptForeign for any other
    // file; an open document is never reported (match is null).
    Confidence MatchDocType(const char* path, CDocument*& match) override;
    // Offers the open song for saving (a running recording is committed first); FALSE when the
    // user cancels. With close the song is then closed.
    BOOL CloseDocument(BOOL close);
    // The untitled counter the templates share (the next new song gets this number plus one).
    static int GetSharedUntitledCount() { return s_nUntitledCount; }
    static void SetSharedUntitledCount(int count) { s_nUntitledCount = count; }

private:
    static int s_nUntitledCount;
};
