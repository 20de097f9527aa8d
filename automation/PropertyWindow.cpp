#include "automation/PropertyWindow.h"

#include "automation/ApplicationRoad.h"
#include "platform/com/CallContext.h"
#include "platform/com/WindowHandle.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/propertygrid/MFCPropertyGridColorProperty.h"
#include "platform/propertygrid/MFCPropertyGridFileProperty.h"
#include "platform/propertygrid/PropertyGridVariant.h"
#include "shell/MainFrame.h"
#include "shell/PropertiesWnd.h"

#include <QApplication>
#include <QPalette>

#include <cstdlib>
#include <memory>

namespace {

CPropertiesWnd* PropertiesPane()
{
    CMainFrame* frame = tvauto::MainFrame();
    return frame ? frame->GetPropertiesPane() : nullptr;
}

CMFCPropertyGridCtrl* Grid()
{
    CPropertiesWnd* pane = PropertiesPane();
    return pane ? &pane->GetPropList() : nullptr;
}

// The first top-level item of that exact name.
CMFCPropertyGridProperty* FindGroup(CMFCPropertyGridCtrl& grid, const QString& name)
{
    for (int i = 0; i < grid.GetPropertyCount(); ++i)
        if (CMFCPropertyGridProperty* p = grid.GetProperty(i); p && p->GetName() == name)
            return p;
    return nullptr;
}

// The first direct sub-item of that exact name.
CMFCPropertyGridProperty* FindSubItem(const CMFCPropertyGridProperty& parent, const QString& name)
{
    for (int i = 0; i < parent.GetSubItemsCount(); ++i)
        if (CMFCPropertyGridProperty* p = parent.GetSubItem(i); p && p->GetName() == name)
            return p;
    return nullptr;
}

// Adds the item as the parent's last sub-item; the parent refuses when it is
// no group (the item is then deleted).
bool AddTo(CMFCPropertyGridProperty& parent, std::unique_ptr<CMFCPropertyGridProperty> item)
{
    if (!parent.AddSubItem(item.get()))
        return false;
    item.release();
    return true;
}

// Member 8, 12, 14, 15: E_FAIL without the group or when it refuses the item.
HRESULT AddToGroup(BSTR groupName, std::unique_ptr<CMFCPropertyGridProperty> item)
{
    CMFCPropertyGridCtrl* grid = Grid();
    if (!grid)
        return E_FAIL;
    CMFCPropertyGridProperty* group = FindGroup(*grid, QStringFromBstr(groupName));
    if (!group)
        return E_FAIL;
    return AddTo(*group, std::move(item)) ? S_OK : E_FAIL;
}

// Comma-separated options; empty pieces skipped, pieces not trimmed, each
// text once.
void AddOptions(CMFCPropertyGridProperty& item, const QString& values)
{
    for (const QString& piece : values.split(u',', Qt::SkipEmptyParts))
        item.AddOption(piece, true);
}

// A VARIANT argument as text (empty when it has no text form).
QString TextOf(const VARIANT& value)
{
    QString text;
    VariantToText(value, text);
    return text;
}

// Signed decimal digits up to the first other character; the low 32 bits.
uint32_t ColourFromText(const QString& text)
{
    const QByteArray digits = text.toLatin1();
    return static_cast<uint32_t>(std::strtoll(digits.constData(), nullptr, 10));
}

// The face colour of 3-D elements: the palette's button colour.
uint32_t FaceColour()
{
    return CMFCPropertyGridColorProperty::FromQColor(QApplication::palette().color(QPalette::Button));
}

std::unique_ptr<CMFCPropertyGridProperty> MakeColourItem(const QString& name, uint32_t colour,
                                                         const QString& description)
{
    auto item = std::make_unique<CMFCPropertyGridColorProperty>(name, colour, nullptr, description);
    item->EnableOtherButton(QStringLiteral("Other..."));
    item->EnableAutomaticButton(QStringLiteral("Default"), FaceColour());
    return item;
}

// A grid item object that an in-process caller made, from a VARIANT's value
// field. From another process the field is no address of this process: it
// is refused and never used.
HRESULT CallerItem(const VARIANT& value, CMFCPropertyGridProperty** item)
{
    *item = nullptr;
    if (tvcom::IsRemoteCall())
        return DISP_E_TYPEMISMATCH;
    *item = static_cast<CMFCPropertyGridProperty*>(value.byref);
    return S_OK;
}

// A handle as a 4-byte number (type VT_UI4).
HRESULT PutHandleAsNumber(VARIANT* pVal, QObject* window)
{
    if (!pVal)
        return E_POINTER;
    pVal->vt = VT_UI4;
    pVal->ullVal = tvcom::HandleOfWindow(window);
    return S_OK;
}

} // namespace

