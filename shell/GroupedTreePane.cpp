#include "shell/GroupedTreePane.h"

#include <QPainter>

#include <algorithm>

CGroupedTreePane::CGroupedTreePane(QWidget* parent, const QString& treeName, const QString& title, int rootImage)
    : QWidget(parent), m_strTitle(title), m_nRootImage(rootImage), m_pTree(new CViewTree(this))
{
    m_pTree->setObjectName(treeName);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_pTree);
    AdjustLayout();
}

void CGroupedTreePane::SetToolBar(QWidget* toolBar)
{
    m_pToolBar = toolBar;
    AdjustLayout();
}

void CGroupedTreePane::AdjustLayout()
{
    const QRect r = rect();
    const int toolBarHeight = m_pToolBar ? m_pToolBar->sizeHint().height() : 0;
    if (m_pToolBar)
        m_pToolBar->setGeometry(r.left(), r.top(), r.width(), toolBarHeight);
    m_pTree->setGeometry(r.left() + 1, r.top() + toolBarHeight + 1, std::max(0, r.width() - 2),
                         std::max(0, r.height() - toolBarHeight - 2));
}

void CGroupedTreePane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AdjustLayout();
}

void CGroupedTreePane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(m_pTree->geometry().adjusted(-1, -1, 0, 0));
}

void CGroupedTreePane::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_pTree->setFocus();
}

void CGroupedTreePane::ResetTree()
{
    m_pTree->clear();
    m_pRoot = m_pTree->InsertItem(m_strTitle, m_nRootImage, m_nRootImage, nullptr);
    QFont bold = m_pRoot->font(0);
    bold.setBold(true);
    m_pRoot->setFont(0, bold);
}

void CGroupedTreePane::SetTitle(const QString& title, bool updateRoot)
{
    m_strTitle = title;
    if (updateRoot && m_pRoot)
        m_pRoot->setText(0, title);
}

QTreeWidgetItem* CGroupedTreePane::AddGroupedItem(const QString& group, const QString& leaf)
{
    if (!m_pRoot)
        ResetTree();
    return m_pTree->InsertGroupChildItem(group, leaf, m_pRoot);
}
