// Saving and loading a document that holds 1,000 snapshots (ten groups of 100, each snapshot
// with two add-in settings), through the real file steps.
#include "core/TarvelinDoc.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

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

void BM_LoadDocument1000Snapshots(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.tvl"));
    {
        CTarvelinDoc doc;
        FillDocument(doc);
        if (!doc.OnSaveDocument(path))
            state.SkipWithError("save failed");
    }
    for (auto _ : state) {
        CTarvelinDoc doc;
        if (!doc.OnOpenDocument(path) || doc.SnapshotGroups.size() != 10)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc.SnapshotGroups.data());
    }
}
BENCHMARK(BM_LoadDocument1000Snapshots)->Unit(benchmark::kMillisecond);

} // namespace
