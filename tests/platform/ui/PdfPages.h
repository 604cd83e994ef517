#pragma once
// What poppler's tools read from a printed PDF file: its page count, one page's text, one page's
// picture.
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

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

// One page rendered by pdftoppm at the resolution given (its file left in the directory); a null
// image when it cannot.
inline QImage RenderPdfPage(const QString& pdf, int page, int dpi, const QTemporaryDir& dir)
{
    const QString prefix = dir.filePath(QStringLiteral("page%1").arg(page));
    const int exit = QProcess::execute(QStringLiteral("pdftoppm"),
                                       {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                        QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                        QStringLiteral("-png"), pdf, prefix});
    return exit == 0 ? QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32) : QImage();
}

}  // namespace kiv::test
