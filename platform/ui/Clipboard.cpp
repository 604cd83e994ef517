/*
 * Carries byte blocks between callers and the Qt clipboard, keyed by MIME types built from
 * registered names. Reading, writing and testing first turn the id into its type, and an empty
 * type marks an unregistered id and ends the call with false. The name table only grows, so an id
 * holds for the whole run, but it depends on the order of registration and is no value to store.
 * Each call looks for the system clipboard afresh and falls back to a single slot in memory.
 */
#include "Clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace {

constexpr UINT kFirstFormat = 0xC000;

// The registered names, the id of each being kFirstFormat + its index.
std::vector<std::string>& Names()
{
    static std::vector<std::string> names;
    return names;
}

// The stand-in clipboard: one format's bytes, or nothing.
struct SLocalClipboard {
    UINT format = 0;
    std::vector<BYTE> bytes;
};
// The optional tells an empty clipboard from one that holds a format with zero bytes.
std::optional<SLocalClipboard>& Local()
{
    static std::optional<SLocalClipboard> local;
    return local;
}

QClipboard* SystemClipboard()
{
    // The cast gives null both without an application object and with a plain QCoreApplication,
    // for which QGuiApplication::clipboard() must not be used.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

QString MimeTypeOf(UINT format)
{
    return QString::fromStdString(kiv::GetClipboardFormatMimeType(format).str());
}

}  // namespace

namespace kiv {

UINT RegisterClipboardFormat(const char* name)
{
    if (!name || !*name)
        return 0;
    std::vector<std::string>& names = Names();
    auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        found = names.insert(names.end(), name);
    // A known name yields its old index and a new one the last, so the third distinct name gets
    // 0xC002.
    return kFirstFormat + UINT(found - names.begin());
}

CString GetClipboardFormatMimeType(UINT format)
{
    const std::vector<std::string>& names = Names();
    if (format < kFirstFormat || format - kFirstFormat >= names.size())
        return CString();
    std::string type = "application/x-";
    // The cast to unsigned char is required: tolower is undefined for the negative values a plain
    // char can have.
    for (char c : names[format - kFirstFormat])
        type += c == ':' ? '.' : char(std::tolower(static_cast<unsigned char>(c)));
    return CString(type);
}

bool IsClipboardFormatAvailable(UINT format)
{
    const QString type = MimeTypeOf(format);
    if (type.isEmpty())
        return false;
    if (QClipboard* clipboard = SystemClipboard()) {
        const QMimeData* data = clipboard->mimeData();
        return data && data->hasFormat(type);
    }
    return Local() && Local()->format == format;
}

bool SetClipboardData(UINT format, const std::vector<BYTE>& bytes)
{
    const QString type = MimeTypeOf(format);
    if (type.isEmpty())
        return false;
    if (QClipboard* clipboard = SystemClipboard()) {
        auto* data = new QMimeData;
        data->setData(type, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        // The clipboard takes ownership of data, so it must not be deleted here.
        clipboard->setMimeData(data);
        return true;
    }
    Local() = SLocalClipboard{format, bytes};
    return true;
}

bool GetClipboardData(UINT format, std::vector<BYTE>& bytes)
{
    bytes.clear();
    const QString type = MimeTypeOf(format);
    if (type.isEmpty())
        return false;
    if (QClipboard* clipboard = SystemClipboard()) {
        const QMimeData* data = clipboard->mimeData();
        if (!data || !data->hasFormat(type))
            return false;
        const QByteArray held = data->data(type);
        bytes.assign(held.begin(), held.end());
        return true;
    }
    if (!Local() || Local()->format != format)
        return false;
    bytes = Local()->bytes;
    return true;
}

void EmptyClipboard()
{
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard) {
        // The slot is filled only under registered formats, so it can be dropped without the check
        // made below.
        Local().reset();
        return;
    }
    const QMimeData* data = clipboard->mimeData();
    if (!data)
        return;
    // Only names registered so far in this run are tried. Content under a type not yet registered
    // here counts as foreign and stays.
    for (UINT i = 0; i < Names().size(); ++i) {
        if (data->hasFormat(MimeTypeOf(kFirstFormat + i))) {
            clipboard->clear();
            return;
        }
    }
}

CString GetClipboardText()
{
    QClipboard* clipboard = SystemClipboard();
    return clipboard ? CString(clipboard->text().toStdString()) : CString();
}

}  // namespace kiv
