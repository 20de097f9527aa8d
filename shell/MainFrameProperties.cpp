// The main frame's property pane and the operations that fill it.

#include "shell/MainFrame.h"

#include "platform/msgbox/MessageBoxService.h"
#include "platform/ribbon/CommandIds.h"

#include <QDockWidget>
#include <QLabel>

QWidget* CMainFrame::CreatePropertiesPane(QWidget* parent)
{
    auto* placeholder = new QLabel(parent);
    placeholder->setObjectName(QStringLiteral("PropertiesPlaceholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    return placeholder;
}

void CMainFrame::SetPropertiesMode(int mode)
{
    m_nPropertiesMode = mode;
}

void CMainFrame::FillFluidProperties() {}

void CMainFrame::FillChargedSphereProperties() {}

void CMainFrame::FillLightSourceProperties() {}

void CMainFrame::FillVideoRecordingProperties()
{
    m_nPropertiesMode = 5;
}

void CMainFrame::ShowPropertiesPane()
{
    if (QDockWidget* dock = PaneDock(ID_VIEW_PROPERTIESWND)) {
        dock->show();
        dock->raise();
        if (dock->widget())
            dock->widget()->setFocus();
    }
}

void CMainFrame::ShowGeometryProperties(int /*crystalMode*/, int geometryType)
{
    m_nPropertiesMode = 3;
    switch (geometryType) {
    case 1:
    case 2:
    case 3:
        break;
    default:
        AfxMessageBox(QStringLiteral("Other Geometry Surface not implemented for the time being"));
        return;
    }
    ShowPropertiesPane();
}

CVideoRecordingInfo CMainFrame::GetVideoRecordingSettings()
{
    CVideoRecordingInfo info;
    info.LoadVideoRecordingSettings();
    return info;
}
