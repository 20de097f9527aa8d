#include "graphs/GraphCtrl2dx.h"

namespace {
// The class id of the hosted control (the type library's coclass).
constexpr CLSID kGraphCtrl2dClsid = GuidLiteral("40C1D140-3B42-46EF-848D-B1BA009692EF");
} // namespace

bool CGraphCtrl2dx::Create(const QString& /*className*/, const QString& windowName, bool visible, const QRect& rect,
                           QWidget* parent, int id)
{
    return CreateControl(kGraphCtrl2dClsid, windowName, visible, rect, parent, id);
}
