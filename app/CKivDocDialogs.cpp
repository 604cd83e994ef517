/*
 * Routes a document's file-name prompt to the application's own dialog; without a CKivApp it
 * answers false, as a cancel does.
 */
#include "CKivDocDialogs.h"

#include "CKivApp.h"

bool CKivDocDialogs::PromptFileName(CString& path, UINT titleId, bool open, CDocTemplate* docTemplate)
{
    auto* app = dynamic_cast<CKivApp*>(AfxGetApp());
    return app && app->DoPromptFileName(path, titleId, open ? OFN_HIDEREADONLY | OFN_FILEMUSTEXIST : OFN_HIDEREADONLY,
                                        open, docTemplate);
}
