#pragma once
// The record of one ray step: the point before and after the step, and the
// distances, permittivities, permeabilities, refractive indexes and angles
// computed on the way. The run reports, logs and plots it; copies form the plot
// history. Never archived.

#include "core/Vector.h"

class CPCLayerPropertyInfo : public CObject {
    DECLARE_DYNAMIC(CPCLayerPropertyInfo)

public:
    CPCLayerPropertyInfo() = default;
    CPCLayerPropertyInfo(const CPCLayerPropertyInfo& other);
    CPCLayerPropertyInfo& operator=(const CPCLayerPropertyInfo& other);

    // Zero points and fourteen zeros, as a new record.
    void Clear();

    vector CurrentPoint; // P, before the step
    vector NextPoint;    // after the step (the trial point on a first step)
    double d1 = 0.0;     // |O - P|, O the conductor point
    double d2 = 0.0;     // |O - trial point|
    double Er1 = 0.0;    // relative permittivity at P
    double Er2 = 0.0;    // relative permittivity at the trial point
    double Ur1 = 0.0;    // relative permeability at P
    double Ur2 = 0.0;    // relative permeability at the trial point
    double n1 = 0.0;     // refractive index at P
    double n2 = 0.0;     // refractive index at the trial point
    double r1 = 0.0;     // |C - P|, C the origin point
    double r2 = 0.0;     // |C - trial point|
    double t1 = 0.0;     // XY angle of P, degrees
    double t2 = 0.0;     // XY angle after refraction, degrees
    double p1 = 0.0;     // angle between P and the Z axis, degrees
    double p2 = 0.0;     // angle between the trial point and the Z axis, degrees
};
