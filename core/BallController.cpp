/*
 * Runs the virtual trackball as a small state machine over its public fields. MouseDown records
 * the normalised start point and snapshots m_qRotation into m_qDragStart. Each MouseMove maps the
 * previous and current points onto the ball, optionally projects both onto the plane of one
 * constraint axis, and composes the rotation between them onto m_qRotation. MouseUp ends the drag
 * and rebuilds m_matRotation and the object axes from the quaternion. Key applies fixed steps or
 * restores the drag start, and Serialize writes or reads every field in one fixed order, user axes
 * last.
 */
#include "core/BallController.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

IMPLEMENT_DYNAMIC(CBallController, CObject)

CBallController::CBallController() { Init(); }

CBallController::CBallController(float radius, const unitquaternion& initialRotation)
{
    Init();
    m_fRadius = std::clamp(radius, 0.1f, 1.0f);
    m_qRotation = initialRotation;
}

CBallController::~CBallController() = default;

void CBallController::Init()
{
    // Fields are set in place: every settings block runs this, and temporaries of the math
    // classes would each count themselves in and out.
    auto setVector = [](vector& v, float x, float y, float z) {
        v.x = x;
        v.y = y;
        v.z = z;
    };
    auto setIdentity = [&](quaternion& q) {
        q.s = 1.0f;
        setVector(q.v, 0.0f, 0.0f, 0.0f);
    };
    m_bShowGuides = 0;
    m_matRotation.loadIdentity();
    m_nKeyStep = 5;
    setVector(m_vRimColor, 0.0f, 0.5f, 1.0f);
    m_bArcballMode = 0;
    m_bRimVisible = 0;
    m_nRimList = 0;
    setIdentity(m_qRotation);
    setIdentity(m_qDragStart);
    m_fRadius = 0.6f;
    m_fViewWidth = m_fViewHeight = 0.0f;
    m_fPrevX = m_fPrevY = 0.0f;
    std::fill(std::begin(m_Reserved), std::end(m_Reserved), uint8_t(0));
    m_bDragging = 0;
    m_nConstraintMode = 0;
    m_nAxisIndex = 0;
    // The fixed axes are the unit x, y and z axes (i = 0 gives 1, 0, 0); the object axes start
    // equal to them until MouseUp rebuilds them from the rotation.
    for (int i = 0; i < 3; ++i) {
        setVector(m_vFixedAxes[i], i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f);
        m_vObjectAxes[i] = m_vFixedAxes[i];
    }
    m_pUserAxes.reset();
    m_nUserAxisCount = 0;
}

CBallController& CBallController::operator=(const CBallController& other)
{
    if (this == &other) {
        // Init would drop what is to be copied: copy through a temporary.
        std::unique_ptr<vector[]> axes;
        // A negative count copies nothing, yet the original count is restored below, so the result
        // may keep a negative count with no array.
        const int32_t n = std::max(other.m_nUserAxisCount, 0);
        if (n > 0) {
            axes = std::make_unique<vector[]>(n);
            std::copy(other.m_pUserAxes.get(), other.m_pUserAxes.get() + n, axes.get());
        }
        const unitquaternion rot = m_qRotation, start = m_qDragStart;
        const float radius = m_fRadius, w = m_fViewWidth, h = m_fViewHeight;
        const vector rim = m_vRimColor;
        const int32_t count = m_nUserAxisCount;
        Init();
        m_qRotation = rot;
        m_qDragStart = start;
        m_fRadius = radius;
        m_fViewWidth = w;
        m_fViewHeight = h;
        m_nUserAxisCount = count;
        m_pUserAxes = std::move(axes);
        m_vRimColor = rim;
        return *this;
    }
    // Init, then only the listed fields are copied; SetUserAxes gives this object its own array,
    // so the two objects never share axes.
    Init();
    m_qRotation = other.m_qRotation;
    m_qDragStart = other.m_qDragStart;
    m_fRadius = other.m_fRadius;
    m_fViewWidth = other.m_fViewWidth;
    m_fViewHeight = other.m_fViewHeight;
    SetUserAxes(other.m_pUserAxes.get(), other.m_nUserAxisCount);
    m_vRimColor = other.m_vRimColor;
    return *this;
}

void CBallController::SetUserAxes(const vector* axes, int32_t count)
{
    m_pUserAxes.reset();
    // A positive count with a null pointer is stored as 0; a zero or negative count is stored as
    // given with no array, which ConstraintAxes then reports as size 0.
    m_nUserAxisCount = (count > 0 && !axes) ? 0 : count;
    if (count > 0 && axes) {
        m_pUserAxes = std::make_unique<vector[]>(count);
        std::copy(axes, axes + count, m_pUserAxes.get());
    }
}

