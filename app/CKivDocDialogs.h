#pragma once
// The dialog service the program gives every document it makes: the commands' dialogs, and the
// program's own file dialog for Save As. User-interface thread.
#include "CKivDocCommands.h"

class CKivDocDialogs final : public CKivDocCommands {
public:
    using CKivDocCommands::CKivDocCommands;

    bool PromptFileName(CString& path, UINT titleId, bool open, CDocTemplate* docTemplate) override;
};
