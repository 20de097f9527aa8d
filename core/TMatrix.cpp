#include "core/TMatrix.h"

IMPLEMENT_DYNAMIC(tmatrix, CObject)

std::atomic<int32_t> tmatrix::s_nInstanceCount{0};

tmatrix::tmatrix() { s_nInstanceCount.fetch_add(1, std::memory_order_relaxed); }

tmatrix::tmatrix(const tmatrix& other) : CObject()
{
    for (int i = 0; i < 16; ++i)
        m[i] = other.m[i];
    s_nInstanceCount.fetch_add(1, std::memory_order_relaxed);
}

tmatrix::~tmatrix() { s_nInstanceCount.fetch_sub(1, std::memory_order_relaxed); }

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
        ar << static_cast<int32_t>(s_nInstanceCount.load(std::memory_order_relaxed));
        for (float f : m)
            ar << f;
    } else {
        int32_t count = 0;
        ar >> count;
        s_nInstanceCount.store(count, std::memory_order_relaxed);
        for (float& f : m)
            ar >> f;
    }
}
