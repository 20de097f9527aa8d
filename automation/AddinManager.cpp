#include "automation/AddinManager.h"

#include "platform/com/ComRuntime.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegKey.h"
#include "platform/savefile/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

CAddinManager theAddinManager;

namespace {

// {66EBC8D5-A4D0-48C4-978B-55D1B34E157B}: the category add-ins implement
// unless the OEM settings name another one.
constexpr CATID CATID_DefaultAddinCategory = GuidLiteral("66EBC8D5-A4D0-48C4-978B-55D1B34E157B");

constexpr ULONG kClassBatch = 40;
constexpr DWORD kKeyNameBuffer = 512;

const QString& SettingsSection()
{
    static const QString section = QStringLiteral("Settings\\Addin Manager\\");
    return section;
}

// The class ids of the add-ins kept from loading, separated by ';', in the add-in manager's
// section.
const QString& HeldBackEntry()
{
    static const QString entry = QStringLiteral("HeldBack");
    return entry;
}

// Whether the process is another start of this program that is still running
// (its mark is then no left-over).
bool IsOtherRunningStart(qint64 pid)
{
    if (pid <= 0 || pid == qint64(::getpid()))
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    const QString other = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return !other.isEmpty() && other == QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// The loading mark as it stands: "{class id} process id", empty when there is none. Read as
// settings are read: only a regular file, never waited on.
QByteArray ReadLoadingMark()
{
    QByteArray bytes;
    if (ReadRegularFile(CAddinManager::LoadingMarkFile(), 256, &bytes, RegularFileLinks::Refuse) !=
        RegularFileResult::Read)
        return {};
    return bytes;
}

// Marks the add-in as loading for as long as the guard lives; the mark is taken away again
// however the load ends, unless the process itself ends meanwhile. The mark is written without
// waiting for the disk: it has to outlive the process, not the machine, and a start writes one
// for every add-in.
class CLoadingMarker {
public:
    explicit CLoadingMarker(REFCLSID clsid)
        : m_Value((GuidToString(clsid) + u' ' + QString::number(::getpid())).toLatin1())
    {
        const QString file = CAddinManager::LoadingMarkFile();
        QDir().mkpath(QFileInfo(file).absolutePath());
        // A FIFO or a link of that name is neither waited on nor written through.
        const int fd = ::open(QFile::encodeName(file).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            m_bWritten = ::write(fd, m_Value.constData(), size_t(m_Value.size())) == m_Value.size();
        ::close(fd);
    }
    ~CLoadingMarker()
    {
        // Only our own mark: another start may be loading meanwhile.
        if (m_bWritten && ReadLoadingMark() == m_Value)
            ::unlink(QFile::encodeName(CAddinManager::LoadingMarkFile()).constData());
    }
    CLoadingMarker(const CLoadingMarker&) = delete;
    CLoadingMarker& operator=(const CLoadingMarker&) = delete;

private:
    QByteArray m_Value;
    bool m_bWritten = false;
};

} // namespace

QString AddinSettingsName(const CAddinInfo& info)
{
    return info.m_strName.isEmpty() ? GuidToString(info.m_clsid) : info.m_strName;
}

void AfxThrowInvalidArgException()
{
    throw CInvalidArgException();
}

CAddinManager::~CAddinManager()
{
    if (m_pMainApplication) {
        IMainApplication* app = m_pMainApplication;
        m_pMainApplication = nullptr;
        app->Release();
    }
    if (m_bComInitialized) {
        CoUninitialize();
        m_bComInitialized = false;
    }
}

// ---- loading ---------------------------------------------------------------------

BOOL CAddinManager::InitializeAddins()
{
    // A second start-up in the same process (the tests) begins from nothing.
    if (!m_arrAddins.empty() || m_pMainApplication)
        UnloadAllAddins();

    HRESULT hr = CoInitialize(nullptr);
    if (SUCCEEDED(hr)) {
        m_bComInitialized = true;
        hr = CoCreateInstance(CLSID_MainApplication, nullptr, CLSCTX_ALL, IID_IMainApplication,
                              reinterpret_cast<void**>(&m_pMainApplication));
    }
    if (FAILED(hr) || !m_pMainApplication) {
        m_pMainApplication = nullptr;
        AfxMessageBox(QStringLiteral("Project  Framework Object Failed. GetLast Error Returns %1").arg(errno));
        return FALSE;
    }
    return LoadAddins(m_pMainApplication) == E_FAIL ? FALSE : TRUE;
}

HRESULT CAddinManager::LoadAddins(IMainApplication*)
{
    ICatInformation* categories = nullptr;
    IEnumCLSID* classes = nullptr;
    auto releaseAll = [&] {
        if (classes)
            classes->Release();
        if (categories)
            categories->Release();
        classes = nullptr;
        categories = nullptr;
    };
    try {
        CATID category = CATID_DefaultAddinCategory;
        if (!m_strComponentCategory.isEmpty() && FAILED(CLSIDFromString(m_strComponentCategory, &category))) {
            AfxMessageBox(QStringLiteral("Failed to load component category ID"));
            return E_FAIL;
        }
        if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr,
                                    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                    IID_ICatInformation, reinterpret_cast<void**>(&categories))) ||
            !categories) {
            AfxMessageBox(QStringLiteral("Catagory Failed"));
            return E_FAIL;
        }
        // A failed enumeration is treated like a failed fetch below.
        if (FAILED(categories->EnumClassesOfCategories(1, &category, ULONG(-1), nullptr, &classes)) || !classes) {
            releaseAll();
            AfxMessageBox(QStringLiteral("Class ID  Failed"));
            return E_FAIL;
        }
        const QStringList newlyHeldBack = ReadHeldBackAddins();
        HRESULT next = S_OK;
        do {
            CLSID batch[kClassBatch] = {};
            ULONG fetched = 0;
            next = classes->Next(kClassBatch, batch, &fetched);
            if (FAILED(next)) {
                releaseAll();
                AfxMessageBox(QStringLiteral("Class ID  Failed"));
                return E_FAIL;
            }
            fetched = std::min(fetched, kClassBatch);
            const auto base = static_cast<int32_t>(m_arrAddins.size());
            m_arrAddins.resize(m_arrAddins.size() + fetched);
            for (ULONG i = 0; i < fetched; ++i)
                LoadAddin(base + static_cast<int32_t>(i), batch[i]);
        } while (next == S_OK);
        releaseAll();
        for (const QString& held : newlyHeldBack) {
            CLSID clsid = GUID_NULL;
            GuidFromString(held, clsid);
            const QString text = HeldBackText(clsid);
            qWarning("%s", qPrintable(text));
            // Said once the start is over and the window is up: a box now would hold the start.
            const auto tell = [text] { AfxMessageBox(text, MB_OK | MB_ICONWARNING); };
            if (QCoreApplication::instance())
                QTimer::singleShot(0, QCoreApplication::instance(), tell);
            else
                tell();
        }
        return S_OK;
    } catch (...) {
        releaseAll();
        AfxMessageBox(QStringLiteral("Generic Error"));
        return E_FAIL;
    }
}

