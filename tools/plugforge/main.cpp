// plugforge: the add-in project wizard that Tarvelin's "Addin Wizard" starts.
// It takes no arguments; it shows its dialog and ends when the dialog closes.
#include "PlugforgeDialog.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plugforge"));
    CPlugforgeDialog dialog;
    dialog.show();
    return app.exec() == 0 ? 0 : 1;
}
