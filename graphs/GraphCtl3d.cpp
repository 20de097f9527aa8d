#include "graphs/GraphCtl3d.h"

namespace {
// The class id of the hosted control (the type library's coclass).
constexpr CLSID kGraphCtl3dClsid = GuidLiteral("7D7E6BCD-0089-4DB9-B4E4-8FE903732413");
} // namespace

bool CGraphCtl3d::Create(const QString& /*className*/, const QString& windowName, bool visible, const QRect& rect,
                         QWidget* parent, int id)
{
    return CreateControl(kGraphCtl3dClsid, windowName, visible, rect, parent, id);
}