QStringList CAddinManager::ReadHeldBackAddins()
{
    CAppProfile& profile = AfxGetAppProfile();
    m_HeldBack = profile.GetProfileString(SettingsSection(), HeldBackEntry(), QString())
                     .split(u';', Qt::SkipEmptyParts);
    const QStringList marker = QString::fromLatin1(ReadLoadingMark()).split(u' ', Qt::SkipEmptyParts);
    if (marker.isEmpty() || IsOtherRunningStart(marker.value(1).toLongLong()))
        return {};
    // The last start ended while this add-in was being created or initialised.
    ::unlink(QFile::encodeName(LoadingMarkFile()).constData());
    CLSID clsid = GUID_NULL;
    if (!GuidFromString(marker[0], clsid))
        return {};
    const QString held = GuidToString(clsid);
    if (!m_HeldBack.contains(held, Qt::CaseInsensitive)) {
        m_HeldBack.append(held);
        profile.WriteProfileString(SettingsSection(), HeldBackEntry(), m_HeldBack.join(u';'));
    }
    return {held};
}

QString CAddinManager::LoadingMarkFile()
{
    return QFileInfo(RegistryHiveFile(HKEY_CURRENT_USER)).absolutePath() + QStringLiteral("/addin-loading");
}

bool CAddinManager::IsHeldBack(int32_t sessionId) const
{
    return IsValidSession(sessionId) &&
           m_HeldBack.contains(GuidToString(m_arrAddins[size_t(sessionId)].m_clsid), Qt::CaseInsensitive);
}

QString CAddinManager::RegisteredAddinName(REFCLSID clsid)
{
    CRegKey key;
    QString description;
    if (key.Open(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + GuidToString(clsid), KEY_READ) != ERROR_SUCCESS ||
        key.QueryStringValue(QString(), description) != ERROR_SUCCESS || description.isEmpty())
        return GuidToString(clsid);
    return description;
}

QString CAddinManager::HeldBackText(REFCLSID clsid)
{
    const QString classId = GuidToString(clsid);
    const QString registered = RegisteredAddinName(clsid);
    QStringList details;
    if (registered != classId)
        details << classId;
    if (const QString library = ComInprocServerPath(clsid); !library.isEmpty())
        details << library;
    QString name = registered != classId ? QStringLiteral("\"%1\"").arg(registered) : classId;
    if (!details.isEmpty())
        name += QStringLiteral(" (%1)").arg(details.join(QStringLiteral(", ")));
    return QStringLiteral("The add-in %1 ended the program while it was being loaded at the last start. It is not "
                          "loaded now; switch it back on in \"Addin Settings\" (Ctrl+T) once it is mended.")
        .arg(name);
}

