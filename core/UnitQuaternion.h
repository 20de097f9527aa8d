#pragma once
// A quaternion taken to be of unit length: made by normalising a quaternion, and
// its rotation matrix skips the length (scale 2). Counts in quaternion's count
// and shares its record.

#include "core/Quaternion.h"

class unitquaternion : public quaternion {
    DECLARE_DYNAMIC(unitquaternion)

public:
    unitquaternion() = default; // identity
    // Divides all four parts by the length (a zero quaternion gives non-finite parts).
    unitquaternion(const quaternion& q);
    unitquaternion(const unitquaternion& other) = default;
    unitquaternion& operator=(const unitquaternion& other) = default;

    tmatrix rotationMatrix() const override;
};
