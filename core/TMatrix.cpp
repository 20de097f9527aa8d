/*
 * Keeps a counted 4x4 float matrix with an identity setup and archive storage of its sixteen
 * elements after the instance count.
 */
#include "core/TMatrix.h"

IMPLEMENT_DYNAMIC(tmatrix, CObject)

constinit InstanceCounter tmatrix::s_nInstanceCount{InstanceCounter::MatrixCount};

tmatrix::tmatrix() { s_nInstanceCount.Increment(); }

// A copy counts as a new instance; assignment below copies the elements and leaves the count as it
// is.
tmatrix::tmatrix(const tmatrix& other) : CObject()
{
    for (int i = 0; i < 16; ++i)
        m[i] = other.m[i];
    s_nInstanceCount.Increment();
}

tmatrix::~tmatrix() { s_nInstanceCount.Decrement(); }

tmatrix& tmatrix::operator=(const tmatrix& other)
{
    for (int i = 0; i < 16; ++i)
        m[i] = other.m[i];
    return *this;
}

void tmatrix::loadIdentity()
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void tmatrix::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(s_nInstanceCount.load());
        for (float f : m)
            ar << f;
    } else {
        int32_t count = 0;
        ar >> count;
        // The count read from the archive replaces the running instance count.
        s_nInstanceCount.store(count);
        for (float& f : m)
            ar >> f;
    }
}
