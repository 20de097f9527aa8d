// The main frame's ribbon customisation: the commands of the quick access
// toolbar, chosen in a modal dialog and kept in the profile.

#include "shell/MainFrame.h"

#include "platform/registry/AppProfile.h"
#include "platform/ribbon/RibbonBar.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kWorkspace = QStringLiteral("Workspace");
const QString kQuickAccess = QStringLiteral("QuickAccessCommands");

QString PlainText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

QListWidgetItem* CommandItem(const CMFCRibbonBaseElement* element)
{
    auto* item = new QListWidgetItem(PlainText(element->GetText()));
    item->setData(Qt::UserRole, element->GetID());
    return item;
}

} // namespace

void CMainFrame::RestoreQuickAccess()
{
    const QString stored = AfxGetAppProfile().GetProfileString(kWorkspace, kQuickAccess, QString());
    if (!m_pRibbon || stored.isEmpty())
        return;
    QList<int> ids;
    for (const QString& part : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids.append(id);
    }
    m_pRibbon->SetQuickAccessCommands(ids);
}

void CMainFrame::OnRibbonCustomize()
{
    if (!m_pRibbon)
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("RibbonCustomizeDialog"));
    dialog.setWindowTitle(QStringLiteral("Customize"));
    auto* commands = new QListWidget(&dialog);
    commands->setObjectName(QStringLiteral("Commands"));
    auto* quick = new QListWidget(&dialog);
    quick->setObjectName(QStringLiteral("QuickAccess"));

    // Commands a button can stand for: each id once, drop-downs and combo
    // boxes left out.
    QList<int> seen;
    for (const CMFCRibbonBaseElement* element : m_pRibbon->GetAllElements()) {
        const QString cls = element->GetRuntimeClassName();
        if (element->GetID() <= 0 || element->HasMenu() || element->GetText().isEmpty() ||
            (cls != QLatin1String("CMFCRibbonButton") && cls != QLatin1String("CMFCRibbonCheckBox")) ||
            seen.contains(element->GetID()))
            continue;
        seen.append(element->GetID());
        commands->addItem(CommandItem(element));
    }
    for (const CMFCRibbonBaseElement* element : m_pRibbon->GetQuickAccessElements())
        quick->addItem(CommandItem(element));

    auto* add = new QPushButton(QStringLiteral("&Add >>"), &dialog);
    auto* remove = new QPushButton(QStringLiteral("<< &Remove"), &dialog);
    connect(add, &QPushButton::clicked, &dialog, [commands, quick] {
        if (QListWidgetItem* item = commands->currentItem())
            if (quick->findItems(item->text(), Qt::MatchExactly).isEmpty())
                quick->addItem(item->clone());
    });
    connect(remove, &QPushButton::clicked, &dialog, [quick] { delete quick->currentItem(); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch(1);
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel(QStringLiteral("Choose commands from:"), &dialog), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Quick Access Toolbar:"), &dialog), 0, 2);
    grid->addWidget(commands, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(quick, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 3);
    if (dialog.exec() != QDialog::Accepted)
        return;

    QList<int> ids;
    QStringList stored;
    for (int row = 0; row < quick->count(); ++row) {
        const int id = quick->item(row)->data(Qt::UserRole).toInt();
        ids.append(id);
        stored.append(QString::number(id));
    }
    m_pRibbon->SetQuickAccessCommands(ids);
    AfxGetAppProfile().WriteProfileString(kWorkspace, kQuickAccess, stored.join(QLatin1Char(',')));
}
