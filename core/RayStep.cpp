/*
 * Computes one step of the ray using plain float points. It adds the material's step sizes to the
 * current point to form a trial point. It then turns the distances of both points from O, scaled
 * by the mapping factor, into permittivity, permeability and refractive indexes. Snell's law bends
 * only the azimuth; the result is rebuilt from spherical coordinates at the trial point's radius
 * and polar angle. Every intermediate value is stored in m_StepInfo, with angles in degrees. A
 * point exactly at the origin instead launches the ray along the light source's angles.
 */
#include "core/RayStep.h"

#include "core/FerroElectroFluidProperty.h"
#include "core/LightSource.h"

#include <cmath>

namespace {
// The program's own approximations of pi and 2 pi; the results depend on them.
constexpr double kPi = 3.14159;
constexpr double kTwoPi = 6.28318;
constexpr double kMilli = 0.001;

// The step works on plain co-ordinates; a counted vector is made only for the point it returns.
struct Point {
    float x, y, z;
};

Point PointOf(const vector& v) { return {v.x, v.y, v.z}; }

void Assign(vector& to, const Point& p)
{
    to.x = p.x;
    to.y = p.y;
    to.z = p.z;
}

// Example: a = (1,1,1) and b = (0,0,0) give a sum of 3 and a distance of about 1.732. Reordering
// the y, x, z additions can change the last bits of the result.
double DistanceOf(const Point& a, const Point& b)
{
    const float dy = a.y - b.y;
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    double sum = std::pow(static_cast<double>(dy), 2.0);
    sum += std::pow(static_cast<double>(dx), 2.0);
    sum += std::pow(static_cast<double>(dz), 2.0);
    return std::sqrt(sum);
}

#if defined(__x86_64__) || defined(__i386__)
// The AVX target attribute applies to this function alone, so the rest of the file does not
// require AVX. The function is called only after the CPU reports AVX, because vzeroupper cannot
// execute without it.
__attribute__((target("avx"))) void ZeroUpperHalves() { __builtin_ia32_vzeroupper(); }
bool HasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}
#endif

// Converts spherical coordinates to Cartesian: t is the azimuth in the XY plane, p is the angle
// from +z and r is the radius. Example: t = 0, p = 90·kPi/180 and r = 2 give about (2, 0,
// 0.0000053); z is not exactly 0 because kPi is an approximation.
Point PointAt(double t, double p, double r)
{
    return {static_cast<float>(std::cos(t) * (std::sin(p) * r)), static_cast<float>(std::sin(t) * (std::sin(p) * r)),
            static_cast<float>(std::cos(p) * r)};
}
} // namespace

CRayStep::CRayStep() : m_ConductorPoint(1.0f, 1.0f, 1.0f), m_OriginPoint(0.0f, 0.0f, 0.0f) {}

double CRayStep::Distance(const vector& a, const vector& b) { return DistanceOf(PointOf(a), PointOf(b)); }

void CRayStep::ClearWideRegisterState()
{
#if defined(__x86_64__) || defined(__i386__)
    // The function-local static makes the CPU query run once, on the first call.
    static const bool avx = HasAvx();
    if (avx)
        ZeroUpperHalves();
#endif
}

vector CRayStep::ComputeNextPoint(const vector& pointP, const CFerroElectroFluidProperty& material,
                                  const CLightSource& lightSource, int32_t geometryType)
{
    ClearWideRegisterState();
    CPCLayerPropertyInfo& info = m_StepInfo;
    const Point P = PointOf(pointP);
    const Point O = PointOf(m_ConductorPoint);
    const Point C = PointOf(m_OriginPoint);
    info.d1 = DistanceOf(O, P);
    Assign(info.CurrentPoint, P);

    const Point Q0{P.x + static_cast<float>(material.SimulationStepX), P.y + static_cast<float>(material.SimulationStepY),
                   P.z + static_cast<float>(material.SimulationStepZ)};
    // NextPoint holds the trial point here. On the launch path it stays that way; otherwise it is
    // overwritten with the bent point below.
    Assign(info.NextPoint, Q0);
    info.d2 = DistanceOf(O, Q0);

    // A step from the origin launches the ray; the record keeps the trial point
    // and the previous step's values.
    if (P.x == 0.0f && P.y == 0.0f && P.z == 0.0f) {
        // Example: P = (0,0,0) with a step of (1,0,0) gives r = 1. With XYPlaneZAngle 90 and
        // XYPlaneAngle 0, the launch point is about (1, 0, 0).
        const double r = DistanceOf(C, Q0);
        const double p = lightSource.XYPlaneZAngle * kPi / 180.0;
        const double t = lightSource.XYPlaneAngle * kPi / 180.0;
        const Point launch = PointAt(t, p, r);
        return vector(launch.x, launch.y, launch.z);
    }

    Point next{0.0f, 0.0f, 0.0f};
    // For any other geometry the result stays (0,0,0), and the record's indexes, radii and angles
    // keep the previous step's values.
    if (geometryType == 1 || geometryType == 2) {
        const double F = material.ScreenMappingFactor;
        const double a = (F * info.d1) * kMilli;
        const double b = (F * info.d2) * kMilli;

        if (material.ChargeDensity > 0.0) {
            const double q =
                material.ChargeDensity / (material.VolConcentration * material.ElectricPolarization / 100.0);
            // Example: q = 1 and a = 1 give Er1 = 1/(6.28318 − 1) + 1 ≈ 1.189. A charge density of
            // zero or less uses the material's fixed permittivity for both points.
            info.Er1 = 1.0 / ((q + q) * kPi * a - 1.0) + 1.0;
            info.Er2 = 1.0 / ((q + q) * kPi * b - 1.0) + 1.0;
        } else {
            info.Er1 = info.Er2 = material.RelativePermittivity;
        }

        const double I = kMilli * material.Current;
        const double m = material.VolConcentration * material.MagneticMoment / 100.0;
        if (I > 0.0) {
            // Permeability grows linearly with the scaled distance: Ur = a·2π·m/I + 1. A current
            // of zero or less uses the fixed permeability.
            info.Ur1 = a * kTwoPi * m / I + 1.0;
            info.Ur2 = b * kTwoPi * m / I + 1.0;
        } else {
            info.Ur1 = info.Ur2 = material.RelativePermeability;
        }

        info.n1 = std::sqrt(info.Ur1 * info.Er1);
        info.n2 = std::sqrt(info.Ur2 * info.Er2);
        info.r1 = DistanceOf(C, P);
        info.r2 = DistanceOf(C, Q0);

        // The ratio and atan are computed in float, so t1 always lies within (−90°, 90°) whatever
        // the sign of x.
        const double t1 = static_cast<double>(std::atan(P.y / P.x));
        const double p1 = std::acos(static_cast<double>(P.z) / info.r1);
        // Snell's law: sin t2 = sin t1 · n1/n2. When that product exceeds ±1, asin yields NaN,
        // which then carries into the returned point.
        const double t2 = std::asin(std::sin(t1) * info.n1 / info.n2);
        const double p2 = std::acos(static_cast<double>(Q0.z) / info.r2);

        info.t1 = t1 * 180.0 / kPi;
        info.t2 = t2 * 180.0 / kPi;
        info.p1 = p1 * 180.0 / kPi;
        info.p2 = p2 * 180.0 / kPi;

        // Only the azimuth changes; the trial point's radius and polar angle are kept.
        next = PointAt(t2, p2, info.r2);
    }
    Assign(info.NextPoint, next);
    return vector(next.x, next.y, next.z);
}
