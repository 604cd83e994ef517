/*
 * Runs the modal dialogs, pop-up menus and message boxes, either through Qt or, in scripted mode,
 * by taking the front entry of a queue kept for each kind. Message boxes enter at RunMessageBox,
 * which either gathers them for an open batch or passes them to RunBox; the end of the outermost
 * batch calls RunBox once for all it gathered. The queues, records and batch state belong to the
 * single runner that Get returns, so a script must be queued before the call that uses it.
 */
#include "CModalRunner.h"

#include "CDialog.h"
#include "CFileDialog.h"
#include "CMenu.h"
#include "CPrintDialog.h"
#include "CWinApp.h"
#include "ModalState.h"

#include <QAction>
#include <QDialog>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace {

// A message box that fits the screen's available area, its frame included: a text of many lines
// leaves out the last of the texts it names, each left out counted in its last line, until it
// fits (the first stays, however long); a box that Qt makes wider than a small screen wraps its
// text within the screen's width.
class FittingMessageBox : public QMessageBox {
public:
    using Compose = std::function<QString(std::size_t named)>;
    // Compose is called again for each smaller count, so whatever it refers to must outlive the
    // box; RunBox keeps its text for the whole exec call.
    FittingMessageBox(QWidget* parent, std::size_t named, Compose compose)
        : QMessageBox(parent), m_named(named), m_compose(std::move(compose))
    {
        setText(m_compose(m_named));
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        // The box's size for its text is set here, before the window appears.
        QMessageBox::showEvent(e);
        const QScreen* shown = screen();
        if (!shown)
            return;
        const QRect room = shown->availableGeometry();
        const QSize first = size();
        // Before the window manager framed it, the frame's height is at least the style's title bar.
        const int frameWidth = frameGeometry().width() - width();
        const int frameHeight =
            std::max(frameGeometry().height() - height(), style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
        // The width is limited before the height is tested, because wrapping makes the box taller.
        // On a screen 800 wide with a frame of 10, the box gets at most 790.
        KeepWithin(room.width() - frameWidth);
        while (m_named > 1 && height() + frameHeight > room.height()) {
            // Each turn names one text fewer, so the loop ends at 1 at the latest. A new text can
            // change the box's size, so the width is limited again before the next test.
            setText(m_compose(--m_named));
            KeepWithin(room.width() - frameWidth);
        }
        // The dialog was placed for its first size.
        if (size() != first)
            adjustPosition(parentWidget());
    }

private:
    // Qt sizes the box for its text without its frame, which may take it past the screen's edge.
    void KeepWithin(int widest)
    {
        if (width() <= widest || widest <= 0)
            return;
        // A layout whose height depends on its width gives the height the wrapped text needs;
        // otherwise the present height is kept.
        setFixedSize(widest, layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(widest) : height());
    }

    std::size_t m_named;
    const Compose m_compose;
};

}  // namespace

// With 12 texts and named at 10, this gives ten lines and then more with %1 replaced by 2. When
// named covers all the texts, more is not used.
CString CModalRunner::BoxText::Compose(std::size_t named) const
{
    CString text;
    for (std::size_t i = 0; i < named && i < texts.size(); ++i)
        text += (i == 0 ? "" : "\n") + texts[i];
    if (named < texts.size()) {
        CString rest = more;
        rest.Replace(std::string_view("%1"), std::string_view(std::to_string(texts.size() - named)));
        text += (text.IsEmpty() ? "" : "\n") + rest;
    }
    return text;
}

CModalRunner& CModalRunner::Get()
{
    static CModalRunner runner;
    return runner;
}

void CModalRunner::SetScripted(bool scripted) { m_bScripted = scripted; }
void CModalRunner::QueueDialog(DialogScript script) { m_dialogs.push_back(std::move(script)); }
void CModalRunner::QueueMessageBoxAnswer(int answer) { m_answers.push_back(answer); }
// Wrapped as a script, so plain choices and pop-up scripts share one queue and are used in the
// order they were queued.
void CModalRunner::QueueMenuChoice(UINT command)
{
    QueuePopupMenu([command](CMenu&) { return command; });
}

