/*
 * Turns a classic filter string into name and pattern pairs and shows them in a QFileDialog, with
 * the result stored back in the same object. The constructor parses the filters, DoModal hands the
 * object to CModalRunner, and RunInteractive sets up the Qt dialog from m_ofn, m_filters and
 * m_strPath. An accepted dialog changes the path, the filter index and a directory that all
 * dialogs share. CString text is read as UTF-8 on its way to Qt.
 */
#include "CFileDialog.h"

#include "CModalRunner.h"
#include "CWnd.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {

// The directory of the last dialog closed with OK; where the next one starts by default.
QString& LastDirectory()
{
    static QString dir;
    return dir;
}

QString QtFilter(const CFileDialog::Filter& f)
{
    QString patterns = QString::fromUtf8(f.pattern.c_str());
    // Qt's name filters separate patterns with spaces: "*.kiv;*.mid" becomes "*.kiv *.mid".
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // A name that shows its patterns already ("MIDI 文件(*.mid)") loses them: Qt shows the ones
    // it filters by.
    QString name = QString::fromUtf8(f.name.c_str());
    // The test for > 0 keeps a name that is nothing but parentheses, which would otherwise end up
    // empty.
    if (const qsizetype open = name.lastIndexOf(QLatin1Char('(')); open > 0 && name.endsWith(QLatin1Char(')')))
        name = name.left(open).trimmed();
    return name + QLatin1String(" (") + patterns + QLatin1Char(')');
}

// "*.mid" -> "mid"; "*" or "*.*" -> empty.
QString FirstExtension(const CFileDialog::Filter& f)
{
    // The first pattern decides: "*.kiv;*.mid" gives "kiv".
    QString first = QString::fromUtf8(f.pattern.c_str()).section(QLatin1Char(';'), 0, 0).trimmed();
    if (!first.startsWith(QLatin1String("*.")))
        return {};
    first = first.mid(2);
    return first == QLatin1String("*") ? QString() : first;
}

}  // namespace

CFileDialog::CFileDialog(BOOL open, const char* defExt, const char* fileName, DWORD flags, const char* filter,
                         CWnd* parent)
    : m_bOpen(open), m_strPath(fileName ? fileName : ""), m_pParent(parent)
{
    m_ofn.Flags = flags;
    m_ofn.defExt = defExt ? defExt : "";
    const QStringList parts = QString::fromUtf8(filter ? filter : "").split(QLatin1Char('|'));
    // "A|*.a||" splits into "A", "*.a", "", "": one filter is stored, then the empty name ends the
    // list. A last name without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        m_filters.push_back(Filter{CString(parts[i].toStdString()), CString(parts[i + 1].toStdString())});
    }
}

INT_PTR CFileDialog::DoModal() { return CModalRunner::Get().RunFileDialog(*this); }

CString CFileDialog::GetFilterLabel(std::size_t index) const
{
    return index < m_filters.size() ? CString(QtFilter(m_filters[index]).toStdString()) : CString();
}

CString CFileDialog::GetFileName() const
{
    return CString(QFileInfo(QString::fromUtf8(m_strPath.c_str())).fileName().toStdString());
}

CString CFileDialog::GetFileExt() const
{
    return CString(QFileInfo(QString::fromUtf8(m_strPath.c_str())).suffix().toStdString());
}

INT_PTR CFileDialog::RunInteractive()
{
    QFileDialog dialog(m_pParent ? m_pParent->GetWidget() : nullptr, QString::fromUtf8(m_ofn.title.c_str()));
    dialog.setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Saving accepts a new name even with OFN_FILEMUSTEXIST set.
    dialog.setFileMode(m_bOpen && (m_ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList names;
    for (const Filter& f : m_filters)
        names << QtFilter(f);
    if (!names.isEmpty())
        dialog.setNameFilters(names);
    // From 1-based to 0-based: with three filters, 3 gives 2, while 0 and 4 both give 0.
    const int index = m_ofn.nFilterIndex >= 1 && m_ofn.nFilterIndex <= m_filters.size() ? int(m_ofn.nFilterIndex) - 1 : 0;
    if (!names.isEmpty())
        dialog.selectNameFilter(names[index]);
    // A name typed without an extension takes the one of the filter chosen.
    auto suffixOf = [this](int i) {
        const QString ext = i < int(m_filters.size()) ? FirstExtension(m_filters[std::size_t(i)]) : QString();
        return ext.isEmpty() ? QString::fromUtf8(m_ofn.defExt.c_str()) : ext;
    };
    dialog.setDefaultSuffix(suffixOf(index));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString& chosen) { dialog.setDefaultSuffix(suffixOf(int(names.indexOf(chosen)))); });
    QString dir = QString::fromUtf8(m_ofn.initialDir.c_str());
    if (dir.isEmpty())
        dir = LastDirectory();
    if (!dir.isEmpty())
        dialog.setDirectory(dir);
    // Comes after setDirectory, because a bare file name is taken relative to the directory set.
    if (!m_strPath.IsEmpty())
        dialog.selectFile(QString::fromUtf8(m_strPath.c_str()));
    // Cancelling leaves the path, the filter index and the shared directory as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    const QString chosen = dialog.selectedFiles().first();
    m_strPath = chosen.toStdString();
    // Back to 1-based. Without filters indexOf gives -1, which is raised to 0 and stored as 1.
    m_ofn.nFilterIndex = DWORD(std::max<qsizetype>(0, names.indexOf(dialog.selectedNameFilter())) + 1);
    LastDirectory() = QFileInfo(chosen).absolutePath();
    return IDOK;
}
