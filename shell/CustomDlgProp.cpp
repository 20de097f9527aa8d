#include "shell/CustomDlgProp.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

std::function<void(const QString&)>& OpenHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

} // namespace

CCustomDlgProp::CCustomDlgProp(const QString& name, const QString& value, const QString& description)
    : CMFCPropertyGridProperty(name, QVariant(value), description), m_strPath(value)
{
}

CCustomDlgProp::~CCustomDlgProp() = default;

void CCustomDlgProp::SetOpenHandler(std::function<void(const QString&)> handler)
{
    OpenHandler() = std::move(handler);
}

void CCustomDlgProp::OnClickButton(const QPoint& /*point*/)
{
    if (OpenHandler()) {
        OpenHandler()(m_strPath);
        return;
    }
    // An unsaved document has no folder to show.
    if (m_strPath.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_strPath));
}
