// The sample add-in: it registers the experiment "Prism Sample" in the group
// "Sample Experiments", draws its own scene (a turning prism) while that
// experiment is selected, turns the prism during a run on the simulation
// worker, and keeps a journal of the events it receives, which
// SampleAddinJournal hands out (for a look at what arrives and in which
// order). Its ribbon tab "Sample" (after "Study") turns, freezes and colours
// the prism, and its entry "Sample Report" in the application menu notes the
// prism's state; the freeze check box and the turn button show the state the
// add-in reports through GetControlStatus.

#include "automation/sdk/TarvelinAddin.h"

#include <GL/gl.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

namespace {

const QString kGroup = QStringLiteral("Sample Experiments");
const QString kExperiment = QStringLiteral("Prism Sample");
// The name the add-in is known by (settings dialog, load table) and its ribbon controls.
const QString kCustomUI = QStringLiteral(R"(<customUI label="Tarvelin Sample Addin">
  <tab label="Sample" insertAfterQ="Study">
    <group label="Prism">
      <button id="sample.turn" label="Turn Prism" onAction="OnTurnPrism"/>
      <checkBox id="sample.freeze" label="Freeze Prism" onAction="OnFreezePrism"/>
      <comboBox id="sample.colour" label="Prism Colour" onChange="OnPrismColour" itemWidth="120">
        <item id="0" label="Amber"/>
        <item id="1" label="Ruby"/>
      </comboBox>
    </group>
  </tab>
</customUI>)");

std::mutex g_JournalLock;
QStringList g_Journal;

void Note(const QString& line)
{
    std::lock_guard<std::mutex> lock(g_JournalLock);
    g_Journal << line;
}

class CSampleAddin : public CTarvelinAddin {
public:
    HRESULT OnInitialize() override
    {
        m_pUiThread = QThread::currentThread();
        Note(QStringLiteral("Initialize %1").arg(m_lSessionID));
        if (m_pApp) {
            CComBSTR ui(kCustomUI);
            CComBSTR reserved(QString{});
            m_pApp->SetAddInInfo(m_lSessionID, 0, ui, 0, reserved);
        }
        // A command that changes the scene asks the view to draw it again.
        AddCommand(QStringLiteral("OnTurnPrism"), [this] {
            m_fAngle = std::fmod(m_fAngle + 45.0f, 360.0f);
            RefreshView();
            return Noted(QStringLiteral("OnTurnPrism"));
        });
        AddCommand(QStringLiteral("OnFreezePrism"), [this] {
            m_bFrozen = !m_bFrozen;
            return Noted(QStringLiteral("OnFreezePrism %1").arg(m_bFrozen ? 1 : 0));
        });
        AddCommand(QStringLiteral("OnPrismColour"), [this] {
            m_bRuby = ControlText(QStringLiteral("sample.colour")) == u"Ruby";
            RefreshView();
            return Noted(QStringLiteral("OnPrismColour %1").arg(m_bRuby ? "Ruby" : "Amber"));
        });
        AddCommand(QStringLiteral("OnSampleReport"), [this] {
            return Noted(QStringLiteral("OnSampleReport angle=%1 frozen=%2").arg(int(m_fAngle)).arg(m_bFrozen ? 1 : 0));
        });
        // The application menu's entry, before "&Close".
        if (IRibbonToolbar* toolbar = CreateHostObject<IRibbonToolbar>(CLSID_RibbonToolbar)) {
            toolbar->SetAddinRibbonMenuInfo(m_lSessionID, CComBSTR(QStringLiteral("&Close")),
                                            CComBSTR(QStringLiteral("Sample Report")),
                                            CComBSTR(QStringLiteral("sample.report")),
                                            CComBSTR(QStringLiteral("OnSampleReport")),
                                            CComBSTR(QStringLiteral("Note the prism's state in the journal")), nullptr,
                                            -1);
            toolbar->Release();
        }
        // The experiment in the ribbon's experiment box and in the experiment list pane.
        if (IExperiment* experiments = CreateHostObject<IExperiment>(CLSID_Experiment)) {
            experiments->AddExperiment(m_lSessionID, CComBSTR(kExperiment));
            experiments->Release();
        }
        if (IExperimentTreeView* tree = CreateHostObject<IExperimentTreeView>(CLSID_ExperimentTreeView)) {
            tree->AddExperiment(m_lSessionID, CComBSTR(kGroup), CComBSTR(kExperiment));
            tree->Release();
        }
        return S_OK;
    }
    void OnUninitialize() override { Note(QStringLiteral("Uninitialize")); }

