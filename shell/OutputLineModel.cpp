#include "shell/OutputLineModel.h"

#include <QStringEncoder>
#include <QtEndian>
#include <QThreadPool>

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <new>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {
constexpr size_t kCachedBlocks = 4;
// Storage of compressed blocks kept for the blocks to come.
constexpr size_t kSpareBlocks = 8;

// The threads that compress the lists' blocks: two of their own, so that a
// run's flood of lines never occupies the global pool, whose threads Qt's
// own image work (painting the window) waits for.
QThreadPool& CompressionPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

// A block's lines packed as qCompress packs them at level 1 (the length,
// big-endian, then a zlib stream), so that qUncompress reads them back. The
// compressing thread keeps its deflate state and its output buffer from one
// block to the next: made and freed for every block, the quarter megabyte
// they take went back to the system each time, which cost this thread page
// faults and every processor that runs the program a flush of its address
// translations. A block of unusually long lines, whose output would not fit
// the kept buffer's limit, is packed by qCompress itself.
constexpr size_t kMaxKeptOutput = size_t(4) << 20;

QByteArray PackBlock(const QByteArray& plain)
{
    struct Packer {
        z_stream Stream{};
        bool Ready = false;
        std::vector<unsigned char> Out;
        Packer() { Ready = deflateInit(&Stream, 1) == Z_OK; }
        ~Packer()
        {
            if (Ready)
                deflateEnd(&Stream);
        }
    };
    thread_local Packer packer;
    if (!packer.Ready || plain.isEmpty())
        return qCompress(plain, 1);
    z_stream& z = packer.Stream;
    if (deflateReset(&z) != Z_OK)
        return qCompress(plain, 1);
    const size_t bound = deflateBound(&z, uLong(plain.size()));
    if (bound > kMaxKeptOutput)
        return qCompress(plain, 1);
    if (packer.Out.size() < bound)
        packer.Out.resize(bound);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = packer.Out.data();
    z.avail_out = uInt(packer.Out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        return qCompress(plain, 1);
    const size_t size = packer.Out.size() - z.avail_out;
    QByteArray packed(qsizetype(4 + size), Qt::Uninitialized);
    qToBigEndian(quint32(plain.size()), packed.data());
    std::memcpy(packed.data() + 4, packer.Out.data(), size);
    return packed;
}
} // namespace

// Shared with the pool's tasks, which may outlive the model. A Clear starts a
// new generation, so a block compressed for lines that are gone is dropped.
struct COutputLineModel::Compressor {
    std::mutex Lock;
    std::condition_variable Idle;
    uint64_t Generation = 0;
    int InFlight = 0;
    std::vector<std::pair<int, QByteArray>> Done; // block index, compressed bytes
};

COutputLineModel::COutputLineModel(QObject* parent)
    : QAbstractListModel(parent), m_pCompressor(std::make_shared<Compressor>())
{
}

COutputLineModel::~COutputLineModel()
{
    std::lock_guard guard(m_pCompressor->Lock);
    ++m_pCompressor->Generation;
    m_pCompressor->Done.clear();
}

int COutputLineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_nLines; }

QVariant COutputLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_nLines || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return Line(index.row());
}

void COutputLineModel::Add(QStringView line)
{
    if (m_Blocks.empty() || m_Blocks.back().Ends.size() == size_t(kBlockLines)) {
        SealFullBlock();
        // Blocks compressed meanwhile give back their storage for this one.
        TakeCompressed();
        m_Blocks.emplace_back();
        m_Blocks.back().Ends.reserve(kBlockLines);
        // The storage of a block compressed meanwhile, when there is one:
        // its pages are in use already, so filling it costs no page faults.
        qsizetype charged = 0; // a spare's storage is charged already
        if (!m_Spare.empty()) {
            m_Blocks.back().Bytes = std::move(m_Spare.back());
            m_Spare.pop_back();
            charged = m_Blocks.back().Bytes.capacity();
        }
        // Room for a block of lines like the one before (a run's reports are
        // much alike): the block is not copied as it fills.
        if (m_Blocks.size() > 1)
            m_Blocks.back().Bytes.reserve(m_Blocks[m_Blocks.size() - 2].Ends.back() * 9 / 8);
        m_Charge.Add(size_t(std::max<qsizetype>(m_Blocks.back().Bytes.capacity() - charged, 0)) +
                     m_Blocks.back().Ends.capacity() * sizeof(uint32_t));
    }
    Block& open = m_Blocks.back();
    // Encoded straight into the block: no copy of the line on the way.
    const qsizetype used = open.Bytes.size();
    const qsizetype needed = used + 3 * line.size();
    if (open.Bytes.capacity() < needed) {
        const qsizetype before = open.Bytes.capacity();
        open.Bytes.reserve(std::max(needed, 2 * open.Bytes.capacity()));
        m_Charge.Add(size_t(std::max<qsizetype>(open.Bytes.capacity() - before, 0)));
    }
    open.Bytes.resize(needed);
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    char* end = encoder.appendToBuffer(open.Bytes.data() + used, line);
    open.Bytes.truncate(end - open.Bytes.constData());
    open.Ends.push_back(uint32_t(open.Bytes.size()));
    ++m_nStored;
}

