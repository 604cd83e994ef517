#include "CRecentFileList.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "Cp936.h"

#include "CCmdUI.h"
#include "CMenu.h"
#include "CWinApp.h"

#include <QByteArray>
#include <QDir>

namespace {

// The profile holds text: a path that is not UTF-8 (a name in CP936, unpacked from a Chinese
// Windows archive) is kept as a file URL of its bytes, so that the entry still finds its file.
// Paths are absolute, so no other entry begins so.
constexpr std::string_view kByteUrl = "file://";

CString ToProfile(const CString& path)
{
    if (kiv::IsValidUtf8(path.view()))
        return path;
    const QByteArray bytes(path.c_str(), qsizetype(path.view().size()));
    return CString(std::string(kByteUrl) + bytes.toPercentEncoding("/").toStdString());
}

CString FromProfile(const CString& entry)
{
    const std::string_view text = entry.view();
    if (!text.starts_with(kByteUrl))
        return entry;
    const std::string_view url = text.substr(kByteUrl.size());
    return CString(QByteArray::fromPercentEncoding(QByteArray(url.data(), qsizetype(url.size()))).toStdString());
}

}  // namespace

CRecentFileList::CRecentFileList(UINT firstId, const char* section, const char* entryFormat, int size)
    : m_nFirstId(firstId), m_strSection(section), m_strEntryFormat(entryFormat), m_nSize(size)
{
}

CString CRecentFileList::operator[](int index) const
{
    return index >= 0 && index < int(m_entries.size()) ? m_entries[std::size_t(index)] : CString();
}

void CRecentFileList::Add(const char* path)
{
    if (!path || !*path)
        return;
    // By its bytes: a name that is not UTF-8 stays the name of its file.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        absolute = path;
    const CString full(absolute.lexically_normal().string());
    std::erase_if(m_entries, [&](const CString& e) { return e.CompareNoCase(full.c_str()) == 0; });
    m_entries.insert(m_entries.begin(), full);
    if (int(m_entries.size()) > m_nSize)
        m_entries.resize(std::size_t(m_nSize));
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < int(m_entries.size()))
        m_entries.erase(m_entries.begin() + index);
}

void CRecentFileList::ReadList()
{
    m_entries.clear();
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int i = 0; i < m_nSize; ++i) {
        CString entry = FormatString(m_strEntryFormat.c_str(), i + 1);
        CString path = FromProfile(app->GetProfileString(m_strSection, entry, ""));
        if (!path.IsEmpty())
            m_entries.push_back(path);
    }
}

void CRecentFileList::WriteList() const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    app->DeleteProfileSection(m_strSection);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        app->WriteProfileString(m_strSection, FormatString(m_strEntryFormat.c_str(), int(i) + 1), ToProfile(m_entries[i]));
}

void CRecentFileList::UpdateMenu(CCmdUI* ui)
{
    CMenu* menu = ui->m_pMenu;
    if (!menu)
        return;
    if (m_strOriginal.IsEmpty())
        menu->GetMenuString(ui->m_nIndex, m_strOriginal, MF_BYPOSITION);
    // The entries shown last time go; the item of the first one stays in place.
    while (true) {
        const UINT next = menu->GetMenuItemID(int(ui->m_nIndex) + 1);
        if (next <= m_nFirstId || next >= m_nFirstId + UINT(m_nSize))
            break;
        menu->DeleteMenu(ui->m_nIndex + 1, MF_BYPOSITION);
    }
    if (m_entries.empty()) {
        menu->ModifyMenu(ui->m_nIndex, MF_BYPOSITION | MF_GRAYED, m_nFirstId, m_strOriginal);
        ui->m_bEnableChanged = TRUE;
        return;
    }
    const QString home = QDir::homePath();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        QString shown = QString::fromStdString(kiv::FileNameToText(m_entries[i].view()));
        if (!home.isEmpty() && home != QLatin1String("/") && shown.startsWith(home + QLatin1Char('/')))
            shown = QLatin1Char('~') + shown.mid(home.size());
        // "&&" shows one ampersand of the path; "&n" gives the entry its key.
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        const CString text = FormatString("&%d %s", int(i) + 1, shown.toUtf8().constData());
        struct stat st {};
        const bool exists = ::stat(m_entries[i].c_str(), &st) == 0;
        const UINT flags = MF_BYPOSITION | (exists ? MF_ENABLED : MF_GRAYED);
        const UINT id = m_nFirstId + UINT(i);
        if (i == 0)
            menu->ModifyMenu(ui->m_nIndex, flags, id, text);
        else
            menu->InsertMenu(ui->m_nIndex + UINT(i), flags, id, text);
    }
    ui->m_nIndex += UINT(m_entries.size()) - 1;
    ui->m_bEnableChanged = TRUE;
}
