#pragma once
// The hives behind RegKey.h: in-memory trees loaded from and saved to their
// files. Internal to the registry library.

#include "platform/registry/RegKey.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tvreg {

// Sizes beyond these count as damage in a file and are refused when a key or value is made:
// they keep reading and writing a hive bounded (every line of the file holds its key's full path).
constexpr int kMaxKeyName = 255;       // characters of one key name
constexpr int kMaxKeyDepth = 512;      // key levels below a hive's root
constexpr int kMaxValueName = 16383;   // characters of a value name
constexpr int kMaxValuesPerKey = 65536;
// A hive file larger than this is not one the program wrote (its values are a few kilobytes).
constexpr qint64 kMaxHiveBytes = qint64(64) << 20;

struct Node {
    Node() = default;
    Node(Node&&) = default;
    Node& operator=(Node&&) = default;
    ~Node(); // frees the subtree without recursion: a tree may be deep

    QString name;
    std::map<QString, std::unique_ptr<Node>> children;  // by upper-case name: the enumeration order
    std::vector<std::pair<QString, RegValue>> values;   // creation order

    Node* Child(const QString& name) const;
    Node* AddChild(const QString& name);
    int ValueIndex(const QString& name) const;
};

enum class HiveId { Classes = 0, User = 1, Machine = 2 };

// What a key handle names: a hive and the path below its root.
struct KeyPath {
    HiveId hive = HiveId::User;
    QStringList segments;
};

// Splits "a\b\\c\" into segments and maps "Software\Classes" of the user and
// machine hives onto the classes hive.
KeyPath Resolve(HiveId hive, const QStringList& base, const QString& subKey);

// Runs fn with the hive's tree, fresh from disk. With write = true the change
// is saved (or, inside a batch, kept until the batch ends); fn returns the
// result code and a change is saved only when it returns ERROR_SUCCESS.
LONG WithHive(HiveId hive, bool write, const std::function<LONG(Node& root)>& fn);

QString HiveFile(HiveId hive);
// Whether the hive's file is refused (not a regular file, over kMaxHiveBytes, or unreadable):
// the hive is then empty and every write fails.
bool IsRefused(HiveId hive);
// Where the hive's file was copied aside because it was damaged, once: empty after that, and when
// no damaged file was read.
QString TakeDamagedCopy(HiveId hive);
void BeginBatch();
void EndBatch();
void ResetCache();

// The file format, exposed for tests of damaged files.
QByteArray Serialize(const Node& root);
// Reads every readable line (a damaged line is skipped, and with a damaged
// key line its values); false when the data were damaged or cut short.
bool Parse(const QByteArray& data, Node& root);

} // namespace tvreg
