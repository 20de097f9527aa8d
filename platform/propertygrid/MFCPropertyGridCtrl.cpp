#include "platform/propertygrid/MFCPropertyGridCtrl.h"

#include "platform/propertygrid/MFCPropertyGridColorProperty.h"
#include "platform/propertygrid/MFCPropertyGridFileProperty.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

constexpr int kPropertyRole = Qt::UserRole + 1;

// A line edit with a "..." button beside it: the editor of file, folder and
// colour items. Enter in the line edit commits.
class CButtonEditor : public QWidget {
public:
    explicit CButtonEditor(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_Edit = new QLineEdit(this);
        m_Button = new QToolButton(this);
        m_Button->setText(QStringLiteral("..."));
        layout->addWidget(m_Edit, 1);
        layout->addWidget(m_Button);
        setFocusProxy(m_Edit);
        setAutoFillBackground(true);
    }
    QLineEdit* m_Edit;
    QToolButton* m_Button;
    uint32_t m_Color = 0;
};

QPixmap ColorSwatch(uint32_t colorRef, int size)
{
    QPixmap pm(size, size);
    pm.fill(CMFCPropertyGridColorProperty::ToQColor(colorRef));
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, size - 1, size - 1);
    return pm;
}

class CPropertyGridDelegate : public QStyledItemDelegate {
public:
    explicit CPropertyGridDelegate(CMFCPropertyGridCtrl* grid) : QStyledItemDelegate(grid), m_Grid(grid) {}

    CMFCPropertyGridProperty* PropertyOf(const QModelIndex& index) const
    {
        QTreeWidgetItem* treeItem = m_Grid->GetTree()->itemFromIndex(index);
        return m_Grid->PropertyAt(treeItem);
    }

