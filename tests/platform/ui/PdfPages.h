#pragma once
// What poppler's tools read from a printed PDF file: its page count, one page's text.
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <string>

namespace kiv::test {

// The pages of a PDF file as poppler's pdfinfo counts them; -1 when it cannot read the file.
inline int PdfPageCount(const QString& pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        return -1;
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The text of one page as poppler's pdftotext lays it out; empty when it cannot read the file.
inline std::string PdfPageText(const QString& pdf, int page)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                             QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(30000) || text.exitCode() != 0)
        return {};
    return text.readAllStandardOutput().toStdString();
}

}  // namespace kiv::test
