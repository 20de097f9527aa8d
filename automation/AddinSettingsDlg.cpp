/*
 * A modal dialog for choosing which add-ins load at the next start and whether the built-in
 * experiments load. exec() refills the list from theAddinManager each time and stores each
 * add-in's settings name on its line. OnOK hands every line's check state to the manager by that
 * name and writes the built-in flag to the profile. Selecting a line shows the file that serves
 * the add-in, found through the loader when there is an instance handle and through the registry
 * otherwise. The information button asks the selected add-in to show its About box.
 */
#include "automation/AddinSettingsDlg.h"
#include "shell/ReadableColour.h"

#include "automation/AddinManager.h"
#include "platform/com/ComRuntime.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegKey.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <dlfcn.h>

namespace {

// Dialog units of the 8-point dialog font, in pixels.
QRect DialogRect(int left, int top, int width, int height)
{
    // Horizontal units are 3/2 pixel and vertical ones 13/8, truncated, so the dialog's 346 by 184
    // units become 519 by 299 pixels.
    return QRect(left * 3 / 2, top * 13 / 8, width * 3 / 2, height * 13 / 8);
}

// The colour the box is drawn with under the rectangle (the parent's co-ordinates): the one most
// of its pixels there have, as the style shades the fill of a group box.
QColor FillUnder(QWidget* box, const QRect& rect)
{
    // The rectangle is moved from the parent's co-ordinates into the box's before grabbing what
    // the box paints there.
    const QImage image = box->grab(QRect(rect.topLeft() - box->pos(), rect.size())).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // With an empty grab nothing is counted and the window colour of the box's palette is
    // returned; on a tie, the colour the hash visits first wins.
    QRgb most = box->palette().color(QPalette::Window).rgb();
    int best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    return QColor::fromRgb(most);
}

QString NotFound(const QString& clsid)
{
    return QStringLiteral("Addin File Path Not Found.. | CLSID : ") + clsid;
}

} // namespace

QString CAddinSettingsDlg::HeldBackLineText(REFCLSID clsid)
{
    // Uses the name registered for the class id, since the add-in itself has given none.
    return CAddinManager::RegisteredAddinName(clsid) + QStringLiteral(" (not loaded: it ended the program while loading)");
}

CAddinSettingsDlg::CAddinSettingsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddinSettingsDlg"));
    setWindowTitle(QStringLiteral("Addin Settings"));
    setModal(true);
    setFixedSize(DialogRect(0, 0, 346, 184).size());

    auto* group = new QGroupBox(QStringLiteral(" Configure Addin Settings"), this);
    group->setGeometry(DialogRect(7, 7, 332, 153));

    m_pBuiltin = new QCheckBox(QStringLiteral("Show Application Builtin Experiments"), this);
    m_pBuiltin->setObjectName(QStringLiteral("check1007"));
    m_pBuiltin->setGeometry(DialogRect(14, 17, 193, 10));

    auto* select = new QLabel(QStringLiteral("Select the Addins to be Loaded*"), this);
    select->setObjectName(QStringLiteral("label1008"));
    select->setGeometry(DialogRect(14, 28, 157, 8));
    // Red, as far as the look's background and the group's fill under the label let red be read.
    select->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(tvcolour::Readable(QColor(255, 0, 0), {palette().color(QPalette::Window), FillUnder(group, select->geometry())})
                     .name()));

    m_checkListAddins = new QListWidget(this);
    m_checkListAddins->setObjectName(QStringLiteral("list1000"));
    m_checkListAddins->setGeometry(DialogRect(15, 39, 323, 102));
    m_checkListAddins->setSelectionMode(QAbstractItemView::SingleSelection);

    m_pInformation = new QPushButton(QStringLiteral("Addin Information"), this);
    m_pInformation->setObjectName(QStringLiteral("button3"));
    m_pInformation->setGeometry(DialogRect(237, 143, 102, 15));
    // Cancel and Information are not auto-default, so Enter presses OK.
    m_pInformation->setAutoDefault(false);

    m_pFile = new QPlainTextEdit(this);
    m_pFile->setObjectName(QStringLiteral("edit1009"));
    m_pFile->setGeometry(DialogRect(14, 146, 219, 31));
    m_pFile->setReadOnly(true);
    m_pFile->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pFile->setStyleSheet(QStringLiteral("color: %1;")
                               .arg(tvcolour::Readable(QColor(0, 0, 255), {palette().color(QPalette::Base)}).name()));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setGeometry(DialogRect(237, 163, 50, 14));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("button2"));
    cancel->setGeometry(DialogRect(289, 163, 50, 14));
    cancel->setAutoDefault(false);

    connect(ok, &QPushButton::clicked, this, &CAddinSettingsDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pInformation, &QPushButton::clicked, this, &CAddinSettingsDlg::OnAddinInformation);
    connect(m_checkListAddins, &QListWidget::itemSelectionChanged, this, &CAddinSettingsDlg::OnSelchangeAddinList);
}

int CAddinSettingsDlg::exec()
{
    // The list and the profile value are read anew before every showing, so a reopened dialog
    // reflects the manager's current states.
    OnInitDialog();
    return QDialog::exec();
}

