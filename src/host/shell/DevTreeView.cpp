#include "host/shell/DevTreeView.h"

#include "host/shell/DevTabView.h"

#include "ui/MenuBuilder.h"
#include "ui/MyDrawMenu.h"
#include "ui/UiTexts.h"
#include "core/shell/MainFrameState.h"
#include "core/registry/StationRecord.h"
#include "core/shell/ShellGlobals.h"
#include "core/shell/TreePopup.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLabelPadding = 4;

QColor FromColorRef(quint32 c)
{
    return QColor(TreeColors::Red(c), TreeColors::Green(c), TreeColors::Blue(c));
}

// Paints every item in its own font and colours: the text on a patch of its
// background exactly as wide as the text, centred in it.
class DevTreeDelegate : public QStyledItemDelegate
{
public:
    explicit DevTreeDelegate(CDevTreeView* view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QTreeWidgetItem* item = m_view->itemFromIndex(index);
        if (!item)
            return;
        const CDevTreeView::ItemLook look = m_view->LookOf(item);
        const QString text = item->text(0);
        const QFontMetrics metrics(look.font);
        painter->save();
        painter->fillRect(option.rect, FromColorRef(m_view->Colors().BkgColor));
        const int width = std::min(option.rect.width(), metrics.horizontalAdvance(text) + kLabelPadding);
        const QRect patch(option.rect.left(), option.rect.top(), width, option.rect.height());
        painter->fillRect(patch, look.background);
        painter->setFont(look.font);
        painter->setPen(look.text);
        painter->drawText(patch, Qt::AlignCenter | Qt::TextSingleLine, text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        QTreeWidgetItem* item = m_view->itemFromIndex(index);
        if (!item)
            return {};
        const QFontMetrics metrics(m_view->LookOf(item).font);
        return {metrics.horizontalAdvance(item->text(0)) + kLabelPadding + 2, metrics.height() + 4};
    }

private:
    CDevTreeView* m_view;
};

} // namespace

CDevTreeView::CDevTreeView(MainFrameState* frame, QWidget* parent)
    : QTreeWidget(parent), m_frame(frame), m_nodes(*this, frame)
{
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setRootIsDecorated(true);
    setIndentation(19);
    setFrameShape(QFrame::Box);
    setItemDelegate(new DevTreeDelegate(this));
    m_nodes.SetAnnounce([this](const CStationRecord& record) { Announce(record); });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { m_nodes.OnSelChanged(HandleOf(current)); });
}

CDevTreeView::~CDevTreeView()
{
    // Items go with the widget; nothing may announce while they do.
    QSignalBlocker block(this);
    clear();
}

void CDevTreeView::OnInitialUpdate()
{
    m_colors.LoadColors(TreeColors::DefaultPath());
    QPalette pal = palette();
    pal.setColor(QPalette::Base, FromColorRef(m_colors.BkgColor));
    setPalette(pal);
    m_nodes.FillTree();
}

QFont CDevTreeView::StyleFont(const TreeFontStyle& style)
{
    QFont font(style.FontName);
    if (style.FontSize > 0)
        font.setPointSizeF(style.FontSize / 10.0);
    return font;
}

CDevTreeView::ItemLook CDevTreeView::LookOf(QTreeWidgetItem* item) const
{
    const Item handle = HandleOf(item);
    ItemLook look{font(), Qt::black, FromColorRef(m_colors.BkgColor)};
    const TreeFontStyle* style = nullptr;
    switch (m_nodes.KindOf(handle)) {
    case DevTreeNodes::ItemKind::Group:
        style = &m_colors.group;
        break;
    case DevTreeNodes::ItemKind::Station:
        style = handle == m_nodes.SelectedStation() ? &m_colors.selection : &m_colors.device;
        break;
    case DevTreeNodes::ItemKind::Line:
        look.text = FromColorRef(m_nodes.IsOnline(GetParentItem(handle)) ? m_colors.OnLineColor
                                                                           : m_colors.OffLineColor);
        break;
    case DevTreeNodes::ItemKind::None:
        break;
    }
    if (style) {
        look.font = StyleFont(*style);
        look.text = FromColorRef(style->FontColor);
        look.background = FromColorRef(style->FontBkgColor);
    }
    return look;
}

void CDevTreeView::Announce(const CStationRecord& record)
{
    window()->setWindowTitle(u"[VOX]-"_s + record.FacName);
    if (m_tabView)
        m_tabView->OnStationChanged(record, STATION_SELECT);
}

QTreeWidgetItem* CDevTreeView::ItemOnLabel(const QPoint& pos) const
{
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return nullptr;
    const QRect rect = visualItemRect(item);
    const int width = QFontMetrics(LookOf(item).font).horizontalAdvance(item->text(0)) + kLabelPadding;
    return pos.x() >= rect.left() && pos.x() < rect.left() + width ? item : nullptr;
}

