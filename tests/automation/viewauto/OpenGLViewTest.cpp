// The OpenGL family on the active view's context: numbering, the members
// that hand back values, data pointers in VARIANTs, and the rules for calls
// that come from another process.
#include "automation/ApplicationView.h"
#include "automation/GLCall.h"
#include "automation/OpenGLView.h"
#include "platform/com/CallContext.h"
#include "tests/automation/viewauto/AppFixture.h"

#include <GL/gl.h>

#include <cstring>

namespace {

class OpenGLViewTest : public tvautotest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        if (HasFatalFailure())
            return;
        av = Create<IApplicationView>(CLSID_ApplicationView);
        gl = Create<IOpenGLView>(CLSID_OpenGLView);
        ASSERT_TRUE(av && gl);
        ASSERT_EQ(av->BeginGraphicsCommands(), S_OK);
        ASSERT_TRUE(view->IsContextCurrent());
    }
    void TearDown() override
    {
        if (av)
            av->EndGraphicsCommands();
        AppFixture::TearDown();
    }

    float ClearRed()
    {
        float rgba[4] = {};
        ::glGetFloatv(GL_COLOR_CLEAR_VALUE, rgba);
        return rgba[0];
    }

    CComPtr<IApplicationView> av;
    CComPtr<IOpenGLView> gl;
};

TEST_F(OpenGLViewTest, MembersAreNumberedInNameOrderWithMap2dLast)
{
    const struct {
        const char16_t* name;
        DISPID dispid;
    } cases[] = {{u"glAccum", 1}, {u"glClearAccum", 12}, {u"glIndexMask", 130}, {u"glIndexd", 132},
                 {u"glViewport", 335}, {u"glMap2d", 336}};
    for (const auto& c : cases) {
        LPOLESTR name = const_cast<LPOLESTR>(c.name);
        DISPID id = 0;
        ASSERT_EQ(gl->GetIDsOfNames(IID_NULL, &name, 1, 0x409, &id), S_OK);
        EXPECT_EQ(id, c.dispid) << QString::fromUtf16(c.name).toStdString();
    }
}