void CAddinSettingsDlg::OnInitDialog()
{
    m_checkListAddins->clear();
    for (int32_t i = 0; i < theAddinManager.GetAddinCount(); ++i) {
        const CAddinInfo info = theAddinManager.GetAddinInfo(i);
        // An add-in held back since it ended the program while loading has no name of its
        // own yet: its line says which one it is and why it is off.
        const QString text = theAddinManager.IsHeldBack(i) ? HeldBackLineText(info.m_clsid) : info.m_strName;
        auto* line = new QListWidgetItem(text, m_checkListAddins);
        // A line without a name still switches its own add-in.
        line->setData(Qt::UserRole, AddinSettingsName(info));
        line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The check mirrors the add-in's m_bLoaded, which is 0 for add-ins switched off in this
        // run.
        line->setCheckState(info.m_bLoaded ? Qt::Checked : Qt::Unchecked);
    }
    // Only the value 1 shows the option. The check box is still set from the profile when hidden,
    // so OnOK writes the stored value back unchanged.
    m_pBuiltin->setVisible(m_bShowBuiltinOption == 1);
    m_nLoadBuiltinExperiments = AfxGetAppProfile().GetProfileInt(QStringLiteral("DefaultSettings"),
                                                                 QStringLiteral("LoadBuiltinExperiments"), 0);
    m_pFile->setPlainText(QStringLiteral("*NB: Addin Settings Will Take Effect in the Next Application ") +
                          QStringLiteral("\r\n") +
                          QStringLiteral("Restart.You can scroll using keyboard or copy the text here ") +
                          QStringLiteral("\r\n") + QStringLiteral("using the Context menu as well.. "));
    m_pBuiltin->setChecked(m_nLoadBuiltinExperiments != 0);
}

void CAddinSettingsDlg::OnOK()
{
    m_nLoadBuiltinExperiments = m_pBuiltin->isChecked() ? 1 : 0;
    for (int i = 0; i < m_checkListAddins->count(); ++i) {
        const QListWidgetItem* line = m_checkListAddins->item(i);
        // Each add-in is switched by the settings name stored on its line, not by its row or shown
        // text.
        theAddinManager.SetAddinLoadState(line->data(Qt::UserRole).toString(),
                                          line->checkState() == Qt::Checked ? 1 : 0);
    }
    AfxGetAppProfile().WriteProfileInt(QStringLiteral("DefaultSettings"), QStringLiteral("LoadBuiltinExperiments"),
                                       m_nLoadBuiltinExperiments);
    accept();
}

void CAddinSettingsDlg::OnAddinInformation()
{
    const int line = m_checkListAddins->currentRow();
    // currentRow can stay set while nothing is selected, so both conditions are required.
    if (line < 0 || m_checkListAddins->selectedItems().isEmpty()) {
        AfxMessageBox(QStringLiteral("Please Select an Item and Then Click the Addin Infomation Button.."),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Rows past the manager's count do nothing.
    if (line >= theAddinManager.GetAddinCount())
        return;
    // An add-in without an interface pointer does nothing, and any exception from About is
    // swallowed so the dialog stays open.
    if (IAddin* addin = theAddinManager.m_arrAddins[size_t(line)].m_pAddin) {
        try {
            addin->About();
        } catch (...) {
        }
    }
}

void CAddinSettingsDlg::OnSelchangeAddinList()
{
    const int line = m_checkListAddins->currentRow();
    // A row outside the manager's range leaves the text as it was.
    if (line < 0 || line >= theAddinManager.GetAddinCount())
        return;
    m_pFile->setPlainText(AddinFileText(line));
}

QString CAddinSettingsDlg::AddinFileText(int32_t sessionId)
{
    const CAddinInfo info = theAddinManager.GetAddinInfo(sessionId);
    // With an instance handle the path comes from the loader, capped at 256 characters. When
    // dladdr finds no module the text is empty rather than the not-found message.
    if (info.m_lInstanceHandle != 0) {
        // The module that holds the address the add-in gave as its handle.
        Dl_info module{};
        if (dladdr(reinterpret_cast<void*>(static_cast<intptr_t>(info.m_lInstanceHandle)), &module) &&
            module.dli_fname)
            return QString::fromLocal8Bit(module.dli_fname).left(256);
        return QString();
    }
    const QString clsid = GuidToString(info.m_clsid);
    const QString base = QStringLiteral("SOFTWARE\\Classes\\CLSID\\") + clsid;
    CRegKey key;
    // PythonCOMPath is tried first and InprocServer32 only when that key cannot be opened; if
    // neither opens, the not-found text is returned.
    if (key.Open(HKEY_LOCAL_MACHINE, base + QStringLiteral("\\PythonCOMPath\\"), KEY_READ | KEY_WOW64_64KEY) !=
            ERROR_SUCCESS &&
        key.Open(HKEY_LOCAL_MACHINE, base + QStringLiteral("\\InprocServer32\\"), KEY_READ | KEY_WOW64_64KEY) !=
            ERROR_SUCCESS)
        return NotFound(clsid);
    QString path;
    // A missing default value leaves the path empty, which leads to the not-found text.
    if (key.QueryStringValue(QString(), path) != ERROR_SUCCESS)
        path.clear();
    path = path.left(1024);
    // The path is shown as registered: file names here tell case apart.
    if (path.compare(QStringLiteral("mscoree.dll"), Qt::CaseInsensitive) == 0) {
        if (key.QueryStringValue(QStringLiteral("CodeBase"), path) != ERROR_SUCCESS)
            path.clear();
    }
    return path.isEmpty() ? NotFound(clsid) : path;
}