void CModalRunner::QueueFileDialog(FileDialogScript script) { m_fileDialogs.push_back(std::move(script)); }
void CModalRunner::QueuePopupMenu(PopupScript script) { m_popupScripts.push_back(std::move(script)); }
void CModalRunner::QueuePrintDialog(PrintDialogScript script) { m_printDialogs.push_back(std::move(script)); }
void CModalRunner::QueuePrintPreview(PrintPreviewScript script) { m_printPreviews.push_back(std::move(script)); }

// Scripted mode, the observer and an open batch with its gathered boxes are left as they are.
void CModalRunner::Reset()
{
    kiv::DropCallsWhenNotModal();
    m_dialogs.clear();
    m_answers.clear();
    m_fileDialogs.clear();
    m_popupScripts.clear();
    m_printDialogs.clear();
    m_printPreviews.clear();
    m_shown.clear();
    m_popups.clear();
    m_nUnexpected = 0;
}

INT_PTR CModalRunner::RunDialog(CDialog& dialog)
{
    // Lasts until the function returns, so a script runs within the modal scope just as the Qt
    // loop does.
    kiv::ModalScope modal;
    if (!m_bScripted)
        return dialog.RunModalLoop();
    if (m_dialogs.empty()) {
        ++m_nUnexpected;
        return IDCANCEL;
    }
    // Taken off the queue before it runs, so a dialog opened by the script gets the next entry,
    // and the script may queue more without disturbing the one running.
    DialogScript script = std::move(m_dialogs.front());
    m_dialogs.pop_front();
    return script(dialog);
}

// Follows the steps of RunDialog with a queue of its own, so the order of queued scripts matters
// within one kind of dialog, not between kinds.
INT_PTR CModalRunner::RunFileDialog(CFileDialog& dialog)
{
    kiv::ModalScope modal;
    if (!m_bScripted)
        return dialog.RunInteractive();
    if (m_fileDialogs.empty()) {
        ++m_nUnexpected;
        return IDCANCEL;
    }
    FileDialogScript script = std::move(m_fileDialogs.front());
    m_fileDialogs.pop_front();
    return script(dialog);
}

INT_PTR CModalRunner::RunPrintDialog(CPrintDialog& dialog)
{
    kiv::ModalScope modal;
    if (!m_bScripted)
        return dialog.RunInteractive();
    if (m_printDialogs.empty()) {
        ++m_nUnexpected;
        return IDCANCEL;
    }
    PrintDialogScript script = std::move(m_printDialogs.front());
    m_printDialogs.pop_front();
    return script(dialog);
}

void CModalRunner::RunPrintPreview(QDialog& preview)
{
    kiv::ModalScope modal;
    if (!m_bScripted) {
        preview.exec();
        return;
    }
    if (m_printPreviews.empty()) {
        ++m_nUnexpected;
        return;
    }
    PrintPreviewScript script = std::move(m_printPreviews.front());
    m_printPreviews.pop_front();
    // Unlike exec, show returns at once, which lets the script work on the open preview.
    preview.show();  // the preview asks for its pages as it is shown
    script(preview);
    if (preview.isVisible())
        preview.reject();
}

UINT CModalRunner::RunPopupMenu(CMenu& menu, UINT flags, CPoint point, CRect exclude)
{
    kiv::ModalScope modal;
    // Recorded before the mode is looked at, so a menu that finds no script is listed too.
    m_popups.push_back(ShownPopup{point, flags, exclude});
    if (m_bScripted) {
        if (m_popupScripts.empty()) {
            ++m_nUnexpected;
            return 0;
        }
        PopupScript script = std::move(m_popupScripts.front());
        m_popupScripts.pop_front();
        return script(menu);
    }
    auto* popup = qobject_cast<QMenu*>(menu.GetWidget());
    QAction* chosen = popup ? popup->exec(QPoint(point.x, point.y)) : nullptr;
    // A dismissed menu gives no action, and an action that opens a pop-up carries no command; both
    // answer 0.
    return chosen && !chosen->menu() ? chosen->data().toUInt() : 0;
}

int CModalRunner::RunMessageBox(CWnd* owner, const char* text, const char* caption, UINT type)
{
    // Only boxes with a lone OK button can wait, since their answer is known beforehand. A
    // question is shown at once, even ahead of news already gathered. A scripted test therefore
    // sees one box for the batch and needs one answer for it.
    if (m_nBatchDepth > 0 && (type & MB_TYPEMASK) == MB_OK) {
        bool known = false;
        // Only the text is compared; a repeat with another caption or icon is dropped and the
        // first one's are kept.
        for (const ShownBox& box : m_batched)
            known = known || box.text == CString(text ? text : "");
        if (!known)
            m_batched.push_back(ShownBox{CString(text ? text : ""), CString(caption ? caption : ""), type});
        return IDOK;
    }
    return RunBox(owner, BoxText{{CString(text ? text : "")}, CString()}, 1, caption, type);
}

