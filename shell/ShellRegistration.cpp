#include "shell/ShellRegistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString DataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// A file name made of the type id alone: letters, digits, '.', '-' and '_'.
QString SafeFileStem(const QString& id)
{
    QString stem;
    for (QChar c : id)
        stem += (c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_') ? c.toLower() : QChar(u'-');
    return stem.isEmpty() ? QStringLiteral("tarvelin") : stem;
}

QString XmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// One line of a desktop entry: no line breaks may reach the file.
QString EntryValue(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\r"));
    return text;
}

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

} // namespace

CShellRegistration::CShellRegistration(QString appTitle, QString fileTypeId, QString fileTypeName,
                                       QString filterExt)
    : m_strAppTitle(std::move(appTitle)),
      m_strFileTypeId(std::move(fileTypeId)),
      m_strFileTypeName(std::move(fileTypeName)),
      m_strFilterExt(std::move(filterExt))
{
}

QString CShellRegistration::DesktopEntryPath() const
{
    return DataHome() + QStringLiteral("/applications/") + SafeFileStem(m_strFileTypeId) + QStringLiteral(".desktop");
}

QString CShellRegistration::MimePackagePath() const
{
    return DataHome() + QStringLiteral("/mime/packages/") + SafeFileStem(m_strFileTypeId) + QStringLiteral(".xml");
}

QString CShellRegistration::MimeType() const
{
    QString stem = SafeFileStem(m_strFileTypeId);
    stem.replace(u'.', u'-');
    return QStringLiteral("application/x-") + stem;
}

QString CShellRegistration::QuoteExecArgument(const QString& argument)
{
    // Inside double quotes the desktop entry rules reserve '"', '`', '$' and
    // '\'; '%' starts a field code everywhere.
    QString quoted;
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

bool CShellRegistration::RegisterDocumentType() const
{
    const QString program = m_strProgram.isEmpty() ? QCoreApplication::applicationFilePath() : m_strProgram;
    QString pattern = m_strFilterExt;
    if (!pattern.startsWith(u'.'))
        pattern.prepend(u'.');
    pattern.prepend(u'*');

    const QString mime = QStringLiteral(
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"%1\">\n"
                             "    <comment>%2</comment>\n"
                             "    <glob pattern=\"%3\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n")
                             .arg(XmlEscaped(MimeType()), XmlEscaped(m_strFileTypeName), XmlEscaped(pattern));

    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=%1\n"
                              "Comment=%2\n"
                              "Exec=%3 %f\n"
                              "MimeType=%4;\n"
                              "Terminal=false\n"
                              "Categories=Science;Physics;Education;\n")
                              .arg(EntryValue(m_strAppTitle), EntryValue(m_strFileTypeName),
                                   EntryValue(QuoteExecArgument(program)), MimeType());

    const bool mimeOk = WriteWhole(MimePackagePath(), mime.toUtf8());
    const bool entryOk = WriteWhole(DesktopEntryPath(), entry.toUtf8());
    return mimeOk && entryOk;
}

bool CShellRegistration::UnregisterDocumentType() const
{
    bool ok = true;
    for (const QString& path : {DesktopEntryPath(), MimePackagePath()}) {
        if (QFile::exists(path) && !QFile::remove(path))
            ok = false;
    }
    return ok;
}
