#include "tests/fuzz/FuzzSupport.h"

#include "platform/msgbox/MessageBoxService.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace tvfuzz {
namespace {

class CSilentMessageBoxes : public IMessageBoxService {
public:
    int Show(const QString&, const QString&, unsigned) override { return IDOK; }
};

QTemporaryDir* g_root = nullptr;

} // namespace

void Init(bool gui)
{
    static CSilentMessageBoxes boxes;
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvelin-fuzz-XXXXXX"));
    g_root = &root;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString dir = root.path() + QLatin1Char('/') + QString::fromLatin1(var).toLower();
        QDir().mkpath(dir);
        qputenv(var, dir.toLocal8Bit());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SetMessageBoxService(&boxes);

    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Lives for the whole process: libFuzzer exits without returning to us.
    if (gui)
        new QApplication(argc, argv);
    else
        new QCoreApplication(argc, argv);
}

QString TempRoot() { return g_root ? g_root->path() : QDir::tempPath(); }

} // namespace tvfuzz
