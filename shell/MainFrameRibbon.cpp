// The main frame's ribbon: loading ribbon 307, the experiment combo box.

#include "shell/MainFrame.h"

#include "core/AddinEventSink.h"
#include "core/ExperimentInfo.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonDescription.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/ribbon/CommandRouter.h"
#include "shell/TarvelinApp.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>

namespace {

const QString kRibbonDescription = QStringLiteral(":/ribbon/ribbon307.xml");

} // namespace

// Compiled into a static library, the description is only linked in when named.
static void InitRibbonResource()
{
    Q_INIT_RESOURCE(ribbon);
}

namespace {

// The recent-file list below the application menu's own entries: "&1 name"
// with the full path as the tip, each running the recent-file command of its
// place (the application opens the file).
void FillRecentFilesMenu(QMenu* menu)
{
    CTarvelinApp* app = AfxGetApp();
    if (!app)
        return;
    const CRecentFileList& files = app->DocManager().RecentFiles();
    bool first = true;
    for (int i = 0; i < files.GetSize(); ++i) {
        const QString path = files[i];
        if (path.isEmpty())
            continue;
        if (first) {
            menu->addSeparator();
            menu->addSection(QStringLiteral("Recent Documents"));
            first = false;
        }
        QAction* entry = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        entry->setToolTip(QDir::toNativeSeparators(path));
        entry->setData(ID_FILE_MRU_FILE1 + i);
        const int id = ID_FILE_MRU_FILE1 + i;
        QObject::connect(entry, &QAction::triggered, entry, [id] { CCommandRouter::Instance().Execute(id); });
    }
}

} // namespace

void CMainFrame::CreateRibbon(bool loadBuiltinExperiments)
{
    InitRibbonResource();
    m_pRibbon = new CMFCRibbonBar(this);
    setMenuWidget(m_pRibbon);
    // The "Windows" button lists the open document windows and offers the
    // windows-management dialog below its own items.
    m_pRibbon->SetMenuExtender(ID_WINDOW_MANAGER, [this](QMenu* menu) { FillWindowsMenu(menu); });
    // The application menu lists the recent files; an entry opens its file.
    m_pRibbon->SetMenuExtender(CMFCRibbonBar::kApplicationMenu, [](QMenu* menu) { FillRecentFilesMenu(menu); });
    // The add-ins' commands take their tips from the add-ins' records.
    m_pRibbon->SetToolTipProvider([this](int id) -> std::optional<QString> {
        if (id < ID_ADDIN_COMMAND_FIRST || id > ID_ADDIN_COMMAND_LAST)
            return std::nullopt;
        return OnToolTipText(id);
    });
    // Neither the creation nor the loading is checked: a ribbon that can't be
    // read leaves an empty bar, and the program still runs.
    QString error;
    if (!CRibbonDescription::Load(m_pRibbon, kRibbonDescription, &error))
        qWarning("ribbon description: %s", qPrintable(error));
    // The category third from the end is "Polygon Crystal Setup".
    if (!loadBuiltinExperiments)
        m_pRibbon->RemoveCategory(m_pRibbon->GetCategoryCount() - 3);
    // The add-ins hear the ribbon's window events after the ribbon handled them.
    m_pRibbon->SetEventObserver([](QEvent* e) {
        const auto [wParam, lParam] = AddinEventParams(e);
        AddinEvents().FireRibbonWndProc(e->type(), wParam, lParam);
    });
}

CMFCRibbonBaseElement* CMainFrame::FindRibbonElement(int id)
{
    return m_pRibbon ? m_pRibbon->FindByID(id) : nullptr;
}

bool CMainFrame::GetSelectedExperiment(QString& text, int32_t& sessionId) const
{
    auto* combo = m_pRibbon ? dynamic_cast<CMFCRibbonComboBox*>(m_pRibbon->FindByID(ID_COMBO_SELECT_EXPERIMENT))
                            : nullptr;
    if (!combo)
        return false;
    const int selected = combo->GetCurSel();
    if (selected < 0) {
        text.clear();
        sessionId = -1;
        return true;
    }
    text = combo->GetItem(selected);
    const auto* entry = reinterpret_cast<const CExperimentInfo*>(combo->GetItemData(selected));
    sessionId = entry ? entry->SessionID : -1;
    return true;
}

void CMainFrame::FillExperimentCombo()
{
    auto* combo = m_pRibbon ? dynamic_cast<CMFCRibbonComboBox*>(m_pRibbon->FindByID(ID_COMBO_SELECT_EXPERIMENT))
                            : nullptr;
    if (!combo)
        return;
    combo->RemoveAllItems();
    for (CExperimentInfo* entry : g_ExperimentList.Entries())
        if (entry && entry->Listed != 0)
            combo->AddItem(entry->ExperimentName, DWORD_PTR(entry));
}

QString CMainFrame::OnToolTipText(int id) const
{
    if (id < ID_ADDIN_COMMAND_FIRST || id > ID_ADDIN_COMMAND_LAST || !m_AddinToolTip)
        return QString();
    // The tip buffer holds 80 characters with the terminator.
    return m_AddinToolTip(id).left(79);
}
