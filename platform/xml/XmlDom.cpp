/*
 * Wraps a QDomDocument and its nodes for reading. Loading first streams the text once to bound its
 * element depth, then hands it to QDomDocument. Element lists and child lists are copied into
 * vectors of node handles that a cursor steps through, so stepping never depends on a live list
 * kept up to date by the tree.
 */
#include "platform/xml/XmlDom.h"

#include <QDomDocument>
#include <QXmlStreamReader>

namespace {

// The tree frees its nodes recursively, so depth is checked before it is built.
bool NestedWithin(const QString& text, int maxDepth, QString& error)
{
    // Only start and end tags change the depth: with MaxDepth 256, the 257th element open at once
    // fails. The reader stops at its first error, and that ends the loop.
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > maxDepth) {
            error = QStringLiteral("nested deeper than %1 elements").arg(maxDepth);
            return false;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    // Well-formedness is the tree's own parser's to judge.
    return true;
}

} // namespace

bool CXmlNode::GetNamedItem(const QString& name, QString& value) const
{
    if (!m_Node.isElement())
        return false;
    const QDomAttr attr = m_Node.toElement().attributeNode(name);
    if (attr.isNull())
        return false;
    value = attr.value();
    return true;
}

CXmlNodeList CXmlNode::ChildNodes() const
{
    std::vector<CXmlNode> nodes;
    for (QDomNode child = m_Node.firstChild(); !child.isNull(); child = child.nextSibling())
        nodes.emplace_back(child);
    return CXmlNodeList(std::move(nodes));
}

CXmlNode CXmlNodeList::NextNode()
{
    return m_nNext < m_Nodes.size() ? m_Nodes[m_nNext++] : CXmlNode();
}

bool CXmlDocument::LoadXML(const QString& text)
{
    // Cleared first, so a refused document leaves an empty document rather than the earlier tree.
    m_Doc = QDomDocument();
    m_strError.clear();
    if (!NestedWithin(text, MaxDepth, m_strError))
        return false;
    QString message;
    int line = 0;
    int column = 0;
    if (!m_Doc.setContent(text, &message, &line, &column)) {
        m_strError = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
        // Reset again, so nothing of a failed parse remains in the document.
        m_Doc = QDomDocument();
        return false;
    }
    return true;
}

CXmlNodeList CXmlDocument::GetElementsByTagName(const QString& name) const
{
    // Walked once, in document order, without the live list's bookkeeping.
    std::vector<CXmlNode> nodes;
    QDomNode node = m_Doc.documentElement();
    while (!node.isNull()) {
        if (node.isElement() && node.nodeName() == name)
            nodes.emplace_back(node);
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        // Climbs from a node with no next sibling until an ancestor has one; reaching the document
        // element, whose parent is the document, ends the walk.
        while (!node.isNull() && node.nextSibling().isNull())
            node = node.parentNode() == m_Doc ? QDomNode() : node.parentNode();
        if (!node.isNull())
            node = node.nextSibling();
    }
    return CXmlNodeList(std::move(nodes));
}
