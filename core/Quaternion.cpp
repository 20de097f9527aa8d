/*
 * Implements quaternion arithmetic, conversion to a 4x4 rotation matrix and archive I/O. Every
 * constructor increments the shared live-instance counter and the destructor decrements it, so
 * copies are counted too, while assignment leaves the count alone. rotationMatrix divides out the
 * squared length before building the matrix, so a quaternion of any nonzero length yields the same
 * rotation as its unit form.
 */
#include "core/Quaternion.h"

IMPLEMENT_DYNAMIC(quaternion, CObject)

constinit InstanceCounter quaternion::s_nInstanceCount{InstanceCounter::QuaternionCount};

quaternion::quaternion() { s_nInstanceCount.Increment(); }

quaternion::quaternion(float s_, const vector& v_) : s(s_), v(v_)
{
    s_nInstanceCount.Increment();
}

quaternion::quaternion(const quaternion& other) : CObject(), s(other.s), v(other.v)
{
    s_nInstanceCount.Increment();
}

quaternion::~quaternion() { s_nInstanceCount.Decrement(); }

// Only the parts are copied; no object is created, so the instance counter does not change.
quaternion& quaternion::operator=(const quaternion& other)
{
    s = other.s;
    v = other.v;
    return *this;
}

quaternion quaternion::operator*(const quaternion& r) const
{
    return quaternion(s * r.s - v.dot(r.v), v.cross(r.v) + r.s * v + s * r.v);
}

quaternion& quaternion::operator*=(const quaternion& r)
{
    // The product goes into a temporary first because the formula reads s and v of both operands;
    // with q *= q, writing s before computing v would corrupt the result.
    const quaternion product = *this * r;
    s = product.s;
    v = product.v;
    return *this;
}

tmatrix quaternion::rotationMatrix() const
{
    const float n = s * s + v.x * v.x + v.y * v.y + v.z * v.z;
    // For (1; 0,0,0), n = 1 and f = 2, which gives the identity. For (2; 0,0,0), n = 4 and f =
    // 0.5, which also gives the identity. The zero quaternion gets f = 0, so every product term
    // vanishes and the identity results.
    const float f = n > 0.0f ? static_cast<float>(2.0 / static_cast<double>(n)) : 0.0f;
    return rotationMatrixWithScale(f);
}

tmatrix quaternion::rotationMatrixWithScale(float f) const
{
    const float x = v.x, y = v.y, z = v.z;
    const float xs = x * f, ys = y * f, zs = z * f;
    // The subtractions from 1 are taken in double before rounding back.
    auto oneMinus = [](float a) { return static_cast<float>(1.0 - static_cast<double>(a)); };
    tmatrix t;
    t.m[0] = oneMinus(y * ys + z * zs);
    t.m[1] = x * ys - s * zs;
    t.m[2] = x * zs + s * ys;
    // Index 3 of both rows and columns is left as in a homogeneous matrix with no translation, so
    // the layout order does not affect those entries.
    t.m[3] = 0.0f;
    t.m[4] = x * ys + s * zs;
    t.m[5] = oneMinus(x * xs + z * zs);
    t.m[6] = y * zs - s * xs;
    t.m[7] = 0.0f;
    t.m[8] = x * zs - s * ys;
    t.m[9] = y * zs + s * xs;
    t.m[10] = oneMinus(x * xs + y * ys);
    t.m[11] = 0.0f;
    t.m[12] = t.m[13] = t.m[14] = 0.0f;
    t.m[15] = 1.0f;
    return t;
}

void quaternion::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Loading writes the stored value into the counter that all quaternion and unitquaternion
        // objects share, replacing the live count.
        ar << static_cast<int32_t>(s_nInstanceCount.load());
        ar << s;
    } else {
        int32_t count = 0;
        ar >> count;
        s_nInstanceCount.store(count);
        ar >> s;
    }
    // v's record follows s in both directions, so reading and writing stay in the same order.
    v.Serialize(ar);
}
