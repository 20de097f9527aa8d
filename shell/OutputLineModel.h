#pragma once
// The lines of one output list, kept compactly: UTF-8 in blocks of 1,024
// lines, every full block compressed. A run adds a line per step for as long
// as it lasts, so the list must cost little per line: a line is stored the
// moment it is added (no copy of it waits anywhere), the view is told of the
// lines added since it last looked in one insertion (Publish), full blocks
// are compressed on threads of their own rather than the user-interface
// thread, and lines are decompressed a block at a time only when the view
// shows them. What the blocks hold is charged to the run's memory budget.

#include "platform/threadmsg/RunMemory.h"

#include <QAbstractListModel>
#include <QByteArray>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class COutputLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kBlockLines = 1024;

    explicit COutputLineModel(QObject* parent = nullptr);
    ~COutputLineModel() override;

    // Rows the view knows of: the lines published so far.
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Stores a line at the end; the view learns of it at the next Publish.
    void Add(QStringView line);
    // Tells the view of every line stored since the last call, as one
    // insertion; false when there was none.
    bool Publish();
    // Adds the lines at the end and publishes them.
    // Removes every line, published or not.
    void Clear();
    // A stored line (published or not); empty outside them.
    QString Line(int row) const;
    // Waits until every full block handed to the pool is compressed and
    // stored as such (for the tests).
    void WaitForCompression();
    // The bytes the lines hold charged to the run's memory budget (for the tests).
    size_t ChargedBytes() const { return m_Charge.Bytes(); }

private:
    struct Block {
        QByteArray Bytes;           // the lines one after the other (compressed once Sealed)
        std::vector<uint32_t> Ends; // end offset of each line in the plain bytes
        bool Sealed = false;
    };
    struct Compressor;

    const QByteArray& PlainBytes(int blockIndex) const;
    void SealFullBlock();
    void TakeCompressed();

    std::vector<Block> m_Blocks;
    // Emptied storage of blocks since compressed, for the next blocks.
    std::vector<QByteArray> m_Spare;
    int m_nStored = 0;
    int m_nLines = 0;
    std::shared_ptr<Compressor> m_pCompressor;
    // The few blocks decompressed last (block index, bytes), newest first.
    mutable std::list<std::pair<int, QByteArray>> m_Cache;
    tvmem::CRunMemoryCharge m_Charge; // the blocks' and the spare storage's bytes
};
