#pragma once
// A 3-D vector or point of single-precision components. The view, the
// trackball and the ray step use it; its archive record carries the class's
// live-instance count ahead of the three components.

#include "core/InstanceCounter.h"
#include "platform/archive/Archive.h"

#include <cstdint>

class vector : public CObject {
    DECLARE_DYNAMIC(vector)

public:
    // Every constructor counts a live instance, the move included; a move copies the three
    // floats like a copy, but lets containers grow without falling back to the copy.
    vector() noexcept { s_nInstanceCount.Increment(); }
    vector(float x_, float y_, float z_) noexcept : x(x_), y(y_), z(z_)
    {
        s_nInstanceCount.Increment();
    }
    vector(const vector& other) noexcept : CObject(), x(other.x), y(other.y), z(other.z)
    {
        s_nInstanceCount.Increment();
    }
    vector(vector&& other) noexcept : CObject(), x(other.x), y(other.y), z(other.z)
    {
        s_nInstanceCount.Increment();
    }
    ~vector() override { s_nInstanceCount.Decrement(); }
    vector& operator=(const vector& other) noexcept
    {
        x = other.x;
        y = other.y;
        z = other.z;
        return *this;
    }
    vector& operator=(vector&& other) noexcept { return *this = other; }

    vector operator+(const vector& b) const;
    vector operator-(const vector& b) const;
    vector operator-() const;
    vector operator*(float f) const;
    friend vector operator*(float f, const vector& a) { return a * f; }

    vector cross(const vector& b) const;
    float dot(const vector& b) const;
    // A zero vector gives non-finite components; callers rely on getting them.
    vector unit() const;
    float length() const;

    // Record: int32 instance count, x, y, z (16 bytes). Loading replaces the count.
    void Serialize(CArchive& ar) override;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Live instances of the class. Only the archive reads it; counted per thread so that the
    // worker thread's temporaries and the user-interface thread's never race.
    static InstanceCounter s_nInstanceCount;

    static const vector Zero;
    static const vector XAxis;
    static const vector YAxis;
    static const vector ZAxis;
};
