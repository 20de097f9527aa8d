#include "platform/propertygrid/MFCPropertyGridFileProperty.h"

CMFCPropertyGridFileProperty::CMFCPropertyGridFileProperty(const QString& name, bool openFileDialog,
                                                           const QString& fileName, const QString& defExt,
                                                           unsigned /*flags*/, const QString& filter,
                                                           const QString& description, uint64_t data)
    : CMFCPropertyGridProperty(name, QVariant(fileName), description, data), m_OpenFileDialog(openFileDialog),
      m_DefExt(defExt), m_Filter(filter)
{
}

CMFCPropertyGridFileProperty::CMFCPropertyGridFileProperty(const QString& name, const QString& folderName,
                                                           uint64_t data, const QString& description)
    : CMFCPropertyGridProperty(name, QVariant(folderName), description, data), m_IsFolder(true)
{
}

QString CMFCPropertyGridFileProperty::DialogFilter() const
{
    // "Label|pattern|Label|pattern||": pairs of a label and its patterns.
    const QStringList parts = m_Filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (parts[i].contains(QLatin1Char('(')))
            out.append(parts[i]);
        else
            out.append(parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}
