#pragma once
// The whole program, started as a user starts it, for tests that drive the
// panes with real input events: a profile emptied first, every file dialog
// answered with a path in the test's own folder, message boxes recorded, and
// the add-in events caught by a recording sink.

#include "core/AddinEventSink.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/ribbon/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/SimulationViewAdapter.h"
#include "shell/TarvelinApp.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserApp.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tvtest {

class CEventRecorder : public IAddinEventSink {
public:
    void FireOnActivateSnapshot(const QString& p, const QString& g, const QString& s) override
    {
        Events << QStringLiteral("activate|%1|%2|%3").arg(p, g, s);
    }
    void FireOnAddSnapshot(const QString& p, const QString& g, const QString& s) override
    {
        Events << QStringLiteral("add|%1|%2|%3").arg(p, g, s);
    }
    void FireOnDeleteSnapshot(const QString& p, const QString& g, const QString& s) override
    {
        Events << QStringLiteral("delete|%1|%2|%3").arg(p, g, s);
    }
    void FireOnDeleteAllSnapshot(const QString& p) override { Events << QStringLiteral("delete-all|%1").arg(p); }
    QStringList Events;
};

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_OldDir = QDir::currentPath();
        m_Dir = NewTempDir(QStringLiteral("app"));
        QDir::setCurrent(m_Dir);
        MessageBoxes().Clear();
        MessageBoxes().SetAnswer(IDNO);
        // With the built-in experiments, whose property pages edit the document.
        EmptyAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("LoadBuiltinExperiments"), 1);
        m_App = std::make_unique<CTarvelinApp>();
        m_Frame = StartAsUser(*m_App);
        ASSERT_NE(m_Frame, nullptr);
        m_SavePath = m_Dir + QStringLiteral("/exp.tvl");
        m_App->DocManager().SetSaveFileChooser([this](const QString&) { return m_SavePath; });
        m_App->DocManager().SetOpenFileChooser([this](const QString&) { return m_SavePath; });
        SetAddinEventSink(&m_Events);
    }

    void TearDown() override
    {
        SetAddinEventSink(nullptr);
        if (m_App) {
            m_App->ExitInstance();
            m_App.reset();
        }
        QDir::setCurrent(m_OldDir);
    }

    // Keeps a picture of the screen (pop-up menus included) when TV_SHOTS names a folder.
    void Shot(const QString& name) const
    {
        const QString dir = qEnvironmentVariable("TV_SHOTS");
        if (dir.isEmpty())
            return;
        QApplication::processEvents();
        QDir().mkpath(dir);
        m_Frame->screen()->grabWindow(0).save(dir + u'/' + name + QStringLiteral(".png"));
    }

    CDocManager& Docs() const { return m_App->DocManager(); }
    CTarvelinDoc* ActiveDoc() const { return dynamic_cast<CTarvelinDoc*>(Docs().GetActiveDocument()); }
    CTarvelinView* View() const { return CSimulationViewAdapter::SimulationViewOf(Docs().GetActiveView()); }

    // A new document, saved as the path when one is given.
    CTarvelinDoc* NewDocument(const QString& path = QString())
    {
        auto* doc = dynamic_cast<CTarvelinDoc*>(Docs().OnFileNew());
        QApplication::processEvents();
        if (doc && !path.isEmpty()) {
            m_SavePath = path;
            EXPECT_TRUE(Docs().DoFileSave(doc));
        }
        return doc;
    }

    // Shows the pane's tab in front of the others in its place.
    void RaisePane(int paneId)
    {
        QDockWidget* dock = m_Frame->PaneDock(paneId);
        dock->show();
        dock->raise();
        QApplication::processEvents();
    }

    // The pop-up menu open now, after it has been shown.
    static QMenu* WaitForPopup()
    {
        QMenu* menu = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }, 3000);
        return shown ? menu : nullptr;
    }

    // Clicks the menu's item with the command id.
    static void ClickMenuCommand(QMenu* menu, int id)
    {
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == id) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                QApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << id;
    }

    // Right-clicks the item of a tree. The click goes through the window, as
    // the window system's does, so the context-menu request follows it.
    static void RightClick(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QWidget* top = tree->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, tree->viewport()->mapTo(top, at));
        QApplication::processEvents();
    }

    // Double-clicks the item of a tree, through the window.
    static void DoubleClick(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QWidget* top = tree->window();
        QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, tree->viewport()->mapTo(top, at));
        QApplication::processEvents();
    }

    static void CloseOpenPopup()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QApplication::processEvents();
    }

    std::unique_ptr<CTarvelinApp> m_App;
    CMainFrame* m_Frame = nullptr;
    QString m_Dir;
    QString m_OldDir;
    QString m_SavePath;
    CEventRecorder m_Events;
};

} // namespace tvtest
