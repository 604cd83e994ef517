#pragma once
// Installs the notation font file for this process only and removes it again. One process-wide
// instance, made on first use; user-interface thread.
#include "CString.h"

class CFontLoader {
public:
    static CFontLoader* GetInstance();
    // Deletes the instance, which removes an installed font; the application calls it at exit.
    static void DeleteInstance();

    virtual ~CFontLoader();
    // True when the file installed at least one face; only then is the path kept, so that a
    // failed load removes nothing later.
    virtual bool Load(const char* path);
    // Removes the installed font and tells the top-level windows (WM_FONTCHANGE). The path
    // stays, so a second call removes and tells again.
    virtual void Unload();

    const CString& GetPath() const { return m_path; }

private:
    CFontLoader() = default;
    CString m_path;
};