int CModalRunner::RunBox(CWnd* owner, const BoxText& text, std::size_t named, const char* caption, UINT type)
{
    struct Choice {
        QMessageBox::StandardButton button;
        int id;
    };
    // The order matters: the last entry is the answer when no button was pressed, and the second
    // is the one MB_DEFBUTTON2 selects. For MB_YESNO both are No.
    std::vector<Choice> choices;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNOCANCEL: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    // Tested before the scripted mode, so an unattended run neither records the box nor uses up a
    // queued answer.
    if (kiv::IsUnattended()) {
        std::fprintf(stderr, "%s\n", text.Compose(named).c_str());
        std::fflush(stderr);
        return choices.back().id;  // as the close button answers
    }
    kiv::ModalScope modal;
    CWinApp* app = AfxGetApp();
    CString title = caption ? CString(caption) : app ? app->m_pszAppName : CString();
    // What a script sees is what the box shows before it fits itself to a screen.
    m_shown.push_back(ShownBox{text.Compose(named), title, type});
    if (m_observer)
        m_observer(m_shown.back());
    if (m_bScripted) {
        // The answer is IDCANCEL even for a box that has no Cancel button.
        if (m_answers.empty()) {
            ++m_nUnexpected;
            return IDCANCEL;
        }
        int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    FittingMessageBox box(owner ? owner->GetWidget() : nullptr, named,
                          [&text](std::size_t fitting) { return QString::fromUtf8(text.Compose(fitting).c_str()); });
    box.setWindowTitle(QString::fromUtf8(title.c_str()));
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    // With a single button there is no second one to select, so the flag is ignored.
    if ((type & MB_DEFBUTTON2) && choices.size() > 1)
        box.setDefaultButton(choices[1].button);
    auto pressed = QMessageBox::StandardButton(box.exec());
    for (const Choice& c : choices)
        if (c.button == pressed)
            return c.id;
    return choices.back().id;
}

CModalRunner::Batch::Batch(CString more)
{
    CModalRunner& runner = Get();
    // Only the step from 0 to 1 sets the wording; the text given to a nested batch is dropped.
    if (runner.m_nBatchDepth++ == 0)
        runner.m_batchMore = std::move(more);
}

CModalRunner::Batch::~Batch()
{
    CModalRunner& runner = Get();
    // A nested batch ends here and leaves its boxes to the outer one. At the outermost end the
    // depth is already 0, so a message box raised while the gathered one is open is shown
    // directly.
    if (--runner.m_nBatchDepth > 0 || runner.m_batched.empty())
        return;
    // Emptied before the box is shown, so a batch opened while it is up starts with an empty list.
    const std::vector<ShownBox> gathered = std::exchange(runner.m_batched, {});
    BoxText text;
    for (const ShownBox& box : gathered)
        text.texts.push_back(box.text);
    text.more = runner.m_batchMore;
    // The icon and caption of the first say what kind of news the box brings.
    const ShownBox& first = gathered.front();
    // With 13 texts, 10 are named and the last line counts 3; if the screen has room for only 8,
    // it counts 5.
    runner.RunBox(AfxGetMainWnd(), text, std::min(text.texts.size(), kBatchNamedAtMost),
                  first.caption.IsEmpty() ? nullptr : first.caption.c_str(), first.type);
}

// The list is shared, so this also drops what outer batches gathered. The depth stays, and later
// boxes are gathered again until the batch ends.
void CModalRunner::Batch::Discard() { Get().m_batched.clear(); }

std::vector<POINT> CModalRunner::MenusShown() const
{
    std::vector<POINT> points;
    for (const ShownPopup& popup : m_popups)
        points.push_back(popup.point);
    return points;
}

int AfxMessageBox(const char* text, UINT type)
{
    // With a null caption the title is the application's name.
    return CModalRunner::Get().RunMessageBox(AfxGetMainWnd(), text, nullptr, type);
}
