/*
 * Vector arithmetic, the four shared constants and the archive record. Each operator builds its
 * result through the counting constructor, so temporaries add to the instance count while they
 * live. The record writes that count before x, y and z.
 */
#include "core/Vector.h"

#include <cmath>

IMPLEMENT_DYNAMIC(vector, CObject)

constinit InstanceCounter vector::s_nInstanceCount{InstanceCounter::VectorCount};

// The constinit counter is ready before these four constants are built and counted.
const vector vector::Zero(0.0f, 0.0f, 0.0f);
const vector vector::XAxis(1.0f, 0.0f, 0.0f);
const vector vector::YAxis(0.0f, 1.0f, 0.0f);
const vector vector::ZAxis(0.0f, 0.0f, 1.0f);

vector vector::operator+(const vector& b) const { return vector(x + b.x, y + b.y, z + b.z); }
vector vector::operator-(const vector& b) const { return vector(x - b.x, y - b.y, z - b.z); }
vector vector::operator-() const { return vector(-x, -y, -z); }
vector vector::operator*(float f) const { return vector(x * f, y * f, z * f); }

vector vector::cross(const vector& b) const
{
    // The cross product is right-handed: XAxis.cross(YAxis) gives (0, 0, 1), the ZAxis.
    return vector(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
}

float vector::dot(const vector& b) const { return x * b.x + y * b.y + z * b.z; }

float vector::length() const { return std::sqrt(x * x + y * y + z * z); }

vector vector::unit() const
{
    const float len = length();
    return vector(x / len, y / len, z / len);
}

void vector::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(s_nInstanceCount.load());
        ar << x << y << z;
    } else {
        int32_t count = 0;
        ar >> count;
        s_nInstanceCount.store(count);
        ar >> x >> y >> z;
    }
}
