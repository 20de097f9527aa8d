#include "core/BallController.h"

#include "ArchiveBytes.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>

namespace {

QByteArray Store(CBallController& ball)
{
    return tvtest::StoreBytes([&](CArchive& ar) { ball.Serialize(ar); });
}

void ExpectSameRotation(const quaternion& a, const quaternion& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.s, b.s, tol);
    EXPECT_NEAR(a.v.x, b.v.x, tol);
    EXPECT_NEAR(a.v.y, b.v.y, tol);
    EXPECT_NEAR(a.v.z, b.v.z, tol);
}

// A device that cannot tell its size, as a pipe would be, over another device.
class CPipe : public QIODevice {
public:
    explicit CPipe(QIODevice* from) : m_From(from) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return m_From->read(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice* m_From;
};

class Trackball : public ::testing::Test {
protected:
    void SetUp() override
    {
        ball.m_fViewWidth = 200;
        ball.m_fViewHeight = 200;
    }
    CBallController ball{0.8f, unitquaternion()};
};

TEST(TrackballRecord, DefaultLayoutIs280Bytes)
{
    CBallController ball;
    const QByteArray b = Store(ball);
    ASSERT_EQ(b.size(), 280);
    EXPECT_EQ(b[0], 0);                               // guides
    EXPECT_FLOAT_EQ(tvtest::F32At(b, 1 + 4), 1.0f);   // identity m[0]
    EXPECT_EQ(tvtest::I32At(b, 69), 5);               // key step
    EXPECT_FLOAT_EQ(tvtest::F32At(b, 73 + 8), 0.5f);  // rim colour green
    EXPECT_EQ(tvtest::I32At(b, 91), 0);               // rim list
    EXPECT_FLOAT_EQ(tvtest::F32At(b, 95 + 4), 1.0f);  // rotation s
    EXPECT_FLOAT_EQ(tvtest::F32At(b, 143), 0.6f);     // radius
    EXPECT_EQ(b.mid(163, 8), QByteArray(8, '\0'));    // reserved
    EXPECT_FLOAT_EQ(tvtest::F32At(b, 180 + 4), 1.0f); // fixed axis X
    EXPECT_FLOAT_EQ(tvtest::F32At(b, 180 + 16 * 4 + 8), 1.0f); // object axis Y
    EXPECT_EQ(tvtest::I32At(b, 276), 0);              // user axis count
}

TEST(TrackballRecord, UserAxesAndRoundTrip)
{
    CBallController ball;
    const vector axes[2] = {vector(1, 1, 0), vector(0, 0.5f, 0.5f)};
    ball.SetUserAxes(axes, 2);
    ball.m_bShowGuides = 1;
    ball.m_nRimList = 17;
    ball.m_nConstraintMode = 3;
    ball.m_Reserved[3] = 0x5A;
    ball.Key(CBallController::VK_UP);
    const QByteArray b = Store(ball);
    ASSERT_EQ(b.size(), 312);

    QByteArray flagged = b;
    flagged[0] = char(9); // any nonzero flag reads as set
    CBallController back;
    tvtest::LoadBytes(flagged, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_bShowGuides, 1);
    EXPECT_EQ(back.m_nRimList, 17);
    EXPECT_EQ(back.m_nConstraintMode, 3);
    EXPECT_EQ(back.m_Reserved[3], 0x5A);
    ASSERT_EQ(back.m_nUserAxisCount, 2);
    EXPECT_FLOAT_EQ(back.m_pUserAxes[1].z, 0.5f);
    ExpectSameRotation(back.m_qRotation, ball.m_qRotation, 0);
    EXPECT_EQ(Store(back), b);
}

TEST(TrackballRecord, DamagedRecordsFailAsArchiveFailures)
{
    CBallController ball;
    const QByteArray b = Store(ball);
    CBallController back;
    // Cut inside the eight reserved bytes: an end-of-file failure that names the file.
    try {
        QByteArray cut = b.left(166);
        CArchive ar(&cut, CArchive::load, QStringLiteral("ball.tvl"));
        back.Serialize(ar);
        FAIL() << "no failure";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Attempted to access ball.tvl past its end."));
    }
    // A huge user-axis count with no data behind it fails as a short file.
    QByteArray huge = b;
    qToLittleEndian<qint32>(0x7FFFFFFF, huge.data() + 276);
    try {
        tvtest::LoadBytes(huge, [&](CArchive& ar) { back.Serialize(ar); });
        FAIL() << "no failure";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    EXPECT_EQ(back.m_nUserAxisCount, 0);
    EXPECT_EQ(Store(back).size(), 280); // what is left stays storable

    // The same from a device that cannot tell its size: the axes are taken as they arrive.
    QBuffer pipe(&huge);
    pipe.open(QIODevice::ReadOnly);
    CPipe sequential(&pipe);
    CArchive ar(&sequential, CArchive::load);
    EXPECT_THROW(back.Serialize(ar), CArchiveException);
    EXPECT_EQ(back.m_nUserAxisCount, 0);
}

TEST(TrackballCopy, KeepsRotationsSizeColourAndAxesOnly)
{
    CBallController live(0.8f, unitquaternion(quaternion(0.9f, vector(0.1f, 0.2f, 0.3f))));
    live.m_fViewWidth = 640;
    live.m_fViewHeight = 480;
    live.m_vRimColor = vector(0.5f, 0.3f, 0.1f);
    live.m_bShowGuides = 1;
    live.m_nKeyStep = 9;
    live.m_nConstraintMode = 2;
    live.m_nRimList = 4;
    const vector axis(0, 1, 0);
    live.SetUserAxes(&axis, 1);
    live.MouseUp(); // matrix no longer the identity

    CBallController copy;
    copy = live;
    ExpectSameRotation(copy.m_qRotation, live.m_qRotation, 0);
    EXPECT_EQ(copy.m_fRadius, 0.8f);
    EXPECT_EQ(copy.m_fViewWidth, 640);
    EXPECT_EQ(copy.m_vRimColor.z, 0.1f);
    ASSERT_EQ(copy.m_nUserAxisCount, 1);
    EXPECT_NE(copy.m_pUserAxes.get(), live.m_pUserAxes.get());
    EXPECT_EQ(copy.m_pUserAxes[0].y, 1.0f);
    EXPECT_EQ(copy.m_matRotation.m[1], 0.0f);
    EXPECT_EQ(copy.m_matRotation.m[0], 1.0f);
    EXPECT_EQ(copy.m_nKeyStep, 5);
    EXPECT_EQ(copy.m_nConstraintMode, 0);
    EXPECT_EQ(copy.m_bShowGuides, 0);
    EXPECT_EQ(copy.m_nRimList, 0);

    copy = copy; // self-assignment keeps the axes
    EXPECT_EQ(copy.m_nUserAxisCount, 1);
    EXPECT_EQ(copy.m_pUserAxes[0].y, 1.0f);
}

TEST(TrackballCopy, RadiusIsClamped)
{
    EXPECT_EQ(CBallController(2.0f, unitquaternion()).m_fRadius, 1.0f);
    EXPECT_EQ(CBallController(0.05f, unitquaternion()).m_fRadius, 0.1f);
    EXPECT_EQ(CBallController(0.8f, unitquaternion()).m_fRadius, 0.8f);
}

TEST_F(Trackball, KeysStepAndReset)
{
    const unitquaternion start = ball.m_qRotation;
    const struct {
        int key, opposite;
    } pairs[] = {{CBallController::VK_UP, CBallController::VK_DOWN},
                 {CBallController::VK_LEFT, CBallController::VK_RIGHT},
                 {CBallController::VK_PRIOR, CBallController::VK_HOME},
                 {CBallController::VK_NUMPAD8, CBallController::VK_NUMPAD2},
                 {CBallController::VK_NUMPAD9, CBallController::VK_NUMPAD7}};
    for (const auto& p : pairs) {
        ball.Key(p.key);
        EXPECT_GT(std::fabs(ball.m_qRotation.s - 1.0f), 1e-4f) << p.key;
        ball.Key(p.opposite);
        ExpectSameRotation(ball.m_qRotation, start);
    }
    ball.Key(CBallController::VK_UP);
    const unitquaternion afterUp = ball.m_qRotation;
    EXPECT_NEAR(afterUp.v.x, std::sin(5 * 0.01745329251994 / 2), 1e-6); // +5 degrees about X
    EXPECT_EQ(ball.m_matRotation.m[5], 1.0f); // keys leave the matrix to the next MouseUp
    ball.Key('A');
    ExpectSameRotation(ball.m_qRotation, afterUp, 0);
    ball.Key(CBallController::VK_DELETE);
    ExpectSameRotation(ball.m_qRotation, unitquaternion(), 0);
    ball.Key(CBallController::VK_RIGHT);
    ball.Key(CBallController::VK_NUMPAD5);
    ExpectSameRotation(ball.m_qRotation, unitquaternion(), 0);
}

TEST_F(Trackball, ArcballTurnsByTwiceTheArc)
{
    ball.m_bArcballMode = 1;
    ball.MouseDown(QPoint(100, 100), 0); // centre
    EXPECT_EQ(ball.m_bRimVisible, 1);
    ball.MouseMove(QPoint(180, 100)); // x = 0.8: on the rim, a quarter arc away
    const float angle = 2 * std::acos(std::min(1.0f, std::fabs(ball.m_qRotation.s)));
    EXPECT_NEAR(angle, 3.14159f, 1e-4f);
    EXPECT_NEAR(std::fabs(ball.m_qRotation.v.y), 1.0f, 1e-5f);
    ball.MouseUp();
    EXPECT_EQ(ball.m_bRimVisible, 0);
    EXPECT_EQ(ball.m_bDragging, 0);

    vector outside(3, 4, 0);
    ball.MapToSphere(outside); // pulled just inside the rim
    EXPECT_NEAR(outside.x, 0.75f * 0.6f, 1e-6f);
    EXPECT_NEAR(outside.y, 0.75f * 0.8f, 1e-6f);
    EXPECT_EQ(outside.z, 0.0f);
}

TEST_F(Trackball, TrackballRuleFollowsTheHyperbolicSheet)
{
    for (float d : {0.7f, 1.0f, 3.0f, 50.0f}) {
        vector p(d, 0, 0);
        ball.MapToSphere(p);
        EXPECT_NEAR(p.z, 0.64f / (2 * d), 1e-6f) << d;
        EXPECT_GT(p.z, 0.0f);
    }
    vector inside(0.3f, 0.2f, 0);
    ball.MapToSphere(inside);
    EXPECT_NEAR(inside.z, std::sqrt(0.64f - 0.13f), 1e-6f);

    // Dragging outside the ball turns steadily the same way.
    ball.MouseDown(QPoint(100, 100), 0);
    float previous = 0;
    for (int px = 150; px <= 400; px += 50) {
        ball.MouseMove(QPoint(px, 100));
        const float angle = 2 * std::acos(std::min(1.0f, ball.m_qRotation.s));
        EXPECT_GT(angle, previous) << px;
        previous = angle;
    }
    ball.MouseUp();
    // MouseUp rebuilds the matrix and the object axes from the rotation.
    const tmatrix m = ball.m_qRotation.rotationMatrix();
    EXPECT_EQ(ball.m_matRotation.m[2], m.m[2]);
    EXPECT_EQ(ball.m_vObjectAxes[0].z, m.m[2]);
    EXPECT_EQ(ball.m_vObjectAxes[2].x, m.m[8]);
}

TEST_F(Trackball, ConstraintModesAndKeysDuringADrag)
{
    // Hovering with a mode set chooses the nearest axis; a point to the right
    // is best turned about Y.
    ball.m_nConstraintMode = CBallController::FixedAxes;
    ball.MouseMove(QPoint(170, 100));
    EXPECT_EQ(ball.m_nAxisIndex, 1);
    ball.MouseMove(QPoint(100, 30));
    EXPECT_EQ(ball.m_nAxisIndex, 0);

    // Ctrl-drag: only the chosen fixed axis turns, whatever the mouse does.
    ball.MouseDown(QPoint(100, 100), CBallController::FixedAxes);
    ball.MouseMove(QPoint(130, 60));
    EXPECT_GT(std::fabs(ball.m_qRotation.v.x), 1e-3f);
    EXPECT_NEAR(ball.m_qRotation.v.y, 0.0f, 1e-6f);
    EXPECT_NEAR(ball.m_qRotation.v.z, 0.0f, 1e-6f);

    // Tab moves to the next axis and restarts from the drag's start.
    ball.Key(CBallController::VK_TAB);
    EXPECT_EQ(ball.m_nAxisIndex, 1);
    ExpectSameRotation(ball.m_qRotation, unitquaternion(), 0);
    ball.MouseMove(QPoint(160, 40));
    EXPECT_GT(std::fabs(ball.m_qRotation.v.y), 1e-3f);
    EXPECT_NEAR(ball.m_qRotation.v.x, 0.0f, 1e-6f);

    // Esc cancels the drag.
    ball.Key(CBallController::VK_ESCAPE);
    EXPECT_EQ(ball.m_bDragging, 0);
    ExpectSameRotation(ball.m_qRotation, unitquaternion(), 0);

    // Tab outside a constrained drag does nothing.
    ball.MouseDown(QPoint(100, 100), CBallController::FreeRotation);
    ball.Key(CBallController::VK_TAB);
    EXPECT_EQ(ball.m_nAxisIndex, 1);
    ball.MouseUp();

    // A loaded mode 3 without user axes turns freely instead of failing.
    ball.MouseDown(QPoint(100, 100), CBallController::UserAxes);
    ball.MouseMove(QPoint(130, 60));
    EXPECT_TRUE(std::isfinite(ball.m_qRotation.s));
    ball.MouseUp();
}

TEST(TrackballSteps, InputBeforeTheViewSizeLeavesTheRotationFinite)
{
    CBallController ball;
    ball.MouseDown(QPoint(10, 20), 0);
    ball.MouseMove(QPoint(50, 70));
    ball.MouseUp();
    ExpectSameRotation(ball.m_qRotation, unitquaternion(), 0);
    ball.m_fViewWidth = ball.m_fViewHeight = 100;
    ball.MouseDown(QPoint(50, 50), 0);
    ball.MouseMove(QPoint(60, 50));
    EXPECT_TRUE(std::isfinite(ball.m_qRotation.s));
    EXPECT_LT(ball.m_qRotation.s, 1.0f);
}

TEST(TrackballSteps, ConstrainToAxisDividesByTheRootOfTheLength)
{
    const vector r = CBallController::ConstrainToAxis(vector(0, 0, -4), vector(1, 0, 0));
    EXPECT_FLOAT_EQ(r.z, 2.0f); // flipped to z >= 0, 4 / sqrt(4)
    const vector onZ = CBallController::ConstrainToAxis(vector(0, 0, 3), vector(0, 0, 1));
    EXPECT_EQ(onZ.x, 1.0f);
    const vector onX = CBallController::ConstrainToAxis(vector(2, 0, 0), vector(1, 0, 0));
    EXPECT_FLOAT_EQ(onX.y, 1.0f); // (-axis.y, axis.x, 0) made unit
}

} // namespace
