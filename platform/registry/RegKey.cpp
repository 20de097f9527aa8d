/*
 * Maps Win32-style registry calls and the CRegKey wrapper onto the in-memory hive trees reached
 * through tvreg::WithHive. A handle is either one of the three predefined root constants or a heap
 * HKEY__ holding a resolved KeyPath. PathOf turns either handle plus a subkey string into a full
 * path, and each call then looks that path up inside a WithHive callback, which runs under the
 * hive's lock. Handles store paths, not node pointers, so a key deleted after its handle was
 * opened shows up as ERROR_KEY_DELETED on the next access. Handles made by create or open are
 * freed by RegCloseKey, which CRegKey calls from Close and its destructor.
 */
#include "platform/registry/RegKey.h"

#include "platform/registry/RegistryStore.h"

#include <algorithm>
#include <initializer_list>

using tvreg::HiveId;
using tvreg::KeyPath;
using tvreg::Node;

// The object behind a non-root handle: the hive and segments the key resolved to when it was
// opened, already moved into the classes hive by Resolve when the path began with
// Software\Classes.
struct HKEY__ {
    KeyPath path;
};

namespace {

// Internal result of a create that found every key in place (nothing to save).
constexpr LONG ERROR_ALREADY_EXISTS_INTERNAL = -1;

// Maps the three predefined root constants to their hive. Any other handle, including a pointer
// made by NewHandle, gives false and leaves id unset.
bool RootOf(HKEY h, HiveId& id)
{
    if (h == HKEY_CLASSES_ROOT)
        id = HiveId::Classes;
    else if (h == HKEY_CURRENT_USER)
        id = HiveId::User;
    else if (h == HKEY_LOCAL_MACHINE)
        id = HiveId::Machine;
    else
        return false;
    return true;
}

// The full path of subKey below a handle; false for a bad handle.
bool PathOf(HKEY h, const QString& subKey, KeyPath& out)
{
    if (!h)
        return false;
    HiveId id;
    // A root has no segments of its own, so only subKey is resolved. Otherwise the handle's stored
    // segments are the base: a handle on Software\App plus "Sub\Key" gives Software\App\Sub\Key.
    if (RootOf(h, id)) {
        out = tvreg::Resolve(id, {}, subKey);
        return true;
    }
    out = tvreg::Resolve(h->path.hive, h->path.segments, subKey);
    return true;
}

// Walks the segments from root with case-insensitive Child lookups. An empty list gives root
// itself, and any missing step gives nullptr.
Node* Find(Node& root, const QStringList& segments)
{
    Node* n = &root;
    for (const QString& s : segments) {
        n = n->Child(s);
        if (!n)
            return nullptr;
    }
    return n;
}

// Runs fn on the node of an existing key.
LONG OnKey(HKEY h, const QString& subKey, bool write, const std::function<LONG(Node&)>& fn)
{
    KeyPath p;
    if (!PathOf(h, subKey, p))
        return ERROR_INVALID_HANDLE;
    // Only a non-root handle used with no subkey can have lost its key since it was opened, so
    // that case reports ERROR_KEY_DELETED. A missing path below a handle or a root is
    // ERROR_FILE_NOT_FOUND.
    const bool isHandle = subKey.isEmpty() && !(h == HKEY_CLASSES_ROOT || h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE);
    // fn's result is passed through WithHive, so on a write only ERROR_SUCCESS marks the hive
    // dirty and leads to a save.
    return tvreg::WithHive(p.hive, write, [&](Node& root) -> LONG {
        Node* n = Find(root, p.segments);
        if (!n)
            return isHandle ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
        return fn(*n);
    });
}

// The caller owns the handle and releases it with RegCloseKey.
HKEY NewHandle(const KeyPath& p)
{
    return new HKEY__{p};
}

} // namespace

// ---- Win32-shaped functions ----------------------------------------------------------

