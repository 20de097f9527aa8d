#pragma once
// A small document object model over QtXml, with the operations the add-in
// ribbon reader needs: load a document from text, list the elements of one
// name in document order and step through the list, read an attribute by
// name, list a node's children, climb to its parent and read its name.
// Whitespace between elements gives no nodes. Loading refuses a document
// nested deeper than MaxDepth, so outside text can't exhaust the stack of the
// tree's own recursive parts.

#include <QDomNode>
#include <QString>

#include <vector>

class CXmlNodeList;

class CXmlNode {
public:
    CXmlNode() = default;
    explicit CXmlNode(const QDomNode& node) : m_Node(node) {}

    bool IsNull() const { return m_Node.isNull(); }
    bool IsElement() const { return m_Node.isElement(); }
    // The qualified name of an element; "#document", "#text" and so on for the others.
    QString NodeName() const { return m_Node.nodeName(); }
    // The attribute's text into value; false, value unchanged, when the
    // node is no element or has no attribute of that name.
    bool GetNamedItem(const QString& name, QString& value) const;
    CXmlNodeList ChildNodes() const;
    // The null node above the document.
    CXmlNode ParentNode() const { return CXmlNode(m_Node.parentNode()); }

private:
    QDomNode m_Node;
};

// A snapshot of nodes in document order with a cursor.
class CXmlNodeList {
public:
    CXmlNodeList() = default;
    explicit CXmlNodeList(std::vector<CXmlNode> nodes) : m_Nodes(std::move(nodes)) {}

    int Length() const { return int(m_Nodes.size()); }
    // The node at the cursor, moving the cursor on; the null node past the end.
    CXmlNode NextNode();
    void Reset() { m_nNext = 0; }

private:
    std::vector<CXmlNode> m_Nodes;
    size_t m_nNext = 0;
};

class CXmlDocument {
public:
    static constexpr int MaxDepth = 256;

    // Replaces the document by the one in text; false when the text is not a
    // well-formed document or is nested deeper than MaxDepth (the document is
    // then empty).
    bool LoadXML(const QString& text);
    CXmlNodeList GetElementsByTagName(const QString& name) const;

private:
    QDomDocument m_Doc;
    QString m_strError;
};