QMenu* CDevTreeView::CreatePopup(const QPoint& pos)
{
    bool onItem = false;
    if (itemAt(pos)) {
        QTreeWidgetItem* item = ItemOnLabel(pos);
        if (!item)
            return nullptr;   // beside the label: indent, button or empty row
        onItem = true;
        const Item station = m_nodes.StationOfItem(HandleOf(item));
        if (station != m_nodes.AnnouncedStation())
            m_nodes.SelectStation(station);
    }
    const int facComm = m_frame ? m_frame->CurStation().FacComm : 0;
    const QList<int> entries = TreePopup::Entries(onItem, g_nUserPerm, facComm, m_workMode);
    if (entries.isEmpty())
        return nullptr;

    QHash<int, QString> texts;
    const QList<UiTexts::MenuItem> resource = UiTexts::MenuItems(328);
    if (!resource.isEmpty()) {
        for (const UiTexts::MenuItem& entry : resource.first().items)
            texts.insert(entry.id, entry.text);
    }
    auto* menu = new QMenu(this);
    for (const int id : entries) {
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(texts.value(id));
        action->setData(id);
        // The station sheet comes with the station pages.
        action->setEnabled(id != TreePopup::kDeviceConfig && id != TreePopup::kCreateDevice);
        connect(action, &QAction::triggered, this, [this, id] { emit commandRequested(id); });
    }
    auto* look = new CMyDrawMenu;
    look->ChangeMenuItem(menu, nullptr, false);
    return menu;
}

void CDevTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreatePopup(event->pos());
    if (!menu)
        return;
    menu->exec(event->globalPos());
    delete menu;
}

void CDevTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    painter->save();
    painter->fillRect(rect, FromColorRef(m_colors.BkgColor));
    const int indent = indentation();
    int depth = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    const int midY = rect.center().y();
    QPen pen(FromColorRef(m_colors.LineColor), 1, Qt::DotLine);
    painter->setPen(pen);

    // Lines of the ancestors that have siblings below them.
    QModelIndex ancestor = index.parent();
    for (int level = depth - 1; level >= 0; --level, ancestor = ancestor.parent()) {
        if (ancestor.sibling(ancestor.row() + 1, 0).isValid()) {
            const int x = rect.left() + level * indent + indent / 2;
            painter->drawLine(x, rect.top(), x, rect.bottom());
        }
    }
    // The item's own connector.
    const int x0 = rect.left() + depth * indent;
    const int midX = x0 + indent / 2;
    const bool hasNext = index.sibling(index.row() + 1, 0).isValid();
    const bool hasAbove = depth > 0 || index.row() > 0;
    painter->drawLine(midX, midY, x0 + indent - 2, midY);
    painter->drawLine(midX, hasAbove ? rect.top() : midY, midX, hasNext ? rect.bottom() : midY);

    if (model()->hasChildren(index)) {
        const QRect box(midX - 4, midY - 4, 8, 8);
        painter->setPen(QColor(128, 128, 128));
        painter->setBrush(FromColorRef(m_colors.BkgColor));
        painter->drawRect(box);
        painter->setPen(Qt::black);
        painter->drawLine(midX - 2, midY, midX + 2, midY);
        if (!isExpanded(index))
            painter->drawLine(midX, midY - 2, midX, midY + 2);
    }
    painter->restore();
}

// --- DevTreeControl

DevTreeControl::Item CDevTreeView::InsertItem(Item parent, const QString& text)
{
    auto* item = new QTreeWidgetItem(QStringList{text});
    if (parent)
        ItemOf(parent)->addChild(item);
    else
        addTopLevelItem(item);
    return HandleOf(item);
}

void CDevTreeView::DeleteItem(Item item)
{
    // Removing the caret's item moves the caret; the logic chooses the next one itself.
    QSignalBlocker block(this);
    delete ItemOf(item);
}

void CDevTreeView::DeleteAllItems()
{
    QSignalBlocker block(this);
    clear();
}

void CDevTreeView::SetItemText(Item item, const QString& text)
{
    if (item)
        ItemOf(item)->setText(0, text);
}

QString CDevTreeView::GetItemText(Item item) const
{
    return item ? ItemOf(item)->text(0) : QString();
}

void CDevTreeView::SetItemData(Item item, int data)
{
    if (item)
        ItemOf(item)->setData(0, Qt::UserRole, data);
}

int CDevTreeView::GetItemData(Item item) const
{
    return item ? ItemOf(item)->data(0, Qt::UserRole).toInt() : 0;
}

DevTreeControl::Item CDevTreeView::GetParentItem(Item item) const
{
    return item ? HandleOf(ItemOf(item)->parent()) : 0;
}

DevTreeControl::Item CDevTreeView::GetChildItem(Item item) const
{
    QTreeWidgetItem* node = item ? ItemOf(item) : invisibleRootItem();
    return node->childCount() > 0 ? HandleOf(node->child(0)) : 0;
}

void CDevTreeView::Expand(Item item)
{
    if (item)
        ItemOf(item)->setExpanded(true);
}

void CDevTreeView::SelectCaret(Item item)
{
    setCurrentItem(ItemOf(item));
}

void CDevTreeView::EnsureVisible(Item item)
{
    if (item)
        scrollToItem(ItemOf(item));
}

void CDevTreeView::Redraw()
{
    viewport()->update();
}
