// The add-ins' customUI reader: tabs, groups and menus give their labels and
// placement to the controls inside them; every "button", "checkBox" and
// "comboBox" becomes one control record of the add-in.

#include "automation/AddinText.h"
#include "automation/MainApplication.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/xml/XmlDom.h"


namespace {

const QString kLabel = QStringLiteral("label");
const QString kOnAction = QStringLiteral("onAction");
const QString kOnChange = QStringLiteral("onChange");
const QString kImage = QStringLiteral("image");
const QString kId = QStringLiteral("id");
const QString kInsertBeforeQ = QStringLiteral("insertBeforeQ");
const QString kInsertAfterQ = QStringLiteral("insertAfterQ");
const QString kItemWidth = QStringLiteral("itemWidth");

// The reader's messages are plain boxes with the default exclamation icon.
constexpr unsigned kReaderBox = MB_OK | MB_ICONEXCLAMATION;

const QString kBothButton = QStringLiteral(
    "The Addin %s with Button Name %s should not be provided with insertBeforeQ and insertAfterQ Attribute "
    "Simultaneously. The system will take insertBeforeQ as the default placement Option.");
const QString kBothMenu = QStringLiteral(
    "The Addin %s with Menu Name %s should not be provided with insertBeforeQ and insertAfterQ Attribute "
    "Simultaneously. The system will take insertBeforeQ as the default placement Option.");
const QString kBothGroup = QStringLiteral(
    "The Addin %s with Group Name %s should not be provided with insertBeforeQ and insertAfterQ Attribute "
    "Simultaneously. The system will take insertBeforeQ as the default placement Option.");
const QString kBothTab = QStringLiteral(
    "The Addin %s with Tab Name %s should not be provided with insertBeforeQ and insertAfterQ Attribute "
    "Simultaneously. The system will take insertBeforeQ as the default placement Option.");

// Both placement attributes given and not empty: the add-in is told that
// insertBeforeQ wins; both values stay.
void WarnBothPlacements(const CXmlNode& element, const QString& message, const QString& addin,
                        const QString& label)
{
    QString before;
    QString after;
    if (element.GetNamedItem(kInsertBeforeQ, before) && element.GetNamedItem(kInsertAfterQ, after) &&
        !before.isEmpty() && !after.isEmpty())
        AfxMessageBox(AddinFormat(message, {addin, label}), kReaderBox);
}

void ReadItems(const CXmlNode& comboBox, CRibbonAddinCommandInfo& record)
{
    CXmlNodeList children = comboBox.ChildNodes();
    for (CXmlNode child = children.NextNode(); !child.IsNull(); child = children.NextNode()) {
        // Text and comments between the items are no items.
        if (!child.IsElement())
            continue;
        auto item = std::make_unique<CListItemInfo>();
        child.GetNamedItem(kId, item->m_strID);
        child.GetNamedItem(kLabel, item->m_strLabel);
        record.m_pItemList->push_back(std::move(item));
    }
}

// Climbs to the document; a farther "menu", "group" or "tab" replaces what a
// nearer one of its kind gave, attribute by attribute.
void ReadEnclosing(const CXmlNode& control, CRibbonAddinCommandInfo& record, const QString& addin)
{
    for (CXmlNode node = control.ParentNode(); !node.IsNull(); node = node.ParentNode()) {
        if (!node.IsElement())
            continue;
        const QString name = node.NodeName();
        if (name == u"menu") {
            node.GetNamedItem(kLabel, record.m_strMenuName);
            node.GetNamedItem(kOnAction, record.m_strMenuOnAction);
            node.GetNamedItem(kId, record.m_strMenuCtrlID);
            node.GetNamedItem(kInsertBeforeQ, record.m_strMenuInsertBeforeQ);
            node.GetNamedItem(kInsertAfterQ, record.m_strMenuInsertAfterQ);
            WarnBothPlacements(node, kBothMenu, addin, record.m_strMenuName);
        } else if (name == u"group") {
            node.GetNamedItem(kLabel, record.m_strGroupName);
            node.GetNamedItem(kInsertBeforeQ, record.m_strGroupInsertBeforeQ);
            node.GetNamedItem(kInsertAfterQ, record.m_strGroupInsertAfterQ);
            WarnBothPlacements(node, kBothGroup, addin, record.m_strGroupName);
        } else if (name == u"tab") {
            node.GetNamedItem(kLabel, record.m_strTabName);
            node.GetNamedItem(kInsertBeforeQ, record.m_strTabInsertBeforeQ);
            node.GetNamedItem(kInsertAfterQ, record.m_strTabInsertAfterQ);
            WarnBothPlacements(node, kBothTab, addin, record.m_strTabName);
        }
    }
}

} // namespace

BOOL CMainApplication::ParseAddinControls(CXmlNodeList& controls, CAddinInfo& info, int32_t controlType)
{
    for (CXmlNode control = controls.NextNode(); !control.IsNull(); control = controls.NextNode()) {
        CRibbonAddinCommandInfo record;
        record.m_nControlType = controlType;
        control.GetNamedItem(kLabel, record.m_strControlName);
        control.GetNamedItem(kOnAction, record.m_strFunctionName);
        control.GetNamedItem(kOnChange, record.m_strFunctionName); // read last: wins over onAction
        QString number;
        if (control.GetNamedItem(kImage, number) && !number.isEmpty())
            record.m_nImageIndex = AddinTextToInt(number);
        control.GetNamedItem(kId, record.m_strCtrlID);
        control.GetNamedItem(kInsertAfterQ, record.m_strControlInsertAfterQ);
        control.GetNamedItem(kInsertBeforeQ, record.m_strControlInsertBeforeQ);
        if (control.GetNamedItem(kItemWidth, number))
            record.m_nItemWidth = AddinTextToInt(number);
        WarnBothPlacements(control, kBothButton, info.m_strName, record.m_strControlName);
        if (controlType == 4)
            ReadItems(control, record);
        ReadEnclosing(control, record, info.m_strName);
        info.m_arrRibbonCommands.push_back(record);
    }
    return TRUE;
}

BOOL CMainApplication::ParseAddinXML(const QString& xml, CAddinInfo& info)
{
    try {
        CXmlDocument doc;
        if (!doc.LoadXML(xml)) {
            AfxMessageBox(QStringLiteral("Unable to load XML document into the parser"), kReaderBox);
            return FALSE;
        }
        // A description without a "customUI" element names no add-in and is refused.
        CXmlNodeList customUI = doc.GetElementsByTagName(QStringLiteral("customUI"));
        if (customUI.Length() == 0) {
            AfxMessageBox(QStringLiteral("Failed to get the Addin Name"), kReaderBox);
            return FALSE;
        }
        customUI.NextNode().GetNamedItem(kLabel, info.m_strName);

        static const struct {
            const char16_t* element;
            int32_t type;
        } kKinds[] = {{u"button", 1}, {u"checkBox", 3}, {u"comboBox", 4}};
        for (const auto& kind : kKinds) {
            CXmlNodeList controls = doc.GetElementsByTagName(QString::fromUtf16(kind.element));
            ParseAddinControls(controls, info, kind.type);
        }
        return TRUE;
    } catch (...) {
        AfxMessageBox(QStringLiteral("Generic Error"), kReaderBox);
        return FALSE;
    }
}
