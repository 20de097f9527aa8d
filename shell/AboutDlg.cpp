/*
 * Builds the modal About box, with the picture, version text and web-site link in a fixed-size
 * grid. A click on the link goes through OnNMClickSyslink to a replaceable opener shared by every
 * dialog.
 */
#include "shell/AboutDlg.h"

#include "shell/MainFrame.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// The picture lives in a static library's resources: name them so the linker keeps them.
static void InitViewResources()
{
    Q_INIT_RESOURCE(view);
}

namespace {

CAboutDlg::UrlOpener& Opener()
{
    // Function-local static holding the opener: empty until SetUrlOpener installs one, and kept
    // across dialogs.
    static CAboutDlg::UrlOpener opener;
    return opener;
}

} // namespace

void CAboutDlg::SetUrlOpener(UrlOpener opener)
{
    Opener() = std::move(opener);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(QStringLiteral("About Tarvelin"));
    setModal(true);

    InitViewResources();
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    const QString bitmap = QStringLiteral(":/bitmaps/327.bmp");
    // With the bitmap missing from the resources, the label stays empty and the layout still
    // works.
    if (QFile::exists(bitmap)) {
        const QPixmap pixmap(bitmap);
        // Only wider pictures shrink, keeping their aspect: a 256-pixel-wide bitmap is shown 128
        // wide, while a 100-pixel one stays as it is.
        picture->setPixmap(pixmap.width() > 128 ? pixmap.scaledToWidth(128, Qt::SmoothTransformation) : pixmap);
    }

    auto* version = new QLabel(QStringLiteral("Tarvelin Version 1.0"), this);
    version->setObjectName(QStringLiteral("version"));
    auto* empty = new QLabel(this);

    const QString address = CMainFrame::WebSiteBaseAddress();
    m_pLink = new QLabel(this);
    m_pLink->setObjectName(QStringLiteral("link1010"));
    m_pLink->setTextFormat(Qt::RichText);
    // The address is HTML-escaped both as the href and as the visible text, so characters such as
    // & show literally.
    m_pLink->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), address.toHtmlEscaped()));
    m_pLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The activated href is ignored; the handler reads the base address again.
    connect(m_pLink, &QLabel::linkActivated, this, [this] { OnNMClickSyslink(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(version);
    texts->addWidget(empty);
    texts->addWidget(m_pLink);
    texts->addStretch(1);
    auto* grid = new QGridLayout(this);
    grid->addWidget(picture, 0, 0, Qt::AlignTop);
    grid->addLayout(texts, 0, 1);
    grid->addWidget(buttons, 1, 0, 1, 2);
    // The dialog takes its layout's size and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void CAboutDlg::OnNMClickSyslink()
{
    const QString address = CMainFrame::WebSiteBaseAddress();
    // An empty opener means none was installed, so the desktop's default handler opens the
    // address.
    if (Opener())
        Opener()(address);
    else
        QDesktopServices::openUrl(QUrl(address));
}