void CAddinManager::LoadAddin(int32_t sessionId, REFCLSID clsid)
{
    if (m_HeldBack.contains(GuidToString(clsid), Qt::CaseInsensitive)) {
        CAddinInfo held;
        held.m_clsid = clsid;
        held.m_bLoaded = 0;
        m_arrAddins[size_t(sessionId)] = std::move(held);
        return;
    }
    // Named in the settings until the add-in is created and initialised: should it end
    // the program meanwhile, the next start knows which one it was.
    std::optional<CLoadingMarker> marker(std::in_place, clsid);
    IAddin* addin = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAddin, reinterpret_cast<void**>(&addin))) ||
        !addin) {
        CAddinInfo failed;
        failed.m_clsid = clsid;
        failed.m_bLoaded = 0;
        m_arrAddins[size_t(sessionId)] = std::move(failed);
        return;
    }
    CAddinInfo info;
    info.m_clsid = clsid;
    info.m_pAddin = addin;
    // Stored before Initialize: the add-in registers its user interface and
    // experiments from inside that call with its session ID.
    m_arrAddins[size_t(sessionId)] = std::move(info);
    try {
        VARIANT firstTime;
        VariantInit(&firstTime);
        firstTime.vt = VT_BOOL;
        firstTime.boolVal = VARIANT_TRUE;
        addin->Initialize(sessionId, m_pMainApplication, firstTime);
    } catch (...) {
        marker.reset();
        // An add-in that throws out of its initialisation is left out; the
        // ones after it still load. It is switched off before the message is
        // shown: the box runs the event loop, whose events must not reach it.
        CAddinInfo& record = m_arrAddins[size_t(sessionId)];
        record.m_bLoaded = 0;
        record.m_pAddin = nullptr;
        try {
            addin->Release();
        } catch (...) {
        }
        AfxMessageBox(QStringLiteral("Generic Error"));
    }
}

// ---- load settings ------------------------------------------------------------------

int32_t CAddinManager::LoadAddinSettings()
{
    try {
        CAppProfile& profile = AfxGetAppProfile();
        m_bLoadAllAdins = profile.GetProfileInt(SettingsSection(), QStringLiteral("LoadAllAdins"), 1);
        QStringList names;
        EnumRegistrySubKeys(m_strSettingsKey, QStringLiteral("Addin Manager"), names);
        if (!names.isEmpty()) {
            for (const QString& name : names)
                SetAddinLoadingInfo(name,
                                    profile.GetProfileInt(SettingsSection() + name, QStringLiteral("LoadAddin"), 1));
        } else {
            for (const CAddinInfo& info : m_arrAddins)
                SetAddinLoadingInfo(AddinSettingsName(info), info.m_bLoaded);
        }
        return m_bLoadAllAdins;
    } catch (...) {
        m_bLoadAllAdins = 0;
        return 0;
    }
}

