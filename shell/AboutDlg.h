#pragma once
// The About box: the program's name and version, its picture and a link to
// the web site, whose base address opens in the desktop's browser.

#include <QDialog>

#include <functional>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QLabel* LinkControl() const { return m_pLink; }

    // Opens the web site's base address (the link's click).
    void OnNMClickSyslink();

    // How an address is opened (default: the desktop's browser); tests replace it.
    using UrlOpener = std::function<void(const QString&)>;
    static void SetUrlOpener(UrlOpener opener);

private:
    QLabel* m_pLink = nullptr;
};
