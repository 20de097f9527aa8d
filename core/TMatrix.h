#pragma once
// A 4x4 single-precision matrix in the element order that glMultMatrixf takes.
// The rotation matrices built from quaternions put row i, column j at m[4*i + j].

#include "core/InstanceCounter.h"
#include "platform/archive/Archive.h"

#include <cstdint>

class tmatrix : public CObject {
    DECLARE_DYNAMIC(tmatrix)

public:
    tmatrix();
    tmatrix(const tmatrix& other);
    ~tmatrix() override;
    tmatrix& operator=(const tmatrix& other);

    void loadIdentity();

    // Record: int32 instance count, then m[0] .. m[15] (68 bytes).
    void Serialize(CArchive& ar) override;

    float m[16] = {};

    static InstanceCounter s_nInstanceCount;
};
