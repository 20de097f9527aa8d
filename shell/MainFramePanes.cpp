// The main frame's docking panes, navigation bar and caption bar.

#include "shell/MainFrame.h"

#include "platform/docking/DockingManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonBar.h"
#include "shell/ExperimentListView.h"
#include "shell/ExpermentNotesView.h"
#include "shell/SettingsView.h"

#include <QCalendarWidget>
#include <QDockWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QHash>
#include <QMainWindow>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QAction>
#include <QPropertyAnimation>
#include <QToolBox>
#include <QTreeView>

namespace {

// Keeps the docked panes' share of the window when the window is resized:
// the window system would give all the new room to the documents and leave
// the panes as wide (or, the output pane, as high) as they were. The shares
// are taken when the window is first shown and whenever the user drags a
// pane's edge (a mouse release on the frame), never from a resize, so a pane
// squeezed to its smallest by a small window grows back with it.
class CDockProportions : public QObject {
public:
    CDockProportions(QMainWindow* frame, QList<QDockWidget*> docks)
        : QObject(frame), m_Frame(frame), m_Docks(std::move(docks))
    {
        frame->installEventFilter(this);
    }

    // A pane pinned, unpinned or docked elsewhere: the shares are taken anew.
    void Retake()
    {
        QMetaObject::invokeMethod(this, [this] { TakeShares(); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != m_Frame)
            return false;
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::MouseButtonRelease:
            QMetaObject::invokeMethod(this, [this] { TakeShares(); }, Qt::QueuedConnection);
            break;
        case QEvent::Resize:
            if (!m_Shares.isEmpty())
                QMetaObject::invokeMethod(this, [this] { ApplyShares(); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool Docked(QDockWidget* dock) const
    {
        return dock->isVisible() && !dock->isFloating() && m_Frame->dockWidgetArea(dock) != Qt::NoDockWidgetArea;
    }
    static bool Horizontal(Qt::DockWidgetArea area)
    {
        return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    }

    void TakeShares()
    {
        if (m_Frame->width() < 1 || m_Frame->height() < 1)
            return;
        m_Shares.clear();
        for (QDockWidget* dock : m_Docks) {
            // Of panes tabbed together only the one on top has a size of now.
            if (!Docked(dock) || dock->visibleRegion().isEmpty())
                continue;
            const bool horizontal = Horizontal(m_Frame->dockWidgetArea(dock));
            m_Shares.insert(dock, horizontal ? double(dock->width()) / m_Frame->width()
                                             : double(dock->height()) / m_Frame->height());
        }
    }

    void ApplyShares()
    {
        // The docks are measured against the window's present layout: lay
        // it out for the new size first.
        QCoreApplication::sendPostedEvents(m_Frame, QEvent::LayoutRequest);
        if (QLayout* layout = m_Frame->layout())
            layout->activate();
        QList<QDockWidget*> across, down;
        QList<int> widths, heights;
        for (auto it = m_Shares.cbegin(); it != m_Shares.cend(); ++it) {
            QDockWidget* dock = it.key();
            if (!m_Docks.contains(dock) || !Docked(dock))
                continue;
            if (Horizontal(m_Frame->dockWidgetArea(dock))) {
                across.append(dock);
                widths.append(qRound(it.value() * m_Frame->width()));
            } else {
                down.append(dock);
                heights.append(qRound(it.value() * m_Frame->height()));
            }
        }
        if (!across.isEmpty())
            m_Frame->resizeDocks(across, widths, Qt::Horizontal);
        if (!down.isEmpty())
            m_Frame->resizeDocks(down, heights, Qt::Vertical);
    }

    QMainWindow* m_Frame;
    QList<QDockWidget*> m_Docks;
    QHash<QDockWidget*, double> m_Shares;
};

} // namespace

namespace {

struct PaneSpec {
    int id;
    const char* caption;
    Qt::DockWidgetArea side;
};

// In the order of their creation.
const PaneSpec kPanes[] = {
    {ID_VIEW_FILESETTINGSWND, "File Settings View", Qt::LeftDockWidgetArea},
    {ID_VIEW_EXPERIMENTWND, "Experiment View", Qt::LeftDockWidgetArea},
    {ID_VIEW_OUTPUTWND, "Operation Output Window", Qt::BottomDockWidgetArea},
    {ID_VIEW_PROPERTIESWND, "Properties", Qt::RightDockWidgetArea},
    {ID_VIEW_NOTESWND, "Experiment Notes", Qt::RightDockWidgetArea},
};

} // namespace

bool CMainFrame::CreateDockingWindows()
{
    for (const PaneSpec& spec : kPanes) {
        QDockWidget* dock = nullptr;
        // The output and property panes are docking windows of their own.
        if (spec.id == ID_VIEW_OUTPUTWND) {
            dock = CreateOutputPane();
        } else if (spec.id == ID_VIEW_PROPERTIESWND) {
            dock = CreatePropertiesPane();
        } else {
            dock = new QDockWidget(this);
            QWidget* content = nullptr;
            if (spec.id == ID_VIEW_FILESETTINGSWND)
                content = m_pSettings = new CSettingsView(dock);
            else if (spec.id == ID_VIEW_EXPERIMENTWND)
                content = m_pExperimentList = new CExperimentListView(dock);
            else
                content = m_pNotes = new CExpermentNotesView(dock);
            dock->setWidget(content);
        }
        if (!dock)
            return false;
        dock->setWindowTitle(QString::fromUtf8(spec.caption));
        dock->setObjectName(QStringLiteral("pane-%1").arg(spec.id));
        dock->setProperty("paneId", spec.id);
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        dock->setAllowedAreas(Qt::AllDockWidgetAreas);
        m_Docks.append(dock);
        addDockWidget(spec.side, dock);
        if (m_pDocking)
            m_pDocking->AddPane(dock);
        connect(dock, &QDockWidget::visibilityChanged, this, [] { CCommandRouter::Instance().RequestIdleUpdate(); });
    }

    // The snapshot pane is a further tab of the experiment list pane, the
    // notes pane of the property pane; neither is the active tab.
    QDockWidget* experiments = PaneDock(ID_VIEW_EXPERIMENTWND);
    QDockWidget* properties = PaneDock(ID_VIEW_PROPERTIESWND);
    tabifyDockWidget(experiments, PaneDock(ID_VIEW_FILESETTINGSWND));
    tabifyDockWidget(properties, PaneDock(ID_VIEW_NOTESWND));
    experiments->raise();
    properties->raise();
    // Side panes 400 wide, the output pane 200 high, until the user's own
    // layout is restored.
    resizeDocks({experiments, properties}, {400, 400}, Qt::Horizontal);
    resizeDocks({PaneDock(ID_VIEW_OUTPUTWND)}, {200}, Qt::Vertical);
    auto* proportions = new CDockProportions(this, m_Docks);
    if (m_pDocking)
        connect(m_pDocking, &CDockingManager::layoutChanged, proportions, &CDockProportions::Retake);
    return true;
}

void CMainFrame::SetDockingWindowIcons()
{
    const std::pair<int, QStyle::StandardPixmap> icons[] = {
        {ID_VIEW_EXPERIMENTWND, QStyle::SP_FileDialogListView},
        {ID_VIEW_FILESETTINGSWND, QStyle::SP_DirIcon},
        {ID_VIEW_OUTPUTWND, QStyle::SP_FileDialogDetailedView},
        {ID_VIEW_PROPERTIESWND, QStyle::SP_FileDialogInfoView},
    };
    for (const auto& [id, pixmap] : icons)
        PaneDock(id)->setWindowIcon(style()->standardIcon(pixmap));
}

void CMainFrame::CreateOutlookBar()
{
    m_pNavigationBar = new QDockWidget(QStringLiteral("Shortcuts"), this);
    m_pNavigationBar->setObjectName(QStringLiteral("pane-%1").arg(ID_VIEW_NAVIGATION));
    m_pNavigationBar->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* pages = new QToolBox(m_pNavigationBar);
    auto* folders = new QTreeView(pages);
    folders->setObjectName(QStringLiteral("Folders"));
    folders->setHeaderHidden(true);
    pages->addItem(folders, style()->standardIcon(QStyle::SP_DirIcon), QStringLiteral("Folders"));
    auto* calendar = new QCalendarWidget(pages);
    calendar->setObjectName(QStringLiteral("Calendar"));
    pages->addItem(calendar, QStringLiteral("Calendar"));
    m_pNavigationBar->setWidget(pages);
    // Its name where the frame lists its panes; its caption stays "Shortcuts".
    m_pNavigationBar->toggleViewAction()->setText(OutlookBarName());
    m_pNavigationBar->setAccessibleName(OutlookBarName());
    // A page that comes up slides open unless the profile switches the animation off.
    m_bOutlookAnimation =
        AfxGetAppProfile().GetProfileInt(QStringLiteral("Workspace"), QStringLiteral("OutlookAnimation"), 1) != 0;
    connect(pages, &QToolBox::currentChanged, this, [this, pages](int index) {
        QWidget* page = pages->widget(index);
        if (!m_bOutlookAnimation || !page || !pages->isVisible())
            return;
        auto* slide = new QPropertyAnimation(page, "maximumHeight", page);
        slide->setDuration(150);
        slide->setStartValue(0);
        slide->setEndValue(std::max(1, pages->height()));
        connect(slide, &QPropertyAnimation::finished, page, [page] { page->setMaximumHeight(QWIDGETSIZE_MAX); });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
    addDockWidget(Qt::LeftDockWidgetArea, m_pNavigationBar);
    m_pNavigationBar->hide();
    // The folder tree is only filled if the bar is ever shown.
    connect(m_pNavigationBar, &QDockWidget::visibilityChanged, folders, [folders](bool visible) {
        if (!visible || folders->model())
            return;
        auto* model = new QFileSystemModel(folders);
        model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
        model->setRootPath(QDir::rootPath());
        folders->setModel(model);
        for (int column = 1; column < model->columnCount(); ++column)
            folders->hideColumn(column);
    });
}

void CMainFrame::CreateCaptionBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("CaptionBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 3, 6, 3);
    auto* options = new QPushButton(QStringLiteral("Options..."), bar);
    options->setToolTip(QStringLiteral("Click here to see more options"));
    connect(options, &QPushButton::clicked, this, [] { CCommandRouter::Instance().Execute(ID_TOOLS_OPTIONS); });
    layout->addWidget(options);
    layout->addWidget(new QLabel(QStringLiteral("This is a caption bar where a message can be presented to the user."), bar));
    auto* picture = new QLabel(bar);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    picture->setToolTip(QStringLiteral("<b>Important</b><br>Here is an informational message for the user."));
    layout->addWidget(picture);
    layout->addStretch(1);
    bar->hide();
    m_pCaptionBar = bar;
}

QDockWidget* CMainFrame::PaneDock(int paneId) const
{
    for (QDockWidget* dock : m_Docks)
        if (dock->property("paneId").toInt() == paneId)
            return dock;
    return nullptr;
}

bool CMainFrame::IsPaneVisible(int paneId) const
{
    // A pane behind another pane's tab, or on a side bar, still counts as shown.
    QDockWidget* dock = PaneDock(paneId);
    if (dock && m_pDocking)
        return m_pDocking->IsPaneShown(dock);
    return dock && !dock->isHidden();
}

void CMainFrame::ShowPane(int paneId, bool show, bool activate)
{
    QDockWidget* dock = PaneDock(paneId);
    if (!dock)
        return;
    if (m_pDocking) {
        m_pDocking->ShowPane(dock, show, activate);
        return;
    }
    if (!show) {
        dock->hide();
        return;
    }
    dock->show();
    if (activate) {
        dock->raise();
        dock->setFocus();
    }
}

void CMainFrame::TogglePane(int paneId)
{
    ShowPane(paneId, !IsPaneVisible(paneId), true);
    if (paneId == ID_VIEW_OUTPUTWND && IsPaneVisible(paneId))
        PaneDock(paneId)->setFocus();
    CCommandRouter::Instance().RequestIdleUpdate();
}

void CMainFrame::OnCheckFullScreen()
{
    m_bFullScreen = !m_bFullScreen;
    if (m_pRibbon)
        m_pRibbon->ToggleMinimizeState();
    if (m_bFullScreen) {
        for (int pane : {ID_VIEW_PROPERTIESWND, ID_VIEW_NOTESWND, ID_VIEW_OUTPUTWND, ID_VIEW_EXPERIMENTWND,
                         ID_VIEW_FILESETTINGSWND})
            ShowPane(pane, false, false);
    } else {
        ShowPane(ID_VIEW_NOTESWND, true, false);
        ShowPane(ID_VIEW_FILESETTINGSWND, true, false);
        ShowPane(ID_VIEW_PROPERTIESWND, true, true);
        ShowPane(ID_VIEW_OUTPUTWND, true, true);
        ShowPane(ID_VIEW_EXPERIMENTWND, true, true);
    }
    CCommandRouter::Instance().RequestIdleUpdate();
}

void CMainFrame::ResetExperimentListPane(const QString& title)
{
    if (!m_pExperimentList)
        return;
    // The title is the tree's root text; the pane's caption stays its own.
    m_pExperimentList->SetTitle(title, false);
    m_pExperimentList->ResetTree();
    m_pExperimentList->update();
}

void CMainFrame::SetNotesText(CTarvelinDoc* doc, const QString& rtf)
{
    if (m_pNotes)
        m_pNotes->SetNotesText(doc, rtf);
}

std::optional<QString> CMainFrame::GetNotesRtf(CTarvelinDoc* doc)
{
    if (!m_pNotes)
        return std::nullopt;
    return m_pNotes->GetNotesRtf(doc);
}

void CMainFrame::ForgetNotes(CTarvelinDoc* doc)
{
    if (m_pNotes)
        m_pNotes->ForgetDocument(doc);
}

void CMainFrame::LoadSnapshotPane(CTarvelinDoc* doc)
{
    if (m_pSettings)
        m_pSettings->LoadFromDocument(doc);
}

void CMainFrame::ResetSnapshotPane(CTarvelinDoc* /*doc*/)
{
    if (!m_pSettings)
        return;
    m_pSettings->ResetTree();
    m_pSettings->ForgetDocument();
}

CNewFileAdvancedOptions CMainFrame::NewFileOptions()
{
    return m_pAppDocumentHost ? m_pAppDocumentHost->NewFileOptions() : CNewFileAdvancedOptions();
}

void CMainFrame::LockApp()
{
    if (m_pAppDocumentHost)
        m_pAppDocumentHost->LockApp();
}

void CMainFrame::UnlockApp()
{
    if (m_pAppDocumentHost)
        m_pAppDocumentHost->UnlockApp();
}

void CMainFrame::FillScriptCombo(CTarvelinView& view)
{
    if (m_pScriptHost)
        m_pScriptHost->FillScriptCombo(view);
}

void CMainFrame::RunSelectedScript(CTarvelinView& view)
{
    if (m_pScriptHost)
        m_pScriptHost->RunSelectedScript(view);
}

void CMainFrame::ManageScripts(CTarvelinView& view)
{
    if (m_pScriptHost)
        m_pScriptHost->ManageScripts(view);
}
