/*
 * Implements the COM side of the 3-D graph control. Property getters and setters read or write the
 * CGraphCtlState held in m_State, and most setters then ask the window for a new frame through
 * Redraw. CreateControlWindow creates the window once and keeps it in a QPointer, so a redraw or
 * projection reset is skipped while no window exists or after it is gone. Per-element properties
 * go through GetElementField and PutElementField, which check the id against the state before
 * touching Elements. A rejected id leaves an error object through Refuse and answers
 * DISP_E_EXCEPTION.
 */
#include "graphs/GraphCtl.h"

#include "graphs/GraphCtlWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstring>

namespace {

// Refusal text used when a point is plotted before any element exists.
constexpr const char* kNoElementText = "You didn't say please first.";
// Refusal text shared by the element getters and PlotXYZ when the state rejects an id.
constexpr const char* kBadGetText = "Yo ho ho and a bottle of rum for that!";

QString LabelFromBstr(BSTR s)
{
    // A null text stays null; an empty one is kept as empty.
    if (!s)
        return QString();
    // A non-null BSTR whose conversion still yields a null string is stored as an empty, non-null
    // string, so the getter later returns an empty BSTR rather than nullptr.
    QString text = QStringFromBstr(s);
    return text.isNull() ? QStringLiteral("") : text;
}

// A null label goes back as a null BSTR with S_OK, mirroring what LabelFromBstr makes of a null
// input. Any other label is allocated, and a failed allocation answers E_OUTOFMEMORY.
HRESULT LabelToBstr(const QString& label, BSTR* pVal)
{
    if (!pVal)
        return E_POINTER;
    if (label.isNull()) {
        *pVal = nullptr;
        return S_OK;
    }
    *pVal = BstrFromQString(label);
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

// Grid counts are kept in 1..10 so the renderer's division by the count is always defined. For
// example, -3 becomes 1, 0 becomes 1, 25 becomes 10 and 7 stays 7.
int32_t ClampGrid(SHORT n)
{
    return n < 1 ? 1 : (n > 10 ? 10 : n);
}

} // namespace

CGraphCtl::CGraphCtl() = default;

CGraphCtl::~CGraphCtl()
{
    // The window was constructed with this control's pointer, and deleting it here keeps it from
    // outliving the control. If Qt already destroyed it, the QPointer yields null and deleting
    // null does nothing.
    delete m_Window.data();
}

HRESULT CGraphCtl::RegisterClassObject(DWORD* cookie)
{
    // Multiple-use registration lets one class object serve every creation request in the process.
    return ComRegisterClass<CGraphCtl>(CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, cookie);
}

void CGraphCtl::QuickActivate(OLE_COLOR ambientBackColor, int32_t ambientAppearance)
{
    m_State.BackColor = ambientBackColor;
    // The ambient appearance is narrowed to 16 bits before it is stored, and a frame is requested
    // so the new background shows.
    m_State.Appearance = static_cast<int16_t>(ambientAppearance);
    Redraw();
}

STDMETHODIMP CGraphCtl::CreateControlWindow(QWidget* parent, QWidget** window)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    // Only one window per control: a second call while the first is alive fails with E_UNEXPECTED
    // and leaves *window null.
    if (m_Window)
        return E_UNEXPECTED;
    auto* own = new CGraphCtlWindow(this, parent);
    // The window fills the parent's client area, or takes a 200x200 default when there is no
    // parent.
    own->setGeometry(parent ? parent->rect() : QRect(0, 0, 200, 200));
    own->show();
    // The window is stored before returning so Redraw and put_Projection can reach it.
    m_Window = own;
    *window = own;
    return S_OK;
}

void CGraphCtl::Redraw()
{
    // Only schedules a repaint through update(); drawing happens later in the window's paint, so
    // several setters in a row can share one frame.
    if (m_Window)
        m_Window->update();
}

HRESULT CGraphCtl::Refuse(const char* text)
{
    // Records an error object with the control's ProgID as source and the given text. It always
    // answers DISP_E_EXCEPTION, which every caller returns unchanged.
    return AtlReportError(QStringLiteral("Tarvelin.GraphCtl.1"), QString::fromLatin1(text), GUID_NULL,
                          DISP_E_EXCEPTION);
}

template <class T, class F>
HRESULT CGraphCtl::GetElementField(SHORT id, T* pVal, F field)
{
    // The id is checked before the pointer, so an invalid id with a null pVal answers
    // DISP_E_EXCEPTION, not E_POINTER. field maps an element to the member being read, and that
    // member's value is cast to the interface type T.
    if (!m_State.IsValidElement(id))
        return Refuse(kBadGetText);
    if (!pVal)
        return E_POINTER;
    *pVal = static_cast<T>(field(m_State.Elements[static_cast<size_t>(id)]));
    return S_OK;
}

