/*
 * Show and Input run a modal Qt dialog on the application object's thread and return Win32-style
 * answer codes. A call from another thread is queued to that thread with a blocking connection,
 * and the caller waits while the lambda writes the answer into a local captured by reference.
 * Withdraw closes any open box showing the given text, and that box then answers IDCANCEL.
 */
#include "shell/MessageBoxGui.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>

namespace {

// Set on a box that was taken back rather than answered.
const char kWithdrawn[] = "withdrawn";

int ShowOnUiThread(const QString& text, const QString& caption, unsigned flags)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    // Bits 4 to 7 pick the icon and bits 0 to 3 the buttons: MB_YESNO | MB_ICONQUESTION gives a
    // question icon with Yes and No.
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (flags & 0xF) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    const int answer = box.exec();
    // done(Rejected) makes exec return 0, which is no standard button and would fall to IDOK
    // below; the property turns it into IDCANCEL.
    if (box.property(kWithdrawn).toBool())
        return IDCANCEL;
    switch (answer) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
    }
}

int InputOnUiThread(const QString& prompt, const QString& caption, QString& text)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    text = dialog.textValue();
    return IDOK;
}

} // namespace

int CMessageBoxGui::Show(const QString& text, const QString& caption, unsigned flags)
{
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object nothing is shown and the answer is IDOK.
    if (!app)
        return IDOK;
    if (QThread::currentThread() == app->thread())
        return ShowOnUiThread(text, caption, flags);
    int result = IDOK;
    // Blocking: the caller waits, so the references to text, caption, flags and result stay valid
    // while the lambda runs.
    QMetaObject::invokeMethod(
        app, [&] { result = ShowOnUiThread(text, caption, flags); }, Qt::BlockingQueuedConnection);
    return result;
}

int CMessageBoxGui::Input(const QString& prompt, const QString& caption, QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    // No application: IDCANCEL, and text keeps its value.
    if (!app)
        return IDCANCEL;
    if (QThread::currentThread() == app->thread())
        return InputOnUiThread(prompt, caption, text);
    int result = IDCANCEL;
    QMetaObject::invokeMethod(
        app, [&] { result = InputOnUiThread(prompt, caption, text); }, Qt::BlockingQueuedConnection);
    return result;
}

void CMessageBoxGui::Withdraw(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() != app->thread()) {
        // The text is captured by value, since this call returns without waiting for the queued
        // one.
        QMetaObject::invokeMethod(app, [text] { WithdrawMessageBox(text); }, Qt::QueuedConnection);
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        // The text must match exactly; a box already withdrawn is skipped, so it is never closed
        // twice.
        if (!box || !box->isVisible() || box->text() != text || box->property(kWithdrawn).toBool())
            continue;
        box->setProperty(kWithdrawn, true);
        box->done(QDialog::Rejected);
    }
}
