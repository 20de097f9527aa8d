// The 3-D graph control: its members with their clamps and refusals, driven
// by name through IDispatch as scripts and outside programs drive it, and its
// picture read back from a real OpenGL context.
#include "graphs/GraphCtl.h"
#include "graphs/GraphCtl3d.h"
#include "graphs/GraphCtlWindow.h"
#include "resources/typelib/ClassTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QTest>

#include <functional>
#include <limits>

#include <GL/gl.h>

namespace {

// Calls a member of disp by name with the arguments in call order.
HRESULT Call(IDispatch* disp, const char16_t* name, WORD flags, std::vector<CComVariant> args,
             VARIANT* result = nullptr, QString* error = nullptr)
{
    LPOLESTR names[1] = {const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(name))};
    DISPID id = 0;
    HRESULT hr = disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr))
        return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    CComVariant ignored;
    EXCEPINFO info{};
    UINT argErr = 0;
    hr = disp->Invoke(id, IID_NULL, 0, flags, &params, result ? result : &ignored, &info, &argErr);
    if (error)
        *error = QStringFromBstr(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return hr;
}

CComVariant Short(SHORT v)
{
    CComVariant var;
    var.vt = VT_I2;
    var.iVal = v;
    return var;
}

CComVariant Double(double v)
{
    CComVariant var;
    var.vt = VT_R8;
    var.dblVal = v;
    return var;
}

class GraphCtlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DWORD cookie = 0;
        ASSERT_TRUE(SUCCEEDED(CGraphCtl::RegisterClassObject(&cookie)));
    }

    // A control created by its ProgID, as a script would.
    CComPtr<IDispatch> CreateByProgId()
    {
        EXPECT_EQ(tvtypelib::UpdateServerRegistry(QStringLiteral("/usr/bin/tarvelin"), true), S_OK);
        CLSID clsid = GUID_NULL;
        EXPECT_EQ(CLSIDFromProgID(u"Tarvelin.GraphCtl", &clsid), S_OK);
        CComPtr<IDispatch> disp;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&disp)),
                  S_OK);
        return disp;
    }
};

