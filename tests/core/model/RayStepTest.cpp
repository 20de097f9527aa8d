#include "core/ElectroFluidProperty.h"
#include "core/FerroElectroFluidProperty.h"
#include "core/LightSource.h"
#include "core/RayStep.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159;

class RayStepTest : public ::testing::Test {
protected:
    CRayStep step;
    CFerroElectroFluidProperty fluid{1};
    CLightSource light;
};

TEST_F(RayStepTest, FirstStepLaunchesAlongTheLightSourceAngles)
{
    // Values of an earlier run stay in the record: a first step does not touch them.
    step.m_StepInfo.Er1 = 11;
    step.m_StepInfo.p2 = 22;
    const vector q = step.ComputeNextPoint(vector(0, 0, 0), fluid, light, 1);

    const double r = std::sqrt(3.0 * std::pow(double(0.01f), 2.0));
    EXPECT_NEAR(r, 0.0173205, 1e-7);
    const double t = 35 * kPi / 180, p = 45 * kPi / 180;
    EXPECT_FLOAT_EQ(q.x, float(std::cos(t) * std::sin(p) * r));
    EXPECT_FLOAT_EQ(q.y, float(std::sin(t) * std::sin(p) * r));
    EXPECT_FLOAT_EQ(q.z, float(std::cos(p) * r));

    const CPCLayerPropertyInfo& info = step.m_StepInfo;
    EXPECT_FLOAT_EQ(info.NextPoint.x, 0.01f); // the trial point, not the launch point
    EXPECT_FLOAT_EQ(info.NextPoint.z, 0.01f);
    EXPECT_EQ(info.d1, std::sqrt(3.0));
    EXPECT_NEAR(info.d2, std::sqrt(3.0 * 0.99 * 0.99), 1e-6);
    EXPECT_EQ(info.Er1, 11);
    EXPECT_EQ(info.p2, 22);
}

TEST_F(RayStepTest, SecondStepWithTheDefaultFluid)
{
    const vector P = step.ComputeNextPoint(vector(0, 0, 0), fluid, light, 1);
    const vector next = step.ComputeNextPoint(P, fluid, light, 1);
    const CPCLayerPropertyInfo& s = step.m_StepInfo;

    EXPECT_EQ(s.Er1, 2.1);
    EXPECT_EQ(s.Er2, 2.1);
    // Permeability from the current: a = F*d1/1000, I = 0.1, m = 50*4/100.
    const double a = 10 * s.d1 * 0.001, b = 10 * s.d2 * 0.001;
    EXPECT_NEAR(s.Ur1, a * 6.28318 * 2 / 0.1 + 1, 1e-12);
    EXPECT_NEAR(s.Ur2, b * 6.28318 * 2 / 0.1 + 1, 1e-12);
    EXPECT_NEAR(s.n1, std::sqrt(s.Ur1 * 2.1), 1e-12);
    EXPECT_NEAR(s.n2, std::sqrt(s.Ur2 * 2.1), 1e-12);
    EXPECT_GT(s.Ur1, 1.0);

    // Angles in degrees with the program's pi; P lies at t 35, p 45.
    EXPECT_NEAR(s.t1, 35.0, 1e-3);
    EXPECT_NEAR(s.p1, 45.0, 1e-3);
    const double t2 = std::asin(std::sin(s.t1 * kPi / 180) * s.n1 / s.n2);
    EXPECT_NEAR(s.t2, t2 * 180 / kPi, 1e-9);
    EXPECT_NEAR(s.r2, std::sqrt(std::pow(P.x + 0.01f, 2.0) + std::pow(P.y + 0.01f, 2.0) + std::pow(P.z + 0.01f, 2.0)),
                1e-7);
    const double p2 = s.p2 * kPi / 180;
    EXPECT_FLOAT_EQ(next.x, float(std::cos(t2) * (std::sin(p2) * s.r2)));
    EXPECT_FLOAT_EQ(next.z, float(std::cos(p2) * s.r2));
    EXPECT_FLOAT_EQ(s.NextPoint.x, next.x);
    EXPECT_FLOAT_EQ(s.CurrentPoint.x, P.x);
}

