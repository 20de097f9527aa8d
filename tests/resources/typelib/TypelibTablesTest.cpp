// The generated type library against the library's published shape: member
// counts, DISPIDs, vtable slots of the C++ header, coclasses and GUIDs.

#include "resources/typelib/ClassTable.h"
#include "resources/typelib/DispatchTable.h"
#include "resources/typelib/Tarvelin.h"

#include <gtest/gtest.h>

#include <string_view>

#include <cstdint>
#include <cstring>

using namespace tvtypelib;

namespace {

// Vtable slot of a virtual member function (Itanium C++ ABI: the pointer
// half of a member-function pointer holds 1 + the byte offset in the vtable).
template <class F>
int VtableSlot(F pmf)
{
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    static_assert(sizeof(pmf) == sizeof(rep));
    std::memcpy(&rep, &pmf, sizeof(rep));
    return static_cast<int>((rep.ptr - 1) / sizeof(void*));
}

DISPID DispidOf(const char16_t* itf, const char16_t* member)
{
    const InterfaceInfo* info = FindInterface(QStringView(itf));
    return info ? info->DispidOfName(QStringView(member)) : -100;
}

} // namespace

TEST(TypelibTables, EntriesPerInterfaceMatchTheLibrary)
{
    // Vtable entries after IDispatch (get and put counted apart) and DISPIDs.
    const struct {
        const char16_t* name;
        int entries;
        int members;
    } expected[] = {
        {u"IAddin", 3, 3},
        {u"IMainApplication", 2, 2},
        {u"IMainApplicationEvents", 2, 2},
        {u"IMainWindow", 12, 12},
        {u"IApplicationDocument", 21, 13},
        {u"IApplicationView", 53, 52},
        {u"IApplicationSettings", 0, 0},
        {u"IRibbonToolbar", 8, 8},
        {u"IPropertyWindow", 20, 20},
        {u"IApplicationViewEvents", 7, 7},
        {u"IRibbonToolbarEvents", 4, 4},
        {u"IPropertyWindowEvents", 1, 1},
        {u"IApplicationDocumentEvents", 5, 5},
        {u"IExperiment", 11, 11},
        {u"IExperimentEvents", 7, 7},
        {u"IApplicationChart", 12, 11},
        {u"IGraphCtl", 72, 42},
        {u"IMainWindowEvents", 1, 1},
        {u"IExperimentTreeView", 9, 9},
        {u"IExperimentTreeViewEvents", 3, 3},
        {u"IFileSettingsTreeViewEvents", 4, 4},
        {u"IFileSettingsTreeView", 7, 7},
        {u"IGraphCtrl2d", 38, 30},
        {u"IOpenGLView", 336, 336},
        {u"IOpenGLViewEvents", 1, 1},
    };
    const LibraryInfo& lib = Library();
    ASSERT_EQ(lib.interfaceCount, 25);
    for (int i = 0; i < 25; ++i) {
        const InterfaceInfo& info = *lib.interfaces[i];
        SCOPED_TRACE(QString::fromUtf16(info.name).toStdString());
        EXPECT_EQ(QStringView(info.name), QStringView(expected[i].name));
        EXPECT_EQ(info.funcCount, expected[i].entries);
        EXPECT_EQ(info.memberCount, expected[i].members);
        for (int k = 0; k < info.funcCount; ++k)
            EXPECT_EQ(info.funcs[k].vtableSlot, 7 + k);
    }
}

