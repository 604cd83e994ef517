#pragma once
// Brackets a modal dialog that the document, the main frame or the application runs: the
// document takes no transport keys until the dialog has ended, so Space cannot start playback
// behind it. A null document is allowed (no document is open).
#include "CKivDoc.h"

class CDocModalScope {
public:
    explicit CDocModalScope(CKivDoc* document) : m_pDocument(document)
    {
        if (m_pDocument)
            m_pDocument->m_nAcceptKeys = 0;
    }
    ~CDocModalScope()
    {
        if (m_pDocument)
            m_pDocument->m_nAcceptKeys = 1;
    }
    CDocModalScope(const CDocModalScope&) = delete;
    CDocModalScope& operator=(const CDocModalScope&) = delete;

private:
    CKivDoc* m_pDocument;
};
