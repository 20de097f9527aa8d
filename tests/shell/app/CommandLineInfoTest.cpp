/*
 * Runs argument lists through CCommandLineInfo::Parse and checks the resulting shell command, the
 * embedded and automated flags, and the file name. A separate test checks the print-to form, which
 * takes its file, printer, driver and port from the arguments that follow it.
 */
#include "shell/CommandLineInfo.h"

#include <gtest/gtest.h>

namespace {

// One argument list with its expected outcome; file stays empty when no document is named.
struct Case {
    QStringList args;
    CCommandLineInfo::ShellCommand command;
    bool embedded;
    bool automated;
    QString file;
};

TEST(CommandLineInfo, SwitchesAndFiles)
{
    // Both "/" and "-" start a switch. "p" and "dde" match only in lower case, so "/P" and "/DDE"
    // fall back to FileNew, while the COM and registration switches match in any case.
    const Case cases[] = {
        {{}, CCommandLineInfo::FileNew, false, false, {}},
        {{"/home/u/a.tvl"}, CCommandLineInfo::FileOpen, false, false, "/home/u/a.tvl"},
        {{"-p", "a.tvl"}, CCommandLineInfo::FilePrint, false, false, "a.tvl"},
        // The print switch keeps its case: "P" is ignored and a new document is made.
        {{"/P"}, CCommandLineInfo::FileNew, false, false, {}},
        {{"/dde"}, CCommandLineInfo::FileDDE, false, false, {}},
        {{"/DDE"}, CCommandLineInfo::FileNew, false, false, {}},
        {{"/ddenoshow"}, CCommandLineInfo::FileDDENoShow, false, false, {}},
        // COM starts, in any case.
        {{"-embedding"}, CCommandLineInfo::FileNothing, true, false, {}},
        {{"/Automation"}, CCommandLineInfo::FileNothing, false, true, {}},
        {{"/Register"}, CCommandLineInfo::AppRegister, false, false, {}},
        {{"-regserver"}, CCommandLineInfo::AppRegister, false, false, {}},
        {{"/RegserverPerUser"}, CCommandLineInfo::AppRegister, false, false, {}},
        {{"/Unregister"}, CCommandLineInfo::AppUnregister, false, false, {}},
        {{"/UNREGSERVERPERUSER"}, CCommandLineInfo::AppUnregister, false, false, {}},
    };
    for (const Case& c : cases) {
        // A fresh object per case, so no flag or name carries over from an earlier list.
        CCommandLineInfo info;
        info.Parse(c.args);
        // Each failure is labelled with its arguments joined by spaces.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
        EXPECT_EQ(info.m_bRunAutomated, c.automated);
        EXPECT_EQ(info.m_strFileName, c.file);
    }
}

TEST(CommandLineInfo, PrintToTakesPrinterDriverPort)
{
    CCommandLineInfo info;
    // The four arguments after /pt are taken in order as file, printer, driver and port.
    info.Parse({"/pt", "doc.tvl", "Printer", "Driver", "Port"});
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FilePrintTo);
    EXPECT_EQ(info.m_strFileName, "doc.tvl");
    EXPECT_EQ(info.m_strPrinterName, "Printer");
    EXPECT_EQ(info.m_strDriverName, "Driver");
    EXPECT_EQ(info.m_strPortName, "Port");
}

} // namespace
