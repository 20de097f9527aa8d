#pragma once
// What every test process shares: temporary XDG folders (so the profile and
// the classes hive never touch the user's), and the message-box recorder.

#include "platform/msgbox/MessageBoxService.h"

#include <QString>

namespace tvtest {

// The recorder installed for the whole process; tests Clear() it first.
CMessageBoxRecorder& MessageBoxes();

// The temporary root of this process: XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_CACHE_HOME and XDG_RUNTIME_DIR... point below it.

// A fresh empty folder below the temporary root.
QString NewTempDir(const QString& hint = QStringLiteral("t"));

// Folder of the test data given to the tests (tests/<area>/data in the source tree).
QString SourceDir();

} // namespace tvtest
