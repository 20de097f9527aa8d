// One ray step: the cost the run's worker pays per point, apart from its pause, next to a bare
// loop of the same math on plain floats and doubles (no point objects, no step record class).
// The goal is a ratio: BM_RayStep at most 1.1 times BM_BareRayStep.

#include "core/FerroElectroFluidProperty.h"
#include "core/LightSource.h"
#include "core/RayStep.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int kRestartEvery = 1000; // keep the ray in the range a run covers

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
        if (++n == kRestartEvery) {
            p = start;
            n = 0;
        }
    }
}
BENCHMARK(BM_RayStep);

// The same computation written out by hand: the reference the real step is measured against.
// Kept out of line like the real step, which lives in another library. It is kept equal to
// core/RayStep.cpp by SameAsRayStep: before it is timed, the points and records of a run's
// worth of steps of both must agree to the bit, or the benchmark stops with an error.
struct Point {
    float x, y, z;
};

struct Record {
    Point current, next;
    double d1, d2, Er1, Er2, Ur1, Ur2, n1, n2, r1, r2, t1, t2, p1, p2;
};

double Dist(Point a, Point b)
{
    const float dy = a.y - b.y, dx = a.x - b.x, dz = a.z - b.z;
    double sum = std::pow(double(dy), 2.0);
    sum += std::pow(double(dx), 2.0);
    sum += std::pow(double(dz), 2.0);
    return std::sqrt(sum);
}

Point At(double t, double p, double r)
{
    return {float(std::cos(t) * (std::sin(p) * r)), float(std::sin(t) * (std::sin(p) * r)), float(std::cos(p) * r)};
}

[[gnu::noinline]] Point BareStep(Point P, const CFerroElectroFluidProperty& m, const CLightSource& light, int geometry, Record& s)
{
    constexpr double kPi = 3.14159, kTwoPi = 6.28318, k = 0.001;
    const Point O{1, 1, 1}, C{0, 0, 0};
    s.d1 = Dist(O, P);
    s.current = P;
    const Point Q0{P.x + float(m.SimulationStepX), P.y + float(m.SimulationStepY), P.z + float(m.SimulationStepZ)};
    s.next = Q0;
    s.d2 = Dist(O, Q0);
    if (P.x == 0 && P.y == 0 && P.z == 0)
        return At(light.XYPlaneAngle * kPi / 180, light.XYPlaneZAngle * kPi / 180, Dist(C, Q0));
    Point next{0, 0, 0};
    if (geometry == 1 || geometry == 2) {
        const double a = (m.ScreenMappingFactor * s.d1) * k, b = (m.ScreenMappingFactor * s.d2) * k;
        if (m.ChargeDensity > 0) {
            const double q = m.ChargeDensity / (m.VolConcentration * m.ElectricPolarization / 100);
            s.Er1 = 1 / ((q + q) * kPi * a - 1) + 1;
            s.Er2 = 1 / ((q + q) * kPi * b - 1) + 1;
        } else {
            s.Er1 = s.Er2 = m.RelativePermittivity;
        }
        const double I = k * m.Current, mm = m.VolConcentration * m.MagneticMoment / 100;
        if (I > 0) {
            s.Ur1 = a * kTwoPi * mm / I + 1;
            s.Ur2 = b * kTwoPi * mm / I + 1;
        } else {
            s.Ur1 = s.Ur2 = m.RelativePermeability;
        }
        s.n1 = std::sqrt(s.Ur1 * s.Er1);
        s.n2 = std::sqrt(s.Ur2 * s.Er2);
        s.r1 = Dist(C, P);
        s.r2 = Dist(C, Q0);
        const double t1 = double(std::atan(P.y / P.x));
        const double p1 = std::acos(double(P.z) / s.r1);
        const double t2 = std::asin(std::sin(t1) * s.n1 / s.n2);
        const double p2 = std::acos(double(Q0.z) / s.r2);
        s.t1 = t1 * 180 / kPi;
        s.t2 = t2 * 180 / kPi;
        s.p1 = p1 * 180 / kPi;
        s.p2 = p2 * 180 / kPi;
        next = At(t2, p2, s.r2);
    }
    s.next = next;
    return next;
}

// Equal to the bit (NaNs included).
template <class T>
bool Same(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Whether kRestartEvery steps of the hand copy give the real step's points and records.
bool SameAsRayStep(const CFerroElectroFluidProperty& fluid, const CLightSource& light)
{
    CRayStep step;
    Record record{};
    vector p(0, 0, 0);
    Point q{0, 0, 0};
    for (int n = 0; n < kRestartEvery; ++n) {
        p = step.ComputeNextPoint(p, fluid, light, 1);
        q = BareStep(q, fluid, light, 1, record);
        const CPCLayerPropertyInfo& s = step.m_StepInfo;
        if (!Same(p.x, q.x) || !Same(p.y, q.y) || !Same(p.z, q.z) || !Same(s.d1, record.d1) ||
            !Same(s.d2, record.d2))
            return false;
        // The launch from the origin leaves the rest of the record as it was.
        if (n > 0 && (!Same(s.n1, record.n1) || !Same(s.n2, record.n2) || !Same(s.t2, record.t2) ||
                      !Same(s.p2, record.p2)))
            return false;
    }
    return true;
}

void BM_BareRayStep(benchmark::State& state)
{
    CFerroElectroFluidProperty fluid(1);
    CLightSource light;
    if (!SameAsRayStep(fluid, light)) {
        state.SkipWithError("the bare loop no longer computes what core/RayStep.cpp does");
        return;
    }
    Record record{};
    Point p = BareStep(Point{0, 0, 0}, fluid, light, 1, record);
    const Point start = p;
    int n = 0;
    for (auto _ : state) {
        p = BareStep(p, fluid, light, 1, record);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(record);
        if (++n == kRestartEvery) {
            p = start;
            n = 0;
        }
    }
}
BENCHMARK(BM_BareRayStep);

} // namespace
