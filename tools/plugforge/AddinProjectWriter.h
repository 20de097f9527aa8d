#pragma once
// What plugforge writes: a Tarvelin add-in project in a folder of the user's
// choice. The project builds with the SDK's two CMake lines
// (find_package(Tarvelin REQUIRED) and tarvelin_add_addin) into a shared
// library holding one class derived from CTarvelinAddin, with a ribbon tab of
// its own and one button that says hello in the Results list; a README says
// how to build, register and remove it.

#include <QString>
#include <QStringList>

struct CAddinProject {
    QString Name;      // the add-in's name: its library, CMake target, tab and customUI label
    QString ClassName; // its C++ class
    QString Folder;    // where the project goes, as typed (see ProjectFolder)
};

// Empty when the name can be used, else what is wrong with it. A name is a
// letter followed by letters, digits, '_' and '-' (it names a file and a
// CMake target: no blanks, no path).
QString CheckAddinName(const QString& name);
// Empty when the class name is a C++ identifier the add-in may declare.
QString CheckClassName(const QString& className);
// The class name offered for an add-in name ("my-lab" gives "CMyLab").
QString SuggestedClassName(const QString& name);

// The files of the project, relative to its folder.
QStringList AddinProjectFiles(const CAddinProject& project);
// The text of one of them.
QString AddinProjectFileText(const CAddinProject& project, const QString& file);

// The folder the project goes to for what the user typed: "~" and "~/..." are
// the home folder and below it, a relative folder is taken within the home
// folder (never the wizard's working folder), an absolute one as it stands.
// Empty for an empty or blank entry.
QString ProjectFolder(const QString& typed);

// Whether the folder exists with something in it (a project is written there
// only when the user agrees).
bool FolderHoldsFiles(const QString& folder);

// Writes the project. A folder that holds files is refused unless
// replaceFiles is set; then files of the same names are replaced and the
// others left alone. False with the reason in *error when nothing or not all
// could be written.
bool WriteAddinProject(const CAddinProject& project, bool replaceFiles, QString* error);
