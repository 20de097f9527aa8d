#pragma once
// The virtual trackball that turns the 3-D view. The view feeds it mouse and
// key input and applies m_qRotation when it draws; the settings block keeps a
// stored copy that the document archive writes and reads.
//
// Input is in client-area pixels; the ball works in normalised window units
// (-1 .. 1 both ways, y up). Drawing the overlay needs OpenGL and lives with
// the views (core/view): DrawBall, InitDisplayLists and DrawConstraints are
// declared here and defined there, reading the public state below.

#include "core/TMatrix.h"
#include "core/UnitQuaternion.h"
#include "core/Vector.h"

#include <QPoint>

#include <cstdint>
#include <memory>

class CBallController : public CObject {
    DECLARE_DYNAMIC(CBallController)

public:
    // Virtual-key codes the trackball acts on.
    enum Keys : int {
        VK_TAB = 9,
        VK_ESCAPE = 27,
        VK_PRIOR = 33,
        VK_HOME = 36,
        VK_LEFT = 37,
        VK_UP = 38,
        VK_RIGHT = 39,
        VK_DOWN = 40,
        VK_DELETE = 46,
        VK_NUMPAD2 = 98,
        VK_NUMPAD4 = 100,
        VK_NUMPAD5 = 101,
        VK_NUMPAD6 = 102,
        VK_NUMPAD7 = 103,
        VK_NUMPAD8 = 104,
        VK_NUMPAD9 = 105,
    };

    // Constraint modes of a drag.
    enum ConstraintMode : int32_t { FreeRotation = 0, FixedAxes = 1, ObjectAxes = 2, UserAxes = 3 };

    CBallController();
    // Radius clamped to 0.1 .. 1.0; the drag start stays the identity.
    CBallController(float radius, const unitquaternion& initialRotation);
    ~CBallController() override;

    // Not a full copy: Init, then the rotations, radius, view size, user axes and
    // rim colour of the other; everything else keeps its default.
    CBallController& operator=(const CBallController& other);
    CBallController(const CBallController&) = delete;

    // Every field to its default; releases the user axes.
    void Init();

    // Begins a drag at a client-area pixel. The view passes 1 with Ctrl, else 2
    // with Shift, else 0.
    void MouseDown(const QPoint& point, int32_t constraintMode);
    void MouseMove(const QPoint& point);
    void MouseUp();
    // A key-down with its Windows virtual-key code.
    void Key(int virtualKey);

    // Record: 280 bytes + 16 per user axis.
    void Serialize(CArchive& ar) override;

    // Replaces the user axes (constraint mode 3) with copies of the given ones.
    void SetUserAxes(const vector* axes, int32_t count);

    // Overlay drawing; defined in core/view (needs a current OpenGL context).
    void DrawBall();
    void InitDisplayLists();
    void DrawConstraints();

    // Steps of the mouse handling, public for the view and the tests.
    vector ToNormalised(const QPoint& point) const;
    void MapToSphere(vector& point) const;
    unitquaternion RotationBetween(const vector& from, const vector& to) const;
    static vector ConstrainToAxis(const vector& point, const vector& axis);
    int32_t NearestConstraintAxis(const vector& point) const;
    // The axis set of a constraint mode and its size (null / 0 when the mode has none).
    const vector* ConstraintAxes(int32_t mode, int32_t* count) const;

    uint8_t m_bShowGuides = 0;
    tmatrix m_matRotation;
    int32_t m_nKeyStep = 5;
    vector m_vRimColor;
    uint8_t m_bArcballMode = 0;
    uint8_t m_bRimVisible = 0;
    int32_t m_nRimList = 0;
    unitquaternion m_qRotation;
    unitquaternion m_qDragStart;
    float m_fRadius = 0.6f;
    float m_fViewWidth = 0.0f;
    float m_fViewHeight = 0.0f;
    float m_fPrevX = 0.0f;
    float m_fPrevY = 0.0f;
    uint8_t m_Reserved[8] = {};
    uint8_t m_bDragging = 0;
    int32_t m_nConstraintMode = 0;
    int32_t m_nAxisIndex = 0;
    vector m_vFixedAxes[3];
    vector m_vObjectAxes[3];
    std::unique_ptr<vector[]> m_pUserAxes;
    int32_t m_nUserAxisCount = 0;

private:
    void StepAbout(const vector& axis, int32_t degrees);
};
