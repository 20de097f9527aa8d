#pragma once
// What every test process shares: temporary XDG folders (so the profile and
// the classes hive never touch the user's), and the message-box recorder.

#include "platform/msgbox/MessageBoxService.h"

#include <QString>

namespace tvtest {

// The recorder installed for the whole process; tests Clear() it first.
CMessageBoxRecorder& MessageBoxes();

// A fresh empty folder below the temporary root of this process, below which
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR... point too.
QString NewTempDir(const QString& hint = QStringLiteral("t"));

// Folder of the test data given to the tests (tests/<area>/data in the source tree).
QString SourceDir();

} // namespace tvtest
