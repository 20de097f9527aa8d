/*
 * Checks the add-in and class names a user types, resolves the typed project folder against the
 * home folder, and writes the three project files (CMakeLists.txt, the class's source and
 * README.md) from text templates. WriteAddinProject is the path through all of it: it runs
 * CheckAddinName and CheckClassName, resolves the folder with ProjectFolder, and refuses a
 * non-empty folder unless replaceFiles is set. It then writes each name from AddinProjectFiles
 * with the text that AddinProjectFileText returns. The class-name checks turn away keywords,
 * reserved forms, SDK macros and base-class members, while the templates reach every outside name
 * through "::".
 */
#include "AddinProjectWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace {

bool IsCppKeyword(const QString& word)
{
    // Linear search over a fixed list of 92 words, with an exact, case-sensitive comparison.
    static const std::array<const char*, 92> keywords = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
        "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
        "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
        "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
        "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
        "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};
    return std::any_of(keywords.begin(), keywords.end(), [&](const char* k) { return word == QLatin1String(k); });
}

// The namespace of the add-in's class: its name as an identifier, with a suffix that keeps it
// clear of the global names of the SDK, Qt and the standard library.
QString AddinNamespace(const QString& name)
{
    // '-' is allowed in add-in names but not in identifiers, so "my-lab" gives the namespace
    // "my_lab_addin". For a name CheckAddinName accepts, the result starts with a letter and is an
    // identifier.
    QString id = name;
    id.replace(u'-', u'_');
    return id + QStringLiteral("_addin");
}

