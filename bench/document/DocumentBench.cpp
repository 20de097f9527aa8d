// Saving and loading a document that holds 1,000 snapshots (ten groups of 100, each snapshot
// with two add-in settings), through the real file steps, next to the bare references in the
// same run: a raw read of the file's bytes, and a raw atomic write of the same bytes (temporary
// file, write, fdatasync, close, rename). Goals: load at most 5 times the raw read, save at
// most 2 times the raw atomic write.
#include "core/TarvelinDoc.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

void FillDocument(CTarvelinDoc& doc)
{
    doc.OnNewDocument();
    doc.SimulationSettings.ExperimentNotes = QString(2000, QLatin1Char('n'));
    for (int p = 0; p < 2; ++p) {
        auto item = std::make_unique<CPluginData>();
        item->PluginName = QStringLiteral("Addin%1").arg(p);
        item->LookupKey = item->PluginName + QStringLiteral("Key");
        item->Value = QString(64, QLatin1Char('v'));
        doc.PluginDataList.push_back(std::move(item));
    }
    for (int i = 0; i < 1000; ++i)
        doc.AddSnapshot(QStringLiteral("Group %1").arg(i / 100), QStringLiteral("Snapshot %1").arg(i));
}

// A saved 1,000-snapshot document, made once.
const QString& SavedDocument()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("bench.tvl"));
        CTarvelinDoc doc;
        FillDocument(doc);
        doc.OnSaveDocument(p);
        return p;
    }();
    return path;
}

void BM_SaveDocument1000Snapshots(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.tvl"));
    CTarvelinDoc doc;
    FillDocument(doc);
    for (auto _ : state) {
        if (!doc.OnSaveDocument(path))
            state.SkipWithError("save failed");
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_SaveDocument1000Snapshots)->Unit(benchmark::kMillisecond);

void BM_RawAtomicWrite(benchmark::State& state)
{
    QFile saved(SavedDocument());
    saved.open(QIODevice::ReadOnly);
    const QByteArray bytes = saved.readAll();
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("bench.tvl")));
    const QByteArray temp = path + ".tmp";
    for (auto _ : state) {
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fdatasync(fd) != 0
            || ::close(fd) != 0 || std::rename(temp.constData(), path.constData()) != 0)
            state.SkipWithError("raw write failed");
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_RawAtomicWrite)->Unit(benchmark::kMillisecond);

void BM_LoadDocument1000Snapshots(benchmark::State& state)
{
    const QString path = SavedDocument();
    for (auto _ : state) {
        CTarvelinDoc doc;
        if (!doc.OnOpenDocument(path) || doc.SnapshotGroups.size() != 10)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc.SnapshotGroups.data());
    }
}
BENCHMARK(BM_LoadDocument1000Snapshots)->Unit(benchmark::kMillisecond);

void BM_RawRead(benchmark::State& state)
{
    const QString path = SavedDocument();
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("raw read failed");
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

} // namespace
