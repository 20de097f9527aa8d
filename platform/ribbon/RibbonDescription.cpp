#include "platform/ribbon/RibbonDescription.h"

#include "platform/ribbon/RibbonBar.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// Sub-items nest a few levels in any real ribbon; the reader recurses once per level.
constexpr int kMaxNesting = 32;

class CReader {
public:
    CReader(CMFCRibbonBar* bar, const QByteArray& text) : m_pBar(bar), m_Xml(text) {}

    bool Read(QString* pError)
    {
        if (!m_Xml.readNextStartElement() || m_Xml.name() != QLatin1String("Ribbon")) {
            Fail(QStringLiteral("not a ribbon description"));
        } else {
            const QXmlStreamAttributes a = m_Xml.attributes();
            m_pBar->RemoveAllCategories();
            m_pBar->EnableToolTips(Flag(a, "toolTips", true), Flag(a, "toolTipDescriptions", true));
            m_pBar->EnableKeyTips(Flag(a, "keyTips", true));
            ReadRibbon();
        }
        if (m_Xml.hasError()) {
            if (pError)
                *pError = QStringLiteral("%1 (line %2)").arg(m_Xml.errorString()).arg(m_Xml.lineNumber());
            return false;
        }
        m_pBar->RecalcLayout();
        return true;
    }

private:
    static bool Flag(const QXmlStreamAttributes& a, const char* name, bool fallback)
    {
        const QString v = a.value(QLatin1String(name)).toString();
        if (v.isEmpty())
            return fallback;
        return v == QLatin1String("1") || v == QLatin1String("true");
    }

    void Fail(const QString& why) { m_Xml.raiseError(why); }

    void ReadRibbon()
    {
        while (m_Xml.readNextStartElement()) {
            const auto tag = m_Xml.name();
            if (tag == QLatin1String("ApplicationMenu")) {
                const QString text = m_Xml.attributes().value(QLatin1String("text")).toString();
                if (!text.isEmpty())
                    m_pBar->SetApplicationButtonText(text);
                ReadApplicationMenu();
            } else if (tag == QLatin1String("TabElements")) {
                while (m_Xml.readNextStartElement())
                    if (CMFCRibbonBaseElement* e = ReadElement())
                        m_pBar->AddToTabs(e);
            } else if (tag == QLatin1String("QuickAccess")) {
                while (m_Xml.readNextStartElement())
                    if (CMFCRibbonBaseElement* e = ReadElement())
                        m_pBar->AddToQuickAccess(e);
            } else if (tag == QLatin1String("Category")) {
                CMFCRibbonCategory* category =
                    m_pBar->AddCategory(m_Xml.attributes().value(QLatin1String("name")).toString());
                category->SetKeys(m_Xml.attributes().value(QLatin1String("keys")).toString());
                ReadCategory(category);
            } else {
                Fail(QStringLiteral("unexpected <%1>").arg(tag.toString()));
            }
            if (m_Xml.hasError())
                return;
        }
    }

    void ReadApplicationMenu()
    {
        CMFCRibbonMainPanel* main = m_pBar->GetMainPanel();
        while (m_Xml.readNextStartElement()) {
            if (m_Xml.name() == QLatin1String("Bottom")) {
                while (m_Xml.readNextStartElement())
                    if (CMFCRibbonBaseElement* e = ReadElement())
                        main->AddToBottom(e);
            } else if (CMFCRibbonBaseElement* e = ReadElement()) {
                main->Add(e);
            }
            if (m_Xml.hasError())
                return;
        }
    }

    void ReadCategory(CMFCRibbonCategory* category)
    {
        while (m_Xml.readNextStartElement()) {
            if (m_Xml.name() != QLatin1String("Panel")) {
                Fail(QStringLiteral("unexpected <%1> in a category").arg(m_Xml.name().toString()));
                return;
            }
            CMFCRibbonPanel* panel = category->AddPanel(m_Xml.attributes().value(QLatin1String("name")).toString());
            while (m_Xml.readNextStartElement()) {
                if (CMFCRibbonBaseElement* e = ReadElement())
                    panel->Add(e);
                if (m_Xml.hasError())
                    return;
            }
        }
    }

    // One element and its sub-items; the reader stands on its start tag.
    CMFCRibbonBaseElement* ReadElement(int depth = 1)
    {
        if (depth > kMaxNesting) {
            Fail(QStringLiteral("elements nested more than %1 levels deep").arg(kMaxNesting));
            return nullptr;
        }
        const auto tag = m_Xml.name();
        const QXmlStreamAttributes a = m_Xml.attributes();
        const int id = a.value(QLatin1String("id")).toInt();
        const QString text = a.value(QLatin1String("text")).toString();
        CMFCRibbonBaseElement* element = nullptr;
        if (tag == QLatin1String("Button")) {
            auto* button = new CMFCRibbonButton(id, text);
            button->SetDefaultCommand(Flag(a, "defaultCommand", false));
            element = button;
        } else if (tag == QLatin1String("CheckBox")) {
            element = new CMFCRibbonCheckBox(id, text);
        } else if (tag == QLatin1String("ComboBox")) {
            const int width = a.value(QLatin1String("width")).toInt();
            element = new CMFCRibbonComboBox(id, Flag(a, "edit", false), width, text);
        } else if (tag == QLatin1String("Label")) {
            element = new CMFCRibbonLabel(text);
        } else if (tag == QLatin1String("Separator")) {
            element = new CMFCRibbonSeparator;
        } else {
            Fail(QStringLiteral("unknown element <%1>").arg(tag.toString()));
            return nullptr;
        }
        const QString prompt = a.value(QLatin1String("prompt")).toString();
        if (!prompt.isEmpty()) {
            const qsizetype nl = prompt.indexOf(QLatin1Char('\n'));
            element->SetDescription(nl < 0 ? prompt : prompt.left(nl));
            if (nl >= 0)
                element->SetToolTipText(prompt.mid(nl + 1));
        }
        element->SetIconName(a.value(QLatin1String("icon")).toString());
        element->SetAlwaysLarge(Flag(a, "large", false));
        element->SetKeys(a.value(QLatin1String("keys")).toString());

        auto* button = dynamic_cast<CMFCRibbonButton*>(element);
        while (m_Xml.readNextStartElement()) {
            if (m_Xml.name() == QLatin1String("Item") && dynamic_cast<CMFCRibbonComboBox*>(element)) {
                const QXmlStreamAttributes ia = m_Xml.attributes();
                static_cast<CMFCRibbonComboBox*>(element)->AddItem(
                    ia.value(QLatin1String("text")).toString(), DWORD_PTR(ia.value(QLatin1String("data")).toLongLong()));
                m_Xml.skipCurrentElement();
                continue;
            }
            CMFCRibbonBaseElement* sub = ReadElement(depth + 1);
            if (!sub)
                break;
            if (button)
                button->AddSubItem(sub);
            else
                delete sub;
        }
        return element;
    }

    CMFCRibbonBar* m_pBar;
    QXmlStreamReader m_Xml;
};

} // namespace

bool CRibbonDescription::Load(CMFCRibbonBar* bar, const QString& path, QString* pError)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (pError)
            *pError = file.errorString();
        return false;
    }
    return LoadFromText(bar, file.readAll(), pError);
}

bool CRibbonDescription::LoadFromText(CMFCRibbonBar* bar, const QByteArray& text, QString* pError)
{
    CReader reader(bar, text);
    return reader.Read(pError);
}
