// Two documents open: closing one of them, in any of the ways the program
// offers, leaves what the other would save exactly as it was, and its
// modified flag too; and a document whose experiment the ribbon's box does
// not list never takes over the other document's experiment.
#include "automation/ApplicationDocument.h"
#include "core/Quaternion.h"
#include "core/TMatrix.h"
#include "core/Vector.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/archive/Archive.h"
#include "platform/docviewgui/MDIChildWnd.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonElements.h"

#include "AppFixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

namespace {

using OtherDocumentCloseTest = tvtest::AppFixture;

enum class CloseWay { DocumentManager, TabCloseButton, FileClose, ObjectModel };

// What a save of the document would write, the notes pane's text included.
// The math records carry the process's live-object counts, which every
// window opened or closed moves; they are no part of the document. Each store
// here starts them from 0, so that only the document's own bytes can differ.
QByteArray SavedBytes(CMainFrame* frame, CTarvelinDoc* doc)
{
    if (std::optional<QString> notes = frame->GetNotesRtf(doc))
        doc->SimulationSettings.ExperimentNotes = *notes;
    InstanceCounter* const counts[] = {&vector::s_nInstanceCount, &quaternion::s_nInstanceCount,
                                       &tmatrix::s_nInstanceCount};
    int32_t live[3];
    for (int i = 0; i < 3; ++i) {
        live[i] = counts[i]->load();
        counts[i]->store(0);
    }
    QByteArray bytes;
    {
        CArchive ar(&bytes, CArchive::store);
        doc->Serialize(ar);
        EXPECT_FALSE(ar.IsFailed());
        ar.Flush();
    }
    for (int i = 0; i < 3; ++i)
        counts[i]->store(live[i] + counts[i]->load());
    return bytes;
}

CMFCRibbonComboBox* ExperimentBox(CMainFrame* frame)
{
    return dynamic_cast<CMFCRibbonComboBox*>(frame->GetRibbonBar()->FindByID(ID_COMBO_SELECT_EXPERIMENT));
}

QTabBar* Tabs(CMainFrame* frame) { return frame->MdiArea()->findChild<QTabBar*>(); }

int TabOf(CMainFrame* frame, CTarvelinDoc* doc)
{
    const QList<QMdiSubWindow*> subs = frame->MdiArea()->subWindowList();
    for (int i = 0; i < subs.size(); ++i)
        if (qobject_cast<CMDIChildWnd*>(subs[i])->GetActiveDocument() == doc)
            return i;
    return -1;
}

// Brings the document's tab to the front as the user does.
void ClickTabOf(CMainFrame* frame, CTarvelinDoc* doc)
{
    QTabBar* tabs = Tabs(frame);
    ASSERT_NE(tabs, nullptr);
    ASSERT_GE(TabOf(frame, doc), 0);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TabOf(frame, doc)).center());
    QApplication::processEvents();
}

