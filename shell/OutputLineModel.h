#pragma once
// The lines of one output list, kept compactly: UTF-8 in blocks of 256
// lines, every full block compressed. A run adds a line per step for as long
// as it lasts, so the list must cost little per line; lines are decompressed
// a block at a time only when the view shows them.

#include <QAbstractListModel>
#include <QByteArray>

#include <cstdint>
#include <list>
#include <vector>

class COutputLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kBlockLines = 256;

    explicit COutputLineModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Adds the lines at the end as one insertion.
    void Append(const QStringList& lines);
    void Clear();
    QString Line(int row) const;

private:
    struct Block {
        QByteArray Bytes;              // the lines one after the other (compressed once sealed)
        std::vector<uint32_t> Ends;    // end offset of each line in the plain bytes
        bool Sealed = false;
    };
    const QByteArray& PlainBytes(int blockIndex) const;

    std::vector<Block> m_Blocks;
    int m_nLines = 0;
    // The few blocks decompressed last (block index, bytes), newest first.
    mutable std::list<std::pair<int, QByteArray>> m_Cache;
};
