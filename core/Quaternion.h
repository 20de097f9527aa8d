#pragma once
// A quaternion (s; v) of single-precision parts. The trackball accumulates its
// rotation in one; the view hands rotationMatrix() to glMultMatrixf.

#include "core/InstanceCounter.h"
#include "core/TMatrix.h"
#include "core/Vector.h"

#include <cstdint>

class quaternion : public CObject {
    DECLARE_DYNAMIC(quaternion)

public:
    quaternion(); // (1; 0, 0, 0)
    quaternion(float s_, const vector& v_);
    quaternion(const quaternion& other);
    ~quaternion() override;
    quaternion& operator=(const quaternion& other);

    // p * q: s = p.s*q.s - p.v.q.v; v = p.v x q.v + q.s*p.v + p.s*q.v.
    quaternion operator*(const quaternion& r) const;
    quaternion& operator*=(const quaternion& r);

    // Rotation matrix for any length: scaled by 2/|q|^2 (0 when |q|^2 <= 0).
    virtual tmatrix rotationMatrix() const;

    // Record: int32 quaternion count, s, then the vector record of v (24 bytes).
    void Serialize(CArchive& ar) override;

    float s = 1.0f;
    vector v;

    // Live instances of quaternion and unitquaternion together.
    static InstanceCounter s_nInstanceCount;

protected:
    tmatrix rotationMatrixWithScale(float f) const;
};