TEST_F(RayStepTest, ChargeDensityDrivesThePermittivity)
{
    CElectroFluidProperty electro(1); // charge 4700, concentration 50, polarisation 95, current 0
    const vector P(0.2f, 0.1f, 0.3f);
    step.ComputeNextPoint(P, electro, light, 1);
    const CPCLayerPropertyInfo& s = step.m_StepInfo;
    const double q = 4700 / (50 * 95 / 100.0);
    EXPECT_NEAR(s.Er1, 1 / ((q + q) * kPi * (10 * s.d1 * 0.001) - 1) + 1, 1e-12);
    EXPECT_NEAR(s.Er2, 1 / ((q + q) * kPi * (10 * s.d2 * 0.001) - 1) + 1, 1e-12);
    EXPECT_EQ(s.Ur1, 3.0); // no current: the fluid's own permeability
    EXPECT_EQ(s.Ur2, 3.0);
}

TEST_F(RayStepTest, NoChargeNoCurrentKeepsTheDirection)
{
    fluid.Current = 0;
    step.ComputeNextPoint(vector(0.3f, 0.2f, 0.1f), fluid, light, 2);
    const CPCLayerPropertyInfo& s = step.m_StepInfo;
    EXPECT_EQ(s.n1, s.n2);
    EXPECT_EQ(s.n1, std::sqrt(1.0 * 2.1));
    EXPECT_NEAR(s.t2, s.t1, 1e-9);
}

TEST_F(RayStepTest, DegenerateAngles)
{
    // P.x = 0, P.y != 0: the arctangent of an infinite quotient.
    step.ComputeNextPoint(vector(0, 0.5f, 0.2f), fluid, light, 1);
    EXPECT_NEAR(step.m_StepInfo.t1, 90.0, 1e-3);
    step.ComputeNextPoint(vector(0, -0.5f, 0.2f), fluid, light, 1);
    EXPECT_NEAR(step.m_StepInfo.t1, -90.0, 1e-3);

    // On the Z axis away from the origin: 0/0, every value from t1 on is NaN.
    const vector q = step.ComputeNextPoint(vector(0, 0, 0.5f), fluid, light, 1);
    EXPECT_TRUE(std::isnan(step.m_StepInfo.t1));
    EXPECT_TRUE(std::isnan(q.x));

    // sin t1 * n1 / n2 beyond 1: no refracted direction.
    // Near the Y axis, with the default fluid, moving towards O lowers the index.
    CRayStep other;
    CFerroElectroFluidProperty steep(1);
    const vector r = other.ComputeNextPoint(vector(0.001f, 1.0f, 0.1f), steep, light, 1);
    EXPECT_GT(std::sin(other.m_StepInfo.t1 * kPi / 180) * other.m_StepInfo.n1 / other.m_StepInfo.n2, 1.0);
    EXPECT_TRUE(std::isnan(other.m_StepInfo.t2));
    EXPECT_TRUE(std::isnan(r.x));

    // A NaN co-ordinate is not 0: not a first step.
    const vector n = step.ComputeNextPoint(vector(std::nanf(""), 0, 0), fluid, light, 1);
    EXPECT_TRUE(std::isnan(n.x));
}

TEST_F(RayStepTest, OtherGeometriesAlternateBetweenLaunchAndOrigin)
{
    step.m_StepInfo.Er1 = 5;
    const vector launch = step.ComputeNextPoint(vector(0, 0, 0), fluid, light, 4);
    EXPECT_NE(launch.x, 0.0f);
    const vector back = step.ComputeNextPoint(launch, fluid, light, 4);
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.y, 0.0f);
    EXPECT_EQ(back.z, 0.0f);
    EXPECT_EQ(step.m_StepInfo.NextPoint.x, 0.0f);
    EXPECT_EQ(step.m_StepInfo.Er1, 5);
    const vector again = step.ComputeNextPoint(back, fluid, light, 4);
    EXPECT_EQ(again.x, launch.x);
}

TEST(RayStepDistance, DifferencesInSinglePrecision)
{
    EXPECT_EQ(CRayStep::Distance(vector(1, 1, 1), vector(0, 0, 0)), std::sqrt(3.0));
    // 0.1f - 0.3f is formed in float before widening.
    const float d = 0.1f - 0.3f;
    EXPECT_EQ(CRayStep::Distance(vector(0.1f, 0, 0), vector(0.3f, 0, 0)), std::sqrt(double(d) * double(d)));
}

} // namespace