TEST_F(GraphCtlTest, RefusalsCarryTheirTextsAndChangeNothing)
{
    CComPtr<IDispatch> graph = CreateByProgId();
    ASSERT_TRUE(graph);
    QString error;
    const double half = 0.5;
    EXPECT_EQ(Call(graph, u"PlotXYZ", DISPATCH_METHOD, {Double(half), Double(half), Double(half), Short(0)}, nullptr,
                   &error),
              DISP_E_EXCEPTION);
    EXPECT_EQ(error, "You didn't say please first.");

    ASSERT_EQ(Call(graph, u"AddElement", DISPATCH_METHOD, {}), S_OK);
    ASSERT_EQ(Call(graph, u"AddElement", DISPATCH_METHOD, {}), S_OK);
    EXPECT_EQ(Call(graph, u"PlotXYZ", DISPATCH_METHOD, {Double(half), Double(half), Double(half), Short(0)}), S_OK);

    struct Case {
        const char16_t* member;
        WORD flags;
        std::vector<CComVariant> args;
        const char* text;
    };
    const Case cases[] = {
        {u"DeleteElement", DISPATCH_METHOD, {Short(0)}, "Well I never ...!"},
        {u"DeleteElement", DISPATCH_METHOD, {Short(3)}, "Well I never ...!"},
        {u"TrackMode", DISPATCH_PROPERTYPUT, {Short(4)}, "Track State must have between 0 and 3"},
        {u"TrackMode", DISPATCH_PROPERTYPUT, {Short(-1)}, "Track State must have between 0 and 3"},
        {u"ElementLineColor", DISPATCH_PROPERTYGET, {Short(5)}, "Yo ho ho and a bottle of rum for that!"},
        {u"ElementLineColor", DISPATCH_PROPERTYGET, {Short(-1)}, "Yo ho ho and a bottle of rum for that!"},
        {u"ElementLineColor", DISPATCH_PROPERTYPUT, {Short(5), CComVariant(1L)}, " never allows you that!"},
        {u"ElementMaterialShinines", DISPATCH_PROPERTYPUT, {Short(5), Short(1)}, "never allows you that!"},
        {u"SetLightCoordinates", DISPATCH_METHOD, {Short(2), CComVariant(1.0f), CComVariant(1.0f), CComVariant(1.0f)},
         " never allows you that!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.member).toStdString());
        EXPECT_EQ(Call(graph, c.member, c.flags, c.args, nullptr, &error), DISP_E_EXCEPTION);
        EXPECT_EQ(error, c.text);
    }
    CComVariant count;
    CComQIPtr<IGraphCtl> typed(graph.p);
    SHORT mode = -7;
    ASSERT_EQ(typed->get_TrackMode(&mode), S_OK);
    EXPECT_EQ(mode, 0);
    // The error object names the control as its source.
    EXPECT_EQ(typed->DeleteElement(0), DISP_E_EXCEPTION);
    CComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR source = nullptr;
    info->GetSource(&source);
    EXPECT_EQ(QStringFromBstr(source), "Tarvelin.GraphCtl.1");
    SysFreeString(source);
    CComQIPtr<ISupportErrorInfo> support(graph.p);
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IGraphCtl), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST_F(GraphCtlTest, ClampsAndElementFields)
{
    CComObject<CGraphCtl>* object = nullptr;
    ASSERT_EQ(CComObject<CGraphCtl>::CreateInstance(&object), S_OK);
    CComPtr<IGraphCtl> graph(object);
    SHORT n = 0;
    for (auto [put, expected] : {std::pair<SHORT, SHORT>{0, 1}, {-5, 1}, {25, 10}, {7, 7}}) {
        ASSERT_EQ(graph->put_XGridNumber(put), S_OK);
        graph->get_XGridNumber(&n);
        EXPECT_EQ(n, expected) << put;
    }
    for (auto [put, expected] : {std::pair<SHORT, SHORT>{-3, 0}, {5, 1}, {1, 1}}) {
        ASSERT_EQ(graph->put_Projection(put), S_OK);
        graph->get_Projection(&n);
        EXPECT_EQ(n, expected) << put;
    }
    ASSERT_EQ(graph->AddElement(), S_OK);
    ASSERT_EQ(graph->put_ElementMaterialAmbient(0, 10), S_OK);
    graph->get_ElementMaterialAmbient(0, &n);
    EXPECT_EQ(n, 10);
    graph->get_ElementMaterialDiffuse(0, &n);
    EXPECT_EQ(n, 50);
    ASSERT_EQ(graph->SetLightCoordinates(0, 49.9f, -0.7f, 120.2f), S_OK);
    const GraphElementInfo& e = object->State().Elements[0];
    EXPECT_EQ(std::make_tuple(e.LightX, e.LightY, e.LightZ), std::make_tuple(49, 0, 120));
    // Values no integer holds are not undefined conversions.
    ASSERT_EQ(graph->SetLightCoordinates(0, std::nanf(""), 1e30f, -1e30f), S_OK);

    // DeleteElement counts from 1; the element properties from 0.
    ASSERT_EQ(graph->AddElement(), S_OK);
    ASSERT_EQ(graph->put_ElementLineColor(1, 0x123456), S_OK);
    ASSERT_EQ(graph->DeleteElement(1), S_OK);
    OLE_COLOR colour = 0;
    ASSERT_EQ(graph->get_ElementLineColor(0, &colour), S_OK);
    EXPECT_EQ(colour, 0x123456u);

    BSTR label = nullptr;
    ASSERT_EQ(graph->put_XLabel(nullptr), S_OK);
    ASSERT_EQ(graph->get_XLabel(&label), S_OK);
    EXPECT_EQ(label, nullptr);
    CComPtr<IDispatch> self;
    ASSERT_EQ(graph->get_GraphCtrlObj(&self), S_OK);
    EXPECT_EQ(CComQIPtr<IGraphCtl>(self.p).p, graph.p);
}

TEST_F(GraphCtlTest, AutoRangeFollowsFloorAndCeilingOfThePlottedData)
{
    CComObject<CGraphCtl>* object = nullptr;
    ASSERT_EQ(CComObject<CGraphCtl>::CreateInstance(&object), S_OK);
    CComPtr<IGraphCtl> graph(object);
    const GraphRange unit = {0, 1, 0, 1, 0, 1};
    ASSERT_EQ(graph->AddElement(), S_OK);
    ASSERT_EQ(graph->PlotXYZ(2, 3, 4, 0), S_OK);
    ASSERT_EQ(graph->AutoRange(), S_OK);
    EXPECT_EQ(object->State().Range, unit) << "floor equals ceiling on every axis";
    ASSERT_EQ(graph->PlotXYZ(2.5, 3.5, 4.5, 0), S_OK);
    ASSERT_EQ(graph->AutoRange(), S_OK);
    EXPECT_EQ(object->State().Range, (GraphRange{2, 3, 3, 4, 4, 5}));
    // A point that is no number is kept but leaves the range usable.
    ASSERT_EQ(graph->PlotXYZ(std::nan(""), 1e300 * 1e300, 0, 0), S_OK);
    ASSERT_EQ(graph->AutoRange(), S_OK);
    EXPECT_EQ(object->State().Range, (GraphRange{2, 3, 3, 4, 4, 5}));
    // Empty, inverted or endless intervals are ignored.
    const double inf = std::numeric_limits<double>::infinity();
    ASSERT_EQ(graph->SetRange(0, 0, 0, 1, 0, 1), S_OK);
    ASSERT_EQ(graph->SetRange(0, 1, 1, 0, 0, 1), S_OK);
    ASSERT_EQ(graph->SetRange(-inf, inf, 0, 1, 0, 1), S_OK);
    ASSERT_EQ(graph->SetRange(0, 1, 0, 1, 0, inf), S_OK);
    EXPECT_EQ(object->State().Range, (GraphRange{2, 3, 3, 4, 4, 5}));
    ASSERT_EQ(graph->ClearGraph(), S_OK);
    ASSERT_EQ(graph->AutoRange(), S_OK);
    EXPECT_EQ(object->State().Range, unit);
    EXPECT_EQ(TickValue(0, 1, 1, 2), 0.5f);
}

TEST_F(GraphCtlTest, ClipboardBitmapIsBottomUpBgrWithPaddedRows)
{
    QImage picture(6, 2, QImage::Format_RGB888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            picture.setPixelColor(x, y, QColor(10 * x, 100 + y, 200));
    const QByteArray dib = CGraphCtl::BuildClipboardDib(picture, 24);
    auto u32 = [&dib](int o) {
        return static_cast<uint32_t>(static_cast<uint8_t>(dib[o]) | static_cast<uint8_t>(dib[o + 1]) << 8 |
                                     static_cast<uint8_t>(dib[o + 2]) << 16 | static_cast<uint8_t>(dib[o + 3]) << 24);
    };
    // Width 6 is cut to 4 on a 24-bit screen; each row of 12 bytes needs no padding.
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(u32(4), 4u);
    EXPECT_EQ(u32(8), 2u);
    EXPECT_EQ(u32(12), 1u | (24u << 16));
    EXPECT_EQ(u32(16), 0u);
    EXPECT_EQ(u32(20), 24u);
    EXPECT_EQ(dib.size(), 40 + 24);
    // First stored row is the picture's bottom row (y = 1), blue first.
    EXPECT_EQ(static_cast<uint8_t>(dib[40]), 200);
    EXPECT_EQ(static_cast<uint8_t>(dib[41]), 101);
    EXPECT_EQ(static_cast<uint8_t>(dib[42]), 0);
    EXPECT_EQ(static_cast<uint8_t>(dib[40 + 12 + 3 + 1]), 100);
    // 16 bits cut to even widths; other depths keep the width and pad rows.
    const QByteArray wide = CGraphCtl::BuildClipboardDib(picture.copy(0, 0, 5, 2), 32);
    EXPECT_EQ(static_cast<uint8_t>(wide[4]), 5);
    EXPECT_EQ(wide.size(), 40 + 2 * 16);
    EXPECT_EQ(static_cast<uint8_t>(CGraphCtl::BuildClipboardDib(picture.copy(0, 0, 5, 2), 16)[4]), 4);
}

// The control hosted as the output pane hosts it, with a real context.
class GraphCtlPictureTest : public GraphCtlTest {
protected:
    void SetUp() override
    {
        page.resize(400, 400);
        ASSERT_TRUE(host->Create(QString(), QStringLiteral("Chart 3d Control"), true, QRect(0, 0, 300, 300), &page,
                                 1002));
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, 60000));
        window = qobject_cast<CGraphCtlWindow*>(host->GetControlWindow());
        ASSERT_TRUE(window);
        graph = CComQIPtr<IGraphCtl>(host->GetDispatch());
        ASSERT_TRUE(graph);
        // Looking straight at the back face z = -0.5.
        control().State().AngleX = 0;
        control().State().AngleY = 0;
        graph->put_Projection(1);
    }

    CGraphCtl& control() { return *static_cast<CGraphCtl*>(graph.p); }
    // Whether a pixel within one of (sx, sy) has the colour: lines fall on
    // either side of a boundary between pixels.
    bool ColourNear(double sx, double sy, const QColor& colour)
    {
        const QImage image = window->RenderedPicture();
        const int cx = static_cast<int>(sx * image.width());
        const int cy = static_cast<int>(sy * image.height());
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.pixelColor(cx + dx, cy + dy) == colour)
                    return true;
        return false;
    }
    QColor PixelAt(double sx, double sy)
    {
        const QImage image = window->RenderedPicture();
        return image.pixelColor(static_cast<int>(sx * image.width()), static_cast<int>(sy * image.height()));
    }

    QWidget page;
    CGraphCtl3d* host = new CGraphCtl3d();
    CGraphCtlWindow* window = nullptr;
    CComPtr<IGraphCtl> graph;
};

