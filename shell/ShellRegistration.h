#pragma once
// The document type as the desktop knows it: a desktop entry that opens
// ".tvl" files with the program, and the MIME type of those files, both in
// the user's data folder ($XDG_DATA_HOME/applications and
// $XDG_DATA_HOME/mime/packages). Registering rewrites both files;
// unregistering removes them.

#include <QString>

class CShellRegistration {
public:
    // fileTypeId / fileTypeName / filterName / filterExt: the document
    // template's strings ("Tarvelin.Document", ".tvl", ...).
    CShellRegistration(QString appTitle, QString fileTypeId, QString fileTypeName, QString filterExt);

    // The program file the entry starts (default: this executable).
    void SetProgramPath(const QString& path) { m_strProgram = path; }

    bool RegisterDocumentType() const;
    bool UnregisterDocumentType() const;

    QString DesktopEntryPath() const;
    // The desktop entry's name without ".desktop" ("tarvelin.document"): the desktop groups the
    // program's windows under it.
    QString DesktopEntryName() const;
    QString MimePackagePath() const;
    // "application/x-tarvelin-document".
    QString MimeType() const;

    // A desktop entry's Exec argument for one path, quoted and escaped so the
    // path reaches the program as it is.
    static QString QuoteExecArgument(const QString& argument);

    // The bus's activation file for the automation server
    // ($XDG_DATA_HOME/dbus-1/services/org.tarvelin.Tarvelin.service): a client
    // that calls the program's bus name while none runs gets the program
    // started with "-Embedding". programPath: the program file.
    static QString BusActivationFilePath();
    static bool RegisterBusActivation(const QString& programPath);
    static bool UnregisterBusActivation();

private:
    QString m_strAppTitle;
    QString m_strFileTypeId;
    QString m_strFileTypeName;
    QString m_strFilterExt;
    QString m_strProgram;
};
