/*
 * Each target keeps its handlers in registration order, and a request runs the first one that fits
 * both id and code, going on to later entries if a command handler declines. One stack shared by
 * the targets records what is running and stops a command from re-entering the same object.
 * DoUpdate uses the same path to settle an item's state.
 */
#include "CCmdTarget.h"

#include "CCmdUI.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// The handlers running now, innermost last: (target, command, code). Kept outside the targets, for
// a handler may delete its own target (a window that closes itself). User-interface thread only.
using RunningHandler = std::tuple<const CCmdTarget*, UINT, int>;
std::vector<RunningHandler>& RunningHandlers()
{
    static std::vector<RunningHandler> running;
    return running;
}

}  // namespace

void CCmdTarget::Add(UINT first, UINT last, int code, Handler fn)
{
    m_handlers.push_back(Entry{first, last, code, std::move(fn)});
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    for (const Entry& e : m_handlers) {
        if (nID < e.first || nID > e.last || e.code != nCode)
            continue;
        // A query is answered before the running check, so it finds a handler even while that
        // handler runs.
        if (pHandlerInfo) {
            pHandlerInfo->pTarget = this;
            return TRUE;
        }
        std::vector<RunningHandler>& running = RunningHandlers();
        const RunningHandler key(this, nID, nCode);
        if (std::find(running.begin(), running.end(), key) != running.end())
            return FALSE;
        running.push_back(key);
        // The destructor pops the key on each way out, including a decline, so a later entry for
        // the same command is not mistaken for a nested call.
        struct Done {
            std::vector<RunningHandler>& running;
            ~Done() { running.pop_back(); }
        } done{running};
        if (nCode == CN_UPDATE_COMMAND_UI) {
            auto* ui = static_cast<CCmdUI*>(pExtra);
            ui->m_bContinueRouting = FALSE;
            e.fn(nID, pExtra);
            return !ui->m_bContinueRouting;
        }
        // After a FALSE the loop reads m_handlers again, so a handler that deletes its target must
        // answer TRUE.
        if (e.fn(nID, pExtra))
            return TRUE;
    }
    return FALSE;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    m_bEnableChanged = FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // An update handler that called Enable but let routing go on keeps its choice. Otherwise the
    // item is enabled exactly when some target has a CN_COMMAND handler.
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
