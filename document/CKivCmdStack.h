#pragma once
// The document's undo history (CCmdStack under the document's name).
#include "CCmdStack.h"

class CKivCmdStack : public CCmdStack {};