vector CBallController::ToNormalised(const QPoint& point) const
{
    // Before the view has told its size every point counts as the centre, so
    // that no non-finite value can enter the rotation.
    if (!(m_fViewWidth > 0.0f) || !(m_fViewHeight > 0.0f))
        return vector(0.0f, 0.0f, 0.0f);
    // Pixels become -1 .. 1 with y up: in a 640 x 480 view, pixel (480, 0) gives ((960 - 640) /
    // 640, (480 - 0) / 480) = (0.5, 1.0).
    const int32_t px2 = 2 * point.x();
    const int32_t py2 = 2 * point.y();
    return vector((static_cast<float>(px2) - m_fViewWidth) / m_fViewWidth,
                  (m_fViewHeight - static_cast<float>(py2)) / m_fViewHeight, 0.0f);
}

void CBallController::MapToSphere(vector& p) const
{
    const float d2 = p.x * p.x + p.y * p.y;
    const float r2 = m_fRadius * m_fRadius;
    // Arcball: points inside the radius get the sphere height, and points outside are scaled back
    // into the plane. With radius 0.6, (0.8, 0) has d2 0.64 > 0.36, scale 0.55 / 0.8, and becomes
    // (0.55, 0, 0).
    if (m_bArcballMode) {
        if (d2 > r2) {
            // Pulled just inside the rim.
            const float scale = (m_fRadius - 0.05f) / std::sqrt(d2);
            p.x *= scale;
            p.y *= scale;
            p.z = 0.0f;
        } else {
            p.z = std::sqrt(r2 - d2);
        }
    } else {
        // Otherwise the sphere is used where d2 < r2 / 2 and a hyperbola beyond; both give z = r /
        // sqrt(2) at the seam, so the surface is continuous. With radius 0.6 and d = 0.6, z = 0.36
        // / 1.2 = 0.3.
        if (0.5 * static_cast<double>(r2) > static_cast<double>(d2))
            p.z = std::sqrt(r2 - d2);
        else
            p.z = r2 / (2.0f * std::sqrt(d2)); // hyperbolic sheet: never flips
    }
}

unitquaternion CBallController::RotationBetween(const vector& from, const vector& to) const
{
    // Arcball: the quaternion is built straight from the dot product and the cross product to x
    // from of the two points.
    if (m_bArcballMode)
        return unitquaternion(quaternion(from.dot(to), to.cross(from)));

    // When the points are parallel the cross product is near zero and the x axis stands in; for
    // equal points the chord below is 0, so the angle is still 0.
    vector axis = to.cross(from);
    if (std::fabs(axis.x) < 1e-7f && std::fabs(axis.y) < 1e-7f && std::fabs(axis.z) < 1e-7f)
        axis = vector(1.0f, 0.0f, 0.0f);
    // The angle comes from the chord: phi = 2 asin(|from - to| / 2r). With radius 0.6 and a chord
    // of 0.6, t = 0.5 and phi = 60 degrees, giving (cos 30, sin 30 * axis). The clamp keeps asin
    // defined when points on the hyperbolic sheet lie further apart than the diameter.
    float t = static_cast<float>(static_cast<double>((from - to).length()) / (2.0 * static_cast<double>(m_fRadius)));
    t = std::clamp(t, -1.0f, 1.0f);
    const float phi = 2.0f * std::asin(t);
    return unitquaternion(quaternion(std::cos(phi / 2.0f), std::sin(phi / 2.0f) * axis.unit()));
}

vector CBallController::ConstrainToAxis(const vector& point, const vector& axis)
{
    // For a unit axis this removes the point's component along the axis, leaving its projection
    // onto the perpendicular plane; the result is then flipped into the z >= 0 half.
    vector p = point - axis * point.dot(axis);
    // Example: the point (0.3, 0.4, 0.5) and the z axis give (0.3, 0.4, 0), length 0.5, which
    // divided by sqrt(0.5) is about (0.42, 0.57, 0).
    const float len = p.length();
    if (len > 0.0f) {
        if (p.z < 0.0f)
            p = -p;
        // Divided by the square root of the length, as the program always did.
        const float root = std::sqrt(len);
        return vector(p.x / root, p.y / root, p.z / root);
    }
    // A point lying on the axis has no projection: the z axis falls back to the x axis, and any
    // other axis falls back to the in-plane direction (-y, x, 0).
    if (axis.z == 1.0f)
        return vector(1.0f, 0.0f, 0.0f);
    return vector(-axis.y, axis.x, 0.0f).unit();
}

const vector* CBallController::ConstraintAxes(int32_t mode, int32_t* count) const
{
    switch (mode) {
    case FixedAxes:
        *count = 3;
        return m_vFixedAxes;
    case ObjectAxes:
        *count = 3;
        return m_vObjectAxes;
    case UserAxes:
        *count = m_pUserAxes ? std::max(m_nUserAxisCount, 0) : 0;
        return m_pUserAxes.get();
    default:
        *count = 0;
        return nullptr;
    }
}