TEST_F(OtherDocumentCloseTest, ClosingOneDocumentLeavesTheOtherAsItWas)
{
    // A saved document whose settings are far from a new one's.
    const QString path = m_Dir + QStringLiteral("/far.tvl");
    {
        CTarvelinDoc* doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        CSimulationManager& s = doc->SimulationSettings;
        s.CrystalMode = 2;
        s.SetGeometry(2);
        s.ExperimentType = 2;
        s.VisualizationMode = 1;
        s.VisualizationMode3D = 3;
        s.DisplayExpParamStatus = 1;
        s.ShowOnlyLightPropagation = 1;
        s.LogToCSVFileStatus = 1;
        s.DisplayRealTimeGraphStatus = 1;
        s.RecordSimulationAsVideoStatus = 1;
        s.Material->GraphSeriesFlags[2] = 1;
        doc->ShowNotes(QStringLiteral("{\\rtf1 kept apart\\par}"));
        m_SavePath = path;
        ASSERT_TRUE(Docs().DoFileSave(doc));
        ASSERT_TRUE(Docs().CloseDocument(doc));
        QApplication::processEvents();
    }

    const struct {
        CloseWay way;
        bool closeTheStartUpDocument; // else the saved one closes
    } cases[] = {
        {CloseWay::DocumentManager, true},  {CloseWay::DocumentManager, false},
        {CloseWay::TabCloseButton, true},   {CloseWay::TabCloseButton, false},
        {CloseWay::FileClose, true},        {CloseWay::FileClose, false},
        {CloseWay::ObjectModel, true},      {CloseWay::ObjectModel, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "way " << static_cast<int>(c.way) << ", start-up document closed "
                                          << c.closeTheStartUpDocument);
        // The start-up document, then the saved one opened over it.
        Docs().CloseAllDocuments();
        QApplication::processEvents();
        CTarvelinDoc* startUp = NewDocument();
        ASSERT_NE(startUp, nullptr);
        ASSERT_NE(m_App->OpenDocumentFile(path), nullptr);
        QApplication::processEvents();
        CTarvelinDoc* saved = ActiveDoc();
        ASSERT_NE(saved, nullptr);
        ASSERT_NE(saved, startUp);
        ASSERT_EQ(saved->SimulationSettings.ExperimentType, 2);

        CTarvelinDoc* closing = c.closeTheStartUpDocument ? startUp : saved;
        CTarvelinDoc* kept = c.closeTheStartUpDocument ? saved : startUp;
        // The kept one is the active one.
        ClickTabOf(m_Frame, kept);
        ASSERT_EQ(ActiveDoc(), kept);
        const QByteArray before = SavedBytes(m_Frame, kept);
        const bool modified = kept->IsModified();

        if (c.way != CloseWay::DocumentManager) {
            ClickTabOf(m_Frame, closing);
            ASSERT_EQ(ActiveDoc(), closing);
        }
        switch (c.way) {
        case CloseWay::DocumentManager:
            ASSERT_TRUE(Docs().CloseDocument(closing));
            break;
        case CloseWay::TabCloseButton: {
            const int tab = TabOf(m_Frame, closing);
            QWidget* button = Tabs(m_Frame)->tabButton(tab, QTabBar::RightSide);
            if (!button)
                button = Tabs(m_Frame)->tabButton(tab, QTabBar::LeftSide);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        case CloseWay::FileClose:
            CCommandRouter::Instance().Execute(ID_FILE_CLOSE);
            break;
        case CloseWay::ObjectModel: {
            CComObject<CApplicationDocument>* object = nullptr;
            ASSERT_EQ(CComObject<CApplicationDocument>::CreateInstance(&object), S_OK);
            CComPtr<IApplicationDocument> automation(object);
            ASSERT_EQ(automation->CloseActiveDocument(), S_OK);
            break;
        }
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return Docs().Documents().size() == 1; }, 60000));
        QApplication::processEvents();
        ASSERT_EQ(ActiveDoc(), kept);
        EXPECT_EQ(SavedBytes(m_Frame, kept).toHex().toStdString(), before.toHex().toStdString());
        EXPECT_EQ(kept->IsModified(), modified);
    }
}

TEST_F(OtherDocumentCloseTest, AnExperimentTheBoxDoesNotListStaysTheDocuments)
{
    // Saved with an experiment of an add-in that is not loaded now.
    const QString path = m_Dir + QStringLiteral("/addin.tvl");
    {
        CTarvelinDoc* doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        doc->SimulationSettings.ExperimentType = 7;
        m_SavePath = path;
        ASSERT_TRUE(Docs().DoFileSave(doc));
        ASSERT_TRUE(Docs().CloseDocument(doc));
        QApplication::processEvents();
    }
    CMFCRibbonComboBox* box = ExperimentBox(m_Frame);
    ASSERT_NE(box, nullptr);
    ASSERT_LT(box->GetCount(), 8);

    // The other document shows an experiment the box lists, chosen by the user.
    CTarvelinDoc* other = ActiveDoc();
    ASSERT_NE(other, nullptr);
    box->SelectItem(2);
    CCommandRouter::Instance().Execute(ID_COMBO_SELECT_EXPERIMENT);
    ASSERT_EQ(other->SimulationSettings.ExperimentType, 2);

    auto* saved = dynamic_cast<CTarvelinDoc*>(m_App->OpenDocumentFile(path));
    ASSERT_NE(saved, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(saved->SimulationSettings.ExperimentType, 7);
    EXPECT_EQ(box->GetCurSel(), 0); // the placeholder
    EXPECT_FALSE(saved->IsModified());

    // Back and forth, then the other one closed.
    ClickTabOf(m_Frame, other);
    EXPECT_EQ(box->GetCurSel(), 2);
    ClickTabOf(m_Frame, saved);
    EXPECT_EQ(box->GetCurSel(), 0);
    ASSERT_TRUE(Docs().CloseDocument(other));
    QApplication::processEvents();
    EXPECT_EQ(ActiveDoc(), saved);
    EXPECT_EQ(saved->SimulationSettings.ExperimentType, 7);
    EXPECT_FALSE(saved->IsModified());
}

} // namespace
