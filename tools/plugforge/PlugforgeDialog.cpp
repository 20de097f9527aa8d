#include "PlugforgeDialog.h"

#include "AddinProjectWriter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

CPlugforgeDialog::CPlugforgeDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Plugforge: New Tarvelin Add-in"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(LanguageNote(), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("name"));
    m_pName->setPlaceholderText(QStringLiteral("my_addin"));
    form->addRow(QStringLiteral("Add-in &name:"), m_pName);
    m_pClass = new QLineEdit(this);
    m_pClass->setObjectName(QStringLiteral("class"));
    form->addRow(QStringLiteral("&Class name:"), m_pClass);
    auto* folderRow = new QHBoxLayout;
    m_pFolder = new QLineEdit(this);
    m_pFolder->setObjectName(QStringLiteral("folder"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    folderRow->addWidget(m_pFolder, 1);
    folderRow->addWidget(browse);
    // A row whose field is a layout gets no buddy of its own: the label is given its field.
    m_pFolderLabel = new QLabel(QStringLiteral("&Folder:"), this);
    m_pFolderLabel->setBuddy(m_pFolder);
    form->addRow(m_pFolderLabel, folderRow);
    m_pWhere = new QLabel(this);
    m_pWhere->setWordWrap(true);
    form->addRow(QString(), m_pWhere);
    m_pLanguage = new QComboBox(this);
    m_pLanguage->addItem(QStringLiteral("C++"));
    m_pLanguage->setEnabled(false); // the one language an add-in is written in here
    form->addRow(QStringLiteral("Language:"), m_pLanguage);
    layout->addLayout(form);

    m_pProblem = new QLabel(this);
    m_pProblem->setWordWrap(true);
    layout->addWidget(m_pProblem);

    auto* buttons = new QDialogButtonBox(this);
    m_pCreate = buttons->addButton(QStringLiteral("C&reate"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);

    connect(m_pName, &QLineEdit::textEdited, this, &CPlugforgeDialog::OnNameEdited);
    connect(m_pClass, &QLineEdit::textEdited, this, [this] {
        m_bClassEdited = true;
        Recheck();
    });
    connect(m_pFolder, &QLineEdit::textEdited, this, [this] {
        m_bFolderEdited = true;
        Recheck();
    });
    connect(browse, &QPushButton::clicked, this, &CPlugforgeDialog::OnBrowse);
    connect(m_pCreate, &QPushButton::clicked, this, &CPlugforgeDialog::OnCreate);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_Ask = [this](const QString& text) {
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
    m_Tell = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
    Recheck();
}

QString CPlugforgeDialog::LanguageNote()
{
    return QStringLiteral("This wizard writes the project of a new Tarvelin add-in: a class derived from "
                          "CTarvelinAddin with a ribbon tab and a button that says hello. On Linux an add-in is a "
                          "C++ shared library that Tarvelin loads at start-up, so C++ is the one language offered.");
}

QString CPlugforgeDialog::FolderNotEmptyQuestion(const QString& folder)
{
    return QStringLiteral("The folder %1 is not empty. Write the add-in project into it anyway? Files of the same "
                          "names are replaced.")
        .arg(folder);
}

QString CPlugforgeDialog::WrittenText(const QString& folder)
{
    return QStringLiteral("The add-in project was written to %1. Its README.md says how to build and register it.")
        .arg(folder);
}

QString CPlugforgeDialog::WhereText(const QString& folder)
{
    return QStringLiteral("The files go to %1").arg(folder);
}

void CPlugforgeDialog::OnNameEdited(const QString& name)
{
    if (!m_bClassEdited)
        m_pClass->setText(SuggestedClassName(name));
    if (!m_bFolderEdited)
        m_pFolder->setText(name.isEmpty() ? QString() : QDir(QDir::homePath()).filePath(name));
    Recheck();
}

void CPlugforgeDialog::Recheck()
{
    const QString folder = ProjectFolder(m_pFolder->text());
    m_pWhere->setText(folder.isEmpty() ? QString() : WhereText(folder));
    QStringList missing;
    if (m_pName->text().isEmpty())
        missing << QStringLiteral("the add-in's name");
    if (m_pClass->text().isEmpty())
        missing << QStringLiteral("the class name");
    if (folder.isEmpty())
        missing << QStringLiteral("the folder");
    QString problem;
    if (!missing.isEmpty())
        problem = QStringLiteral("Still missing: %1.").arg(missing.join(QStringLiteral(", ")));
    if (problem.isEmpty())
        problem = CheckAddinName(m_pName->text());
    if (problem.isEmpty())
        problem = CheckClassName(m_pClass->text());
    m_pProblem->setText(problem);
    m_pCreate->setEnabled(problem.isEmpty());
}

void CPlugforgeDialog::OnBrowse()
{
    const QString typed = ProjectFolder(m_pFolder->text());
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Folder of the Add-in Project"),
                                                             typed.isEmpty() ? QDir::homePath() : typed);
    if (folder.isEmpty())
        return;
    m_pFolder->setText(folder);
    m_bFolderEdited = true;
    Recheck();
}

void CPlugforgeDialog::OnCreate()
{
    const CAddinProject project{m_pName->text(), m_pClass->text(), m_pFolder->text()};
    const QString folder = ProjectFolder(project.Folder);
    bool replace = false;
    if (FolderHoldsFiles(folder)) {
        if (!m_Ask(FolderNotEmptyQuestion(folder)))
            return;
        replace = true;
    }
    QString error;
    if (!WriteAddinProject(project, replace, &error)) {
        m_pProblem->setText(error);
        return;
    }
    m_Tell(WrittenText(folder));
    accept();
}
