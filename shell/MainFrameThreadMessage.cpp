// The main frame's reports: the status bar, the output pane's lists and
// graphs, and the window that receives the cross-thread message.

#include "shell/MainFrame.h"

#include "core/AddinEventSink.h"
#include "core/ThreadMessageHandler.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/threadmsg/ThreadMessage.h"
#include "platform/threadmsg/ThreadMessageWindow.h"
#include "shell/OutputWnd.h"

#include <QLabel>
#include <QStatusBar>
#include "platform/threadmsg/FramePacer.h"

namespace {

// The width each status pane keeps whatever it shows.
const QString kPaneWidthText = QStringLiteral(
    "Connecting Connecting Connecting Connecting Connecting Connecting Connecting Connecting");

// A pane shows its newest text at the next frame: a run sets one at every
// step, far more often than a screen can show, and each repaint of the
// window costs a whole frame.
void SetPaneText(QLabel* pane, const QString& text)
{
    if (pane->updatesEnabled()) {
        pane->setUpdatesEnabled(false);
        tvpace::AtNextFrame(pane, [pane] { pane->setUpdatesEnabled(true); });
    }
    pane->setText(text);
}

// The frame as the handler of the cross-thread message sees it: the status
// panes' texts wait until the end of the window's turn, so that a run that
// sets pane 1 at every step has it set once per turn. The texts are copied
// into storage of this thread's own: the message's block goes back whole to
// the thread that made it.
class CTurnFrameReports : public IFrameReports {
public:
    explicit CTurnFrameReports(IFrameReports& frame) : m_Frame(frame) {}

    void SetStatusbarMessage(const QString& text) override { Keep(m_Pane[0], text); }
    void Set2ndStatusbarMessage(const QString& text) override { Keep(m_Pane[1], text); }
    void ShowMousePosition(int32_t x, int32_t y) override { Keep(m_Pane[0], FormatMousePosition(x, y)); }
    void AddOperationStatus(const QString& text) override { m_Frame.AddOperationStatus(text); }
    void AddError(const QString& text) override { m_Frame.AddError(text); }
    void AddResult(const QString& text) override { m_Frame.AddResult(text); }
    void ResetOperationStatus() override { m_Frame.ResetOperationStatus(); }
    void ResetErrors() override { m_Frame.ResetErrors(); }
    void ResetResults() override { m_Frame.ResetResults(); }
    void ResetGraphs() override { m_Frame.ResetGraphs(); }
    int32_t GetGraphCount() override { return m_Frame.GetGraphCount(); }
    IDispatch* GetGraphDispatch(int32_t index) override { return m_Frame.GetGraphDispatch(index); }

    // Shows the texts set since the last call.
    void ShowPanes()
    {
        if (m_Pane[0].Set)
            m_Frame.SetStatusbarMessage(m_Pane[0].Text);
        if (m_Pane[1].Set)
            m_Frame.Set2ndStatusbarMessage(m_Pane[1].Text);
        m_Pane[0].Set = m_Pane[1].Set = false;
    }

private:
    struct Pane {
        QString Text;
        bool Set = false;
    };
    static void Keep(Pane& pane, const QString& text)
    {
        // Copied into the storage the pane's text had, not shared.
        pane.Text.resize(0);
        pane.Text.append(QStringView(text));
        pane.Set = true;
    }

    IFrameReports& m_Frame;
    Pane m_Pane[2];
};

// Reports the cross-thread message to the add-ins as a message of the frame
// after the frame has handled it.
class CFrameThreadMessageHandler : public IThreadMessageHandler {
public:
    explicit CFrameThreadMessageHandler(IFrameReports& frame) : m_Turn(frame), m_Handler(m_Turn) {}
    intptr_t OnThreadMessage(int32_t code, std::unique_ptr<CThreadMsgData> data) override
    {
        const intptr_t result = m_Handler.OnThreadMessage(code, std::move(data));
        AddinEvents().FireMianWndProc(ThreadMessageId(), uint64_t(code), 0);
        return result;
    }
    void OnThreadMessagesHandled() override { m_Turn.ShowPanes(); }

private:
    CTurnFrameReports m_Turn;
    CThreadMessageHandler m_Handler;
};

} // namespace

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    const int width = bar->fontMetrics().horizontalAdvance(kPaneWidthText) + 8;
    m_pStatusPane1 = new QLabel(QStringLiteral("Pane 1"), bar);
    m_pStatusPane1->setObjectName(QStringLiteral("StatusPane%1").arg(ID_STATUSBAR_PANE1));
    m_pStatusPane2 = new QLabel(QStringLiteral("Pane 2"), bar);
    m_pStatusPane2->setObjectName(QStringLiteral("StatusPane%1").arg(ID_STATUSBAR_PANE2));
    for (QLabel* pane : {m_pStatusPane1, m_pStatusPane2}) {
        // A pane of fixed size asks the bar for no new layout at each text.
        pane->setFixedSize(width, pane->sizeHint().height());
        pane->setTextFormat(Qt::PlainText);
        bar->addWidget(pane);
    }
}

