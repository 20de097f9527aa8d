#include "shell/ShellRegistration.h"

#include "platform/dbus/BusNames.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

// Whether the file already holds exactly these bytes.
bool HoldsAlready(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() == bytes.size() && file.readAll() == bytes;
}

// Makes the desktop see a changed MIME package: the shared-mime-info tool
// rebuilds the user's MIME cache (argument vector, no shell; not waited for).
void RefreshMimeDatabase()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"),
                                                        {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    if (!tool.isEmpty())
        QProcess::startDetached(tool, {DataHome() + QStringLiteral("/mime")});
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

QString CShellRegistration::DesktopEntryName() const { return SafeFileStem(m_strFileTypeId); }

QString CShellRegistration::DesktopEntryPath() const
{
    return DataHome() + QStringLiteral("/applications/") + DesktopEntryName() + QStringLiteral(".desktop");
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
                              "Categories=Science;Physics;Education;\n"
                              "StartupWMClass=%5\n")
                              .arg(EntryValue(m_strAppTitle), EntryValue(m_strFileTypeName),
                                   EntryValue(QuoteExecArgument(program)), MimeType(),
                                   // the class the window system gives the program's windows
                                   EntryValue(QFileInfo(program).fileName()));

    // Every start registers again; only a change is written and announced.
    bool mimeOk = true;
    if (!HoldsAlready(MimePackagePath(), mime.toUtf8())) {
        mimeOk = WriteWhole(MimePackagePath(), mime.toUtf8());
        if (mimeOk)
            RefreshMimeDatabase();
    }
    const bool entryOk =
        HoldsAlready(DesktopEntryPath(), entry.toUtf8()) || WriteWhole(DesktopEntryPath(), entry.toUtf8());
    return mimeOk && entryOk;
}

bool CShellRegistration::UnregisterDocumentType() const
{
    bool ok = true;
    const bool hadMime = QFile::exists(MimePackagePath());
    for (const QString& path : {DesktopEntryPath(), MimePackagePath()}) {
        if (QFile::exists(path) && !QFile::remove(path))
            ok = false;
    }
    if (hadMime)
        RefreshMimeDatabase();
    return ok;
}

QString CShellRegistration::BusActivationFilePath()
{
    return DataHome() + QStringLiteral("/dbus-1/services/") + tvdbus::kServiceName + QStringLiteral(".service");
}

bool CShellRegistration::RegisterBusActivation(const QString& programPath)
{
    // The bus splits Exec as a shell would, without running one: the path in
    // double quotes with the characters a double quote keeps special escaped.
    QString quoted;
    for (QChar c : programPath) {
        if (c == u'\\' || c == u'"' || c == u'$' || c == u'`')
            quoted += u'\\';
        if (c == u'\n' || c == u'\r')
            return false; // a line break can't stand in the file
        quoted += c;
    }
    const QByteArray bytes = (QStringLiteral("[D-BUS Service]\nName=") + tvdbus::kServiceName +
                              QStringLiteral("\nExec=\"") + quoted + QStringLiteral("\" -Embedding\n"))
                                 .toUtf8();
    const QString path = BusActivationFilePath();
    if (HoldsAlready(path, bytes))
        return true;
    if (!WriteWhole(path, bytes))
        return false;
    // A bus that started before the folder existed has never looked into it.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")),
                 QDBus::Block, 2000);
    return true;
}

bool CShellRegistration::UnregisterBusActivation()
{
    const QString path = BusActivationFilePath();
    return !QFileInfo::exists(path) || QFile::remove(path);
}
