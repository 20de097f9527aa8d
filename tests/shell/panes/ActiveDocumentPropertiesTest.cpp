// The Properties pane follows the document window the user activates: with two
// documents, each tab clicked shows that document's own values on the page the
// pane is on, and a value typed there goes to that document.
#include "AppFixture.h"
#include "core/FerroElectroFluidProperty.h"
#include "platform/ribbon/CommandRouter.h"
#include "shell/PropertiesWnd.h"
#include "tests/support/PropertyGridInput.h"

#include <QMdiArea>
#include <QTabBar>

namespace {

class ActiveDocumentPropertiesTest : public tvtest::AppFixture {
protected:
    CMFCPropertyGridCtrlEx& Grid() const { return m_Frame->GetPropertiesPane()->GetPropList(); }

    QString Shown(const QString& item) const
    {
        CMFCPropertyGridProperty* p = tvtest::FindGridItem(Grid(), item);
        return p ? p->GetValue().toString() : QStringLiteral("<none>");
    }

    void Type(const QString& item, const QString& text)
    {
        RaisePane(ID_VIEW_PROPERTIESWND);
        tvtest::TypeIntoGridItem(Grid(), tvtest::FindGridItem(Grid(), item), text);
    }

    // Clicks the document's tab in the tabbed document area.
    void ClickTab(const QString& title)
    {
        auto* tabs = m_Frame->MdiArea()->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        int index = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).remove(QStringLiteral("[*]")).remove(u'*').trimmed() == title)
                index = i;
        ASSERT_GE(index, 0) << title.toStdString();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QApplication::processEvents();
        ASSERT_EQ(ActiveDoc()->GetTitle(), title);
    }
};

TEST_F(ActiveDocumentPropertiesTest, EachTabShowsItsOwnValuesAndEditsGoToIt)
{
    const struct {
        int command; // the page
        const char* item;
        const char* firstValue;
        const char* secondValue;
        double (*read)(CTarvelinDoc*);
    } pages[] = {
        {ID_BUTTON_CRYSTAL_MODE_PROPERTIES, "Temperature", "301", "305",
         [](CTarvelinDoc* d) { return d->SimulationSettings.FluidMaterial()->Temperature; }},
        {ID_BUTTON_LIGHT_SOURCE_PROPERTIES, "Wavelength", "650", "532",
         [](CTarvelinDoc* d) { return d->SimulationSettings.LightSource.Wavelength; }},
    };
    CTarvelinDoc* first = ActiveDoc();
    ASSERT_NE(first, nullptr);
    CTarvelinDoc* second = NewDocument();
    ASSERT_NE(second, first);
    for (const auto& page : pages) {
        SCOPED_TRACE(page.item);
        const QString item = QString::fromLatin1(page.item);
        ClickTab(first->GetTitle());
        CCommandRouter::Instance().Execute(page.command);
        const int mode = m_Frame->GetPropertiesPane()->GetPaneMode();
        Type(item, QString::fromLatin1(page.firstValue));
        ASSERT_EQ(page.read(first), QString::fromLatin1(page.firstValue).toDouble());
        const QString secondBefore = QString::number(page.read(second));

        ClickTab(second->GetTitle());
        EXPECT_EQ(Shown(item), secondBefore) << "the pane shows the activated document's value";
        EXPECT_EQ(m_Frame->GetPropertiesPane()->GetPaneMode(), mode) << "the page stays";
        Type(item, QString::fromLatin1(page.secondValue));
        EXPECT_EQ(page.read(second), QString::fromLatin1(page.secondValue).toDouble());
        EXPECT_EQ(page.read(first), QString::fromLatin1(page.firstValue).toDouble()) << "the other document keeps its own";

        ClickTab(first->GetTitle());
        EXPECT_EQ(Shown(item), QString::fromLatin1(page.firstValue));
        ClickTab(second->GetTitle());
        EXPECT_EQ(Shown(item), QString::fromLatin1(page.secondValue));
    }
}

} // namespace
