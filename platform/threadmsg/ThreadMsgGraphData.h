#pragma once
// Data block of the graph-data code (7): the 0-based index of a hosted graph
// and the chart data for it: a VARIANT holding a two-dimensional SAFEARRAY
// of doubles, or, from a run, an IChartRowSource of all its points so far.
// The block owns the VARIANT and clears it when freed.

#include "platform/com/Variant.h"
#include "platform/threadmsg/ThreadMsgData.h"

#include <cstdint>

class CThreadMsgGraphData final : public CThreadMsgData {
public:
    explicit CThreadMsgGraphData(int32_t graphIndex) : GraphIndex(graphIndex) { VariantInit(&ChartData); }
    ~CThreadMsgGraphData() override { VariantClear(&ChartData); }
    CThreadMsgGraphData(const CThreadMsgGraphData&) = delete;
    CThreadMsgGraphData& operator=(const CThreadMsgGraphData&) = delete;

    int32_t GraphIndex;
    VARIANT ChartData;
};
