#include "shell/OutputLineModel.h"

namespace {
constexpr size_t kCachedBlocks = 4;
}

COutputLineModel::COutputLineModel(QObject* parent) : QAbstractListModel(parent) {}

int COutputLineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_nLines; }

QVariant COutputLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_nLines || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return Line(index.row());
}

void COutputLineModel::Append(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    beginInsertRows({}, m_nLines, m_nLines + int(lines.size()) - 1);
    for (const QString& line : lines) {
        if (m_Blocks.empty() || m_Blocks.back().Ends.size() == size_t(kBlockLines)) {
            if (!m_Blocks.empty()) {
                Block& full = m_Blocks.back();
                full.Bytes = qCompress(full.Bytes, 1);
                full.Bytes.squeeze();
                full.Ends.shrink_to_fit();
                full.Sealed = true;
            }
            m_Blocks.emplace_back();
            m_Blocks.back().Ends.reserve(kBlockLines);
        }
        Block& open = m_Blocks.back();
        open.Bytes.append(line.toUtf8());
        open.Ends.push_back(uint32_t(open.Bytes.size()));
        ++m_nLines;
    }
    endInsertRows();
}

void COutputLineModel::Clear()
{
    beginResetModel();
    m_Blocks.clear();
    m_Blocks.shrink_to_fit();
    m_Cache.clear();
    m_nLines = 0;
    endResetModel();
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
    if (row < 0 || row >= m_nLines)
        return {};
    const int blockIndex = row / kBlockLines;
    const size_t within = size_t(row % kBlockLines);
    const Block& block = m_Blocks[size_t(blockIndex)];
    const QByteArray& bytes = PlainBytes(blockIndex);
    const uint32_t begin = within == 0 ? 0 : block.Ends[within - 1];
    return QString::fromUtf8(bytes.constData() + begin, qsizetype(block.Ends[within] - begin));
}
