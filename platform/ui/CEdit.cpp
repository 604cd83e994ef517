#include "CEdit.h"

#include "ControlState.h"
#include "WndBridge.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QValidator>

#include <algorithm>

namespace {

constexpr int kDefaultLimit = 30000;

// A character of CP936 takes one byte below 0x80 and two above (a character CP936 cannot hold
// is counted as two as well, so a text within the limit always fits).
int CharBytes(QChar c) { return c.unicode() < 0x80 ? 1 : 2; }

int Cp936Bytes(const QString& text)
{
    int bytes = 0;
    for (QChar c : text)
        bytes += CharBytes(c);
    return bytes;
}

int NonDigits(const QString& text)
{
    int count = 0;
    for (QChar c : text)
        count += c < u'0' || c > u'9' ? 1 : 0;
    return count;
}

// Holds the edit's typing rules: the byte limit and digits only. Qt asks it about every change
// the user makes (not about the program's setText), before the change shows.
class EditRules : public QValidator {
public:
    explicit EditRules(QLineEdit* edit) : QValidator(edit)
    {
        setObjectName(QStringLiteral("kivEditRules"));
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_accepted = text; });
    }

    State validate(QString& input, int& pos) const override
    {
        if (m_programSetting)
            return Acceptable;
        if (m_digitsOnly && NonDigits(input) > NonDigits(m_accepted))
            return Invalid;
        // Past the limit, what was just typed (it lies before the caret) is cut from its end,
        // never the text that was there: a longer text the program set stays whole.
        const int allowed = std::max(m_limit, Cp936Bytes(m_accepted));
        int bytes = Cp936Bytes(input);
        while (bytes > allowed && pos > 0) {
            bytes -= CharBytes(input.at(pos - 1));
            input.remove(pos - 1, 1);
            --pos;
        }
        return bytes > allowed ? Invalid : Acceptable;
    }

    int m_limit = kDefaultLimit;
    bool m_digitsOnly = false;
    bool m_programSetting = false;  // the rules are the user's: the program sets any text

private:
    QString m_accepted;
};

EditRules* RulesOf(QWidget* widget)
{
    auto* edit = qobject_cast<QLineEdit*>(widget);
    return edit ? edit->findChild<EditRules*>(QStringLiteral("kivEditRules"), Qt::FindDirectChildrenOnly) : nullptr;
}

// EN_SETFOCUS and EN_KILLFOCUS, told by whichever object serves the edit when the focus moves.
class FocusNotifier : public QObject {
public:
    explicit FocusNotifier(QLineEdit* edit) : QObject(edit), m_edit(edit) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn)
            NotifyParentCommand(m_edit, EN_SETFOCUS);
        else if (e->type() == QEvent::FocusOut)
            NotifyParentCommand(m_edit, EN_KILLFOCUS);
        return false;
    }

private:
    QLineEdit* m_edit;
};

// The application's style, but with no text caret while the edit hides it.
class CaretStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth && m_hidden)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    bool m_hidden = false;
};

CaretStyle* CaretStyleOf(QWidget* widget)
{
    return widget ? widget->findChild<CaretStyle*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The line edit whose clipboard operations are messages of the window serving it: its keys
// and its context menu send WM_CUT, WM_COPY, WM_PASTE and WM_CLEAR, whose default processing
// (CEdit::DefWindowProc) does what Qt would have done, so that a class taking the window over
// sees and may change every way text comes in or goes out.
class MessageLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        UINT message = 0;
        if (e == QKeySequence::Paste)
            message = WM_PASTE;
        else if (e == QKeySequence::Cut)
            message = WM_CUT;
        else if (e == QKeySequence::Copy)
            message = WM_COPY;
        if (message && Send(message)) {
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

    void contextMenuEvent(QContextMenuEvent* e) override
    {
        QMenu* menu = createStandardContextMenu();
        if (!menu)
            return;
        // Qt's own entries, found by its own texts (as translated), are rewired to the messages.
        const struct {
            const char* text;
            UINT message;
        } entries[] = {{"Cu&t", WM_CUT}, {"&Copy", WM_COPY}, {"&Paste", WM_PASTE}, {"Delete", WM_CLEAR}};
        for (QAction* action : menu->actions()) {
            const QString label = action->text().section(QLatin1Char('\t'), 0, 0);
            for (const auto& entry : entries) {
                if (label != QCoreApplication::translate("QLineEdit", entry.text))
                    continue;
                QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
                QPointer<QLineEdit> self(this);
                const UINT message = entry.message;
                QObject::connect(action, &QAction::triggered, this, [self, message] {
                    if (self)
                        static_cast<MessageLineEdit*>(self.data())->Send(message);
                });
            }
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(e->globalPos());
    }

private:
    bool Send(UINT message)
    {
        CWnd* wnd = CWnd::FromWidget(this);
        if (!wnd)
            return false;
        wnd->SendMessage(message);
        return true;
    }
};

int QtKeyOf(UINT vk)
{
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
    }
}

}  // namespace

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* edit = new MessageLineEdit(parent ? parent->GetWidget() : nullptr);
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        edit->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (style & ES_RIGHT)
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (style & ES_CENTER)
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    auto* rules = new EditRules(edit);
    rules->m_digitsOnly = style & ES_NUMBER;
    edit->setValidator(rules);
    edit->installEventFilter(new FocusNotifier(edit));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { NotifyParentCommand(edit, EN_CHANGE); });
    return AttachWidget(edit, parent, id, style);
}