TEST_F(GraphCtlPictureTest, BackFaceGridsAndAnElementShowInTheirColours)
{
    if (qEnvironmentVariableIsSet("TV_GRAPHCTL_SHOT"))
        window->grabFramebuffer().save(qEnvironmentVariable("TV_GRAPHCTL_SHOT"));
    // Orthographic -1 .. 1: the face's centre is the picture's centre; its
    // X-coloured grid lines cross there (COLORREF 0x0000FF is red).
    EXPECT_TRUE(ColourNear(0.5, 0.5, QColor(255, 0, 0)));
    EXPECT_EQ(PixelAt(0.62, 0.62), QColor(255, 255, 255)) << "between the grid lines";
    // The side face x = -0.5, seen edge on, carries the Y-coloured lines
    // (green) along the left edge; the floor the Z-coloured ones (blue).
    EXPECT_TRUE(ColourNear(0.25, 0.62, QColor(0, 255, 0)));
    EXPECT_TRUE(ColourNear(0.62, 0.75, QColor(0, 0, 255)));

    ASSERT_EQ(graph->AddElement(), S_OK);
    ASSERT_EQ(graph->put_ElementType(0, 1), S_OK);
    ASSERT_EQ(graph->put_ElementPointSize(0, 9), S_OK);
    ASSERT_EQ(graph->put_ElementPointColor(0, 0x00FFFF), S_OK);
    ASSERT_EQ(graph->PlotXYZ(0.75, 0.75, 0.5, 0), S_OK);
    // (0.75, 0.75) maps to (0.25, 0.25) in the cube: a quarter from the centre.
    EXPECT_EQ(PixelAt(0.625, 0.375), QColor(255, 255, 0));
    // A hidden element is not drawn; outside the range nothing is drawn.
    ASSERT_EQ(graph->put_ElementShow(0, 0), S_OK);
    EXPECT_EQ(PixelAt(0.625, 0.375), QColor(255, 255, 255));
    ASSERT_EQ(graph->put_ElementShow(0, 1), S_OK);
    ASSERT_EQ(graph->SetRange(0, 0.5, 0, 1, 0, 1), S_OK);
    EXPECT_EQ(PixelAt(0.625, 0.375), QColor(255, 255, 255));
}

