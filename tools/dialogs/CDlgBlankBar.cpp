/*
 * Supplies the count dialog with its texts, control ids and maximum, in a constant that lives as
 * long as the program.
 */
#include "CDlgBlankBar.h"

namespace {
const CDlgAmount::SLayout kLayout{CDlgBlankBar::IDD, "插入空白小节", "要插入的小节数", CDlgBlankBar::IDC_COUNT,
                                  CDlgBlankBar::IDC_SPIN, CDlgBlankBar::IDC_SLIDER, CDlgBlankBar::kMaxBars};
}

CDlgBlankBar::CDlgBlankBar(CWnd* parent) : CDlgAmount(kLayout, parent) {}
