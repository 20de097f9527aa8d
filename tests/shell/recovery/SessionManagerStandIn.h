#pragma once
// A desktop session manager for tests: it speaks the X session management
// protocol (XSMP over ICE) on a local socket of its own, as a real session
// manager does, so that a program started with Environment() connects to it
// through its toolkit. The test asks it for a checkpoint or a shutdown and
// tells the program to die, and reads what the program answered.
//
// The protocol runs on a thread of the stand-in's own; every member may be
// called from the test's thread.

#include <QString>
#include <QStringList>

#include <memory>

class CSessionManagerStandIn {
public:
    CSessionManagerStandIn();
    ~CSessionManagerStandIn();
    CSessionManagerStandIn(const CSessionManagerStandIn&) = delete;
    CSessionManagerStandIn& operator=(const CSessionManagerStandIn&) = delete;

    // False when it can't listen (the reason in Error()).
    bool Listening() const;
    QString Error() const;
    // The value of SESSION_MANAGER for the program: the local socket only.
    QString Address() const;

    // What a save asks the client for: the user's data (Global), the
    // program's state (Local), or both.
    enum class SaveType { Global, Local, Both };
    static const char* SaveTypeName(SaveType type);

    // Waits until a client has registered.
    bool WaitForClient(int milliseconds);
    // Asks the client to save itself, without interaction. A shutdown ends
    // the session afterwards; a checkpoint doesn't. True once the client
    // said it is done (and whether it succeeded is in LastSaveSucceeded).
    bool SaveYourself(SaveType type, bool shutdown, int milliseconds);
    bool LastSaveSucceeded() const;
    // Tells the client to die (the session's end).
    void Die();
    // The manager dies: the client's connection ends without a word.
    void DropClient();
    // The manager reports an error fatal to the connection.
    void SendFatalError();
    // The restart command the client registered (SmRestartCommand).
    QStringList RestartCommand() const;
    // The restart hint the client registered (SmRestartStyleHint), -1 before.
    int RestartHint() const;
    // Whether the client's connection has closed.
    bool ClientGone() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
