// One ray step: the cost the run's worker pays per point, apart from its pause.

#include "core/FerroElectroFluidProperty.h"
#include "core/LightSource.h"
#include "core/RayStep.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RayStep(benchmark::State& state)
{
    CRayStep step;
    CFerroElectroFluidProperty fluid(1);
    CLightSource light;
    vector p = step.ComputeNextPoint(vector(0, 0, 0), fluid, light, 1);
    const vector start = p;
    int n = 0;
    for (auto _ : state) {
        p = step.ComputeNextPoint(p, fluid, light, 1);
        benchmark::DoNotOptimize(p);
        if (++n == 1000) { // keep the ray in the range a run covers
            p = start;
            n = 0;
        }
    }
}
BENCHMARK(BM_RayStep);

} // namespace
