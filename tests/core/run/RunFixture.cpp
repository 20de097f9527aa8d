#include "RunFixture.h"

#include "platform/com/SafeArray.h"

#include <QtCore/qtestsupport_core.h>

STDMETHODIMP FakeGraph::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*)
{
    Calls.push_back(id);
    if (id != 2 || flags != DISPATCH_METHOD || !params || params->cArgs != 1)
        return E_NOTIMPL;
    const VARIANT& v = params->rgvarg[0];
    ChartData data;
    if (v.vt == (VT_ARRAY | VT_R8) && SafeArrayGetDim(v.parray) == 2) {
        LONG l1 = 0, u1 = 0, l2 = 0, u2 = 0;
        SafeArrayGetLBound(v.parray, 1, &l1);
        SafeArrayGetUBound(v.parray, 1, &u1);
        SafeArrayGetLBound(v.parray, 2, &l2);
        SafeArrayGetUBound(v.parray, 2, &u2);
        data.Lower1 = l1;
        data.Lower2 = l2;
        data.Columns = u2 - l2 + 1;
        for (LONG i = l1; i <= u1; ++i) {
            double x = 0, y = 0;
            LONG ix[2] = {i, l2};
            SafeArrayGetElement(v.parray, ix, &x);
            LONG iy[2] = {i, l2 + 1};
            SafeArrayGetElement(v.parray, iy, &y);
            data.Rows.emplace_back(x, y);
        }
    }
    CComPtr<IChartRowSource> rows;
    if (v.vt == VT_UNKNOWN && v.punkVal &&
        SUCCEEDED(v.punkVal->QueryInterface(IID_IChartRowSource, reinterpret_cast<void**>(&rows)))) {
        const size_t n = rows->RowCount();
        std::vector<double> x(n), y(n);
        rows->CopyRows(0, n, x.data(), y.data());
        data.Key = rows->Key();
        for (size_t i = 0; i < n; ++i)
            data.Rows.emplace_back(x[i], y[i]);
    }
    Received.push_back(std::move(data));
    return S_OK;
}

bool FakeOutputHost::CreateGraphs(int32_t count, int32_t type)
{
    Calls << QString("CreateGraphs %1 %2").arg(count).arg(type);
    if (FailInCreateGraphs)
        FailInCreateGraphs();
    m_Frame.MakeGraphs(count);
    return true;
}

bool PumpUntil(const std::function<bool()>& pred, int ms)
{
    return QTest::qWaitFor(pred, ms);
}