template <class T, class F>
HRESULT CGraphCtl::PutElementField(SHORT id, T value, F field, const char* refusal)
{
    if (!m_State.IsValidElement(id))
        return Refuse(refusal);
    // field must return a reference so the assignment lands in the stored element. The incoming
    // value is converted to that member's own type before being written.
    auto& target = field(m_State.Elements[static_cast<size_t>(id)]);
    target = static_cast<std::remove_reference_t<decltype(target)>>(value);
    Redraw();
    return S_OK;
}

// Colour setters store the OLE_COLOR as given, with no check. The renderer translates the grid
// colours when it draws.
#define TV_COLOR_PROPERTY(Name, Field)                                                                      \
    STDMETHODIMP CGraphCtl::get_##Name(OLE_COLOR* pVal)                                                     \
    {                                                                                                       \
        if (!pVal)                                                                                          \
            return E_POINTER;                                                                               \
        *pVal = m_State.Field;                                                                              \
        return S_OK;                                                                                        \
    }                                                                                                       \
    STDMETHODIMP CGraphCtl::put_##Name(OLE_COLOR newVal)                                                    \
    {                                                                                                       \
        m_State.Field = newVal;                                                                             \
        Redraw();                                                                                           \
        return S_OK;                                                                                        \
    }

TV_COLOR_PROPERTY(CaptionColor, CaptionColor)
TV_COLOR_PROPERTY(XGridColor, XGridColor)
TV_COLOR_PROPERTY(YGridColor, YGridColor)
TV_COLOR_PROPERTY(ZGridColor, ZGridColor)

#define TV_LABEL_PROPERTY(Name, Field)                                                                      \
    STDMETHODIMP CGraphCtl::get_##Name(BSTR* pVal) { return LabelToBstr(m_State.Field, pVal); }             \
    STDMETHODIMP CGraphCtl::put_##Name(BSTR newVal)                                                         \
    {                                                                                                       \
        m_State.Field = LabelFromBstr(newVal);                                                              \
        Redraw();                                                                                           \
        return S_OK;                                                                                        \
    }

TV_LABEL_PROPERTY(XLabel, XLabel)
TV_LABEL_PROPERTY(YLabel, YLabel)
TV_LABEL_PROPERTY(ZLabel, ZLabel)

#define TV_GRID_PROPERTY(Name, Field)                                                                       \
    STDMETHODIMP CGraphCtl::get_##Name(SHORT* pVal)                                                         \
    {                                                                                                       \
        if (!pVal)                                                                                          \
            return E_POINTER;                                                                               \
        *pVal = static_cast<SHORT>(m_State.Field);                                                          \
        return S_OK;                                                                                        \
    }                                                                                                       \
    STDMETHODIMP CGraphCtl::put_##Name(SHORT newVal)                                                        \
    {                                                                                                       \
        m_State.Field = ClampGrid(newVal);                                                                  \
        Redraw();                                                                                           \
        return S_OK;                                                                                        \
    }

TV_GRID_PROPERTY(XGridNumber, XGridNumber)
TV_GRID_PROPERTY(YGridNumber, YGridNumber)
TV_GRID_PROPERTY(ZGridNumber, ZGridNumber)

// An element property: the getter refuses an invalid id with one text, the
// setter with another and redraws.
#define TV_ELEMENT_PROPERTY(Name, Type, Field, PutRefusal)                                                 \
    STDMETHODIMP CGraphCtl::get_##Name(SHORT ElementID, Type* pVal)                                         \
    {                                                                                                       \
        return GetElementField(ElementID, pVal, [](GraphElementInfo& e) { return e.Field; });              \
    }                                                                                                       \
    STDMETHODIMP CGraphCtl::put_##Name(SHORT ElementID, Type newVal)                                        \
    {                                                                                                       \
        return PutElementField(ElementID, newVal, [](GraphElementInfo& e) -> auto& { return e.Field; },   \
                               PutRefusal);                                                                 \
    }

TV_ELEMENT_PROPERTY(ElementLineColor, OLE_COLOR, LineColor, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementPointColor, OLE_COLOR, PointColor, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementLineWidth, FLOAT, LineWidth, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementPointSize, FLOAT, PointSize, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementType, SHORT, Type, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementShow, LONG, Show, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementSurfaceFill, LONG, SurfaceFill, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementSurfaceFlat, LONG, SurfaceFlat, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementLight, LONG, Light, " never allows you that!")
TV_ELEMENT_PROPERTY(Lighting, LONG, Light, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementLightingAmbient, SHORT, LightAmbient, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementLightingDiffuse, SHORT, LightDiffuse, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementLightingSpecular, SHORT, LightSpecular, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementMaterialAmbient, SHORT, MaterialAmbient, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementMaterialDiffuse, SHORT, MaterialDiffuse, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementMaterialSpecular, SHORT, MaterialSpecular, " never allows you that!")
TV_ELEMENT_PROPERTY(ElementMaterialShinines, SHORT, MaterialShininess, "never allows you that!")
TV_ELEMENT_PROPERTY(ElementMaterialEmission, SHORT, MaterialEmission, " never allows you that!")

