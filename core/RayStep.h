#pragma once
// One step of the light ray through the fluid. From the current point P the
// material's step sizes give a trial point; the distances of both to the
// conductor point O give the local permittivity and permeability, hence the
// refractive indexes, and Snell's law bends the XY direction. A step from the
// origin (0, 0, 0) instead launches the ray in the light source's direction.
//
// The state is the two reference points and the record of the last step; the
// view owns one of these and the run calls ComputeNextPoint once per step.

#include "core/PCLayerPropertyInfo.h"
#include "core/Vector.h"

#include <cstdint>

class CFerroElectroFluidProperty;
class CLightSource;

class CRayStep {
public:
    CRayStep();

    // Fills m_StepInfo and returns the next point. geometryType is the settings
    // block's: only a sphere (1) or a cylinder (2) bends the ray, any other
    // shape returns (0, 0, 0). No failure path: invalid geometry gives NaNs.
    vector ComputeNextPoint(const vector& P, const CFerroElectroFluidProperty& material,
                            const CLightSource& lightSource, int32_t geometryType);

    // |A - B| with the differences taken in single precision and the sum of
    // their squares (y, x, z) in double.
    static double Distance(const vector& a, const vector& b);

    // Marks the upper halves of the wide vector registers clean. Code that
    // used them and left them dirty (library code on this thread, or on the
    // thread that started this one, which inherits the state) makes every
    // plain SSE instruction of the step wait on them, several times slower;
    // ComputeNextPoint starts with this. Does nothing where there are none.
    static void ClearWideRegisterState();

    vector m_ConductorPoint; // O = (1, 1, 1), fixed
    vector m_OriginPoint;    // C = (0, 0, 0), reset at the start of every run
    CPCLayerPropertyInfo m_StepInfo;
};