TEST_F(OpenGLViewTest, ClearAccumIsNotImplementedAndCallsNothing)
{
    ::glClearAccum(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(gl->glClearAccum(1, 0, 0, 0), E_NOTIMPL);
    // Late bound as well.
    DISPPARAMS none{};
    CComVariant args[4] = {CComVariant(0.0f), CComVariant(0.0f), CComVariant(0.0f), CComVariant(1.0f)};
    none.rgvarg = args;
    none.cArgs = 4;
    EXPECT_EQ(gl->Invoke(12, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_NOTIMPL);
    float value[4] = {};
    ::glGetFloatv(GL_ACCUM_CLEAR_VALUE, value);
    EXPECT_FLOAT_EQ(value[0], 0.25f);
    EXPECT_FLOAT_EQ(value[1], 0.5f);
    EXPECT_FLOAT_EQ(value[2], 0.75f);
    EXPECT_FLOAT_EQ(value[3], 1.0f);
}

TEST_F(OpenGLViewTest, ReturnedValuesGoThroughTheLastParameter)
{
    ULONG list = 0;
    ASSERT_EQ(gl->glGenLists(1, &list), S_OK);
    EXPECT_NE(list, 0u);
    BYTE isList = 7;
    gl->glNewList(list, GL_COMPILE);
    gl->glEndList();
    gl->glIsList(list, &isList);
    EXPECT_EQ(isList, 1);
    gl->glDeleteLists(list, 1);

    BYTE enabled = 7;
    gl->glEnable(GL_CULL_FACE);
    gl->glIsEnabled(GL_CULL_FACE, &enabled);
    EXPECT_EQ(enabled, 1);
    gl->glDisable(GL_CULL_FACE);
    gl->glIsEnabled(GL_CULL_FACE, &enabled);
    EXPECT_EQ(enabled, 0);

    BYTE isTexture = 7;
    gl->glIsTexture(123456, &isTexture);
    EXPECT_EQ(isTexture, 0);

    ULONG error = 0;
    gl->glGetError(&error);
    gl->glEnable(0x1234);
    gl->glGetError(&error);
    EXPECT_EQ(error, ULONG(GL_INVALID_ENUM));
    gl->glGetError(&error);
    EXPECT_EQ(error, ULONG(GL_NO_ERROR));
}

TEST_F(OpenGLViewTest, GetStringCopiesExactlyTheTextsBytes)
{
    const char* version = reinterpret_cast<const char*>(::glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    const size_t length = std::strlen(version);
    std::vector<BYTE> buffer(length + 8, 0xAB);
    ASSERT_EQ(gl->glGetString(GL_VERSION, buffer.data()), S_OK);
    EXPECT_EQ(std::memcmp(buffer.data(), version, length), 0);
    EXPECT_EQ(buffer[length], 0xAB);

    // A name OpenGL does not know gives no text: nothing is written.
    std::fill(buffer.begin(), buffer.end(), 0xAB);
    EXPECT_EQ(gl->glGetString(0x1234, buffer.data()), S_OK);
    EXPECT_EQ(buffer[0], 0xAB);
}

// Late-bound calls as scripts make them: the result arrives in a by-reference argument.
TEST_F(OpenGLViewTest, InvokeHandsBackResultsThroughByReferenceArguments)
{
    gl->glEnable(GL_BLEND);
    BYTE enabled = 0;
    CComVariant args[2];
    args[1].vt = VT_UI4;
    args[1].ulVal = GL_BLEND;
    args[0].vt = VT_BYREF | VT_UI1;
    args[0].pbVal = &enabled;
    DISPPARAMS params{args, nullptr, 2, 0};
    LPOLESTR name = const_cast<LPOLESTR>(u"glIsEnabled");
    DISPID id = 0;
    ASSERT_EQ(gl->GetIDsOfNames(IID_NULL, &name, 1, 0x409, &id), S_OK);
    EXPECT_EQ(gl->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    args[0].vt = VT_EMPTY; // not owned
    EXPECT_EQ(enabled, 1);
    gl->glDisable(GL_BLEND);
}

// The value field of a VARIANT is the address OpenGL gets, whatever its type word.
TEST_F(OpenGLViewTest, VariantValueFieldIsTheDataPointer)
{
    static float vertices[6] = {0, 0, 1, 0, 0, 1};
    VARIANT data;
    data.vt = VT_I4; // the type word is not looked at
    data.byref = vertices;
    EXPECT_EQ(gl->glVertexPointer(2, GL_FLOAT, 0, data), S_OK);

    void* stored = nullptr;
    VARIANT where;
    where.vt = VT_EMPTY;
    where.byref = &stored;
    EXPECT_EQ(gl->glGetPointerv(GL_VERTEX_ARRAY_POINTER, &where), S_OK);
    EXPECT_EQ(stored, vertices);
}

// The sibling forms all set the raster position; so does glRasterPos4sv.
TEST_F(OpenGLViewTest, RasterPos4svSetsTheRasterPosition)
{
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    gl->glViewport(0, 0, 100, 80);
    SHORT pos[4] = {1, 1, 0, 2}; // (0.5, 0.5) in normalised co-ordinates
    EXPECT_EQ(gl->glRasterPos4sv(pos), S_OK);
    float raster[4] = {};
    ::glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_FLOAT_EQ(raster[0], 75.0f);
    EXPECT_FLOAT_EQ(raster[1], 60.0f);
}

// A call from another process never has a VARIANT's value field used as an
// address, and its OpenGL calls act only inside its own bracket.
TEST_F(OpenGLViewTest, CallsFromAnotherProcess)
{
    av->EndGraphicsCommands();
    tvcom::RemoteCallScope remote;

    float vertices[2] = {};
    VARIANT data;
    data.vt = VT_I8;
    data.byref = vertices;
    EXPECT_EQ(gl->glVertexPointer(2, GL_FLOAT, 0, data), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(gl->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &data), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(gl->glGetPointerv(GL_VERTEX_ARRAY_POINTER, &data), DISP_E_TYPEMISMATCH);

    // Outside a bracket nothing acts, even with the view's context current.
    view->MakeContextCurrent();
    ::glClearColor(0.5f, 0, 0, 1);
    EXPECT_EQ(gl->glClearColor(0.25f, 0, 0, 1), S_OK);
    EXPECT_FLOAT_EQ(ClearRed(), 0.5f);
    ULONG list = 0;
    gl->glGenLists(1, &list);
    EXPECT_EQ(list, 0u);
    view->ReleaseContext();

    // Inside it, each call finds the view's context current again, and the
    // view draws no frame meanwhile.
    ASSERT_EQ(av->BeginGraphicsCommands(), S_OK);
    view->ReleaseContext();
    EXPECT_EQ(gl->glClearColor(0.25f, 0, 0, 1), S_OK);
    EXPECT_TRUE(view->IsContextCurrent());
    EXPECT_FLOAT_EQ(ClearRed(), 0.25f);
    EXPECT_EQ(av->StartNewDisplayList(), S_OK);
    view->ReleaseContext();
    view->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(av->SetColorf(1, 0, 1), S_OK);
    EXPECT_EQ(av->DrawRectangle(-1.5f, -1.5f, 1.5f, 1.5f, 1), S_OK);
    EXPECT_EQ(av->EndNewDisplayList(), S_OK);
    EXPECT_EQ(av->EndGraphicsCommands(), S_OK);
    EXPECT_FALSE(view->IsContextCurrent());
    EXPECT_EQ(gl->glClearColor(0.75f, 0, 0, 1), S_OK);
    view->MakeContextCurrent();
    EXPECT_FLOAT_EQ(ClearRed(), 0.25f);
    ::glClearColor(0, 0, 0, 1);
    view->ReleaseContext();

    // The frame after the bracket replays what the client compiled, and
    // nothing of a frame drawn meanwhile went into the list.
    const QImage frame = view->grabFramebuffer();
    EXPECT_GT(tvautotest::CountColour(frame, qRgb(255, 0, 255)), 500);
}

// From another process the pointers are the bus server's storage of at
// least kRemoteElements elements: nothing reads or writes past it, and no
// pointer is kept by OpenGL beyond the call.
TEST_F(OpenGLViewTest, CallsFromAnotherProcessStayInTheServersStorage)
{
    av->EndGraphicsCommands();
    tvcom::RemoteCallScope remote(QStringLiteral(":1.9"));
    ASSERT_EQ(av->BeginGraphicsCommands(), S_OK);
    const LONG tooMany = LONG(tvauto::kRemoteElements) + 1;
    std::vector<float> floats(8, 0.0f);
    std::vector<ULONG> names(8, 0);
    std::vector<BYTE> bytes(8, 0);
    std::vector<double> doubles(8, 0.0);
    const struct {
        const char* what;
        HRESULT hr;
    } cases[] = {
        {"glSelectBuffer", gl->glSelectBuffer(8, names.data())},
        {"glFeedbackBuffer", gl->glFeedbackBuffer(8, GL_3D, floats.data())},
        {"glGenTextures", gl->glGenTextures(tooMany, names.data())},
        {"glDeleteTextures", gl->glDeleteTextures(tooMany, names.data())},
        {"glAreTexturesResident", gl->glAreTexturesResident(tooMany, names.data(), bytes.data(), bytes.data())},
        {"glPixelMapfv", gl->glPixelMapfv(GL_PIXEL_MAP_R_TO_R, tooMany, floats.data())},
        {"glMap1d", gl->glMap1d(GL_MAP1_VERTEX_3, 0, 1, 100000, 2, doubles.data())},
        {"glMap2d", gl->glMap2d(GL_MAP2_VERTEX_3, 0, 1, 3, 2, 0, 1, 100000, 2, doubles.data())},
        {"glBitmap", gl->glBitmap(1000, 1000, 0, 0, 0, 0, bytes.data())},
        {"DrawPolygon", av->DrawPolygon(floats.data(), floats.data(), tooMany, 1)},
    };
    for (const auto& c : cases)
        EXPECT_NE(c.hr, S_OK) << c.what;
    EXPECT_EQ(gl->glGenTextures(1, names.data()), S_OK);
    EXPECT_NE(names[0], 0u);

    // The pixel-store settings do not move the access: the stipple is written
    // as its 128 bytes, and the client's settings stay.
    gl->glPixelStorei(GL_PACK_SKIP_ROWS, 100000);
    std::vector<BYTE> stipple(256, 0xAB);
    EXPECT_EQ(gl->glGetPolygonStipple(stipple.data()), S_OK);
    EXPECT_EQ(stipple[0], 0xFF); // the default stipple is solid
    EXPECT_EQ(stipple[127], 0xFF);
    EXPECT_EQ(stipple[128], 0xAB);
    LONG skip = 0;
    gl->glGetIntegerv(GL_PACK_SKIP_ROWS, &skip);
    EXPECT_EQ(skip, 100000);
    gl->glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    av->EndGraphicsCommands();
}

// Each client has its own bracket: another client's calls do not act in it,
// and a client that leaves the bus leaves the view free.
TEST_F(OpenGLViewTest, BracketsBelongToOneClient)
{
    av->EndGraphicsCommands();
    const QString a = QStringLiteral(":1.7"), b = QStringLiteral(":1.8");
    {
        tvcom::RemoteCallScope remote(a);
        ASSERT_EQ(av->BeginGraphicsCommands(), S_OK);
        gl->glClearColor(0.25f, 0, 0, 1);
    }
    {
        tvcom::RemoteCallScope remote(b);
        // The view is busy with a's bracket.
        EXPECT_EQ(av->BeginGraphicsCommands(), CApplicationView::kGraphicsBusy);
        gl->glClearColor(0.75f, 0, 0, 1);
        EXPECT_EQ(av->EndGraphicsCommands(), S_OK);
    }
    EXPECT_FLOAT_EQ(ClearRed(), 0.25f);
    {
        tvcom::RemoteCallScope remote(a);
        gl->glClearColor(0.5f, 0, 0, 1);
    }
    EXPECT_FLOAT_EQ(ClearRed(), 0.5f);

    tvcom::NotifyRemoteCallerGone(a);
    EXPECT_FALSE(view->IsContextCurrent());
    {
        tvcom::RemoteCallScope remote(a);
        gl->glClearColor(0.125f, 0, 0, 1);
    }
    view->MakeContextCurrent();
    EXPECT_FLOAT_EQ(ClearRed(), 0.5f);
    ::glClearColor(0, 0, 0, 1);
    view->ReleaseContext();
}

} // namespace
