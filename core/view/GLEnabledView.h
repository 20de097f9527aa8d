#pragma once
// CGLEnabledView: a view window with its own OpenGL rendering context
// (compatibility profile, so fixed-function drawing works). Derived views
// draw through three hooks; the base clears the buffers, reports an OpenGL
// error after a frame, keeps a copy of every frame for printing and print
// preview, and offers scripts and add-ins a small drawing service: twenty
// stock display lists, making the context current on request, bitmap-font
// display lists and GLU quadrics.

#include "core/view/GLMemoryDC.h"

#include "core/view/OffscreenGLWidget.h"
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class CGLQuadric;
class QPainter;
class QPrinter;

// A rectangle as the views record it: (left, top, right, bottom).
struct GLViewRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const GLViewRect&) const = default;
};

class CGLEnabledView : public COffscreenGLWidget {
    Q_OBJECT
public:
    static constexpr int kStockListCount = 20;

    explicit CGLEnabledView(QWidget* parent = nullptr);
    ~CGLEnabledView() override;

    // Hooks, each called with the context current.
    virtual void OnCreateGL();
    virtual void OnSizeGL(int cx, int cy);
    virtual void OnDrawGL();
    // Colour choice 0 = 8 bits, 1 = 16, 2 = 24, 3 = 32, else 24; depth
    // choice 0 = 16 bits, 1 = 32, else the default; double buffering.
    virtual void GetPixelFormatOptions(int& colourChoice, int& depthChoice, int& doubleBuffer);

    // The context: whether it exists, whether it is current on this thread,
    // and making it current or releasing it (both do nothing without one).
    // While the view draws a frame the context stays current: a release
    // asked for by drawing code (a script, an add-in) waits for the frame.
    bool HasContext() const;
    bool IsContextCurrent() const;
    void MakeContextCurrent();
    void ReleaseContext();

    // Drawing services for the view, scripts and add-ins.
    void BeginGraphicsCommands();
    void EndGraphicsCommands();
    void StartStockDListDef();
    void EndStockListDef();
    void DrawStockDispLists();
    void ClearStockDispLists();
    // Sets every stock slot to 0 without deleting the lists it named.
    void InitializeStockSlots();
    void BuildFontDisplayLists(const QString& faceName, int height, int bold, int italic);
    static void CreateQuadric(CGLQuadric& quadric, int drawStyle, int normals, int orientation);
    // The GLU error callback of every quadric of the view classes.
    static void QuadricErrorCallback(unsigned int errorCode);

    // Printing: the page shows the last screen frame stretched to the page's
    // drawing rectangle; nothing is rendered for it. The frame is copied
    // from the view's framebuffer when printing starts (TakePrintCopy), not
    // at every frame.
    void TakePrintCopy();
    void OnPrint(QPainter& painter, const QRect& pageRect);
    void PrintTo(QPrinter& printer);
    virtual bool OnPreparePrinting(QPrinter& printer);
    void OnFilePrint();
    // Quick print: the default printer without the dialog (the dialog when
    // the system has no default printer).
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    // The application's printer choice (its Print Setup), applied to the
    // printer of every print, quick print and preview; none by default.
    static void SetPrinterSetup(std::function<void(QPrinter&)> setup);

    // A length in the window's logical pixels as framebuffer pixels (they
    // differ on high-density screens; glViewport takes the latter).
    int ToDevicePixels(int logical) const { return qRound(logical * devicePixelRatioF()); }

    // Invalidates the whole view; callable from any thread.
    void InvalidateView();
    // While held the view draws no frame (a client in another process draws
    // into its context call by call); the release asks for a frame.
    void HoldPainting(bool hold);

    // The guard shared by all views: set while a frame is drawn, and left
    // set after an OpenGL error was reported so that no view draws again.
    static bool IsDrawingBlocked();
    // The view whose frame is being drawn now (null between frames): drawing
    // code called from inside a frame draws into that view's context.
    static CGLEnabledView* FrameView() { return s_pFrameView; }
    static void ResetDrawingGuard();

    // Shows a message box; inside a frame the box is shown once the frame
    // has ended, so that no dialog runs inside the window system's paint.
    static void ShowViewMessage(const QString& text, unsigned flags);

    CGLMemoryDC m_MemDC;
    GLViewRect m_rcPrint;
    uint32_t m_nLastGLError = 0;
    GLViewRect m_rcClient;
    double m_dAspect = 1.0;
    int32_t m_nFontListSize = 128;
    uint32_t m_nStockList[kStockListCount] = {};
    int32_t m_bStockListOpen = 0;
    int32_t m_bBeginMadeCurrent = 0;
    int32_t m_bStockMadeCurrent = 0;
    int32_t m_nFontListBase = 0;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    bool event(QEvent* e) override;

    // Asks for the pixel format of GetPixelFormatOptions. It has to come
    // before the context is made: a view added to a window already shown
    // gets its context before it is polished, so a derived view calls this
    // in its constructor (otherwise it happens when the view is polished).
    void SetupPixelFormat();

private:
    void DeleteStockLists();
    // Copies the frame in the bound framebuffer into m_MemDC.
    void CopyFrame();

    bool m_bFormatSet = false;
    bool m_bInFrame = false;
    bool m_bContextFailureShown = false;
    std::atomic<bool> m_bUpdatePosted{false};
    bool m_bPaintHeld = false;
    static int s_bDrawing;
    static int s_nInFrame;
    static CGLEnabledView* s_pFrameView;
};