TEST_F(GraphCtlPictureTest, DraggingTurnsTheCameraAndShowsTheAxesPreview)
{
    ASSERT_EQ(graph->put_TrackMode(2), S_OK);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(window, QPoint(110, 100));
    EXPECT_FLOAT_EQ(control().State().AngleY, 5.0f);
    EXPECT_FLOAT_EQ(control().State().AngleX, 0.0f);
    // While the button is down only the axes are drawn: no grid at the centre.
    control().State().AngleY = 0;
    EXPECT_EQ(PixelAt(0.5, 0.5), QColor(255, 255, 255));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(110, 100));
    EXPECT_FALSE(control().State().Tracking);
    EXPECT_EQ(PixelAt(0.5, 0.5), QColor(255, 0, 0));

    // Zoom: 20 pixels to the left moves the camera 0.2 further away.
    ASSERT_EQ(graph->put_TrackMode(1), S_OK);
    const float before = control().State().Distance;
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(window, QPoint(80, 100));
    EXPECT_FLOAT_EQ(control().State().Distance, before + 0.2f);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(80, 100));

    // Pan: the range moves with the mouse.
    ASSERT_EQ(graph->put_TrackMode(3), S_OK);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(window, QPoint(150, 100));
    const GraphRange& r = control().State().Range;
    EXPECT_DOUBLE_EQ(r[0], -0.5);
    EXPECT_DOUBLE_EQ(r[4], 0.5);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
}