int32_t CBallController::NearestConstraintAxis(const vector& point) const
{
    int32_t count = 0;
    const vector* axes = ConstraintAxes(m_nConstraintMode, &count);
    // Picks the axis whose constrained point lies most nearly along the point (largest dot
    // product); the strict > keeps the first of equal values, and an empty set gives index 0.
    int32_t best = 0;
    float bestValue = -1.0f;
    for (int32_t i = 0; i < count; ++i) {
        const float d = ConstrainToAxis(point, axes[i]).dot(point);
        if (d > bestValue) {
            bestValue = d;
            best = i;
        }
    }
    return best;
}

void CBallController::MouseDown(const QPoint& point, int32_t constraintMode)
{
    // m_nAxisIndex is left as hovering set it, using the mode of the previous press, so the axis
    // shown before this press is the one the drag follows.
    m_nConstraintMode = constraintMode;
    const vector p = ToNormalised(point);
    m_fPrevX = p.x;
    m_fPrevY = p.y;
    // The snapshot lets Tab and Escape undo the drag so far; the rim shows only in arcball mode.
    m_qDragStart = m_qRotation;
    m_bRimVisible = m_bArcballMode;
    m_bDragging = 1;
}

void CBallController::MouseMove(const QPoint& point)
{
    vector a = ToNormalised(point);
    // The raw normalised position is saved before mapping, because arcball mapping may scale a and
    // the next move must start from the unmapped point.
    const float x = a.x, y = a.y;
    // The previous position is rebuilt flat and mapped again, so each move contributes only the
    // step between two successive points.
    vector b(m_fPrevX, m_fPrevY, 0.0f);
    if (m_bDragging) {
        MapToSphere(b);
        MapToSphere(a);
        if (m_nConstraintMode != FreeRotation) {
            int32_t count = 0;
            const vector* axes = ConstraintAxes(m_nConstraintMode, &count);
            // A loaded record may carry an index outside its set (or mode 3 without
            // user axes): the drag then turns freely.
            if (m_nAxisIndex >= 0 && m_nAxisIndex < count) {
                const vector& axis = axes[m_nAxisIndex];
                b = ConstrainToAxis(b, axis);
                a = ConstrainToAxis(a, axis);
            }
        }
        // Steps are composed onto the running rotation one at a time, not measured from the drag
        // start.
        m_qRotation *= RotationBetween(b, a);
        m_fPrevX = x;
        m_fPrevY = y;
    } else if (m_nConstraintMode != FreeRotation) {
        MapToSphere(a);
        m_nAxisIndex = NearestConstraintAxis(a);
    }
}

void CBallController::MouseUp()
{
    m_bDragging = 0;
    m_fPrevX = m_fPrevY = 0.0f;
    m_bRimVisible = 0;
    // The matrix is rebuilt only here, so key steps reach m_matRotation after the next MouseUp.
    m_matRotation = m_qRotation.rotationMatrix();
    // Each object axis takes entries 4i .. 4i+2 of the matrix array, one group of four per axis.
    for (int i = 0; i < 3; ++i)
        m_vObjectAxes[i] = vector(m_matRotation.m[4 * i], m_matRotation.m[4 * i + 1], m_matRotation.m[4 * i + 2]);
}

void CBallController::StepAbout(const vector& axis, int32_t degrees)
{
    // Degrees to radians, then half the angle for the quaternion: 5 degrees is about 0.0873 rad,
    // so h is about 0.0436.
    const float angle = static_cast<float>(static_cast<double>(degrees) * 0.01745329251994);
    const float h = angle * 0.5f;
    m_qRotation *= quaternion(std::cos(h), std::sin(h) * axis);
}

void CBallController::Key(int virtualKey)
{
    switch (virtualKey) {
    case VK_TAB:
        // Tab cycles the axis through 0, 1 and 2 and restarts the turn from the drag start;
        // outside a constrained drag it does nothing.
        if (m_bDragging && m_nConstraintMode != FreeRotation) {
            m_nAxisIndex = (m_nAxisIndex + 1) % 3;
            m_qRotation = m_qDragStart;
        }
        break;
    case VK_ESCAPE:
        // Escape restores the rotation at the press and ends the drag through MouseUp, so the
        // matrix and object axes follow.
        m_qRotation = m_qDragStart;
        MouseUp();
        break;
    // Page Up / Home turn about z, Left / Right about y and Up / Down about x, each by m_nKeyStep
    // degrees one way or the other.
    case VK_PRIOR:
    case VK_NUMPAD9:
        StepAbout(vector(0.0f, 0.0f, 1.0f), m_nKeyStep);
        break;
    case VK_HOME:
    case VK_NUMPAD7:
        StepAbout(vector(0.0f, 0.0f, 1.0f), -m_nKeyStep);
        break;
    case VK_LEFT:
    case VK_NUMPAD4:
        StepAbout(vector(0.0f, 1.0f, 0.0f), -m_nKeyStep);
        break;
    case VK_UP:
    case VK_NUMPAD8:
        StepAbout(vector(1.0f, 0.0f, 0.0f), m_nKeyStep);
        break;
    case VK_RIGHT:
    case VK_NUMPAD6:
        StepAbout(vector(0.0f, 1.0f, 0.0f), m_nKeyStep);
        break;
    case VK_DOWN:
    case VK_NUMPAD2:
        StepAbout(vector(1.0f, 0.0f, 0.0f), -m_nKeyStep);
        break;
    case VK_DELETE:
    case VK_NUMPAD5:
        // Delete and numpad 5 drop the whole rotation, not just the current drag.
        m_qRotation = unitquaternion();
        break;
    default:
        break;
    }
}

