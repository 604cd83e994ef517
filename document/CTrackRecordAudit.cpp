/*
 * Holds the one installed audit as a plain pointer, null until Install, never deleted here.
 */
#include "CTrackRecordAudit.h"

namespace {

CTrackRecordAudit* g_installedAudit = nullptr;

}  // namespace

void CTrackRecordAudit::Install(CTrackRecordAudit* audit) { g_installedAudit = audit; }

CTrackRecordAudit* CTrackRecordAudit::Installed() { return g_installedAudit; }