bool COutputLineModel::Publish()
{
    TakeCompressed();
    if (m_nLines == m_nStored)
        return false;
    beginInsertRows({}, m_nLines, m_nStored - 1);
    m_nLines = m_nStored;
    endInsertRows();
    return true;
}

void COutputLineModel::Clear()
{
    beginResetModel();
    {
        std::lock_guard guard(m_pCompressor->Lock);
        ++m_pCompressor->Generation;
        m_pCompressor->Done.clear();
    }
    m_Blocks.clear();
    m_Blocks.shrink_to_fit();
    m_Spare.clear();
    m_Cache.clear();
    m_Charge.Reset();
    m_nStored = 0;
    m_nLines = 0;
    endResetModel();
}

void COutputLineModel::SealFullBlock()
{
    if (m_Blocks.empty())
        return;
    Block& full = m_Blocks.back();
    full.Ends.shrink_to_fit();
    // The pool compresses a shared copy; the lines stay readable as they are
    // until the compressed bytes replace them.
    const QByteArray plain = full.Bytes;
    const int index = int(m_Blocks.size()) - 1;
    uint64_t generation = 0;
    {
        std::lock_guard guard(m_pCompressor->Lock);
        generation = m_pCompressor->Generation;
        ++m_pCompressor->InFlight;
    }
    auto task = [compressor = m_pCompressor, generation, index, plain = QByteArray(plain)]() mutable {
        // Memory that runs out here must not leave the pool's thread (that
        // would end the program): the block then stays as it is, its lines
        // readable, and the run that fills the list is told to end.
        QByteArray packed;
        bool packedWhole = false;
        try {
            packed = PackBlock(plain);
            packed.squeeze();
            packedWhole = true;
        } catch (const std::bad_alloc&) {
            packed = QByteArray();
            tvmem::RunMemory().MarkOutOfMemory();
        }
        // Let go of the lines before the model may: this thread then never
        // frees what the user-interface thread allocated (the allocator
        // would make the two wait for each other).
        plain = QByteArray();
        std::lock_guard guard(compressor->Lock);
        if (packedWhole && compressor->Generation == generation) {
            try {
                compressor->Done.emplace_back(index, std::move(packed));
            } catch (const std::bad_alloc&) {
                tvmem::RunMemory().MarkOutOfMemory();
            }
        }
        --compressor->InFlight;
        compressor->Idle.notify_all();
    };
    try {
        CompressionPool().start(std::move(task));
    } catch (const std::bad_alloc&) {
        // The block stays as it is, uncompressed.
        tvmem::RunMemory().MarkOutOfMemory();
        std::lock_guard guard(m_pCompressor->Lock);
        --m_pCompressor->InFlight;
        m_pCompressor->Idle.notify_all();
    }
}

void COutputLineModel::TakeCompressed()
{
    std::vector<std::pair<int, QByteArray>> done;
    {
        std::lock_guard guard(m_pCompressor->Lock);
        done.swap(m_pCompressor->Done);
    }
    for (auto& [index, packed] : done) {
        Block& block = m_Blocks[size_t(index)];
        m_Charge.Add(size_t(packed.capacity()));
        QByteArray plain = std::exchange(block.Bytes, std::move(packed));
        block.Sealed = true;
        // The compressing thread has let go of its share: the storage is
        // kept (and stays charged) for a block to come.
        if (plain.isDetached() && m_Spare.size() < kSpareBlocks) {
            plain.resize(0);
            m_Spare.push_back(std::move(plain));
        } else {
            m_Charge.Remove(size_t(plain.capacity()));
        }
    }
}

void COutputLineModel::WaitForCompression()
{
    {
        std::unique_lock wait(m_pCompressor->Lock);
        m_pCompressor->Idle.wait(wait, [this] { return m_pCompressor->InFlight == 0; });
    }
    TakeCompressed();
}

const QByteArray& COutputLineModel::PlainBytes(int blockIndex) const
{
    const Block& block = m_Blocks[size_t(blockIndex)];
    if (!block.Sealed)
        return block.Bytes;
    for (auto it = m_Cache.begin(); it != m_Cache.end(); ++it) {
        if (it->first == blockIndex) {
            m_Cache.splice(m_Cache.begin(), m_Cache, it);
            return m_Cache.front().second;
        }
    }
    m_Cache.emplace_front(blockIndex, qUncompress(block.Bytes));
    if (m_Cache.size() > kCachedBlocks)
        m_Cache.pop_back();
    return m_Cache.front().second;
}

QString COutputLineModel::Line(int row) const
{
    if (row < 0 || row >= m_nStored)
        return {};
    const int blockIndex = row / kBlockLines;
    const size_t within = size_t(row % kBlockLines);
    const Block& block = m_Blocks[size_t(blockIndex)];
    const QByteArray& bytes = PlainBytes(blockIndex);
    const uint32_t begin = within == 0 ? 0 : block.Ends[within - 1];
    return QString::fromUtf8(bytes.constData() + begin, qsizetype(block.Ends[within] - begin));
}