STDMETHODIMP CGraphCtl::SetRange(DOUBLE xmin, DOUBLE xmax, DOUBLE ymin, DOUBLE ymax, DOUBLE zmin, DOUBLE zmax)
{
    // The state decides whether the six bounds are accepted, and only an accepted range triggers a
    // redraw. The call answers S_OK either way.
    if (m_State.SetRange({xmin, xmax, ymin, ymax, zmin, zmax}))
        Redraw();
    return S_OK;
}

STDMETHODIMP CGraphCtl::AutoRange()
{
    // A redraw happens only when the state reports that the range changed.
    if (m_State.AutoRange())
        Redraw();
    return S_OK;
}

STDMETHODIMP CGraphCtl::ShowPropertyPages()
{
    // The control lists no property page of its own: the frame would be empty.
    return S_OK;
}

STDMETHODIMP CGraphCtl::get_TrackMode(SHORT* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_State.TrackMode;
    return S_OK;
}

STDMETHODIMP CGraphCtl::put_TrackMode(SHORT newVal)
{
    // Accepts 0 to 3 inclusive. Out-of-range values are refused rather than clamped, unlike
    // Projection. In mode 3 the renderer keeps drawing the full scene while a drag is tracked. No
    // redraw is requested here.
    if (newVal > 3 || newVal < 0)
        return Refuse("Track State must have between 0 and 3");
    m_State.TrackMode = newVal;
    return S_OK;
}

STDMETHODIMP CGraphCtl::get_Projection(SHORT* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = static_cast<SHORT>(m_State.Projection);
    return S_OK;
}

STDMETHODIMP CGraphCtl::put_Projection(SHORT newVal)
{
    // The value is clamped so the renderer chooses glOrtho only for 1 and perspective for 0. For
    // example, 5 becomes 1 and -2 becomes 0. The window's aspect is reset before the frame is
    // requested, so the next frame uses the new projection.
    m_State.Projection = newVal < 0 ? 0 : (newVal > 1 ? 1 : newVal);
    if (m_Window)
        m_Window->ResetProjectionAspect();
    Redraw();
    return S_OK;
}

STDMETHODIMP CGraphCtl::AddElement()
{
    // Appends a default-constructed element. No redraw is requested here.
    m_State.Elements.emplace_back();
    return S_OK;
}

STDMETHODIMP CGraphCtl::DeleteElement(SHORT ElementID)
{
    const int count = static_cast<int>(m_State.Elements.size());
    // Ids here are 1-based: with 3 elements, ids 1 to 3 are accepted and 0 or 4 are refused.
    // Erasing id 1 removes Elements[0] and shifts the later elements down by one.
    if (count == 0 || ElementID < 1 || ElementID > count)
        return Refuse("Well I never ...!");
    m_State.Elements.erase(m_State.Elements.begin() + (ElementID - 1));
    return S_OK;
}

STDMETHODIMP CGraphCtl::ClearGraph()
{
    // HasData is reset only when there were elements to clear; an empty list leaves the state
    // untouched. No redraw follows.
    if (!m_State.Elements.empty()) {
        m_State.Elements.clear();
        m_State.HasData = false;
    }
    return S_OK;
}

STDMETHODIMP CGraphCtl::PlotXYZ(DOUBLE x, DOUBLE y, DOUBLE z, SHORT ElementID)
{
    // An empty list gets its own refusal text before the id check, which uses the text shared with
    // the getters.
    if (m_State.Elements.empty())
        return Refuse(kNoElementText);
    if (!m_State.IsValidElement(ElementID))
        return Refuse(kBadGetText);
    // The state stores the point, and the redraw makes it appear in the next frame.
    m_State.Plot(x, y, z, ElementID);
    Redraw();
    return S_OK;
}

STDMETHODIMP CGraphCtl::SetLightCoordinates(SHORT ElementID, FLOAT x, FLOAT y, FLOAT z)
{
    if (!m_State.IsValidElement(ElementID))
        return Refuse(" never allows you that!");
    // Truncated toward zero; a value no integer can hold (NaN, infinity, out
    // of range) becomes 0 rather than an undefined conversion.
    auto toInt = [](FLOAT v) -> int32_t {
        // 2147483520 is the largest float below 2^31, so every value that passes fits in int32_t.
        // For example, 3.9 gives 3, -3.9 gives -3, and 3e9 gives 0.
        return std::isfinite(v) && std::fabs(v) < 2147483520.0f ? static_cast<int32_t>(v) : 0;
    };
    // ElementID indexes Elements directly here, as in GetElementField.
    GraphElementInfo& e = m_State.Elements[static_cast<size_t>(ElementID)];
    e.LightX = toInt(x);
    e.LightY = toInt(y);
    e.LightZ = toInt(z);
    Redraw();
    return S_OK;
}