    void Finish(QWidget* editor) const
    {
        auto* self = const_cast<CPropertyGridDelegate*>(this);
        emit self->commitData(editor);
        emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        CMFCPropertyGridProperty* prop = PropertyOf(index);
        if (!prop || prop->IsGroup() || index.column() != 1)
            return nullptr;
        switch (prop->GetKind()) {
        case CMFCPropertyGridProperty::Kind::File:
        case CMFCPropertyGridProperty::Kind::Folder: {
            auto* editor = new CButtonEditor(parent);
            editor->m_Edit->setReadOnly(!prop->IsAllowEdit());
            QObject::connect(editor->m_Edit, &QLineEdit::returnPressed, editor, [this, editor] { Finish(editor); });
            auto* file = static_cast<CMFCPropertyGridFileProperty*>(prop);
            QObject::connect(editor->m_Button, &QToolButton::clicked, editor, [this, editor, file] {
                QString path;
                const QString current = editor->m_Edit->text();
                if (file->GetKind() == CMFCPropertyGridProperty::Kind::Folder)
                    path = QFileDialog::getExistingDirectory(editor, file->GetName(), current);
                else if (file->IsOpenFileDialog())
                    path = QFileDialog::getOpenFileName(editor, file->GetName(), current, file->DialogFilter());
                else
                    path = QFileDialog::getSaveFileName(editor, file->GetName(), current, file->DialogFilter());
                if (!path.isEmpty()) {
                    editor->m_Edit->setText(path);
                    Finish(editor);
                }
            });
            return editor;
        }
        case CMFCPropertyGridProperty::Kind::Colour: {
            auto* colour = static_cast<CMFCPropertyGridColorProperty*>(prop);
            auto* editor = new CButtonEditor(parent);
            editor->m_Color = colour->GetColor();
            editor->m_Edit->setReadOnly(true);
            auto* menu = new QMenu(editor);
            if (!colour->AutomaticButtonLabel().isEmpty()) {
                menu->addAction(colour->AutomaticButtonLabel(), editor, [this, editor, colour] {
                    editor->m_Color = colour->AutomaticColor();
                    m_Grid->CloseColorPopup();
                    Finish(editor);
                });
            }
            const QString other = colour->OtherButtonLabel().isEmpty() ? QStringLiteral("Other...")
                                                                       : colour->OtherButtonLabel();
            menu->addAction(other, editor, [this, editor] {
                const QColor c = QColorDialog::getColor(CMFCPropertyGridColorProperty::ToQColor(editor->m_Color),
                                                        editor);
                if (c.isValid()) {
                    editor->m_Color = CMFCPropertyGridColorProperty::FromQColor(c);
                    m_Grid->CloseColorPopup();
                    Finish(editor);
                }
            });
            editor->m_Button->setMenu(menu);
            editor->m_Button->setPopupMode(QToolButton::InstantPopup);
            return editor;
        }
        default:
            break;
        }
        if (prop->HasButton()) {
            auto* editor = new CButtonEditor(parent);
            editor->m_Edit->setReadOnly(!prop->IsAllowEdit());
            QObject::connect(editor->m_Edit, &QLineEdit::returnPressed, editor, [this, editor] { Finish(editor); });
            const QPersistentModelIndex where(index);
            QObject::connect(editor->m_Button, &QToolButton::clicked, editor, [this, editor, where] {
                // The item may be gone by the time the click arrives.
                if (CMFCPropertyGridProperty* item = where.isValid() ? PropertyOf(where) : nullptr)
                    item->OnClickButton(editor->m_Button->mapTo(m_Grid, QPoint(0, 0)));
            });
            return editor;
        }
        if (prop->GetOptionCount() > 0) {
            auto* combo = new QComboBox(parent);
            combo->addItems(prop->GetOptions());
            combo->setEditable(prop->IsAllowEdit());
            QObject::connect(combo, &QComboBox::activated, combo, [this, combo] { Finish(combo); });
            return combo;
        }
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(!prop->IsAllowEdit());
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        CMFCPropertyGridProperty* prop = PropertyOf(index);
        if (!prop)
            return;
        const QString text = prop->FormatProperty();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const int i = combo->findText(text);
            if (i >= 0)
                combo->setCurrentIndex(i);
            else if (combo->isEditable())
                combo->setEditText(text);
            else
                combo->setCurrentIndex(-1);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(text);
        } else if (auto* button = dynamic_cast<CButtonEditor*>(editor)) {
            button->m_Edit->setText(text);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        CMFCPropertyGridProperty* prop = PropertyOf(index);
        if (!prop)
            return;
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (combo->currentIndex() >= 0 || combo->isEditable())
                m_Grid->CommitText(prop, combo->currentText());
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            m_Grid->CommitText(prop, edit->text());
        } else if (auto* button = dynamic_cast<CButtonEditor*>(editor)) {
            if (prop->GetKind() == CMFCPropertyGridProperty::Kind::Colour)
                m_Grid->CommitColor(prop, button->m_Color);
            else
                m_Grid->CommitText(prop, button->m_Edit->text());
        }
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

private:
    CMFCPropertyGridCtrl* m_Grid;
};

} // namespace

CMFCPropertyGridCtrl::CMFCPropertyGridCtrl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_Tree = new QTreeWidget(this);
    m_Tree->setColumnCount(2);
    m_Tree->setHeaderLabels({m_LeftColumn, m_RightColumn});
    m_Tree->setItemDelegate(new CPropertyGridDelegate(this));
    m_Tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_Tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_Tree->setRootIsDecorated(true);
    m_Tree->setUniformRowHeights(true);
    m_Tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_Tree->header()->setStretchLastSection(true);
    layout->addWidget(m_Tree, 1);
    m_Tree->viewport()->installEventFilter(this);

    m_DescFrame = new QFrame(this);
    m_DescFrame->setFrameShape(QFrame::StyledPanel);
    auto* descLayout = new QVBoxLayout(m_DescFrame);
    descLayout->setContentsMargins(4, 4, 4, 4);
    m_DescName = new QLabel(m_DescFrame);
    QFont bold = m_DescName->font();
    bold.setBold(true);
    m_DescName->setFont(bold);
    m_DescText = new QLabel(m_DescFrame);
    m_DescText->setWordWrap(true);
    m_DescText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descLayout->addWidget(m_DescName);
    descLayout->addWidget(m_DescText, 1);
    m_DescFrame->setFixedHeight(72);
    m_DescFrame->setVisible(false);
    layout->addWidget(m_DescFrame);

    // A click into the value column starts editing at once, as in the system's grid.
    connect(m_Tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        CMFCPropertyGridProperty* prop = PropertyAt(item);
        if (column == 1 && prop && !prop->IsGroup())
            m_Tree->editItem(item, 1);
    });
    connect(m_Tree, &QTreeWidget::currentItemChanged, this, [this] { UpdateDescription(); });
    connect(m_Tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (CMFCPropertyGridProperty* prop = PropertyAt(item))
            prop->Expand(true);
    });
    connect(m_Tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (CMFCPropertyGridProperty* prop = PropertyAt(item))
            prop->Expand(false);
    });
}