void CBallController::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Flags go out as single bytes 0 or 1; the field order here must match the loading branch
        // below exactly.
        ar << static_cast<uint8_t>(m_bShowGuides ? 1 : 0);
        m_matRotation.Serialize(ar);
        ar << m_nKeyStep;
        m_vRimColor.Serialize(ar);
        ar << static_cast<uint8_t>(m_bArcballMode ? 1 : 0);
        ar << static_cast<uint8_t>(m_bRimVisible ? 1 : 0);
        ar << m_nRimList;
        m_qRotation.Serialize(ar);
        m_qDragStart.Serialize(ar);
        ar << m_fRadius << m_fViewWidth << m_fViewHeight << m_fPrevX << m_fPrevY;
        ar.Write(m_Reserved, sizeof m_Reserved);
        ar << static_cast<uint8_t>(m_bDragging ? 1 : 0);
        ar << m_nConstraintMode << m_nAxisIndex;
        for (vector& v : m_vFixedAxes)
            v.Serialize(ar);
        for (vector& v : m_vObjectAxes)
            v.Serialize(ar);
        // The count written is always the number of records that follow it.
        const int32_t count = (m_nUserAxisCount > 0 && !m_pUserAxes) ? 0 : m_nUserAxisCount;
        // A negative count is written as it is, followed by no records.
        ar << count;
        for (int32_t i = 0; i < count; ++i)
            m_pUserAxes[i].Serialize(ar);
        return;
    }

    // Any non-zero flag byte loads as 1.
    auto readFlag = [&ar](uint8_t& flag) {
        uint8_t b = 0;
        ar >> b;
        flag = b ? 1 : 0;
    };
    readFlag(m_bShowGuides);
    // Fields are overwritten as they are read, so an archive exception partway through leaves the
    // earlier ones already loaded.
    m_matRotation.Serialize(ar);
    ar >> m_nKeyStep;
    m_vRimColor.Serialize(ar);
    readFlag(m_bArcballMode);
    readFlag(m_bRimVisible);
    ar >> m_nRimList;
    m_qRotation.Serialize(ar);
    m_qDragStart.Serialize(ar);
    ar >> m_fRadius >> m_fViewWidth >> m_fViewHeight >> m_fPrevX >> m_fPrevY;
    // A short read of the reserved bytes is reported as end of file.
    if (ar.Read(m_Reserved, sizeof m_Reserved) != static_cast<qint64>(sizeof m_Reserved))
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.GetFileName());
    readFlag(m_bDragging);
    ar >> m_nConstraintMode >> m_nAxisIndex;
    for (vector& v : m_vFixedAxes)
        v.Serialize(ar);
    for (vector& v : m_vObjectAxes)
        v.Serialize(ar);
    int32_t count = 0;
    ar >> count;
    m_pUserAxes.reset();
    // A count below 1 is kept as stored, so a negative one round-trips; otherwise the count stays
    // 0 with no array until every axis is read, so a failure midway leaves no half-built set.
    m_nUserAxisCount = count < 1 ? count : 0;
    if (count < 1)
        return;
    // Sixteen bytes per axis must be there before the array is made, so a damaged
    // count fails as a short file instead of a huge allocation. Where the size
    // cannot be known the axes are collected as they arrive.
    ar.RequireAvailable(16ull * static_cast<uint64_t>(count));
    std::vector<vector> read;
    for (int32_t i = 0; i < count; ++i) {
        read.emplace_back();
        read.back().Serialize(ar);
    }
    // A failed nothrow allocation becomes a memory exception rather than a null array.
    std::unique_ptr<vector[]> axes(new (std::nothrow) vector[count]);
    if (!axes)
        AfxThrowMemoryException();
    std::copy(read.begin(), read.end(), axes.get());
    m_pUserAxes = std::move(axes);
    m_nUserAxisCount = count;
}