STDMETHODIMP CPropertyWindow::RemoveAll()
{
    CMFCPropertyGridCtrl* grid = Grid();
    if (!grid)
        return E_FAIL;
    grid->RemoveAll();
    return S_OK;
}

STDMETHODIMP CPropertyWindow::EnableHeaderCtrl(LONG bEnable)
{
    CMFCPropertyGridCtrl* grid = Grid();
    if (!grid)
        return E_FAIL;
    grid->EnableHeaderCtrl(bEnable != 0, QStringLiteral("Property"), QStringLiteral("Value"));
    return S_OK;
}

STDMETHODIMP CPropertyWindow::EnableDescriptionArea(LONG bEnable)
{
    CMFCPropertyGridCtrl* grid = Grid();
    if (!grid)
        return E_FAIL;
    grid->EnableDescriptionArea(bEnable != 0);
    return S_OK;
}

STDMETHODIMP CPropertyWindow::SetVSDotNetLook(LONG bEnable)
{
    CMFCPropertyGridCtrl* grid = Grid();
    if (!grid)
        return E_FAIL;
    grid->SetVSDotNetLook(bEnable != 0);
    return S_OK;
}

STDMETHODIMP CPropertyWindow::MarkModifiedProperties(LONG bMark, LONG bRedraw)
{
    CMFCPropertyGridCtrl* grid = Grid();
    if (!grid)
        return E_FAIL;
    grid->MarkModifiedProperties(bMark != 0, bRedraw != 0);
    return S_OK;
}

STDMETHODIMP CPropertyWindow::EnableHeaderCtrlEx(LONG bEnable, BSTR LeftColumnName, BSTR RightColumnName)
{
    CMFCPropertyGridCtrl* grid = Grid();
    if (!grid)
        return E_FAIL;
    grid->EnableHeaderCtrl(bEnable != 0, QStringFromBstr(LeftColumnName), QStringFromBstr(RightColumnName));
    return S_OK;
}

STDMETHODIMP CPropertyWindow::AddPropertyGroup(BSTR PropertyGroupName)
{
    CMFCPropertyGridCtrl* grid = Grid();
    if (!grid)
        return E_FAIL;
    auto group = std::make_unique<CMFCPropertyGridProperty>(QStringFromBstr(PropertyGroupName));
    if (grid->AddProperty(group.get(), true, true) < 0)
        return E_FAIL;
    group.release();
    return S_OK;
}

STDMETHODIMP CPropertyWindow::AddPropertyItem(BSTR GroupName, BSTR ItemPropertyName, VARIANT pValue,
                                              BSTR Description, LONG EditMode)
{
    auto item = std::make_unique<CMFCPropertyGridProperty>(
        QStringFromBstr(ItemPropertyName), PropertyGridValueFromVariant(pValue), QStringFromBstr(Description));
    item->AllowEdit(EditMode != 0);
    return AddToGroup(GroupName, std::move(item));
}

STDMETHODIMP CPropertyWindow::SetPropListFont()
{
    CPropertiesWnd* pane = PropertiesPane();
    if (!pane)
        return E_FAIL;
    pane->SetPropListFont();
    return S_OK;
}

STDMETHODIMP CPropertyWindow::AdjustLayout()
{
    CPropertiesWnd* pane = PropertiesPane();
    if (!pane)
        return E_FAIL;
    pane->AdjustLayout();
    // Laying the pane out lays its grid out, also when the pane kept its
    // size: the items added since show now.
    pane->GetPropList().AdjustLayout();
    return S_OK;
}