BOOL CAddinManager::EnumRegistrySubKeys(const QString& parentKey, const QString& keyName, QStringList& names)
{
    try {
        HKEY key = nullptr;
        if (RegOpenKeyW(HKEY_CURRENT_USER, parentKey + u'\\' + keyName, &key) != ERROR_SUCCESS)
            return FALSE;
        QString name;
        for (DWORD index = 0; RegEnumKeyW(key, index, &name, kKeyNameBuffer) == ERROR_SUCCESS; ++index)
            names.append(name);
        RegCloseKey(key);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

void CAddinManager::SetAddinLoadingInfo(const QString& addinName, int32_t flag)
{
    bool found = false;
    for (CAddinLoadingInfo& entry : m_arrLoadingInfo) {
        if (entry.m_strAddinName.compare(addinName, Qt::CaseInsensitive) == 0) {
            entry.m_bLoadAddin = flag;
            found = true;
        }
    }
    if (!found)
        m_arrLoadingInfo.push_back({addinName, flag});
}

BOOL CAddinManager::SaveAddinSettings()
{
    try {
        CAppProfile& profile = AfxGetAppProfile();
        CRegistryBatch batch;
        profile.WriteProfileInt(SettingsSection(), QStringLiteral("LoadAllAdins"), m_bLoadAllAdins);
        // A held-back add-in the user switched on loads again from the next start.
        const qsizetype held = m_HeldBack.size();
        for (const CAddinInfo& info : m_arrAddins)
            if (info.m_bLoaded && !info.m_pAddin)
                m_HeldBack.removeIf([&](const QString& c) {
                    return c.compare(GuidToString(info.m_clsid), Qt::CaseInsensitive) == 0;
                });
        if (m_HeldBack.size() != held) {
            if (m_HeldBack.isEmpty())
                profile.DeleteProfileEntry(SettingsSection(), HeldBackEntry());
            else
                profile.WriteProfileString(SettingsSection(), HeldBackEntry(), m_HeldBack.join(u';'));
        }
        for (const CAddinInfo& info : m_arrAddins)
            profile.WriteProfileInt(SettingsSection() + AddinSettingsName(info), QStringLiteral("LoadAddin"),
                                    info.m_bLoaded);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL CAddinManager::SetAddinLoadState(const QString& addinName, int32_t flag)
{
    for (CAddinInfo& info : m_arrAddins) {
        if (info.m_strName == addinName) {
            info.m_bLoaded = flag;
            return TRUE;
        }
    }
    // An add-in without a customUI name is also found by its settings name.
    for (CAddinInfo& info : m_arrAddins) {
        if (info.m_strName.isEmpty() && !addinName.isEmpty() && AddinSettingsName(info) == addinName) {
            info.m_bLoaded = flag;
            return TRUE;
        }
    }
    return FALSE;
}

// ---- unloading ------------------------------------------------------------------------

BOOL CAddinManager::UnloadAllAddins()
{
    if (m_pMainApplication) {
        IMainApplication* app = m_pMainApplication;
        m_pMainApplication = nullptr;
        app->Release();
    }
    for (size_t i = 0; i < m_arrAddins.size(); ++i) {
        IAddin* addin = m_arrAddins[i].m_pAddin;
        if (!addin)
            continue;
        m_arrAddins[i].m_pAddin = nullptr;
        // One add-in that throws on the way out keeps none of the others from unloading.
        try {
            addin->Uninitialize(static_cast<LONG>(i));
        } catch (...) {
        }
        try {
            addin->Release();
        } catch (...) {
        }
    }
    m_arrAddins.clear();
    if (m_bComInitialized) {
        CoUninitialize();
        m_bComInitialized = false;
    }
    return TRUE;
}

// ---- records ----------------------------------------------------------------------------

CAddinInfo CAddinManager::GetAddinInfo(int32_t sessionId) const
{
    if (!IsValidSession(sessionId))
        AfxThrowInvalidArgException();
    return m_arrAddins[size_t(sessionId)];
}

BOOL CAddinManager::SetAddinInfo(int32_t sessionId, const CAddinInfo& info)
{
    if (!IsValidSession(sessionId))
        AfxThrowInvalidArgException();
    m_arrAddins[size_t(sessionId)] = info;
    return TRUE;
}

void CAddinManager::AddAddinMenuInfo(int32_t sessionId, const CAddinCommadInfo& info)
{
    if (!IsValidSession(sessionId))
        AfxThrowInvalidArgException();
    m_arrAddins[size_t(sessionId)].m_arrMenuCommands.push_back(info);
}

void CAddinManager::AddAddinRibbonInfo(int32_t sessionId, const CRibbonAddinCommandInfo& info)
{
    if (!IsValidSession(sessionId))
        AfxThrowInvalidArgException();
    m_arrAddins[size_t(sessionId)].m_arrRibbonCommands.push_back(info);
}

// ---- experiment groups -------------------------------------------------------------------

void CAddinManager::AddExperiment(int32_t sessionId, const QString& group, const QString& experiment)
{
    if (!IsValidSession(sessionId))
        return;
    auto& groups = m_arrAddins[size_t(sessionId)].m_arrExperimentGroups;
    for (CExperimentGroupInfo& g : groups) {
        if (g.m_strGroupName == group) {
            g.m_arrExperiments.append(experiment);
            return;
        }
    }
    groups.push_back({group, QStringList{experiment}});
}

BOOL CAddinManager::DeleteExperiment(int32_t sessionId, const QString& group, const QString& experiment)
{
    if (!IsValidSession(sessionId))
        return FALSE;
    for (CExperimentGroupInfo& g : m_arrAddins[size_t(sessionId)].m_arrExperimentGroups) {
        if (g.m_strGroupName != group)
            continue;
        const qsizetype at = g.m_arrExperiments.indexOf(experiment);
        if (at < 0)
            return FALSE;
        g.m_arrExperiments.removeAt(at);
        return TRUE;
    }
    return FALSE;
}

BOOL CAddinManager::DeleteExperimentGroup(int32_t sessionId, const QString& group)
{
    if (!IsValidSession(sessionId))
        return FALSE;
    auto& groups = m_arrAddins[size_t(sessionId)].m_arrExperimentGroups;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        if (it->m_strGroupName == group) {
            groups.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CAddinManager::DeleteAllExperimentGroups(int32_t sessionId)
{
    if (!IsValidSession(sessionId))
        return FALSE;
    m_arrAddins[size_t(sessionId)].m_arrExperimentGroups.clear();
    return TRUE;
}