    STDMETHOD(OnBeforeAddinControlsLoad)() override { return Noted(QStringLiteral("OnBeforeAddinControlsLoad")); }
    STDMETHOD(OnApplicationLaunched)() override { return Noted(QStringLiteral("OnApplicationLaunched")); }
    STDMETHOD(OnDocumentOpened)(BSTR path) override { return Noted(QStringLiteral("OnDocumentOpened ") + Text(path)); }

    // The ribbon asks at every refresh: the check box shows the freeze, and
    // the turn button is off while the prism is frozen.
    STDMETHOD(GetControlStatus)(BSTR CtrlID, LONG* pStatus) override
    {
        if (!pStatus)
            return E_POINTER;
        const QString id = Text(CtrlID);
        if (id == u"sample.freeze")
            *pStatus = m_bFrozen ? 1 : 0;
        else if (id == u"sample.turn")
            *pStatus = m_bFrozen ? 0 : 1;
        else
            return E_NOTIMPL;
        return S_OK;
    }

    // The scene: owner drawing when the view lets the add-in draw all of
    // it, else the prism inside the view's own scene.
    STDMETHOD(OnInitializeSimulation)(LONG b3DMode, LONG mode, BSTR experiment) override
    {
        m_bDrawNoted = false;
        if (IApplicationView* view = CreateHostObject<IApplicationView>(CLSID_ApplicationView)) {
            view->put_EnableOwnerDraw(1);
            view->Release();
        }
        return Noted(QStringLiteral("OnInitializeSimulation %1 %2 %3").arg(b3DMode).arg(mode).arg(Text(experiment)));
    }
    STDMETHOD(OnOwnerDrawCreate)() override { return Noted(QStringLiteral("OnOwnerDrawCreate")); }
    STDMETHOD(OnDrawPredefinedScene)(BSTR experiment) override
    {
        return Noted(QStringLiteral("OnDrawPredefinedScene ") + Text(experiment));
    }
    STDMETHOD(OnOwnerDrawSimulation)() override
    {
        NoteFirstDraw(QStringLiteral("OnOwnerDrawSimulation"));
        // The clear colour is part of the view's state: it goes back as it
        // was, or the view's own scene would keep this background.
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        glClearColor(0.05f, 0.05f, 0.15f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPopAttrib();
        DrawPrism();
        return S_OK;
    }
    STDMETHOD(OnDrawSimulation)() override
    {
        NoteFirstDraw(QStringLiteral("OnDrawSimulation"));
        DrawPrism();
        return S_OK;
    }

    // The experiment list pane shows this add-in's experiments once one of
    // them is picked in the ribbon.
    STDMETHOD(OnStatusChange)(LONG code, BSTR experiment, BSTR session) override
    {
        Note(QStringLiteral("OnStatusChange %1 %2 %3").arg(code).arg(Text(experiment), Text(session)));
        if (code == 10001 && Text(session) == QString::number(m_lSessionID)) {
            if (IExperimentTreeView* tree = CreateHostObject<IExperimentTreeView>(CLSID_ExperimentTreeView)) {
                tree->Refresh();
                tree->SetTreeGroupState(CComBSTR(kGroup), 2);
                tree->Release();
            }
        }
        return S_OK;
    }
    STDMETHOD(OnTreeNodeSelect)(LONG session, BSTR, BSTR group, BSTR experiment) override
    {
        return Tree(QStringLiteral("OnTreeNodeSelect"), session, group, experiment);
    }
    STDMETHOD(OnTreeNodeDblClick)(LONG session, BSTR, BSTR group, BSTR experiment) override
    {
        return Tree(QStringLiteral("OnTreeNodeDblClick"), session, group, experiment);
    }
    STDMETHOD(OnReloadExperiment)(LONG session, BSTR, BSTR group, BSTR experiment) override
    {
        return Tree(QStringLiteral("OnReloadExperiment"), session, group, experiment);
    }

    // The run: on the simulation worker, until it is done or stopped.
    STDMETHOD(OnStartSimulation)(BSTR experiment) override
    {
        const bool onWorker = QThread::currentThread() != m_pUiThread;
        Note(QStringLiteral("OnStartSimulation %1 worker=%2").arg(Text(experiment)).arg(onWorker ? 1 : 0));
        m_bStop = false;
        for (int step = 0; step < 40 && !m_bStop; ++step) {
            if (!m_bFrozen)
                m_fAngle = std::fmod(m_fAngle + 9.0f, 360.0f);
            QThread::msleep(10);
        }
        Note(QStringLiteral("OnStartSimulation done"));
        return S_OK;
    }
    STDMETHOD(OnStopSimulation)(BSTR experiment) override
    {
        m_bStop = true;
        return Noted(QStringLiteral("OnStopSimulation ") + Text(experiment));
    }

private:
    HRESULT Noted(const QString& line)
    {
        Note(line);
        return S_OK;
    }
    HRESULT Tree(const QString& what, LONG session, BSTR group, BSTR experiment)
    {
        // Each add-in hears every pane event; the session ID says whose experiments the pane shows.
        if (session == m_lSessionID)
            Note(QStringLiteral("%1 %2/%3").arg(what, Text(group), Text(experiment)));
        return S_OK;
    }
    // The view draws its scene again (the prism's state changed).
    static void RefreshView()
    {
        if (IApplicationView* view = CreateHostObject<IApplicationView>(CLSID_ApplicationView)) {
            view->Refresh();
            view->Release();
        }
    }
    // The text of one of the add-in's controls, as the ribbon shows it now.
    static QString ControlText(const QString& ctrlId)
    {
        QString text;
        if (IRibbonToolbar* toolbar = CreateHostObject<IRibbonToolbar>(CLSID_RibbonToolbar)) {
            CComBSTR out;
            if (SUCCEEDED(toolbar->GetControlText(CComBSTR(ctrlId), &out)))
                text = out.ToQString();
            toolbar->Release();
        }
        return text;
    }
    void NoteFirstDraw(const QString& what)
    {
        if (!m_bDrawNoted.exchange(true))
            Note(what);
    }

    // A triangular prism in warm colours, drawn in its own projection so it
    // fills the middle of the view whatever the view's camera.
    void DrawPrism()
    {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(-1.0, 1.0, -1.0, 1.0, -2.0, 2.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glRotatef(20.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(m_fAngle.load(), 0.0f, 1.0f, 0.0f);

        const float h = 0.45f;
        const float p[3][2] = {{0.0f, 0.55f}, {-0.5f, -0.35f}, {0.5f, -0.35f}};
        const bool ruby = m_bRuby;
        glBegin(GL_TRIANGLES);
        glColor3f(1.0f, ruby ? 0.1f : 0.5f, ruby ? 0.3f : 0.0f);
        for (const auto& v : p)
            glVertex3f(v[0], v[1], h);
        glColor3f(0.9f, 0.2f, ruby ? 0.3f : 0.1f);
        for (const auto& v : p)
            glVertex3f(v[0], v[1], -h);
        glEnd();
        glBegin(GL_QUADS);
        for (int i = 0; i < 3; ++i) {
            const auto& a = p[i];
            const auto& b = p[(i + 1) % 3];
            glColor3f(1.0f, (ruby ? 0.3f : 0.75f) - 0.2f * float(i), ruby ? 0.35f : 0.1f);
            glVertex3f(a[0], a[1], h);
            glVertex3f(b[0], b[1], h);
            glVertex3f(b[0], b[1], -h);
            glVertex3f(a[0], a[1], -h);
        }
        glEnd();

        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
    }

    QThread* m_pUiThread = nullptr;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bDrawNoted{false};
    std::atomic<bool> m_bFrozen{false};
    std::atomic<bool> m_bRuby{false};
    std::atomic<float> m_fAngle{30.0f};
};

} // namespace

TARVELIN_ADDIN(CSampleAddin, "Tarvelin Sample Addin")

// The journal of the events received so far, oldest first.
TV_COM_EXPORT void SampleAddinJournal(QStringList* out)
{
    std::lock_guard<std::mutex> lock(g_JournalLock);
    *out = g_Journal;
}