CMFCPropertyGridCtrl::~CMFCPropertyGridCtrl()
{
    m_Tree->clear();
    m_Items.clear();
    for (CMFCPropertyGridProperty* p : m_Properties)
        delete p;
}

int CMFCPropertyGridCtrl::AddProperty(CMFCPropertyGridProperty* property, bool redraw, bool adjustLayout)
{
    if (!property || property->GetParent() ||
        std::find(m_Properties.begin(), m_Properties.end(), property) != m_Properties.end())
        return -1;
    m_Properties.push_back(property);
    property->SetOwnerList(this);
    if (adjustLayout)
        AdjustLayout();
    else if (redraw)
        RedrawWindow();
    return static_cast<int>(m_Properties.size()) - 1;
}

void CMFCPropertyGridCtrl::RemoveAll()
{
    // The shown rows point at the items: they go first.
    m_Tree->clear();
    m_Items.clear();
    for (CMFCPropertyGridProperty* p : m_Properties)
        delete p;
    m_Properties.clear();
    UpdateDescription();
}

CMFCPropertyGridProperty* CMFCPropertyGridCtrl::GetProperty(int index) const
{
    if (index < 0 || index >= GetPropertyCount())
        return nullptr;
    return m_Properties[static_cast<size_t>(index)];
}

void CMFCPropertyGridCtrl::EnableHeaderCtrl(bool enable, const QString& leftColumn, const QString& rightColumn)
{
    m_Header = enable;
    m_LeftColumn = leftColumn;
    m_RightColumn = rightColumn;
    m_Tree->setHeaderLabels({leftColumn, rightColumn});
    m_Tree->setHeaderHidden(!enable);
}

void CMFCPropertyGridCtrl::EnableDescriptionArea(bool enable)
{
    m_DescriptionArea = enable;
    m_DescFrame->setVisible(enable);
    UpdateDescription();
}

void CMFCPropertyGridCtrl::SetVSDotNetLook(bool set)
{
    m_VSDotNetLook = set;
    for (auto it = m_Items.cbegin(); it != m_Items.cend(); ++it)
        RefreshItem(const_cast<CMFCPropertyGridProperty*>(it.key()));
}

void CMFCPropertyGridCtrl::MarkModifiedProperties(bool mark, bool redraw)
{
    m_MarkModified = mark;
    for (auto it = m_Items.cbegin(); it != m_Items.cend(); ++it)
        RefreshItem(const_cast<CMFCPropertyGridProperty*>(it.key()));
    if (redraw)
        RedrawWindow();
}

void CMFCPropertyGridCtrl::SetAlphabeticMode(bool set)
{
    if (m_Alphabetic == set)
        return;
    m_Alphabetic = set;
    Rebuild();
}

void CMFCPropertyGridCtrl::ExpandAll(bool expand)
{
    if (m_Alphabetic)
        return;
    std::function<void(CMFCPropertyGridProperty*)> walk = [&](CMFCPropertyGridProperty* p) {
        if (!p->IsGroup())
            return;
        p->Expand(expand);
        if (QTreeWidgetItem* item = m_Items.value(p))
            item->setExpanded(expand);
        for (int i = 0; i < p->GetSubItemsCount(); ++i)
            walk(p->GetSubItem(i));
    };
    for (CMFCPropertyGridProperty* p : m_Properties)
        walk(p);
}

void CMFCPropertyGridCtrl::AdjustLayout() { Rebuild(); }

void CMFCPropertyGridCtrl::RedrawWindow()
{
    m_Tree->viewport()->update();
    update();
}

void CMFCPropertyGridCtrl::SetListFont(const QFont& font)
{
    m_Tree->setFont(font);
    for (auto it = m_Items.cbegin(); it != m_Items.cend(); ++it)
        RefreshItem(const_cast<CMFCPropertyGridProperty*>(it.key()));
}

