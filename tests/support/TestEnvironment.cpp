/*
 * Keeps one temporary root per test process, made on first use, below which NewTempDir makes test
 * folders and PrepareEnvironment makes the XDG base folders it points the environment at; it also
 * installs one process-wide message-box recorder.
 */
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdlib>

namespace tvtest {
namespace {

QTemporaryDir& Root()
{
    // Static, so every caller gets the same root; the XXXXXX part is replaced with a unique
    // suffix, and the folder is removed when the object is destroyed at exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tarvelin-test-XXXXXX"));
    return dir;
}

} // namespace

CMessageBoxRecorder& MessageBoxes()
{
    static CMessageBoxRecorder recorder;
    return recorder;
}

QString NewTempDir(const QString& hint)
{
    const QString path = Root().path() + QLatin1Char('/') + hint + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(path);
    return path;
}

QString SourceDir() { return QStringLiteral(TV_SOURCE_DIR); }

// Called from main() before the application object exists.
void PrepareEnvironment()
{
    const QString root = Root().path();
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString dir = root + QLatin1Char('/') + QString::fromLatin1(var).toLower();
        QDir().mkpath(dir);
        qputenv(var, dir.toLocal8Bit());
    }
    const QString runtime = root + QStringLiteral("/xdg_runtime_dir");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    SetMessageBoxService(&MessageBoxes());
}

} // namespace tvtest
