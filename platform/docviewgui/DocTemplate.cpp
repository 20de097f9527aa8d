#include "platform/docviewgui/DocTemplate.h"

#include "platform/docviewgui/MDIChildWnd.h"

CMultiDocTemplate::CMultiDocTemplate(const QString& docStrings, DocumentFactory makeDocument,
                                     ViewFactory makeView, FrameFactory makeFrame)
    : m_DocStrings(docStrings.split(QLatin1Char('\n')))
    , m_MakeDocument(std::move(makeDocument))
    , m_MakeView(std::move(makeView))
    , m_MakeFrame(std::move(makeFrame))
{
}

QString CMultiDocTemplate::GetDocString(DocStringIndex index) const
{
    return index < m_DocStrings.size() ? m_DocStrings.at(index) : QString();
}

CDocument* CMultiDocTemplate::CreateNewDocument() const { return m_MakeDocument ? m_MakeDocument() : nullptr; }

CView* CMultiDocTemplate::CreateView(CDocument* pDocument) const
{
    return m_MakeView ? m_MakeView(pDocument) : nullptr;
}

CMDIChildWnd* CMultiDocTemplate::CreateFrame(CDocManager& manager, CDocument* pDocument) const
{
    if (m_MakeFrame)
        return m_MakeFrame(manager, pDocument);
    return new CMDIChildWnd(manager, pDocument);
}

QString CMultiDocTemplate::NextUntitledTitle()
{
    QString name = GetDocString(docName);
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    return name + QString::number(++m_nUntitledCount);
}

void CMultiDocTemplate::NoteUntitledTitle(const QString& title)
{
    QString name = GetDocString(docName);
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    if (!title.startsWith(name))
        return;
    bool ok = false;
    const QStringView digits = QStringView(title).mid(name.size());
    const int number = digits.toInt(&ok);
    if (ok && number > m_nUntitledCount && digits.front().isDigit())
        m_nUntitledCount = number;
}
