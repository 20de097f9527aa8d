#pragma once
// The program's command line as the shell and COM clients give it: one
// document path and switches that begin with "/" or "-".

#include <QString>
#include <QStringList>

class CCommandLineInfo {
public:
    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        FileDDENoShow,
        AppRegister,
        AppUnregister,
        RestartByRestartManager,
        FileNothing,
    };

    // Parses the arguments after the program name.
    void Parse(const QStringList& arguments);
    // One argument: bFlag when it began with "/" or "-" (which is removed).
    void ParseParam(const QString& param, bool bFlag, bool bLast);

    ShellCommand m_nShellCommand = FileNew;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    bool m_bRegisterPerUser = false;
    QString m_strFileName;
    QString m_strPrinterName;
    QString m_strDriverName;
    QString m_strPortName;
    QString m_strRestartIdentifier;

private:
    void ParseParamFlag(const QString& flag);
    void ParseParamNotFlag(const QString& param);
    void ParseLast(bool bLast);
    bool m_bExpectRestartId = false;
};
