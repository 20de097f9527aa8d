/*
 * The unit quaternion's normalising constructor and its fixed-scale rotation matrix.
 */
#include "core/UnitQuaternion.h"

#include <cmath>

IMPLEMENT_DYNAMIC(unitquaternion, quaternion)

unitquaternion::unitquaternion(const quaternion& q) : quaternion(q)
{
    // For example, s=0 and v=(3,0,4) give length 5, so the parts become (0, 0.6, 0, 0.8).
    const float len = std::sqrt(s * s + v.x * v.x + v.y * v.y + v.z * v.z);
    s /= len;
    v.x /= len;
    v.y /= len;
    v.z /= len;
}

tmatrix unitquaternion::rotationMatrix() const { return rotationMatrixWithScale(2.0f); }