STDMETHODIMP CPropertyWindow::GetValue(BSTR GroupName, BSTR PropertyName, VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    CMFCPropertyGridCtrl* grid = Grid();
    if (!grid)
        return E_FAIL;
    const CMFCPropertyGridProperty* group = FindGroup(*grid, QStringFromBstr(GroupName));
    const CMFCPropertyGridProperty* item = group ? FindSubItem(*group, QStringFromBstr(PropertyName)) : nullptr;
    if (!item)
        return E_FAIL;
    // A copy that the caller owns and clears.
    if (!PropertyGridValueToVariant(item->GetValue(), Value))
        Value->vt = VT_EMPTY;
    return S_OK;
}

STDMETHODIMP CPropertyWindow::AddPropertyItemAsString(BSTR GroupName, BSTR PropertyName, BSTR Value,
                                                      BSTR Description)
{
    return AddToGroup(GroupName, std::make_unique<CMFCPropertyGridProperty>(QStringFromBstr(PropertyName),
                                                                            QVariant(QStringFromBstr(Value)),
                                                                            QStringFromBstr(Description)));
}

STDMETHODIMP CPropertyWindow::GetValueAsString(BSTR GroupName, BSTR PropertyName, BSTR* pValue)
{
    if (!pValue)
        return E_POINTER;
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = GetValue(GroupName, PropertyName, &value);
    if (FAILED(hr))
        return hr;
    // Only a text value is handed back; any other leaves the caller's string.
    if (value.vt == VT_BSTR) {
        *pValue = value.bstrVal;
        value.bstrVal = nullptr;
        value.vt = VT_EMPTY;
    }
    VariantClear(&value);
    return S_OK;
}

STDMETHODIMP CPropertyWindow::AddPropertyItemsAsString(BSTR GroupName, BSTR PropertyName, BSTR Values,
                                                       BSTR DefValue, BSTR Desc, LONG EditMode)
{
    auto item = std::make_unique<CMFCPropertyGridProperty>(
        QStringFromBstr(PropertyName), QVariant(QStringFromBstr(DefValue)), QStringFromBstr(Desc));
    AddOptions(*item, QStringFromBstr(Values));
    item->AllowEdit(EditMode != 0);
    return AddToGroup(GroupName, std::move(item));
}

STDMETHODIMP CPropertyWindow::AddFilePathItem(BSTR GroupName, BSTR PropertyName, BSTR DefValue, LONG bIsFilePath,
                                              BSTR ExtensionFilter, BSTR DefExt, BSTR Description)
{
    const QString name = QStringFromBstr(PropertyName);
    std::unique_ptr<CMFCPropertyGridProperty> item;
    if (bIsFilePath)
        item = std::make_unique<CMFCPropertyGridFileProperty>(name, true, QStringFromBstr(DefValue),
                                                              QStringFromBstr(DefExt), 0,
                                                              QStringFromBstr(ExtensionFilter),
                                                              QStringFromBstr(Description));
    else
        item = std::make_unique<CMFCPropertyGridFileProperty>(name, QStringFromBstr(DefValue), 0,
                                                              QStringFromBstr(Description));
    return AddToGroup(GroupName, std::move(item));
}

STDMETHODIMP CPropertyWindow::AddColorPropertyItem(BSTR GroupName, BSTR PropertyName, ULONGLONG DefaultValue,
                                                   BSTR Description)
{
    CMFCPropertyGridCtrl* grid = Grid();
    if (!grid)
        return E_FAIL;
    CMFCPropertyGridProperty* group = FindGroup(*grid, QStringFromBstr(GroupName));
    if (!group)
        return E_FAIL;
    auto item = std::make_unique<CMFCPropertyGridColorProperty>(
        QStringFromBstr(PropertyName), static_cast<uint32_t>(DefaultValue), nullptr, QStringFromBstr(Description));
    // Whether or not the group took the item, the group was there.
    AddTo(*group, std::move(item));
    return S_OK;
}

