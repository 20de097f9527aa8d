#include "core/Quaternion.h"
#include "core/TMatrix.h"
#include "core/UnitQuaternion.h"
#include "core/Vector.h"

#include "ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

void ExpectIdentity(const tmatrix& t)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(t.m[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
}

TEST(MathClasses, RotationMatricesOfIdentityLikeQuaternions)
{
    ExpectIdentity(unitquaternion().rotationMatrix());
    ExpectIdentity(quaternion(2.0f, vector(0, 0, 0)).rotationMatrix()); // f = 2/4
    ExpectIdentity(quaternion(0.0f, vector(0, 0, 0)).rotationMatrix()); // n = 0: f = 0
    tmatrix t;
    t.loadIdentity();
    ExpectIdentity(t);
}

TEST(MathClasses, QuarterTurnAboutZPutsRowsAtFourIPlusJ)
{
    const float h = std::sqrt(0.5f);
    const tmatrix t = unitquaternion(quaternion(h, vector(0, 0, h))).rotationMatrix();
    // Row 0 = (0, -1, 0), row 1 = (1, 0, 0): counter-clockwise about Z.
    EXPECT_NEAR(t.m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(t.m[1], -1.0f, 1e-6f);
    EXPECT_NEAR(t.m[4], 1.0f, 1e-6f);
    EXPECT_NEAR(t.m[5], 0.0f, 1e-6f);
    EXPECT_NEAR(t.m[10], 1.0f, 1e-6f);
    // A non-unit quaternion of the same direction gives the same matrix through
    // quaternion::rotationMatrix, but not through unitquaternion's scale 2.
    const quaternion twice(2 * h, vector(0, 0, 2 * h));
    EXPECT_NEAR(twice.rotationMatrix().m[1], -1.0f, 1e-6f);
}

TEST(MathClasses, ProductAndVectorOperations)
{
    const quaternion i(0, vector(1, 0, 0)), j(0, vector(0, 1, 0));
    const quaternion k = i * j;
    EXPECT_FLOAT_EQ(k.s, 0);
    EXPECT_FLOAT_EQ(k.v.z, 1);
    const quaternion minusK = j * i;
    EXPECT_FLOAT_EQ(minusK.v.z, -1);
    quaternion q = i;
    q *= j; // this on the left
    EXPECT_FLOAT_EQ(q.v.z, 1);

    const vector a(1, 2, 3), b(4, 5, 6);
    const vector c = a.cross(b);
    EXPECT_FLOAT_EQ(c.x, -3);
    EXPECT_FLOAT_EQ(c.y, 6);
    EXPECT_FLOAT_EQ(c.z, -3);
    EXPECT_FLOAT_EQ(a.dot(b), 32);
    EXPECT_FLOAT_EQ((2.0f * a - b).z, 0);
    EXPECT_FLOAT_EQ(vector(3, 0, 4).unit().z, 0.8f);
    EXPECT_FALSE(std::isfinite(vector(0, 0, 0).unit().x));
    EXPECT_FALSE(std::isfinite(unitquaternion(quaternion(0, vector(0, 0, 0))).s));
}

TEST(MathClasses, InstanceCountsFollowLifetimes)
{
    const int32_t v0 = vector::s_nInstanceCount, q0 = quaternion::s_nInstanceCount;
    {
        vector a;
        vector b(a);
        unitquaternion u; // counts in quaternion's count, and its v in vector's
        EXPECT_EQ(vector::s_nInstanceCount, v0 + 3);
        EXPECT_EQ(quaternion::s_nInstanceCount, q0 + 1);
    }
    EXPECT_EQ(vector::s_nInstanceCount, v0);
    EXPECT_EQ(quaternion::s_nInstanceCount, q0);
}

TEST(MathClasses, CountsAddUpOverThreads)
{
    const int32_t v0 = vector::s_nInstanceCount;
    // Objects of a thread that has ended still count; destroyed by another thread they count out.
    vector* kept = nullptr;
    std::thread([&] {
        vector temporary;
        kept = new vector[3];
    }).join();
    EXPECT_EQ(vector::s_nInstanceCount, v0 + 3);
    std::thread([&] { delete[] kept; }).join();
    EXPECT_EQ(vector::s_nInstanceCount, v0);

    // Threads counting at the same time lose nothing.
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < 100000; ++i) {
                vector v;
                quaternion q;
                tmatrix m;
            }
        });
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(vector::s_nInstanceCount, v0);

    // A count stored by any thread is the count over all threads from then on.
    const int32_t q0 = quaternion::s_nInstanceCount;
    quaternion mine;
    std::thread([] { quaternion::s_nInstanceCount = 500; }).join();
    EXPECT_EQ(quaternion::s_nInstanceCount, 500);
    {
        quaternion more;
        EXPECT_EQ(quaternion::s_nInstanceCount, 501);
    }
    quaternion::s_nInstanceCount = q0 + 1;
}

TEST(MathClasses, RecordsCarryTheCountAheadOfTheValues)
{
    vector v(1.5f, -2, 3);
    quaternion q(0.5f, vector(1, 2, 3));
    tmatrix t;
    t.loadIdentity();
    const QByteArray b = tvtest::StoreBytes([&](CArchive& ar) {
        v.Serialize(ar);
        q.Serialize(ar);
        t.Serialize(ar);
    });
    ASSERT_EQ(b.size(), 16 + 24 + 68);
    EXPECT_EQ(tvtest::I32At(b, 0), vector::s_nInstanceCount.load());
    EXPECT_FLOAT_EQ(tvtest::F32At(b, 4), 1.5f);
    EXPECT_FLOAT_EQ(tvtest::F32At(b, 8), -2.0f);
    EXPECT_EQ(tvtest::I32At(b, 16), quaternion::s_nInstanceCount.load());
    EXPECT_FLOAT_EQ(tvtest::F32At(b, 20), 0.5f);
    EXPECT_EQ(tvtest::I32At(b, 24), vector::s_nInstanceCount.load());
    EXPECT_EQ(tvtest::I32At(b, 40), tmatrix::s_nInstanceCount.load());
    EXPECT_FLOAT_EQ(tvtest::F32At(b, 44), 1.0f);

    // Loading replaces the live counts by the stored ones; a second store then
    // differs only in those words.
    QByteArray edited = b;
    qToLittleEndian<qint32>(777, edited.data());
    vector w;
    quaternion r;
    tmatrix u;
    const int32_t liveV = vector::s_nInstanceCount, liveQ = quaternion::s_nInstanceCount,
                  liveT = tmatrix::s_nInstanceCount;
    tvtest::LoadBytes(edited, [&](CArchive& ar) {
        w.Serialize(ar);
        EXPECT_EQ(vector::s_nInstanceCount, 777);
        r.Serialize(ar);
        u.Serialize(ar);
    });
    EXPECT_FLOAT_EQ(w.y, -2.0f);
    EXPECT_FLOAT_EQ(r.v.z, 3.0f);
    EXPECT_FLOAT_EQ(u.m[15], 1.0f);
    // Put the live counts back for the other tests.
    vector::s_nInstanceCount = liveV;
    quaternion::s_nInstanceCount = liveQ;
    tmatrix::s_nInstanceCount = liveT;

    QByteArray shortData = b.left(10);
    vector x;
    EXPECT_THROW(tvtest::LoadBytes(shortData, [&](CArchive& ar) { x.Serialize(ar); }), CArchiveException);
}

} // namespace