// The object-like macros an add-in's source sees (made at build time from the SDK's header):
// such a class name would be replaced before the compiler reads it.
bool IsSdkMacro(const QString& word)
{
    // binary_search with strcmp needs the included list to be sorted in strcmp order for lookups
    // to find their word.
    static const char* const macros[] = {
#include "SdkMacroNames.inc"
    };
    // CheckClassName calls this only after the identifier pattern has matched, so there the word
    // is plain ASCII and toLatin1 loses nothing.
    const QByteArray latin = word.toLatin1();
    return std::binary_search(std::begin(macros), std::end(macros), latin.constData(),
                              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

// Names of members the add-in's class declares or uses unqualified (its base class's and those
// the COM templates reach through it): a class of that name would hide them.
bool IsBaseMemberName(const QString& word)
{
    static const std::array<const char*, 12> members = {
        "AddCommand",      "CreateHostObject", "FinalConstruct", "FinalRelease",  "InternalAddRef", "InternalRelease",
        "OnInitialize",    "kComAggregatable", "m_dwRef",        "m_lSessionID", "m_pApp",         "m_pOuterUnknown"};
    return std::any_of(members.begin(), members.end(), [&](const char* m) { return word == QLatin1String(m); });
}

// Called on each write, and each call draws a fresh UUID, so rewriting an existing project with
// replaceFiles gives it a different class id.
QString CMakeListsText(const CAddinProject& p)
{
    // A class id of its own, fixed at generation: the add-in keeps its identity wherever the folder goes.
    const QString clsid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // The multi-argument arg fills %1, %2 and %3 in one pass, so text put in for one placeholder
    // is not scanned for the others. The add-in name serves as both the CMake project name and the
    // target name.
    return QStringLiteral(
               "# The add-in %1, built against Tarvelin's build folder or an install prefix:\n"
               "#   cmake -S . -B build -DCMAKE_PREFIX_PATH=<Tarvelin build folder or prefix>\n"
               "#   cmake --build build\n"
               "cmake_minimum_required(VERSION 3.25)\n"
               "project(%1 LANGUAGES CXX)\n"
               "find_package(Tarvelin REQUIRED)\n"
               "tarvelin_add_addin(%1 CLSID %2 %3.cpp)\n")
        .arg(p.Name, clsid, p.ClassName);
}

// Placeholders: %1 is the add-in name, %2 the class, %3 the helper namespace
// "<name>_addin_support" and %4 the class's namespace "<name>_addin". The add-in name is pasted
// into string literals and a raw string, and its rules admit only letters, digits, '_' and '-', so
// it cannot end either.
QString SourceText(const CAddinProject& p)
{
    // The class is written with every name it uses taken from the global namespace, and the
    // helpers stand apart from it: whatever the class is called, it hides nothing they need.
    return QStringLiteral(
               "// %1: a Tarvelin add-in. Its ribbon tab \"%1\" holds one button, \"Say Hello\",\n"
               "// which writes a greeting to the Results list of the Operation Output Window.\n"
               "// docs/addins.md of Tarvelin lists the events an add-in can override.\n"
               "\n"
               "#include \"automation/sdk/TarvelinAddin.h\"\n"
               "\n"
               "// What the add-in's class uses, kept apart from it.\n"
               "namespace %3 {\n"
               "\n"
               "// The add-in's name (the settings dialog lists it by this label) and its ribbon controls.\n"
               "inline QString CustomUI()\n"
               "{\n"
               "    return QStringLiteral(R\"(<customUI label=\"%1\">\n"
               "  <tab label=\"%1\">\n"
               "    <group label=\"Hello\">\n"
               "      <button id=\"%1.hello\" label=\"Say Hello\" onAction=\"OnSayHello\"/>\n"
               "    </group>\n"
               "  </tab>\n"
               "</customUI>)\");\n"
               "}\n"
               "\n"
               "// The method the button runs (its onAction).\n"
               "inline QString SayHelloMethod()\n"
               "{\n"
               "    return QStringLiteral(\"OnSayHello\");\n"
               "}\n"
               "\n"
               "// Writes the greeting to the Results list and releases the main window object.\n"
               "inline HRESULT SayHello(IMainWindow* window)\n"
               "{\n"
               "    if (!window)\n"
               "        return E_FAIL;\n"
               "    const HRESULT hr = window->AddResultStatus(CComBSTR(QStringLiteral(\"Hello from %1!\")), 0);\n"
               "    window->Release();\n"
               "    return hr;\n"
               "}\n"
               "\n"
               "} // namespace %3\n"
               "\n"
               "namespace %4 {\n"
               "\n"
               "class %2 : public ::CTarvelinAddin {\n"
               "public:\n"
               "    ::HRESULT OnInitialize() override\n"
               "    {\n"
               "        if (m_pApp) {\n"
               "            ::CComBSTR ui(::%3::CustomUI());\n"
               "            ::CComBSTR reserved(::QString{});\n"
               "            m_pApp->SetAddInInfo(m_lSessionID, 0, ui, 0, reserved);\n"
               "        }\n"
               "        AddCommand(::%3::SayHelloMethod(),\n"
               "                   [] { return ::%3::SayHello(CreateHostObject<::IMainWindow>(::CLSID_MainWindow)); });\n"
               "        return ::S_OK;\n"
               "    }\n"
               "};\n"
               "\n"
               "} // namespace %4\n"
               "\n"
               "TARVELIN_ADDIN(%4::%2, \"%1\")\n")
        .arg(p.Name, p.ClassName, AddinNamespace(p.Name) + QStringLiteral("_support"), AddinNamespace(p.Name));
}

// Uses %3 both alone and as "%3_support", matching the two namespaces SourceText writes, so the
// README names them as the source does.
QString ReadmeText(const CAddinProject& p)
{
    return QStringLiteral(
               "# %1\n"
               "\n"
               "A Tarvelin add-in: a C++ shared library with one class, `%3::%2`, derived from\n"
               "`CTarvelinAddin` (`%2.cpp`). Tarvelin loads it at start-up; its ribbon tab \"%1\"\n"
               "holds the button \"Say Hello\", which writes \"Hello from %1!\" to the Results\n"
               "list of the Operation Output Window. The class's helpers stand apart in the\n"
               "namespace `%3_support`, and the class reaches every other name through `::`,\n"
               "so nothing it needs is hidden by its own name.\n"
               "\n"
               "## Build\n"
               "\n"
               "Point CMake at Tarvelin's build folder (or at a prefix Tarvelin was installed to\n"
               "with `cmake --install <build folder> --prefix <prefix>`):\n"
               "\n"
               "    cmake -S . -B build -DCMAKE_PREFIX_PATH=/path/to/tarvelin/build\n"
               "    cmake --build build\n"
               "\n"
               "The library is `build/%1.so`.\n"
               "\n"
               "## Register\n"
               "\n"
               "    /path/to/tarvelin/build/bin/tarvelin-regaddin build/%1.so\n"
               "\n"
               "registers it for the current user; the next start of Tarvelin loads it and shows\n"
               "the tab. Ctrl+T in Tarvelin opens \"Addin Settings\", where add-ins are switched\n"
               "off and on for the next start. To remove it:\n"
               "\n"
               "    /path/to/tarvelin/build/bin/tarvelin-regaddin -u build/%1.so\n"
               "\n"
               "An add-in runs inside Tarvelin with Tarvelin's rights: register only libraries\n"
               "you trust.\n"
               "\n"
               "## Go on from here\n"
               "\n"
               "`CMakeLists.txt` fixes the add-in's class id (`CLSID`); keep it when you hand the\n"
               "add-in to others. Tarvelin's `docs/addins.md` describes the events the class can\n"
               "override, the ribbon's customUI description and the objects the add-in can create.\n")
        .arg(p.Name, p.ClassName, AddinNamespace(p.Name));
}

} // namespace

// Returns an empty string when the name is accepted, otherwise the message to show; the checks run
// in order and the first failure decides.
QString CheckAddinName(const QString& name)
{
    // One letter plus up to 63 more, so at most 64 characters: "Hello-Lab2" matches, while "2lab",
    // "_lab", "my lab" and "lab.so" do not.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z][A-Za-z0-9_-]{0,63}$"));
    if (name.isEmpty())
        return QStringLiteral("Enter the add-in's name.");
    if (!valid.match(name).hasMatch())
        return QStringLiteral("The add-in's name names its library file: use a letter followed by letters, digits, "
                              "'_' or '-' (64 at most), without blanks or slashes.");
    // It is also the CMake target of the project, and these targets CMake makes itself.
    static const std::array<const char*, 10> cmakeTargets = {"all",     "clean",          "help",      "install",
                                                             "test",    "package",        "package_source",
                                                             "depend",  "edit_cache",     "rebuild_cache"};
    // Compared exactly, so only these lower-case spellings are refused.
    if (std::any_of(cmakeTargets.begin(), cmakeTargets.end(), [&](const char* t) { return name == QLatin1String(t); }))
        return QStringLiteral("\"%1\" is a target CMake makes itself; choose another add-in name.").arg(name);
    return {};
}

// Same contract as CheckAddinName, where empty means accepted. The order is empty, identifier
// shape, keyword, reserved form, SDK macro, base-class member.
QString CheckClassName(const QString& className)
{
    // ASCII only and at most 128 characters, so a name with an accented letter fails here.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    if (className.isEmpty())
        return QStringLiteral("Enter the class name.");
    if (!identifier.match(className).hasMatch())
        return QStringLiteral("The class name must be a C++ identifier: a letter or '_' followed by letters, digits "
                              "or '_'.");
    if (IsCppKeyword(className))
        return QStringLiteral("\"%1\" is a word of C++ itself; choose another class name.").arg(className);
    // Catches "__" anywhere, as in "my__lab", and '_' followed by a capital, as in "_Lab", while
    // "_lab" passes. The size check keeps className[1] in range for the one-character name "_".
    if (className.contains(QStringLiteral("__")) || (className.size() > 1 && className[0] == u'_' && className[1].isUpper()))
        return QStringLiteral("Names with \"__\" or beginning with '_' and a capital are reserved in C++; choose "
                              "another class name.");
    if (IsSdkMacro(className))
        return QStringLiteral("\"%1\" is a macro of the add-in SDK's headers; choose another class name.")
            .arg(className);
    if (IsBaseMemberName(className))
        return QStringLiteral("\"%1\" names a member of the add-in's base class; choose another class name.")
            .arg(className);
    return {};
}

// Builds "C" plus the ASCII letters and digits of the name, raising the first one and each one
// after '-' or '_', then appends "Addin"; other characters are dropped. For "-_" nothing is kept,
// the result stays "C", and an empty string is returned.
QString SuggestedClassName(const QString& name)
{
    QString result = QStringLiteral("C");
    bool upper = true;
    for (const QChar c : name) {
        if (c == u'-' || c == u'_') {
            upper = true;
            continue;
        }
        // Non-ASCII letters are skipped, so the suggestion stays inside CheckClassName's ASCII
        // pattern.
        if (!c.isLetterOrNumber() || c.unicode() > 127)
            continue;
        result += upper ? c.toUpper() : c;
        upper = false;
    }
    // size() > 1 means at least one character was added after the leading "C".
    return result.size() > 1 ? result + QStringLiteral("Addin") : QString();
}

// WriteAddinProject writes the files in this order; the source file is named after the class.
QStringList AddinProjectFiles(const CAddinProject& project)
{
    return {QStringLiteral("CMakeLists.txt"), project.ClassName + QStringLiteral(".cpp"), QStringLiteral("README.md")};
}

// Maps a file name from AddinProjectFiles to its text; any other name gives an empty string.
QString AddinProjectFileText(const CAddinProject& project, const QString& file)
{
    if (file == QStringLiteral("CMakeLists.txt"))
        return CMakeListsText(project);
    if (file == QStringLiteral("README.md"))
        return ReadmeText(project);
    if (file == project.ClassName + QStringLiteral(".cpp"))
        return SourceText(project);
    return {};
}

// Turns what the user typed into an absolute, cleaned path. Blanks are trimmed, "~" and "~/..."
// are taken from the home folder, other relative entries are resolved against home rather than the
// working folder, and absolute paths are kept. Empty or blank input gives an empty string.
QString ProjectFolder(const QString& typed)
{
    const QString entry = typed.trimmed();
    if (entry.isEmpty())
        return {};
    const QDir home = QDir::home();
    if (entry == QStringLiteral("~"))
        return QDir::cleanPath(home.absolutePath());
    if (entry.startsWith(QStringLiteral("~/")))
        return QDir::cleanPath(home.absoluteFilePath(entry.mid(2)));
    // absoluteFilePath leaves an absolute entry as it is, and a "~user" form also lands here,
    // becoming a folder named "~user" below home.
    return QDir::cleanPath(home.absoluteFilePath(entry));
}

// True when something is in the way: a non-empty folder, a file, or a link, even a dangling one. A
// missing path or an empty folder gives false.
bool FolderHoldsFiles(const QString& folder)
{
    const QFileInfo info(folder);
    // exists() follows links and is false for a dangling one; isSymLink keeps such a link from
    // counting as absent.
    if (!info.exists() && !info.isSymLink())
        return false;
    if (!info.isDir())
        return true;
    // Hidden and system entries count too, so a folder holding only a dot-file is not empty.
    return !QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

// Returns true on success with *error cleared, or false with the reason in *error when error is
// non-null. All checks run before mkpath, so a rejected project creates nothing.
bool WriteAddinProject(const CAddinProject& project, bool replaceFiles, QString* error)
{
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (QString problem = CheckAddinName(project.Name); !problem.isEmpty())
        return fail(problem);
    if (QString problem = CheckClassName(project.ClassName); !problem.isEmpty())
        return fail(problem);
    const QString folder = ProjectFolder(project.Folder);
    if (folder.isEmpty())
        return fail(QStringLiteral("Choose the folder for the project."));
    const QFileInfo info(folder);
    // Anything at the path that is not a folder, including a dangling link, is refused here before
    // FolderHoldsFiles would count it as content.
    if ((info.exists() || info.isSymLink()) && !info.isDir())
        return fail(QStringLiteral("%1 is not a folder.").arg(folder));
    if (FolderHoldsFiles(folder) && !replaceFiles)
        return fail(QStringLiteral("The folder %1 is not empty; nothing was written.").arg(folder));
    // mkpath also makes missing parents and succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("The folder %1 can't be made.").arg(folder));
    for (const QString& file : AddinProjectFiles(project)) {
        // Written aside and renamed into place. A link of that name goes first: the project's
        // file takes its place rather than writing through it to wherever it points.
        const QString path = QDir(folder).filePath(file);
        // Only a link is removed here; a regular file of that name is replaced by the save below.
        if (QFileInfo(path).isSymLink() && !QFile::remove(path))
            return fail(QStringLiteral("%1 can't be replaced.").arg(path));
        // QSaveFile writes to a temporary file and renames it over the path on commit, so a failed
        // write leaves the old file in place.
        QSaveFile out(path);
        // Files are written one after another, and a failure stops the loop, so files already
        // written in this call stay.
        if (!out.open(QIODevice::WriteOnly) || out.write(AddinProjectFileText(project, file).toUtf8()) < 0
            || !out.commit())
            return fail(QStringLiteral("%1 can't be written: %2").arg(QDir(folder).filePath(file), out.errorString()));
    }
    // Cleared so that a message from an earlier failed call does not linger after success.
    if (error)
        error->clear();
    return true;
}