STDMETHODIMP CPropertyWindow::AddHierarchyItem(BSTR GroupName, BSTR SubGroupItemNames, BSTR PropertyName,
                                               BSTR Description, LONG ItemType, VARIANT DefValue, VARIANT AddParam1,
                                               VARIANT AddParam2, VARIANT /*AddParam3*/, VARIANT /*AddParam4*/)
{
    CMFCPropertyGridCtrl* grid = Grid();
    if (!grid)
        return E_FAIL;
    const QString groupName = QStringFromBstr(GroupName);
    CMFCPropertyGridProperty* current = FindGroup(*grid, groupName);
    if (!current) {
        auto group = std::make_unique<CMFCPropertyGridProperty>(groupName);
        if (grid->AddProperty(group.get(), true, true) >= 0)
            group.release();
        current = FindGroup(*grid, groupName);
        if (!current)
            return E_FAIL;
    }

    // At least one sub-group; the ones made here stay even when the item fails.
    const QStringList pieces = QStringFromBstr(SubGroupItemNames).split(u',', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return E_FAIL;
    for (const QString& piece : pieces) {
        CMFCPropertyGridProperty* next = FindSubItem(*current, piece);
        if (!next) {
            auto subGroup = std::make_unique<CMFCPropertyGridProperty>(piece);
            next = subGroup.get();
            if (!AddTo(*current, std::move(subGroup)))
                return E_FAIL;
        }
        current = next;
    }

    const QString name = QStringFromBstr(PropertyName);
    const QString description = QStringFromBstr(Description);
    std::unique_ptr<CMFCPropertyGridProperty> item;
    switch (ItemType) {
    case 1:
        item = std::make_unique<CMFCPropertyGridProperty>(name, PropertyGridValueFromVariant(DefValue), description);
        break;
    case 2:
        item = std::make_unique<CMFCPropertyGridFileProperty>(name, true, TextOf(DefValue), TextOf(AddParam2), 0,
                                                              TextOf(AddParam1), description);
        break;
    case 3:
        item = std::make_unique<CMFCPropertyGridFileProperty>(name, TextOf(DefValue), 0, description);
        break;
    case 4:
        item = MakeColourItem(name, ColourFromText(TextOf(DefValue)), description);
        break;
    case 5:
    case 6: {
        item = std::make_unique<CMFCPropertyGridProperty>(name, PropertyGridValueFromVariant(DefValue), description);
        AddOptions(*item, TextOf(AddParam1));
        VARIANT readOnly;
        VariantInit(&readOnly);
        const bool locked = SUCCEEDED(VariantChangeType(&readOnly, &AddParam2, 0, VT_I4)) && readOnly.lVal != 0;
        VariantClear(&readOnly);
        item->AllowEdit(!locked);
        break;
    }
    case 7: {
        CMFCPropertyGridProperty* own = nullptr;
        if (const HRESULT hr = CallerItem(AddParam1, &own); FAILED(hr))
            return hr;
        if (!own)
            return E_FAIL;
        // The grid owns the caller's object once it took it.
        return current->AddSubItem(own) ? S_OK : E_FAIL;
    }
    default:
        AfxMessageBox(QStringLiteral("Unknown Control Type"), MB_OK | MB_ICONEXCLAMATION);
        return E_FAIL;
    }
    return AddTo(*current, std::move(item)) ? S_OK : E_FAIL;
}

STDMETHODIMP CPropertyWindow::AddCustomPropertyItem(BSTR GroupName, VARIANT CustMFCPropWnd)
{
    CMFCPropertyGridCtrl* grid = Grid();
    if (!grid)
        return E_FAIL;
    CMFCPropertyGridProperty* own = nullptr;
    if (const HRESULT hr = CallerItem(CustMFCPropWnd, &own); FAILED(hr))
        return hr;
    CMFCPropertyGridProperty* group = FindGroup(*grid, QStringFromBstr(GroupName));
    if (!group || !own)
        return E_FAIL;
    return group->AddSubItem(own) ? S_OK : E_FAIL;
}

STDMETHODIMP CPropertyWindow::get_Window(VARIANT* pVal)
{
    return PutHandleAsNumber(pVal, PropertiesPane());
}

STDMETHODIMP CPropertyWindow::get_PropGrdWindow(VARIANT* pVal)
{
    return PutHandleAsNumber(pVal, Grid());
}
