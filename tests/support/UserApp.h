#pragma once
// The whole application started and driven as a user starts and drives it.

#include "platform/ribbon/RibbonBar.h"
#include "shell/MainFrame.h"
#include "shell/TarvelinApp.h"

#include <QApplication>
#include <QStringList>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tvtest {

// Starts the application with its context menus, off the session bus and
// without registering the desktop entry, and waits until its main window is
// on screen. Null (with a test failure) when it did not start.
inline CMainFrame* StartAsUser(CTarvelinApp& app, const QStringList& arguments = {})
{
    app.SetSingleInstanceEnabled(false);
    app.SetShellRegistrationEnabled(false);
    app.PreLoadState();
    if (!app.InitInstance(arguments)) {
        ADD_FAILURE() << "the application did not start";
        return nullptr;
    }
    CMainFrame* frame = app.MainFrame();
    if (!frame || !QTest::qWaitForWindowExposed(frame)) {
        ADD_FAILURE() << "the main window is not on screen";
        return nullptr;
    }
    return frame;
}

// Clicks the ribbon's tab of that name (without its '&' marks).
inline void ClickRibbonTab(CMFCRibbonBar* ribbon, const QString& name)
{
    QTabBar* tabs = ribbon->TabBar();
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i).remove(u'&') == name) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            QApplication::processEvents();
            return;
        }
    }
    ADD_FAILURE() << "no ribbon tab " << name.toStdString();
}

} // namespace tvtest
