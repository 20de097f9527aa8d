#pragma once
// The running program's message boxes: a modal QMessageBox shown on the
// user-interface thread, whichever thread asks (a worker waits for the answer).

#include "platform/msgbox/MessageBoxService.h"

class CMessageBoxGui : public IMessageBoxService {
public:
    int Show(const QString& text, const QString& caption, unsigned flags) override;
    int Input(const QString& prompt, const QString& caption, QString& text) override;
    void Withdraw(const QString& text) override;
};
