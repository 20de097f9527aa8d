#include "core/PCLayerPropertyInfo.h"

// The copy constructor goes through operator=, so both copy the same sixteen fields.
IMPLEMENT_DYNAMIC(CPCLayerPropertyInfo, CObject)

CPCLayerPropertyInfo::CPCLayerPropertyInfo(const CPCLayerPropertyInfo& other) : CObject()
{
    *this = other;
}

CPCLayerPropertyInfo& CPCLayerPropertyInfo::operator=(const CPCLayerPropertyInfo& o)
{
    // Copies only the sixteen values; nothing of the CObject part is copied.
    CurrentPoint = o.CurrentPoint;
    NextPoint = o.NextPoint;
    d1 = o.d1;
    d2 = o.d2;
    Er1 = o.Er1;
    Er2 = o.Er2;
    Ur1 = o.Ur1;
    Ur2 = o.Ur2;
    n1 = o.n1;
    n2 = o.n2;
    r1 = o.r1;
    r2 = o.r2;
    t1 = o.t1;
    t2 = o.t2;
    p1 = o.p1;
    p2 = o.p2;
    return *this;
}

void CPCLayerPropertyInfo::Clear()
{
    // Gives the same values as a freshly built record, since every field defaults to zero.
    CurrentPoint = vector::Zero;
    NextPoint = vector::Zero;
    d1 = d2 = Er1 = Er2 = Ur1 = Ur2 = n1 = n2 = r1 = r2 = t1 = t2 = p1 = p2 = 0.0;
}