CMFCPropertyGridProperty* CMFCPropertyGridCtrl::GetCurSel() const { return PropertyAt(m_Tree->currentItem()); }

void CMFCPropertyGridCtrl::SetCurSel(CMFCPropertyGridProperty* property)
{
    m_Tree->setCurrentItem(m_Items.value(property));
}

void CMFCPropertyGridCtrl::OnPropertyChanged(CMFCPropertyGridProperty* property)
{
    emit PropertyChanged(m_CtrlId, property);
}

void CMFCPropertyGridCtrl::CloseColorPopup() {}

QTreeWidgetItem* CMFCPropertyGridCtrl::FindTreeItem(const CMFCPropertyGridProperty* property) const
{
    return m_Items.value(property);
}

QRect CMFCPropertyGridCtrl::GetValueRect(const CMFCPropertyGridProperty* property) const
{
    QTreeWidgetItem* item = m_Items.value(property);
    return item ? m_Tree->visualItemRect(item).intersected(QRect(m_Tree->header()->sectionPosition(1), 0,
                                                                 m_Tree->header()->sectionSize(1), 1 << 20))
                : QRect();
}

QRect CMFCPropertyGridCtrl::GetNameRect(const CMFCPropertyGridProperty* property) const
{
    QTreeWidgetItem* item = m_Items.value(property);
    return item ? m_Tree->visualItemRect(item).intersected(
                      QRect(0, 0, m_Tree->header()->sectionSize(0), 1 << 20))
                : QRect();
}

QString CMFCPropertyGridCtrl::GetDescriptionName() const { return m_DescName->text(); }
QString CMFCPropertyGridCtrl::GetDescriptionText() const { return m_DescText->text(); }

bool CMFCPropertyGridCtrl::IsShownBold(const CMFCPropertyGridProperty* property) const
{
    QTreeWidgetItem* item = m_Items.value(property);
    return item && item->font(1).bold();
}

void CMFCPropertyGridCtrl::ForgetProperty(CMFCPropertyGridProperty* property)
{
    if (!property)
        return;
    if (QTreeWidgetItem* item = m_Items.take(property))
        item->setData(0, kPropertyRole, QVariant());
    for (int i = 0; i < property->GetSubItemsCount(); ++i)
        ForgetProperty(property->GetSubItem(i));
}

bool CMFCPropertyGridCtrl::IsLive(const CMFCPropertyGridProperty* property) const
{
    return property && m_Items.contains(property);
}

void CMFCPropertyGridCtrl::CommitText(CMFCPropertyGridProperty* property, const QString& text)
{
    if (!IsLive(property) || property->IsGroup())
        return;
    if (text == property->FormatProperty())
        return;
    if (!property->TextToVar(text))
        return;
    RefreshItem(property);
    OnPropertyChanged(property);
}

void CMFCPropertyGridCtrl::CommitColor(CMFCPropertyGridProperty* property, uint32_t color)
{
    if (!IsLive(property) || property->GetKind() != CMFCPropertyGridProperty::Kind::Colour)
        return;
    auto* colour = static_cast<CMFCPropertyGridColorProperty*>(property);
    if (colour->GetColor() == color)
        return;
    colour->SetColor(color);
    RefreshItem(property);
    OnPropertyChanged(property);
}

CMFCPropertyGridProperty* CMFCPropertyGridCtrl::PropertyAt(const QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    auto* p = reinterpret_cast<CMFCPropertyGridProperty*>(item->data(0, kPropertyRole).value<quintptr>());
    return IsLive(p) ? p : nullptr;
}

void CMFCPropertyGridCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SplitColumns(m_Tree->viewport()->width());
}

bool CMFCPropertyGridCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // The list's own area gets its final size only after the grid's resize
    // (later still while the grid is hidden): the split follows it.
    if (watched == m_Tree->viewport() && event->type() == QEvent::Resize)
        SplitColumns(static_cast<QResizeEvent*>(event)->size().width());
    return QWidget::eventFilter(watched, event);
}

void CMFCPropertyGridCtrl::SplitColumns(int width)
{
    m_Tree->header()->resizeSection(0, std::max(40, width / 2));
}

