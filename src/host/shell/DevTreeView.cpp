/*
 * Shows the station tree held by DevTreeModel, painting every row through its own delegate in the
 * fonts and colours of the colours file, and drawing its own dotted branch lines and expand boxes.
 * The model's caretChanged, expandRequested and ensureVisibleRequested signals move the view, and
 * the view's currentChanged reports the caret back to the model. DevTreeNodes calls Announce
 * through a callback set in the constructor and cleared in the destructor; Announce sets the title
 * and tells the tab view. Right clicks build a permission-dependent pop-up and double clicks emit
 * commands for the main frame.
 */
#include "host/shell/DevTreeView.h"

#include "host/shell/DevTabView.h"

#include "ui/MenuBuilder.h"
#include "ui/MyDrawMenu.h"
#include "ui/UiTexts.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationRecord.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"
#include "core/shell/TreePopup.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLabelPadding = 4;

// Splits a packed colour value into red, green and blue through TreeColors; the result is always
// opaque.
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

    // Clears the whole cell to the tree background, then fills the item's own background only
    // under the text plus padding, capped at the cell width. A 60-pixel text in a 200-pixel cell
    // gets a 64-pixel patch.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CDevTreeView::ItemLook look = m_view->LookOf(index);
        const QString text = index.data(Qt::DisplayRole).toString();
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

    // The view asks again for every row on each layout; measuring a text means
    // shaping it, so each font and text is measured once.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        Measured key{m_view->LookOf(index).font, index.data(Qt::DisplayRole).toString()};
        if (const auto known = m_sizes.constFind(key); known != m_sizes.cend())
            return *known;
        // At 4096 entries the cache is emptied as a whole rather than trimmed, which bounds its
        // size at the cost of measuring again.
        if (m_sizes.size() >= kMeasuredLimit)
            m_sizes.clear();
        const QFontMetrics metrics(key.font);
        // The hint is 2 pixels wider than the painted patch and 4 taller than the font: an advance
        // of 60 and a height of 16 give 66 x 20.
        const QSize size(metrics.horizontalAdvance(key.text) + kLabelPadding + 2, metrics.height() + 4);
        m_sizes.insert(std::move(key), size);
        return size;
    }

private:
    static constexpr qsizetype kMeasuredLimit = 4096;

    struct Measured
    {
        QFont font;
        QString text;
        bool operator==(const Measured&) const = default;
        // Hashes both members, so keys that the defaulted operator== finds equal land in the same
        // bucket.
        friend size_t qHash(const Measured& key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.font, key.text);
        }
    };

    CDevTreeView* m_view;
    // Mutable because sizeHint is const but fills the cache.
    mutable QHash<Measured, QSize> m_sizes;
};

} // namespace

CDevTreeView::CDevTreeView(const StationRegistry& registry, FrameStatus& status, QString colorsFile,
                           QWidget* parent)
    : QTreeView(parent)
    , m_status(status)
    , m_source(registry, status)
    , m_model(m_source)
    , m_colorsFile(std::move(colorsFile))
{
    setHeaderHidden(true);
    setModel(&m_model);
    // The single column grows to the widest label, with no stretch, instead of being squeezed to
    // the viewport width.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setRootIsDecorated(true);
    setIndentation(19);
    // Rows may differ in height because each kind of item can have its own font.
    setUniformRowHeights(false);
    setFrameShape(QFrame::Box);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new DevTreeDelegate(this));
    // The callback captures this, which is why the destructor clears it before the view goes.
    Nodes().SetAnnounce([this](const CStationRecord& record) { Announce(record); });
    connect(&m_model, &DevTreeModel::caretChanged, this, [this](const QModelIndex& index) {
        // The check avoids a loop: setCurrentIndex triggers currentChanged, which reports the
        // caret to the model again.
        if (index != currentIndex())
            setCurrentIndex(index);
    });
    connect(&m_model, &DevTreeModel::expandRequested, this, &QTreeView::expand);
    connect(&m_model, &DevTreeModel::ensureVisibleRequested, this,
            [this](const QModelIndex& index) { scrollTo(index); });
}

CDevTreeView::~CDevTreeView()
{
    // The model goes with the view; nothing may announce while it does.
    Nodes().SetAnnounce({});
    // m_model is a member and is destroyed before the QTreeView base, so the view is detached from
    // it first.
    setModel(nullptr);
}

void CDevTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // Every caret move, whether by mouse, keys or the model's own caretChanged, is reported to the
    // model.
    m_model.ViewCaretChanged(current);
}

void CDevTreeView::OnInitialUpdate()
{
    // Colours are loaded before FillTree, so the palette and the styles hold the file's values
    // when the rows appear.
    m_colors.LoadColors(m_colorsFile);
    QPalette pal = palette();
    // Base is what the view paints behind the rows; it matches the background used by the delegate
    // and drawBranches.
    pal.setColor(QPalette::Base, FromColorRef(m_colors.BkgColor));
    setPalette(pal);
    Nodes().FillTree();
}

QFont CDevTreeView::StyleFont(const TreeFontStyle& style)
{
    QFont font(style.FontName);
    // FontSize is in tenths of a point, so 90 gives 9.0 pt; zero or less keeps the family's
    // default size.
    if (style.FontSize > 0)
        font.setPointSizeF(style.FontSize / 10.0);
    return font;
}