TEST(TypelibTables, DispidsOfNamedMembers)
{
    const struct {
        const char16_t* itf;
        const char16_t* member;
        DISPID dispid;
    } cases[] = {
        {u"IApplicationDocument", u"ShowGraphInMainWindow", 13},
        {u"IApplicationDocument", u"showgraphinmainwindow", 13}, // names match without regard to case
        {u"IOpenGLView", u"glAccum", 1},
        {u"IOpenGLView", u"glClearAccum", 12},
        {u"IOpenGLView", u"glRasterPos4sv", 235},
        {u"IOpenGLView", u"glViewport", 335},
        {u"IOpenGLView", u"glMap2d", 336},
        {u"IMainApplication", u"SetAddInInfo", 1},
        {u"IMainApplication", u"SetGraphInfo", 2},
        {u"IGraphCtl", u"GraphCtrlObj", 40},
        {u"IGraphCtrl2d", u"Print", 30},
        {u"IApplicationView", u"LaunchManageScriptDialog", 52},
        {u"IMainWindow", u"glAccum", DISPID_UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DispidOf(c.itf, c.member), c.dispid) << QString::fromUtf16(c.member).toStdString();
}

TEST(TypelibTables, OpenGLMembersStandInAsciiOrderWithMap2dLast)
{
    const InterfaceInfo& gl = *FindInterface(IID_IOpenGLView);
    ASSERT_EQ(gl.funcCount, 336);
    for (int k = 0; k < gl.funcCount; ++k) {
        EXPECT_EQ(gl.funcs[k].kind, FuncKind::Method);
        EXPECT_EQ(gl.funcs[k].dispid, k + 1);
    }
    EXPECT_EQ(QStringView(gl.funcs[335].name), u"glMap2d");
    // Capital letters sort before small ones: glIndexMask before glIndexd.
    for (int k = 1; k < 335; ++k)
        EXPECT_LT(std::u16string_view(gl.funcs[k - 1].name), std::u16string_view(gl.funcs[k].name))
            << QString::fromUtf16(gl.funcs[k].name).toStdString();
}

TEST(TypelibTables, PropertyAccessorsShareTheirDispidAndStandGetFirst)
{
    const InterfaceInfo& doc = *FindInterface(IID_IApplicationDocument);
    const FuncInfo* get = doc.Find(13, FuncKind::PropGet);
    const FuncInfo* put = doc.Find(13, FuncKind::PropPut);
    ASSERT_TRUE(get && put);
    // The 20th and 21st entries of the interface's own members.
    EXPECT_EQ(get->vtableSlot, 7 + 19);
    EXPECT_EQ(put->vtableSlot, 7 + 20);
    EXPECT_EQ(get->retvalType, VT_I4);
    EXPECT_EQ(get->paramCount, 0);
    ASSERT_EQ(put->paramCount, 1);
    EXPECT_EQ(put->params[0].vt, VT_I4);
}

TEST(TypelibTables, HeaderVtableOrderMatchesTables)
{
    EXPECT_EQ(VtableSlot(&IDispatch::Invoke), 6);
    EXPECT_EQ(VtableSlot(&IAddin::Initialize), 7);
    EXPECT_EQ(VtableSlot(&IAddin::About), 9);
    EXPECT_EQ(VtableSlot(&IApplicationDocument::get_ShowGraphInMainWindow), 26);
    EXPECT_EQ(VtableSlot(&IApplicationDocument::put_ShowGraphInMainWindow), 27);
    EXPECT_EQ(VtableSlot(&IOpenGLView::glAccum), 7);
    EXPECT_EQ(VtableSlot(&IOpenGLView::glClearAccum), 18);
    EXPECT_EQ(VtableSlot(&IOpenGLView::glViewport), 341);
    EXPECT_EQ(VtableSlot(&IOpenGLView::glMap2d), 342);
    EXPECT_EQ(VtableSlot(&IGraphCtl::Print), 7 + 71);
    EXPECT_EQ(VtableSlot(&IGraphCtrl2d::Print), 7 + 37);
    EXPECT_EQ(VtableSlot(&IApplicationView::LaunchManageScriptDialog), 7 + 52);
}

TEST(TypelibTables, ParametersKeepTheirDeclaredTypes)
{
    const InterfaceInfo& addin = *FindInterface(IID_IAddin);
    const FuncInfo& init = addin.funcs[0];
    ASSERT_EQ(init.paramCount, 3);
    EXPECT_EQ(init.params[0].vt, VT_I4);
    EXPECT_EQ(init.params[1].vt, VT_DISPATCH);
    EXPECT_EQ(*init.params[1].iid, IID_IMainApplication);
    EXPECT_EQ(init.params[2].vt, VT_VARIANT);
    EXPECT_EQ(addin.funcs[1].paramCount, 1);  // Uninitialize(lSessionID)
    EXPECT_EQ(addin.funcs[2].paramCount, 0);  // About(): the settings dialog passes nothing

    // Pointer parameters of methods are by-reference, not [out, retval].
    const InterfaceInfo& gl = *FindInterface(IID_IOpenGLView);
    const FuncInfo* readPixels = gl.Find(gl.DispidOfName(u"glReadPixels"), FuncKind::Method);
    ASSERT_TRUE(readPixels);
    EXPECT_EQ(readPixels->params[6].vt, VT_BYREF | VT_VARIANT);
    const FuncInfo* getString = gl.Find(gl.DispidOfName(u"glGetString"), FuncKind::Method);
    ASSERT_EQ(getString->paramCount, 2);
    EXPECT_EQ(getString->params[1].vt, VT_BYREF | VT_UI1);
    EXPECT_EQ(QStringView(getString->params[1].name), u"pResult");
    EXPECT_EQ(getString->retvalType, VT_EMPTY);

    const InterfaceInfo& color = *FindInterface(IID_IPropertyWindow);
    EXPECT_EQ(color.funcs[15].params[2].vt, VT_UI8);   // AddColorPropertyItem's uint64
    const InterfaceInfo& app = *FindInterface(IID_IMainApplication);
    EXPECT_EQ(app.funcs[0].params[1].vt, VT_I8);       // SetAddInInfo's int64 handle
}

TEST(TypelibTables, HelpStringsOnlyOnGraphCtl)
{
    const LibraryInfo& lib = Library();
    for (int i = 0; i < lib.interfaceCount; ++i) {
        const InterfaceInfo& info = *lib.interfaces[i];
        const bool graph = info.iid == IID_IGraphCtl;
        for (int k = 0; k < info.funcCount; ++k)
            EXPECT_EQ(info.funcs[k].helpString != nullptr, graph) << QString::fromUtf16(info.funcs[k].name).toStdString();
    }
    EXPECT_STREQ(FindInterface(IID_IGraphCtl)->funcs[0].helpString, "property CaptionColor");
}

TEST(TypelibTables, CoclassesAndClassTable)
{
    const LibraryInfo& lib = Library();
    EXPECT_EQ(QStringView(lib.name), u"Tarvelin");
    EXPECT_EQ(lib.libid, GuidLiteral("{38379857-2986-4CD5-B26F-C2FED468D342}"));
    EXPECT_EQ(lib.majorVersion, 1);
    EXPECT_EQ(lib.minorVersion, 0);
    ASSERT_EQ(lib.coclassCount, 25);
    for (int i = 0; i < lib.coclassCount; ++i) {
        const CoclassInfo& c = lib.coclasses[i];
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(QString::fromUtf16(c.defaultInterface->name), u'I' + name);
        EXPECT_EQ(c.control, name == u"GraphCtl" || name == u"GraphCtrl2d") << name.toStdString();
    }
    EXPECT_EQ(FindCoclass(CLSID_MainWindow)->defaultInterface, FindInterface(IID_IMainWindow));
    EXPECT_EQ(CLSID_GraphCtl, GuidLiteral("7D7E6BCD-0089-4DB9-B4E4-8FE903732413"));

    // The server's class table: the same 25 classes in registration order.
    const auto table = ClassTable();
    ASSERT_EQ(table.size(), 25u);
    const char16_t* order[] = {u"Addin", u"GraphCtrl2d", u"ApplicationChart", u"ApplicationDocument",
                               u"ApplicationDocumentEvents", u"ApplicationSettings", u"ApplicationView",
                               u"ApplicationViewEvents", u"ExperimentTreeView", u"ExperimentTreeViewEvents",
                               u"FileSettingsTreeView", u"FileSettingsTreeViewEvents", u"OpenGLView",
                               u"OpenGLViewEvents", u"Experiment", u"ExperimentEvents", u"GraphCtl",
                               u"MainApplication", u"MainApplicationEvents", u"MainWindow", u"MainWindowEvents",
                               u"PropertyWindow", u"PropertyWindowEvents", u"RibbonToolbar",
                               u"RibbonToolbarEvents"};
    for (size_t i = 0; i < table.size(); ++i) {
        const ClassEntry& e = table[i];
        EXPECT_EQ(QStringView(e.name), QStringView(order[i]));
        const CoclassInfo* c = FindCoclass(e.clsid);
        ASSERT_TRUE(c);
        EXPECT_EQ(QStringView(c->name), QStringView(e.name));
        EXPECT_EQ(c->defaultInterface->iid, e.iid);
        EXPECT_EQ(c->control, e.control);
    }
    EXPECT_EQ(FindClassEntry(CLSID_MainWindow)->ProgID(), u"Tarvelin.MainWindow.1");
    EXPECT_EQ(FindClassEntry(CLSID_MainWindow)->VersionIndependentProgID(), u"Tarvelin.MainWindow");
    EXPECT_EQ(FindClassEntry(CLSID_MainWindow)->scriptId, 319);
}
