#include "shell/CommandLineInfo.h"

#include <QFileInfo>

namespace {

// "-x" is always a switch. "/x" is one too, as the shell writes them, except
// where it is plainly an absolute path on this system: it names an existing
// file or has further path separators.
bool IsSwitch(const QString& arg)
{
    if (arg.isEmpty())
        return false;
    if (arg.at(0) == QLatin1Char('-'))
        return true;
    if (arg.at(0) != QLatin1Char('/'))
        return false;
    return arg.indexOf(QLatin1Char('/'), 1) < 0 && !QFileInfo::exists(arg);
}

} // namespace

void CCommandLineInfo::Parse(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        QString param = arguments.at(i);
        bool bFlag = false;
        if (IsSwitch(param)) {
            bFlag = true;
            param.remove(0, 1);
        }
        ParseParam(param, bFlag, i == arguments.size() - 1);
    }
}

void CCommandLineInfo::ParseParam(const QString& param, bool bFlag, bool bLast)
{
    if (bFlag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const QString& flag)
{
    // The print and DDE switches keep their case; the others don't.
    const auto is = [&](const char* name) {
        return flag.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (flag == QLatin1String("pt")) {
        m_nShellCommand = FilePrintTo;
    } else if (flag == QLatin1String("p")) {
        m_nShellCommand = FilePrint;
    } else if (flag == QLatin1String("dde")) {
        m_nShellCommand = FileDDE;
    } else if (flag == QLatin1String("ddenoshow")) {
        m_nShellCommand = FileDDENoShow;
    } else if (is("Register") || is("Regserver")) {
        m_nShellCommand = AppRegister;
    } else if (is("RegisterPerUser") || is("RegserverPerUser")) {
        m_nShellCommand = AppRegister;
        m_bRegisterPerUser = true;
    } else if (is("Unregister") || is("Unregserver")) {
        m_nShellCommand = AppUnregister;
    } else if (is("UnregisterPerUser") || is("UnregserverPerUser")) {
        m_nShellCommand = AppUnregister;
        m_bRegisterPerUser = true;
    } else if (is("Embedding")) {
        m_bRunEmbedded = true;
    } else if (is("Automation")) {
        m_bRunAutomated = true;
    } else if (is("RestartByRestartManager")) {
        m_nShellCommand = RestartByRestartManager;
        m_bExpectRestartId = true;
    }
}

void CCommandLineInfo::ParseParamNotFlag(const QString& param)
{
    if (m_bExpectRestartId) {
        m_strRestartIdentifier = param;
        m_bExpectRestartId = false;
        return;
    }
    if (m_strFileName.isEmpty())
        m_strFileName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.isEmpty())
        m_strPrinterName = param;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.isEmpty())
        m_strDriverName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.isEmpty())
        m_strPortName = param;
}

void CCommandLineInfo::ParseLast(bool bLast)
{
    if (!bLast)
        return;
    if (m_nShellCommand == FileNew && !m_strFileName.isEmpty())
        m_nShellCommand = FileOpen;
    // A COM start opens no document of its own.
    if ((m_bRunEmbedded || m_bRunAutomated) && m_nShellCommand == FileNew)
        m_nShellCommand = FileNothing;
}