CDevTreeView::ItemLook CDevTreeView::LookOf(const QModelIndex& index) const
{
    // Defaults are the view's font, black text and the tree background; None items keep them
    // unchanged.
    ItemLook look{font(), Qt::black, FromColorRef(m_colors.BkgColor)};
    const TreeFontStyle* style = nullptr;
    switch (DevTreeNodes::ItemKind(index.data(DevTreeModel::KindRole).toInt())) {
    case DevTreeNodes::ItemKind::Group:
        style = &m_colors.group;
        break;
    case DevTreeNodes::ItemKind::Station:
        // A station row takes the selection style when the model reports it selected, otherwise
        // the device style.
        style = index.data(DevTreeModel::SelectedRole).toBool() ? &m_colors.selection : &m_colors.device;
        break;
    // Line rows keep the default font and background; only the text colour follows the online
    // state.
    case DevTreeNodes::ItemKind::Line:
        look.text = FromColorRef(index.data(DevTreeModel::OnlineRole).toBool() ? m_colors.OnLineColor
                                                                               : m_colors.OffLineColor);
        break;
    case DevTreeNodes::ItemKind::None:
        break;
    }
    // A style overrides all three: the font, the text colour and the background.
    if (style) {
        look.font = StyleFont(*style);
        look.text = FromColorRef(style->FontColor);
        look.background = FromColorRef(style->FontBkgColor);
    }
    return look;
}

void CDevTreeView::OnStationChanged(const CStationRecord& record, int code)
{
    Nodes().OnStationChanged(record, code);
    // Only a modification of the current station retitles the window; an index below 1 is no
    // station, so a change to it never does.
    if (code == STATION_MODIFY && record.FacIndex >= 1 && record.FacIndex == m_status.CurStation().FacIndex)
        ShowTitle(record);
}

void CDevTreeView::ShowTitle(const CStationRecord& record)
{
    // Without a station the window carries the program's own title.
    window()->setWindowTitle(record.FacIndex >= 1 ? u"[VOX]-"_s + record.FacName
                                                  : LoadResString(HostIds::kStrTitle));
}

void CDevTreeView::Announce(const CStationRecord& record)
{
    ShowTitle(record);
    // Without a tab view only the title changes.
    if (m_tabView)
        m_tabView->OnStationChanged(record, STATION_SELECT);
}

QModelIndex CDevTreeView::ItemOnLabel(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return {};
    const QRect rect = visualRect(index);
    // Uses the same width as the delegate's patch (text advance plus 4), so only a point on the
    // painted label counts.
    const int width = QFontMetrics(LookOf(index).font).horizontalAdvance(index.data().toString()) + kLabelPadding;
    return pos.x() >= rect.left() && pos.x() < rect.left() + width ? index : QModelIndex();
}

QMenu* CDevTreeView::CreatePopup(const QPoint& pos)
{
    bool onItem = false;
    // A click on a row beside its label shows no menu, while a click on empty space below the rows
    // gets the menu with onItem false.
    if (indexAt(pos).isValid()) {
        const QModelIndex index = ItemOnLabel(pos);
        if (!index.isValid())
            return nullptr;   // beside the label: indent, button or empty row
        onItem = true;
        const Item station = Nodes().StationOfItem(DevTreeModel::ItemOf(index));
        // Only a different station is selected, so right-clicking the announced one does not
        // announce it again.
        if (station != Nodes().AnnouncedStation())
            Nodes().SelectStation(station);
    }
    // The entries depend on whether an item was hit, the session's permission, the current
    // station's FacComm and the work mode; an id of 0 marks a separator.
    const QList<int> entries
        = TreePopup::Entries(onItem, Session::Current().userPerm, m_status.CurStation().FacComm, m_workMode);
    if (entries.isEmpty())
        return nullptr;

    QHash<int, QString> texts;
    const QList<UiTexts::MenuItem> resource = UiTexts::MenuItems(HostIds::kMenuPopups);
    // Captions come from the first pop-up of the menu resource; an id without a text gets an empty
    // caption.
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
        // The command reaches the main frame through commandRequested; the id is also kept as the
        // action's data.
        connect(action, &QAction::triggered, this, [this, id] { emit commandRequested(id); });
    }
    auto* look = new CMyDrawMenu;
    look->ChangeMenuItem(menu, nullptr, false);
    return menu;
}

void CDevTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    // Users other than the superuser get only the base double-click behaviour.
    if (!Session::Current().Superuser())
        return;
    // The double click's own messages settle before the sheet takes over.
    QTimer::singleShot(300, this, [this] { emit commandRequested(HostIds::kCmdDeviceConfig); });
}

void CDevTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreatePopup(event->pos());
    if (!menu)
        return;
    menu->exec(event->globalPos());
    // exec blocks until the menu closes, and the menu is deleted right away so repeated right
    // clicks do not pile up menus under the view.
    delete menu;
}

void CDevTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    painter->save();
    painter->fillRect(rect, FromColorRef(m_colors.BkgColor));
    const int indent = indentation();
    int depth = 0;
    // Depth counts the ancestors, so top-level rows have 0.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    const int midY = rect.center().y();
    QPen pen(FromColorRef(m_colors.LineColor), 1, Qt::DotLine);
    painter->setPen(pen);

    // Lines of the ancestors that have siblings below them.
    QModelIndex ancestor = index.parent();
    // Walks from the nearest ancestor upwards; an ancestor with a next sibling carries its
    // vertical line through this row at the middle of its indent column. With indent 19 at level
    // 1, x is left + 19 + 9.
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
    // Only the first top-level row has nothing above it, so its vertical stub starts at
    // mid-height.
    const bool hasAbove = depth > 0 || index.row() > 0;
    painter->drawLine(midX, midY, x0 + indent - 2, midY);
    // The vertical line runs from top to mid-height for a last sibling, from mid-height down for
    // the very first row, and the full height otherwise.
    painter->drawLine(midX, hasAbove ? rect.top() : midY, midX, hasNext ? rect.bottom() : midY);

    if (model()->hasChildren(index)) {
        // An 8 x 8 box centred on the connector, with a minus sign always and a vertical bar
        // making it a plus only while the item is collapsed.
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
