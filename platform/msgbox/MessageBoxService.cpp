/*
 * Holds the process-wide message-box service and caption, and routes every message-box call
 * through whichever service is installed. The service pointer is atomic and the caption sits
 * behind a mutex, so any thread may set or read them. The stderr fallback stands in whenever no
 * service is set. CMessageBoxRecorder guards its texts and answers with its own mutex.
 */
#include "platform/msgbox/MessageBoxService.h"

#include <atomic>
#include <cstdio>

namespace {

class CStderrMessageBox : public IMessageBoxService {
public:
    int Show(const QString& text, const QString& caption, unsigned flags) override
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(caption), qPrintable(text));
        // Only the low four bits hold the button set, so icon flags do not change the answer:
        // MB_YESNO | MB_ICONQUESTION (0x24) still answers IDYES, while OK and OK/Cancel get IDOK.
        switch (flags & 0xF) {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return IDYES;
        default:
            return IDOK;
        }
    }
};

CStderrMessageBox g_StderrBox;
// Null means no service is installed; GetMessageBoxService substitutes g_StderrBox then.
std::atomic<IMessageBoxService*> g_Service{nullptr};
std::mutex g_CaptionLock;
QString g_Caption = QStringLiteral("Tarvelin");

} // namespace

void SetMessageBoxService(IMessageBoxService* service) { g_Service.store(service); }

IMessageBoxService* GetMessageBoxService()
{
    IMessageBoxService* s = g_Service.load();
    return s ? s : &g_StderrBox;
}

void SetMessageBoxCaption(const QString& caption)
{
    std::lock_guard<std::mutex> guard(g_CaptionLock);
    g_Caption = caption;
}

QString MessageBoxCaption()
{
    std::lock_guard<std::mutex> guard(g_CaptionLock);
    // Returns a copy taken under the lock, so a concurrent SetMessageBoxCaption cannot change it
    // while it is being read.
    return g_Caption;
}

int AfxMessageBox(const QString& text, unsigned flags)
{
    // The caption is read afresh on each call, so a caption set later applies to the boxes shown
    // after it.
    return GetMessageBoxService()->Show(text, MessageBoxCaption(), flags);
}

void WithdrawMessageBox(const QString& text)
{
    GetMessageBoxService()->Withdraw(text);
}

int MessageBox(const QString& text, const QString& caption, unsigned flags)
{
    return GetMessageBoxService()->Show(text, caption, flags);
}

int CMessageBoxRecorder::Show(const QString& text, const QString&, unsigned)
{
    // Every Show is recorded; its caption and flags are ignored.
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Texts.append(text);
    return m_Answer;
}

QStringList CMessageBoxRecorder::Texts() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Texts;
}

QString CMessageBoxRecorder::LastText() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Texts.isEmpty() ? QString() : m_Texts.last();
}

int CMessageBoxRecorder::Count() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return int(m_Texts.size());
}

void CMessageBoxRecorder::Clear()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Texts.clear();
}

void CMessageBoxRecorder::SetAnswer(int answer)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Answer = answer;
}


int IMessageBoxService::Input(const QString& prompt, const QString& caption, QString&)
{
    // The default leaves text untouched, so the caller's proposal stands as the answer.
    std::fprintf(stderr, "[%s] %s\n", qPrintable(caption), qPrintable(prompt));
    return IDOK;
}

int CMessageBoxRecorder::Input(const QString& prompt, const QString&, QString& text)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Input prompts go into the same list as Show texts, so Count, Texts and LastText include
    // them.
    m_Texts.append(prompt);
    if (!m_InputAnswer)
        return IDCANCEL;
    text = *m_InputAnswer;
    return IDOK;
}

void CMessageBoxRecorder::SetInputAnswer(const QString& text)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_InputAnswer = text;
}