TEST_F(GraphCtlPictureTest, WireFrameSurfaceLeavesPolygonsFilledForWhatFollows)
{
    ASSERT_EQ(graph->AddElement(), S_OK);
    ASSERT_EQ(graph->put_ElementType(0, 3), S_OK);
    ASSERT_EQ(graph->put_ElementSurfaceFill(0, 0), S_OK);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            ASSERT_EQ(graph->PlotXYZ(i / 2.0, j / 2.0, 0.5, 0), S_OK);
    ASSERT_FALSE(window->RenderedPicture().isNull());
    window->makeCurrent();
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    window->doneCurrent();
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(modes[1], GL_FILL);
}

TEST_F(GraphCtlPictureTest, LabelsBeyondLatin1AreDrawnAsTheirGlyphs)
{
    auto labelled = [&](const QString& label) {
        CComBSTR text(label);
        EXPECT_EQ(graph->put_XLabel(text), S_OK);
        return window->RenderedPicture();
    };
    const QImage none = labelled(QString());
    const QImage question = labelled(QStringLiteral("???"));
    const QImage cyrillic = labelled(QStringLiteral("\u0416\u0416\u0416"));
    EXPECT_NE(cyrillic, none) << "the label is drawn";
    EXPECT_NE(cyrillic, question) << "as its own glyphs, not as question marks";
}

TEST_F(GraphCtlPictureTest, CopyBeforeTheGraphWasShownKeepsItsShapeAndLeavesTheWindowDrawn)
{
    QWidget hidden;
    hidden.resize(400, 400);
    auto* other = new CGraphCtl3d();
    ASSERT_TRUE(other->Create(QString(), QStringLiteral("Chart 3d Control"), true, QRect(0, 0, 320, 160), &hidden,
                              1003));
    CComQIPtr<IGraphCtl> hiddenGraph(other->GetDispatch());
    ASSERT_TRUE(hiddenGraph);
    QApplication::clipboard()->clear();
    ASSERT_EQ(hiddenGraph->CopyToClipboard(), S_OK);
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(copied.size(), QSize(320, 160)) << "the window's own size";

    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden, 60000));
    auto* shown = qobject_cast<CGraphCtlWindow*>(other->GetControlWindow());
    ASSERT_TRUE(shown);
    // What is on the screen: the graph, not a black window.
    int black = 0, all = 0;
    const auto drawn = [&] {
        const QImage screen =
            hidden.screen()->grabWindow(shown->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        black = all = 0;
        for (int y = 0; y < screen.height(); y += 4)
            for (int x = 0; x < screen.width(); x += 4, ++all)
                black += screen.pixelColor(x, y) == QColor(0, 0, 0);
        return all > 0 && black < all / 2;
    };
    EXPECT_TRUE(QTest::qWaitFor(drawn, 60000)) << black << " of " << all << " black";
    // The copy has the shape of the window's own frame, not a square frame squashed into it.
    // (the same lines in the same places; a glyph's colour may differ between two contexts)
    const QImage again = shown->RenderedPicture().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(again.size(), copied.size());
    int differing = 0;
    for (int y = 0; y < copied.height(); ++y)
        for (int x = 0; x < copied.width(); ++x)
            differing += copied.pixel(x, y) != again.pixel(x, y);
    EXPECT_LT(differing, copied.width() * copied.height() / 100);
}

TEST_F(GraphCtlPictureTest, CopyToClipboardPutsThePicture)
{
    QApplication::clipboard()->clear();
    ASSERT_EQ(graph->CopyToClipboard(), S_OK);
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.height(), window->RenderedPicture().height());
    EXPECT_EQ(copied.width() % 4, 0);
}

} // namespace