QLabel* CMainFrame::StatusPane(int index) const
{
    return index == 1 ? m_pStatusPane1 : index == 2 ? m_pStatusPane2 : nullptr;
}

void CMainFrame::InstallThreadMessageWindow()
{
    m_pThreadHandler = std::make_unique<CFrameThreadMessageHandler>(*this);
    m_pThreadWindow = new CThreadMessageWindow(m_pThreadHandler.get(), this);
    m_pThreadWindow->SetAsMainWindow();
}

void CMainFrame::SetStatusbarMessage(const QString& text)
{
    if (m_pStatusPane1)
        SetPaneText(m_pStatusPane1, text);
}

void CMainFrame::Set2ndStatusbarMessage(const QString& text)
{
    if (m_pStatusPane2)
        SetPaneText(m_pStatusPane2, text);
}

void CMainFrame::ShowMousePosition(int32_t x, int32_t y)
{
    SetStatusbarMessage(FormatMousePosition(x, y));
}

void CMainFrame::ResetAllOutputWindows()
{
    SetStatusbarMessage(ResettingAllOutputWindowsText());
    ResetErrors();
    ResetOperationStatus();
    ResetResults();
}

QDockWidget* CMainFrame::CreateOutputPane()
{
    m_pOutput = new COutputWnd(this);
    return m_pOutput;
}

void CMainFrame::AddOperationStatus(const QString& text)
{
    if (m_pOutput)
        m_pOutput->AddOperationStatus(text);
}

void CMainFrame::AddError(const QString& text)
{
    if (m_pOutput)
        m_pOutput->AddError(text);
}

void CMainFrame::AddResult(const QString& text)
{
    if (m_pOutput)
        m_pOutput->AddResult(text);
}

void CMainFrame::ResetOperationStatus()
{
    if (m_pOutput)
        m_pOutput->GetStatusList()->ResetContent();
}

void CMainFrame::ResetErrors()
{
    if (m_pOutput)
        m_pOutput->GetErrorList()->ResetContent();
}

void CMainFrame::ResetResults()
{
    if (m_pOutput)
        m_pOutput->GetResultList()->ResetContent();
}

void CMainFrame::ResetGraphs()
{
    if (m_pOutput)
        m_pOutput->ResetGraphs();
}

int32_t CMainFrame::GetGraphCount()
{
    return m_pOutput ? m_pOutput->GetGraphCount() : 0;
}

IDispatch* CMainFrame::GetGraphDispatch(int32_t index)
{
    return m_pOutput ? m_pOutput->GetGraphDispatch(index) : nullptr;
}

bool CMainFrame::CreateGraphs(int32_t count, int32_t type)
{
    return m_pOutputHost && m_pOutputHost->CreateGraphs(count, type);
}

void CMainFrame::SetupGraph(int32_t index, const QString& title, const QString& xTitle, const QString& yTitle,
                            bool show)
{
    if (m_pOutput)
        m_pOutput->SetupGraph(index, title, xTitle, yTitle, show);
}

void CMainFrame::Set2dAxisRange(int32_t index, int32_t axisType, double minValue, double maxValue)
{
    if (m_pOutputHost)
        m_pOutputHost->Set2dAxisRange(index, axisType, minValue, maxValue);
}

void CMainFrame::LayoutGraphs()
{
    if (m_pOutput)
        m_pOutput->LayoutGraphs();
}
