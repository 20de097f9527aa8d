#pragma once
// The one message-box service of the program. Code at every layer calls
// AfxMessageBox; the running program installs a service that shows a real
// dialog (on the user-interface thread, whichever thread asks), and tests
// install CMessageBoxRecorder, which keeps the texts and never blocks.

#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>


// Button sets and icons, with the values the system's callers pass.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
};

// Answers.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
    // Shows text with the caption and flags; returns the button chosen.
    virtual int Show(const QString& text, const QString& caption, unsigned flags) = 0;
    // Asks for a line of text: text comes in as the proposal and goes out as
    // the answer; returns IDOK or IDCANCEL. The default writes the prompt to
    // stderr and takes the proposal.
    virtual int Input(const QString& prompt, const QString& caption, QString& text);
    // Takes back the open boxes that show text, whose question no longer
    // stands: their Show returns IDCANCEL. The default shows no boxes that
    // stay open.
    virtual void Withdraw(const QString& text) { (void)text; }
};

// Installs the service (not owned); null restores the default, which writes
// the text to stderr and answers as if the first button had been chosen.
void SetMessageBoxService(IMessageBoxService* service);
IMessageBoxService* GetMessageBoxService();

// The application's title, used as the caption of AfxMessageBox.
void SetMessageBoxCaption(const QString& caption);
QString MessageBoxCaption();

int AfxMessageBox(const QString& text, unsigned flags = MB_OK);
void WithdrawMessageBox(const QString& text);
int MessageBox(const QString& text, const QString& caption, unsigned flags = MB_OK);

// Test double: records every text and answers with a preset answer.
class CMessageBoxRecorder : public IMessageBoxService {
public:
    int Show(const QString& text, const QString& caption, unsigned flags) override;

    QStringList Texts() const;
    QString LastText() const;
    int Count() const;
    void Clear();
    // The answer returned by every later Show (default IDOK).
    void SetAnswer(int answer);
    // Input records its prompt among the texts and answers with this text and
    // IDOK, or with IDCANCEL when none is set (the default).
    int Input(const QString& prompt, const QString& caption, QString& text) override;
    void SetInputAnswer(const QString& text);

private:
    mutable std::mutex m_Lock;
    QStringList m_Texts;
    int m_Answer = IDOK;
    std::optional<QString> m_InputAnswer;
};