void CEdit::SetWindowText(const char* text)
{
    if (m_hWnd)
        SendMessage(WM_SETTEXT, 0, LPARAM(text ? text : ""));
}

CString CEdit::GetText() const
{
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    return edit ? CString(edit->text().toStdString()) : CString();
}

void CEdit::LimitText(int maxBytes)
{
    if (EditRules* rules = RulesOf(GetWidget()))
        rules->m_limit = maxBytes > 0 ? maxBytes : kDefaultLimit;
}

int CEdit::GetLimitText() const
{
    EditRules* rules = RulesOf(GetWidget());
    return rules ? rules->m_limit : 0;
}

void CEdit::SetSel(int start, int end)
{
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    if (!edit)
        return;
    const int size = int(edit->text().size());
    if (start < 0) {  // -1: no selection, the caret stays
        edit->deselect();
        return;
    }
    start = std::min(start, size);
    end = end < 0 ? size : std::min(end, size);
    edit->setSelection(start, end - start);
}

void CEdit::GetSel(int& start, int& end) const
{
    start = end = 0;
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    if (!edit)
        return;
    if (edit->hasSelectedText()) {
        start = edit->selectionStart();
        end = edit->selectionEnd();
    } else {
        start = end = edit->cursorPosition();
    }
}

void CEdit::ReplaceSel(const char* text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget()))
        edit->insert(QString::fromUtf8(text ? text : ""));
}

void CEdit::Copy()
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget()))
        edit->copy();
}

void CEdit::Cut()
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget()); edit && !edit->isReadOnly())
        edit->cut();
}

void CEdit::Paste()
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget()); edit && !edit->isReadOnly())
        edit->paste();
}

void CEdit::SetMargins(UINT left, UINT right)
{
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(WORD(left), WORD(right)));
}

DWORD CEdit::GetMargins() const
{
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    if (!edit)
        return 0;
    const QMargins m = edit->textMargins();
    return MAKELONG(WORD(m.left()), WORD(m.right()));
}

BOOL CEdit::HideCaret()
{
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    if (!edit)
        return FALSE;
    CaretStyle* style = CaretStyleOf(edit);
    if (!style) {
        style = new CaretStyle;  // the application's style underneath
        style->setParent(edit);
        edit->setStyle(style);
    }
    style->m_hidden = true;
    edit->update();
    return TRUE;
}

BOOL CEdit::ShowCaret()
{
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    if (!edit)
        return FALSE;
    if (CaretStyle* style = CaretStyleOf(edit)) {
        style->m_hidden = false;
        edit->update();
    }
    return TRUE;
}

bool CEdit::IsCaretHidden() const
{
    CaretStyle* style = CaretStyleOf(GetWidget());
    return style && style->m_hidden;
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    if (edit) {
        switch (message) {
        case WM_SETTEXT: {
            EditRules* rules = RulesOf(edit);
            if (rules)
                rules->m_programSetting = true;
            edit->setText(QString::fromUtf8(lParam ? reinterpret_cast<const char*>(lParam) : ""));
            if (rules)
                rules->m_programSetting = false;
            return TRUE;
        }
        // Through the typing rules, as the user's own paste.
        case WM_PASTE: edit->paste(); return 0;
        case WM_CUT: edit->cut(); return 0;
        case WM_COPY: edit->copy(); return 0;
        case WM_CLEAR:
            if (edit->hasSelectedText())
                edit->del();
            return 0;
        default: break;
        }
    }
    if (edit && message == EM_SETMARGINS) {
        QMargins m = edit->textMargins();
        if (wParam & EC_LEFTMARGIN)
            m.setLeft(LOWORD(lParam));
        if (wParam & EC_RIGHTMARGIN)
            m.setRight(HIWORD(lParam));
        edit->setTextMargins(m);
        return 0;
    }
    // The user's typing is Qt's own; what the program sends is typed here.
    if (edit && !IsDeliveringEvent()) {
        if (message == WM_CHAR) {
            const QChar c{char16_t(wParam)};
            if (c == QChar(VK_BACK))
                edit->backspace();
            else if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
                edit->insert(QString(c));  // through the typing rules (limit, digits only)
            return 0;
        }
        if (message == WM_KEYDOWN) {
            if (const int key = QtKeyOf(UINT(wParam))) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                WndBridge::PassKey(edit, &press);
            }
            return 0;
        }
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
