/*
 * Publishes one process-wide pointer, null until set; the release store pairs with the acquire
 * load.
 */
#include "CPortTableLink.h"

#include <atomic>

namespace {
std::atomic<CPortTableLink*> s_pLink{nullptr};
}

CPortTableLink* CPortTableLink::Get()
{
    return s_pLink.load(std::memory_order_acquire);
}

void CPortTableLink::Set(CPortTableLink* link)
{
    s_pLink.store(link, std::memory_order_release);
}