LONG RegCreateKeyExW(HKEY hKey, const QString& subKey, REGSAM, HKEY* phkResult, DWORD* disposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    KeyPath p;
    if (!PathOf(hKey, subKey, p))
        return ERROR_INVALID_HANDLE;
    // Depth and per-segment name length are checked on the full path, base segments included,
    // before the hive is locked, so an oversized request changes nothing.
    if (p.segments.size() > tvreg::kMaxKeyDepth)
        return ERROR_INVALID_PARAMETER;
    for (const QString& s : p.segments)
        if (s.size() > tvreg::kMaxKeyName)
            return ERROR_INVALID_PARAMETER;
    // The handle's own path, used to check that its key still exists. A root has no segments here,
    // so Find returns the hive root and the check passes.
    KeyPath base;
    PathOf(hKey, QString(), base);
    bool created = false;
    const LONG r = tvreg::WithHive(p.hive, true, [&](Node& root) -> LONG {
        // A handle whose key was deleted can't grow new keys.
        if (base.hive == p.hive && !Find(root, base.segments))
            return ERROR_KEY_DELETED;
        // Walks down from the root and adds each missing segment. AddChild stores a new name in
        // the case given here, while existing keys keep the case they already have.
        Node* n = &root;
        for (const QString& s : p.segments) {
            Node* c = n->Child(s);
            if (!c) {
                c = n->AddChild(s);
                created = true;
            }
            n = c;
        }
        // Nothing to save when every key was there already.
        return created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS_INTERNAL;
    });
    // The internal code counts as success here: the handle and disposition are still produced, but
    // WithHive did not mark the hive dirty for it.
    if (r != ERROR_SUCCESS && r != ERROR_ALREADY_EXISTS_INTERNAL)
        return r;
    // created is true if any segment was added, not only the last one. Creating A\B when only A
    // existed reports REG_CREATED_NEW_KEY.
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = NewHandle(p);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyW(HKEY hKey, const QString& subKey, HKEY* phkResult)
{
    return RegCreateKeyExW(hKey, subKey, KEY_ALL_ACCESS, phkResult, nullptr);
}

LONG RegOpenKeyExW(HKEY hKey, const QString& subKey, DWORD, REGSAM, HKEY* phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    KeyPath p;
    if (!PathOf(hKey, subKey, p))
        return ERROR_INVALID_HANDLE;
    // Read-only access: the hive may be reloaded from disk but is not saved. The handle is made
    // only after the key was found.
    const LONG r = tvreg::WithHive(p.hive, false,
                                   [&](Node& root) -> LONG { return Find(root, p.segments) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; });
    if (r != ERROR_SUCCESS)
        return r;
    *phkResult = NewHandle(p);
    return ERROR_SUCCESS;
}

LONG RegOpenKeyW(HKEY hKey, const QString& subKey, HKEY* phkResult)
{
    return RegOpenKeyExW(hKey, subKey, 0, KEY_ALL_ACCESS, phkResult);
}

LONG RegCloseKey(HKEY hKey)
{
    HiveId id;
    if (!hKey)
        return ERROR_INVALID_HANDLE;
    // Root constants were never allocated, so closing one succeeds without a delete.
    if (RootOf(hKey, id))
        return ERROR_SUCCESS;
    delete hKey;
    return ERROR_SUCCESS;
}

LONG RegEnumKeyW(HKEY hKey, DWORD index, QString* name, DWORD cchName)
{
    if (!name)
        return ERROR_INVALID_PARAMETER;
    // Enumerates the handle's own key. index selects by position in the children container, which
    // is ordered by upper-cased name, so each call advances index steps from the start.
    return OnKey(hKey, QString(), false, [&](Node& n) -> LONG {
        if (index >= n.children.size())
            return ERROR_NO_MORE_ITEMS;
        auto it = n.children.begin();
        std::advance(it, index);
        // cchName counts the terminating zero. A 5-character name needs cchName of at least 6, so
        // cchName 5 gives ERROR_MORE_DATA and leaves *name unchanged.
        if (cchName && static_cast<DWORD>(it->second->name.size()) + 1 > cchName)
            return ERROR_MORE_DATA;
        *name = it->second->name;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKeyW(HKEY hKey, const QString& subKey)
{
    KeyPath p;
    if (!PathOf(hKey, subKey, p))
        return ERROR_INVALID_HANDLE;
    // An empty path would name the hive root itself, which is never deleted.
    if (p.segments.isEmpty())
        return ERROR_ACCESS_DENIED;
    return tvreg::WithHive(p.hive, true, [&](Node& root) -> LONG {
        // The parent is looked up so that the child can be erased from its children, keyed by the
        // upper-cased name as AddChild stores it.
        Node* parent = Find(root, p.segments.mid(0, p.segments.size() - 1));
        Node* n = parent ? parent->Child(p.segments.last()) : nullptr;
        if (!n)
            return ERROR_FILE_NOT_FOUND;
        // Only subkeys block the delete; values alone do not.
        if (!n->children.empty())
            return ERROR_ACCESS_DENIED;
        parent->children.erase(p.segments.last().toUpper());
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteTreeW(HKEY hKey, const QString& subKey)
{
    KeyPath p;
    if (!PathOf(hKey, subKey, p))
        return ERROR_INVALID_HANDLE;
    return tvreg::WithHive(p.hive, true, [&](Node& root) -> LONG {
        // The second test catches an empty or separator-only subKey on a non-root handle.
        // p.segments then holds the handle's own path, and that key is emptied rather than
        // removed.
        if (p.segments.isEmpty() || subKey.split(u'\\', Qt::SkipEmptyParts).isEmpty()) {
            // Empties the key itself: values and subkeys.
            Node* n = Find(root, p.segments);
            if (!n)
                return ERROR_FILE_NOT_FOUND;
            n->children.clear();
            n->values.clear();
            return ERROR_SUCCESS;
        }
        Node* parent = Find(root, p.segments.mid(0, p.segments.size() - 1));
        if (!parent || !parent->Child(p.segments.last()))
            return ERROR_FILE_NOT_FOUND;
        // Erasing the child's owning pointer frees its whole subtree, which Node's destructor does
        // without recursion.
        parent->children.erase(p.segments.last().toUpper());
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY hKey, const QString& valueName)
{
    // Acts on the handle's own key. The name matches without regard to case, and the remaining
    // values keep their order.
    return OnKey(hKey, QString(), true, [&](Node& n) -> LONG {
        const int i = n.ValueIndex(valueName);
        if (i < 0)
            return ERROR_FILE_NOT_FOUND;
        n.values.erase(n.values.begin() + i);
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExW(HKEY hKey, const QString& valueName, RegValue* value)
{
    return OnKey(hKey, QString(), false, [&](Node& n) -> LONG {
        const int i = n.ValueIndex(valueName);
        if (i < 0)
            return ERROR_FILE_NOT_FOUND;
        // A null value only checks existence, which is how HasValue uses it.
        if (value)
            *value = n.values[static_cast<std::size_t>(i)].second;
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueExW(HKEY hKey, const QString& valueName, const RegValue& value)
{
    // The name length is checked before locking. The per-key value count limits only new names, so
    // overwriting an existing value succeeds even at the limit.
    if (valueName.size() > tvreg::kMaxValueName)
        return ERROR_INVALID_PARAMETER;
    return OnKey(hKey, QString(), true, [&](Node& n) -> LONG {
        const int i = n.ValueIndex(valueName);
        // An existing value keeps its position and the case of its stored name; only its type and
        // data are replaced.
        if (i >= 0)
            n.values[static_cast<std::size_t>(i)].second = value;
        else if (n.values.size() >= std::size_t(tvreg::kMaxValuesPerKey))
            return ERROR_INVALID_PARAMETER;
        else
            n.values.emplace_back(valueName, value);
        return ERROR_SUCCESS;
    });
}

// ---- CRegKey ----------------------------------------------------------------------------

LONG CRegKey::Create(HKEY parent, const QString& path, REGSAM samDesired, DWORD* disposition)
{
    HKEY h = nullptr;
    const LONG r = RegCreateKeyExW(parent, path, samDesired, &h, disposition);
    // The old handle is closed only once the new one exists, so a failed Create leaves the object
    // on its previous key.
    if (r == ERROR_SUCCESS) {
        Close();
        m_hKey = h;
    }
    return r;
}

LONG CRegKey::Open(HKEY parent, const QString& path, REGSAM samDesired)
{
    HKEY h = nullptr;
    const LONG r = RegOpenKeyExW(parent, path, 0, samDesired, &h);
    // As in Create, a failed Open keeps the current handle.
    if (r == ERROR_SUCCESS) {
        Close();
        m_hKey = h;
    }
    return r;
}

LONG CRegKey::Close()
{
    LONG r = ERROR_SUCCESS;
    // m_hKey is cleared whatever RegCloseKey returns, so the destructor never closes the same
    // handle twice.
    if (m_hKey)
        r = RegCloseKey(m_hKey);
    m_hKey = nullptr;
    return r;
}

LONG CRegKey::QueryValue(const QString& name, RegValue& value) const
{
    return RegQueryValueExW(m_hKey, name, &value);
}

namespace {

// Reads the value; ERROR_INVALID_DATA when it holds none of the given types.
LONG QueryOfType(const CRegKey& key, const QString& name, std::initializer_list<DWORD> types, RegValue& v)
{
    const LONG r = key.QueryValue(name, v);
    if (r != ERROR_SUCCESS)
        return r;
    // Matching is on the stored type only. A REG_EXPAND_SZ value satisfies QueryStringValue, but a
    // REG_DWORD one gives ERROR_INVALID_DATA with v still filled in.
    return std::find(types.begin(), types.end(), v.type) != types.end() ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

} // namespace

LONG CRegKey::QueryStringValue(const QString& name, QString& value) const
{
    RegValue v;
    const LONG r = QueryOfType(*this, name, {REG_SZ, REG_EXPAND_SZ}, v);
    if (r == ERROR_SUCCESS)
        value = v.text;
    return r;
}

LONG CRegKey::QueryDWORDValue(const QString& name, DWORD& value) const
{
    RegValue v;
    const LONG r = QueryOfType(*this, name, {REG_DWORD}, v);
    // Keeps the low 32 bits of the stored number.
    if (r == ERROR_SUCCESS)
        value = static_cast<DWORD>(v.number);
    return r;
}

LONG CRegKey::QueryQWORDValue(const QString& name, ULONGLONG& value) const
{
    RegValue v;
    const LONG r = QueryOfType(*this, name, {REG_QWORD}, v);
    if (r == ERROR_SUCCESS)
        value = v.number;
    return r;
}

LONG CRegKey::QueryBinaryValue(const QString& name, QByteArray& value) const
{
    RegValue v;
    const LONG r = QueryOfType(*this, name, {REG_BINARY}, v);
    if (r == ERROR_SUCCESS)
        value = v.bytes;
    return r;
}

LONG CRegKey::QueryMultiStringValue(const QString& name, QStringList& value) const
{
    RegValue v;
    const LONG r = QueryOfType(*this, name, {REG_MULTI_SZ}, v);
    if (r == ERROR_SUCCESS)
        value = v.texts;
    return r;
}

LONG CRegKey::SetValue(const QString& name, const RegValue& value)
{
    return RegSetValueExW(m_hKey, name, value);
}

LONG CRegKey::SetStringValue(const QString& name, const QString& value, DWORD type)
{
    RegValue v;
    // Any type other than REG_EXPAND_SZ is stored as REG_SZ.
    v.type = type == REG_EXPAND_SZ ? REG_EXPAND_SZ : REG_SZ;
    v.text = value;
    return SetValue(name, v);
}

LONG CRegKey::SetDWORDValue(const QString& name, DWORD value)
{
    RegValue v;
    v.type = REG_DWORD;
    v.number = value;
    return SetValue(name, v);
}

LONG CRegKey::SetQWORDValue(const QString& name, ULONGLONG value)
{
    RegValue v;
    v.type = REG_QWORD;
    v.number = value;
    return SetValue(name, v);
}

LONG CRegKey::SetBinaryValue(const QString& name, const QByteArray& value)
{
    RegValue v;
    v.type = REG_BINARY;
    v.bytes = value;
    return SetValue(name, v);
}

LONG CRegKey::SetMultiStringValue(const QString& name, const QStringList& value)
{
    RegValue v;
    v.type = REG_MULTI_SZ;
    v.texts = value;
    return SetValue(name, v);
}

LONG CRegKey::SetKeyValue(const QString& keyName, const QString& value, const QString& valueName)
{
    CRegKey sub;
    // The subkey is created as needed and closed when sub goes out of scope. With the default
    // empty valueName, the string becomes its default value.
    const LONG r = sub.Create(m_hKey, keyName);
    if (r != ERROR_SUCCESS)
        return r;
    return sub.SetStringValue(valueName, value);
}

LONG CRegKey::DeleteValue(const QString& name)
{
    return RegDeleteValueW(m_hKey, name);
}

LONG CRegKey::DeleteSubKey(const QString& name)
{
    return RegDeleteKeyW(m_hKey, name);
}

LONG CRegKey::RecurseDeleteKey(const QString& name)
{
    // An empty or separator-only name would make RegDeleteTreeW empty this key itself, so it is
    // refused here.
    if (name.split(u'\\', Qt::SkipEmptyParts).isEmpty())
        return ERROR_INVALID_PARAMETER;
    return RegDeleteTreeW(m_hKey, name);
}

LONG CRegKey::EnumKey(DWORD index, QString& name) const
{
    return RegEnumKeyW(m_hKey, index, &name);
}

LONG CRegKey::EnumValue(DWORD index, QString& name) const
{
    return OnKey(m_hKey, QString(), false, [&](Node& n) -> LONG {
        // Indexes values in the order they were added. The default value's empty name is returned
        // as it is.
        if (index >= n.values.size())
            return ERROR_NO_MORE_ITEMS;
        name = n.values[index].first;
        return ERROR_SUCCESS;
    });
}

QStringList CRegKey::SubKeyNames() const
{
    QStringList out;
    // OnKey's result is ignored, so a bad or deleted handle gives an empty list. Names come in
    // upper-cased-name order with their stored case.
    OnKey(m_hKey, QString(), false, [&](Node& n) -> LONG {
        for (const auto& [k, child] : n.children)
            out.append(child->name);
        return ERROR_SUCCESS;
    });
    return out;
}

QStringList CRegKey::ValueNames() const
{
    QStringList out;
    // Values come in the order they were added, the default value as an empty name.
    OnKey(m_hKey, QString(), false, [&](Node& n) -> LONG {
        for (const auto& [name, v] : n.values)
            out.append(name);
        return ERROR_SUCCESS;
    });
    return out;
}

bool CRegKey::HasValue(const QString& name) const
{
    // Any failure, including a bad handle, reads as false.
    return RegQueryValueExW(m_hKey, name, nullptr) == ERROR_SUCCESS;
}

// ---- batches and files ----------------------------------------------------------------------

CRegistryBatch::CRegistryBatch()
{
    // Only counts the batch. Each hive's file lock is taken by its first write inside the batch
    // and held until the batch ends.
    tvreg::BeginBatch();
}

CRegistryBatch::~CRegistryBatch()
{
    // The outermost batch across all threads writes every changed hive and releases its file lock.
    tvreg::EndBatch();
}

QString RegistryHiveFile(HKEY root)
{
    HiveId id;
    // Only the three roots have a file. HiveFile reads the environment on each call, so the result
    // follows changes to the XDG variables.
    if (!RootOf(root, id))
        return QString();
    return tvreg::HiveFile(id);
}

bool RegistryHiveRefused(HKEY root)
{
    HiveId id;
    // Refreshes from disk first when no batch holds the hive, so the answer reflects the file as
    // it is now.
    return RootOf(root, id) && tvreg::IsRefused(id);
}

QString RegistryTakeDamagedCopy(HKEY root)
{
    HiveId id;
    return RootOf(root, id) ? tvreg::TakeDamagedCopy(id) : QString();
}

void RegistryResetCache()
{
    // Hives held by a running batch are left alone.
    tvreg::ResetCache();
}