QByteArray CGraphCtl::BuildClipboardDib(const QImage& picture, int screenBitsPerPixel)
{
    int w = picture.width();
    const int h = picture.height();
    // For example, width 203 becomes 200 on an 8- or 24-bit screen and 202 on a 16-bit screen.
    // Other depths, such as 32, keep 203.
    if (screenBitsPerPixel == 8 || screenBitsPerPixel == 24)
        w &= ~3;
    else if (screenBitsPerPixel == 16)
        w &= ~1;
    if (w < 0)
        w = 0;
    // Converted to RGB888 so each source row can be read as three bytes per pixel, whatever the
    // picture's format.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // Each row is padded to a multiple of 4 bytes: width 202 gives 606 bytes, rounded up to 608.
    const int rowBytes = (w * 3 + 3) & ~3;
    const qsizetype imageSize = static_cast<qsizetype>(rowBytes) * h;
    // The zero-filled buffer leaves the header fields not written below at 0, namely the
    // resolutions and colour counts in bytes 24 to 39.
    QByteArray dib(40 + imageSize, '\0');
    // Little-endian writers: the lowest byte goes to the lowest offset, as the bitmap header
    // requires.
    auto put32 = [&dib](int offset, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&dib](int offset, uint16_t v) {
        dib[offset] = static_cast<char>(v & 0xFF);
        dib[offset + 1] = static_cast<char>(v >> 8);
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(w));
    // A positive height marks the rows as stored bottom-up.
    put32(8, static_cast<uint32_t>(h));
    put16(12, 1);
    put16(14, 24);
    put32(16, 0);
    put32(20, static_cast<uint32_t>(imageSize));
    char* rows = dib.data() + 40;
    for (int r = 0; r < h; ++r) {
        // Bottom-up: the first row stored is the picture's last.
        const uchar* src = rgb.constScanLine(h - 1 - r);
        char* dst = rows + static_cast<qsizetype>(r) * rowBytes;
        for (int x = 0; x < w; ++x) {
            // RGB888 stores red first and the bitmap stores blue first, so bytes 0 and 2 of each
            // pixel are swapped.
            dst[x * 3] = static_cast<char>(src[x * 3 + 2]);
            dst[x * 3 + 1] = static_cast<char>(src[x * 3 + 1]);
            dst[x * 3 + 2] = static_cast<char>(src[x * 3]);
        }
    }
    return dib;
}

STDMETHODIMP CGraphCtl::CopyToClipboard()
{
    // With no window, or no rendered picture, the clipboard is left untouched and the call still
    // answers S_OK.
    if (!m_Window)
        return S_OK;
    const QImage picture = m_Window->RenderedPicture();
    if (picture.isNull())
        return S_OK;
    const QScreen* screen = m_Window->screen() ? m_Window->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, 24 bits per pixel is assumed, which trims the width to a multiple of
    // 4.
    const int depth = screen ? screen->depth() : 24;
    const QByteArray dib = BuildClipboardDib(picture, depth);
    // Reads the trimmed width back from header bytes 4 to 7, so the image placed on the clipboard
    // is cut to the bitmap's width.
    const int w = static_cast<int>(static_cast<uint8_t>(dib[4]) | (static_cast<uint8_t>(dib[5]) << 8) |
                                   (static_cast<uint8_t>(dib[6]) << 16) | (static_cast<uint8_t>(dib[7]) << 24));
    // The clipboard of this platform takes images: the picture as laid out
    // in the bitmap (its width cut the same way).
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(picture.copy(0, 0, w, picture.height()));
    return S_OK;
}

STDMETHODIMP CGraphCtl::get_GraphCtrlObj(IDispatch** pVal)
{
    if (!pVal)
        return E_POINTER;
    // The conversion through IGraphCtl picks one IDispatch base unambiguously. The reference added
    // here belongs to the caller to release.
    IGraphCtl* self = this;
    self->AddRef();
    *pVal = self;
    return S_OK;
}

STDMETHODIMP CGraphCtl::OnPrint(VARIANT /*pDC*/, VARIANT /*pPrintInfo*/)
{
    // The print request is accepted and ignored.
    return S_OK;
}

STDMETHODIMP CGraphCtl::Print(BSTR /*Title*/)
{
    // The title is ignored and the call answers S_OK without printing.
    return S_OK;
}
