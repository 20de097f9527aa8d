// The customUI reader: what each element and attribute puts into the add-in's
// control records, the order of the records, the placement warnings, and the
// refusals of texts it can't read.

#include "automation/AddinManager.h"
#include "automation/MainApplication.h"
#include "platform/com/Com.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/xml/XmlDom.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class CustomUIReader : public ::testing::Test {
protected:
    void SetUp() override { tvtest::MessageBoxes().Clear(); }

    BOOL Read(const QString& xml) { return CMainApplication::ParseAddinXML(xml, info); }
    const CRibbonAddinCommandInfo& Record(size_t i) const { return info.m_arrRibbonCommands.at(i); }
    QStringList Messages() const { return tvtest::MessageBoxes().Texts(); }

    CAddinInfo info;
};

QString Button(const QString& attributes)
{
    return QStringLiteral("<customUI label='A'><button label='B' %1/></customUI>").arg(attributes);
}

TEST_F(CustomUIReader, ReadsTabsGroupsMenusAndControlsKindByKind)
{
    ASSERT_TRUE(Read(uR"(<?xml version="1.0"?>
<customUI label="Optics Lab">
  <tab label="Lab" insertAfterQ="Home">
    <group label="Beams" insertBeforeQ="Visualization">
      <comboBox label="Wavelength" id="wl" onChange="OnWavelength" itemWidth="120">
        <item id="405" label="Violet"/>
        <!-- not an item -->
        <anything label="Red"/>
        <item id="x" />
      </comboBox>
      <button label="Fire" id="fire" onAction="OnFire" image="2"/>
      <checkBox label="Polarize" id="pol" onAction="OnPolarize"/>
      <menu label="More" id="more" onAction="OnMore" insertAfterQ="Fire">
        <button label="Reset" id="reset" onAction="OnReset"/>
      </menu>
    </group>
  </tab>
</customUI>)"_qs));

    EXPECT_EQ(info.m_strName, u"Optics Lab");
    ASSERT_EQ(info.m_arrRibbonCommands.size(), 4u);
    // Buttons in document order, then check boxes, then combo boxes.
    const QStringList order = {Record(0).m_strControlName, Record(1).m_strControlName, Record(2).m_strControlName,
                               Record(3).m_strControlName};
    EXPECT_EQ(order, QStringList({"Fire", "Reset", "Polarize", "Wavelength"}));

    const CRibbonAddinCommandInfo& fire = Record(0);
    EXPECT_EQ(fire.m_nControlType, 1);
    EXPECT_EQ(fire.m_strTabName, u"Lab");
    EXPECT_EQ(fire.m_strTabInsertAfterQ, u"Home");
    EXPECT_EQ(fire.m_strGroupName, u"Beams");
    EXPECT_EQ(fire.m_strGroupInsertBeforeQ, u"Visualization");
    EXPECT_EQ(fire.m_strCtrlID, u"fire");
    EXPECT_EQ(fire.m_strFunctionName, u"OnFire");
    EXPECT_EQ(fire.m_nImageIndex, 2);
    EXPECT_EQ(fire.m_nItemWidth, -1);
    EXPECT_EQ(fire.m_nCommandID, 0);
    EXPECT_TRUE(fire.m_strMenuName.isEmpty());

    const CRibbonAddinCommandInfo& reset = Record(1);
    EXPECT_EQ(reset.m_strMenuName, u"More");
    EXPECT_EQ(reset.m_strMenuCtrlID, u"more");
    EXPECT_EQ(reset.m_strMenuOnAction, u"OnMore");
    EXPECT_EQ(reset.m_strMenuInsertAfterQ, u"Fire");
    EXPECT_EQ(reset.m_strGroupName, u"Beams");

    EXPECT_EQ(Record(2).m_nControlType, 3);
    const CRibbonAddinCommandInfo& combo = Record(3);
    EXPECT_EQ(combo.m_nControlType, 4);
    EXPECT_EQ(combo.m_strFunctionName, u"OnWavelength");
    EXPECT_EQ(combo.m_nItemWidth, 120);
    ASSERT_EQ(combo.m_pItemList->size(), 3u); // elements of any name; the comment is none
    EXPECT_EQ((*combo.m_pItemList)[0]->m_strID, u"405");
    EXPECT_EQ((*combo.m_pItemList)[0]->m_strLabel, u"Violet");
    EXPECT_EQ((*combo.m_pItemList)[1]->m_strLabel, u"Red");
    EXPECT_TRUE((*combo.m_pItemList)[1]->m_strID.isEmpty());
    EXPECT_EQ((*combo.m_pItemList)[2]->m_strID, u"x");
    EXPECT_TRUE((*combo.m_pItemList)[2]->m_strLabel.isEmpty());
    // Each record has a list of its own.
    EXPECT_TRUE(fire.m_pItemList->empty());
    EXPECT_NE(fire.m_pItemList, reset.m_pItemList);
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(CustomUIReader, ControlAttributes)
{
    struct Case {
        const char* attributes;
        const char* function;
        int image;
        int itemWidth;
    } const cases[] = {
        {"onAction='Run' onChange='Changed'", "Changed", -1, -1},
        {"onChange='Changed' onAction='Run'", "Changed", -1, -1},
        {"image=''", "", -1, -1},
        {"image='3x'", "", 3, -1},
        {"image='  -7'", "", -7, -1},
        {"image='x3'", "", 0, -1},
        {"itemWidth=''", "", -1, 0},
        {"itemWidth='wide'", "", -1, 0},
        {"itemWidth='+90px'", "", -1, 90},
        {"itemWidth='99999999999'", "", -1, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        info = CAddinInfo();
        ASSERT_TRUE(Read(Button(QString::fromLatin1(c.attributes))));
        ASSERT_EQ(info.m_arrRibbonCommands.size(), 1u);
        EXPECT_EQ(Record(0).m_strFunctionName, QString::fromLatin1(c.function));
        EXPECT_EQ(Record(0).m_nImageIndex, c.image);
        EXPECT_EQ(Record(0).m_nItemWidth, c.itemWidth);
    }
}

TEST_F(CustomUIReader, BothPlacementsWarnOncePerControlAndKeepBothValues)
{
    ASSERT_TRUE(Read(uR"(<customUI label="Optics Lab">
<tab label="Lab" insertBeforeQ="Help" insertAfterQ="Home"><group label="G">
  <button label="One" insertBeforeQ="Start" insertAfterQ="Stop"/>
  <checkBox label="Two" insertBeforeQ="Start" insertAfterQ=""/>
</group></tab></customUI>)"_qs));
    const QString tail = QStringLiteral(
        " should not be provided with insertBeforeQ and insertAfterQ Attribute Simultaneously. The system will "
        "take insertBeforeQ as the default placement Option.");
    EXPECT_EQ(Messages(), QStringList({"The Addin Optics Lab with Button Name One" + tail,
                                       "The Addin Optics Lab with Tab Name Lab" + tail,
                                       "The Addin Optics Lab with Tab Name Lab" + tail}));
    EXPECT_EQ(Record(0).m_strControlInsertBeforeQ, u"Start");
    EXPECT_EQ(Record(0).m_strControlInsertAfterQ, u"Stop");
    EXPECT_EQ(Record(1).m_strTabInsertBeforeQ, u"Help");
    EXPECT_EQ(Record(1).m_strTabInsertAfterQ, u"Home");
}

// Every message of the reader is a plain OK box with the exclamation icon.
TEST_F(CustomUIReader, MessagesShowTheExclamationIcon)
{
    class CFlagsBox : public IMessageBoxService {
    public:
        int Show(const QString&, const QString&, unsigned flags) override
        {
            shown.push_back(flags);
            return IDOK;
        }
        std::vector<unsigned> shown;
    } box;
    SetMessageBoxService(&box);
    Read(QStringLiteral("<customUI label='A'><tab label='T' insertBeforeQ='x' insertAfterQ='y'>"
                        "<button label='B' insertBeforeQ='x' insertAfterQ='y'/></tab></customUI>"));
    Read(QStringLiteral("<customUI"));
    Read(QStringLiteral("<ribbon/>"));
    SetMessageBoxService(&tvtest::MessageBoxes());
    EXPECT_EQ(box.shown, std::vector<unsigned>(4, MB_OK | MB_ICONEXCLAMATION));
}

TEST_F(CustomUIReader, FartherEnclosingElementOfOneKindWinsAttributeByAttribute)
{
    ASSERT_TRUE(Read(uR"(<customUI label="A"><group label="Outer">
  <group label="Inner" insertAfterQ="Visualization"><menu label="M" id="m" onAction="OnM">
    <button label="B"/></menu></group></group>
  <button label="Loose"/></customUI>)"_qs));
    EXPECT_EQ(Record(0).m_strGroupName, u"Outer");
    EXPECT_EQ(Record(0).m_strGroupInsertAfterQ, u"Visualization");
    EXPECT_EQ(Record(0).m_strMenuName, u"M");
    // Outside any tab, group and menu.
    EXPECT_TRUE(Record(1).m_strTabName.isEmpty());
    EXPECT_TRUE(Record(1).m_strGroupName.isEmpty());
    EXPECT_TRUE(Record(1).m_strMenuName.isEmpty());
}

TEST_F(CustomUIReader, SecondDescriptionAppendsAndRenames)
{
    ASSERT_TRUE(Read(Button("id='1'")));
    ASSERT_TRUE(Read(u"<customUI label='Renamed'><checkBox label='C'/></customUI>"_qs));
    EXPECT_EQ(info.m_strName, u"Renamed");
    ASSERT_EQ(info.m_arrRibbonCommands.size(), 2u);
    EXPECT_EQ(Record(0).m_strCtrlID, u"1");
    EXPECT_EQ(Record(1).m_nControlType, 3);
}

TEST_F(CustomUIReader, OddButReadableTexts)
{
    // Unknown elements and attributes, empty and very long labels, duplicate
    // ids, placement naming nothing, a namespace: all read, none refused.
    const QString longLabel(100000, u'L');
    ASSERT_TRUE(Read(QStringLiteral("<customUI xmlns='urn:x' label='A' colour='red'><ribbon><tabs>"
                                    "<tab label='T' insertBeforeQ='Nowhere'><group label=''>"
                                    "<button label='' id='d' unknown='1'/><gallery label='G'/>"
                                    "<button label='%1' id='d'/></group></tab></tabs></ribbon></customUI>")
                         .arg(longLabel)));
    ASSERT_EQ(info.m_arrRibbonCommands.size(), 2u);
    EXPECT_TRUE(Record(0).m_strControlName.isEmpty());
    EXPECT_EQ(Record(1).m_strControlName, longLabel);
    EXPECT_EQ(Record(0).m_strCtrlID, Record(1).m_strCtrlID);
    EXPECT_EQ(Record(1).m_strTabInsertBeforeQ, u"Nowhere");

    info = CAddinInfo();
    QString many = QStringLiteral("<customUI label='A'><tab label='T'><group label='G'>");
    for (int i = 0; i < 10000; ++i)
        many += QStringLiteral("<button label='b%1' onAction='F'/>").arg(i);
    ASSERT_TRUE(Read(many + QStringLiteral("</group></tab></customUI>")));
    ASSERT_EQ(info.m_arrRibbonCommands.size(), 10000u);
    EXPECT_EQ(Record(9999).m_strControlName, u"b9999");
    EXPECT_EQ(Record(9999).m_strGroupName, u"G");
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(CustomUIReader, RefusedTexts)
{
    QString deep = QStringLiteral("<customUI label='A'>");
    for (int i = 0; i < 100000; ++i)
        deep += QStringLiteral("<group label='g'>");
    struct Case {
        const char* name;
        QString xml;
        const char* message;
    } const cases[] = {
        {"not well formed", Button("") + "<", "Unable to load XML document into the parser"},
        {"unclosed", QStringLiteral("<customUI label='A'><button label='B'>"),
         "Unable to load XML document into the parser"},
        {"empty", QString(), "Unable to load XML document into the parser"},
        {"deep nesting", deep + QStringLiteral("<button label='b'/>"), "Unable to load XML document into the parser"},
        {"no customUI", QStringLiteral("<ribbon><button label='B'/></ribbon>"), "Failed to get the Addin Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tvtest::MessageBoxes().Clear();
        info = CAddinInfo();
        info.m_strName = QStringLiteral("Kept");
        EXPECT_FALSE(Read(c.xml));
        EXPECT_EQ(Messages(), QStringList(QString::fromLatin1(c.message)));
        EXPECT_EQ(info.m_strName, u"Kept");
        EXPECT_TRUE(info.m_arrRibbonCommands.empty());
    }
}

TEST_F(CustomUIReader, NestingUpToTheLimitIsRead)
{
    QString xml = QStringLiteral("<customUI label='A'>");
    for (int i = 0; i < CXmlDocument::MaxDepth - 2; ++i)
        xml += QStringLiteral("<group label='g%1'>").arg(i);
    xml += QStringLiteral("<button label='b'/>");
    for (int i = 0; i < CXmlDocument::MaxDepth - 2; ++i)
        xml += QStringLiteral("</group>");
    ASSERT_TRUE(Read(xml + QStringLiteral("</customUI>")));
    ASSERT_EQ(info.m_arrRibbonCommands.size(), 1u);
    EXPECT_EQ(Record(0).m_strGroupName, u"g0"); // the farthest group
}

TEST_F(CustomUIReader, SetAddInInfoWritesTheRecordBackReadOrNot)
{
    theAddinManager.m_arrAddins.resize(2);
    CComPtr<IMainApplication> app;
    ASSERT_EQ(CMainApplication::CreateInstance(&app), S_OK);
    CComBSTR good(QStringLiteral("<customUI label='Lab'><button label='Fire' onAction='OnFire'/></customUI>"));
    EXPECT_EQ(app->SetAddInInfo(1, 0x1234, good, 301, nullptr), S_OK);
    CComBSTR bad(QStringLiteral("<customUI label='Lab'><button"));
    EXPECT_EQ(app->SetAddInInfo(1, 0x5678, bad, 302, nullptr), E_FAIL);
    EXPECT_EQ(Messages(), QStringList("Unable to load XML document into the parser"));

    const CAddinInfo stored = theAddinManager.GetAddinInfo(1);
    EXPECT_EQ(stored.m_strName, u"Lab");
    EXPECT_EQ(stored.m_lInstanceHandle, 0x5678);
    EXPECT_EQ(stored.m_lToolbarRes, 302);
    ASSERT_EQ(stored.m_arrRibbonCommands.size(), 1u);
    EXPECT_EQ(stored.m_arrRibbonCommands[0].m_strFunctionName, u"OnFire");
    EXPECT_TRUE(theAddinManager.GetAddinInfo(0).m_arrRibbonCommands.empty());
    EXPECT_EQ(app->SetAddInInfo(2, 0, good, 0, nullptr), E_INVALIDARG);
    theAddinManager.m_arrAddins.clear();
}

} // namespace