void CMFCPropertyGridCtrl::Rebuild()
{
    CMFCPropertyGridProperty* current = GetCurSel();
    m_Tree->clear();
    m_Items.clear();
    if (m_Alphabetic) {
        std::vector<CMFCPropertyGridProperty*> leaves;
        std::function<void(CMFCPropertyGridProperty*)> collect = [&](CMFCPropertyGridProperty* p) {
            if (!p->IsGroup()) {
                leaves.push_back(p);
                return;
            }
            for (int i = 0; i < p->GetSubItemsCount(); ++i)
                collect(p->GetSubItem(i));
        };
        for (CMFCPropertyGridProperty* p : m_Properties)
            collect(p);
        std::stable_sort(leaves.begin(), leaves.end(), [](auto* a, auto* b) {
            return QString::compare(a->GetName(), b->GetName(), Qt::CaseInsensitive) < 0;
        });
        for (CMFCPropertyGridProperty* p : leaves)
            m_Tree->addTopLevelItem(MakeTreeItem(p));
        m_Tree->setRootIsDecorated(false);
    } else {
        for (CMFCPropertyGridProperty* p : m_Properties)
            AddTreeItems(p, nullptr);
        m_Tree->setRootIsDecorated(true);
    }
    for (auto it = m_Items.cbegin(); it != m_Items.cend(); ++it) {
        RefreshItem(const_cast<CMFCPropertyGridProperty*>(it.key()));
        if (it.key()->IsGroup())
            it.value()->setExpanded(it.key()->IsExpanded());
    }
    if (current)
        SetCurSel(current);
    UpdateDescription();
    RedrawWindow();
}

void CMFCPropertyGridCtrl::AddTreeItems(CMFCPropertyGridProperty* property, QTreeWidgetItem* parentItem)
{
    QTreeWidgetItem* item = MakeTreeItem(property);
    if (parentItem)
        parentItem->addChild(item);
    else
        m_Tree->addTopLevelItem(item);
    if (property->IsGroup()) {
        item->setFirstColumnSpanned(true);
        for (int i = 0; i < property->GetSubItemsCount(); ++i)
            AddTreeItems(property->GetSubItem(i), item);
    }
}

QTreeWidgetItem* CMFCPropertyGridCtrl::MakeTreeItem(CMFCPropertyGridProperty* property)
{
    auto* item = new QTreeWidgetItem();
    item->setData(0, kPropertyRole, QVariant::fromValue(reinterpret_cast<quintptr>(property)));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!property->IsGroup())
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    m_Items.insert(property, item);
    return item;
}

void CMFCPropertyGridCtrl::RefreshItem(CMFCPropertyGridProperty* property)
{
    QTreeWidgetItem* item = m_Items.value(property);
    if (!item)
        return;
    QFont font = m_Tree->font();
    item->setText(0, property->GetName());
    item->setToolTip(0, property->GetName());
    if (property->IsGroup()) {
        font.setBold(true);
        item->setFont(0, font);
        // A tint of the list itself: the group label keeps the list's text
        // colour, which a dark window look would hide on its button colour.
        const QBrush shade = m_VSDotNetLook ? QBrush(m_Tree->palette().color(QPalette::Base).darker(112)) : QBrush();
        item->setBackground(0, shade);
        item->setBackground(1, shade);
        return;
    }
    item->setFont(0, font);
    item->setText(1, property->FormatProperty());
    if (property->GetKind() == CMFCPropertyGridProperty::Kind::Colour) {
        const int size = std::max(8, m_Tree->fontMetrics().height() - 4);
        item->setIcon(1, QIcon(ColorSwatch(static_cast<CMFCPropertyGridColorProperty*>(property)->GetColor(), size)));
    }
    QFont valueFont = font;
    valueFont.setBold(m_MarkModified && property->IsModified());
    item->setFont(1, valueFont);
    // Editable values take the list's own text colour, which a style sheet
    // may set apart from the palette; a value that cannot be changed is greyed.
    if (property->IsAllowEdit() || property->GetOptionCount() > 0)
        item->setData(1, Qt::ForegroundRole, QVariant());
    else
        item->setForeground(1, QBrush(QColor(0x80, 0x80, 0x80)));
}

void CMFCPropertyGridCtrl::UpdateDescription()
{
    CMFCPropertyGridProperty* prop = GetCurSel();
    m_DescName->setText(prop ? prop->GetName() : QString());
    m_DescText->setText(prop ? prop->GetDescription() : QString());
}
