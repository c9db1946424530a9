/*
 * Implements the menu look as a proxy style. ChangeMenuItem gives the style to each menu widget of
 * a tree and records its items in pre-order, measuring top-level titles into one shared width. Qt
 * then calls sizeFromContents, drawControl, drawPrimitive and pixelMetric, which turn the style
 * option into a kind (separator, sub-menu, top level, or a positive command value) and hand it to
 * MeasureItem and DrawItem. Clear empties the records but keeps the width, so the width only
 * grows.
 */
#include "ui/MyDrawMenu.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <algorithm>

using namespace Qt::StringLiterals;

const QColor CMyDrawMenu::kItemBackground(249, 248, 247);
const QColor CMyDrawMenu::kSelectedItem(224, 240, 255);
const QColor CMyDrawMenu::kMenuBarBackground(220, 220, 255);
const QColor CMyDrawMenu::kSelectedTopLevel(150, 185, 255);
const QColor CMyDrawMenu::kDisabledText(128, 128, 128);

namespace {

// The frame of the platform's 3-D rectangle: top and left edges in the first
// colour, then bottom and right edges in the second, drawn over the first.
void Draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

} // namespace

CMyDrawMenu::CMyDrawMenu() = default;

// A surrogate pair counts once: its low half is skipped and its high half, above 0x7F, adds two.
// Example: "Aé" gives 1 + 2 = 3.
int CMyDrawMenu::TextBytes(QStringView text)
{
    int bytes = 0;
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            continue;
        bytes += c.unicode() < 0x80 ? 1 : 2;
    }
    return bytes;
}

int CMyDrawMenu::TopLevelWidthOf(const QList<int>& titleWidths, int start)
{
    // A title widens the result only when it exceeds the width so far, which already includes a
    // margin. From 0, titles 50, 60, 80 give 70, then 70 again (60 is not wider), then 100.
    int width = start;
    for (const int w : titleWidths) {
        if (w > width)
            width = w + kTextMargin;
    }
    return width;
}

QSize CMyDrawMenu::MeasureItem(int kind, QStringView text, int textWidth) const
{
    if (kind == kSeparator)
        return {kTextMargin + 8 * TextBytes(text), 1};
    if (kind == kTopLevel)
        return {m_topLevelWidth, kItemHeight};
    // Eight pixels a byte is narrower than wide glyphs: the text is drawn
    // between two margins and must not lose its last characters there.
    const int width = std::max(kTextMargin + 8 * TextBytes(text), textWidth > 0 ? textWidth + 2 * kTextMargin + 1 : 0);
    return {width, kItemHeight};
}

void CMyDrawMenu::Clear()
{
    // Only the records go; the top-level width stays, so a later ChangeMenuItem can widen it but
    // never narrow it.
    m_records.clear();
}

void CMyDrawMenu::Adopt(QWidget* menuWidget)
{
    // QWidget::setStyle does not take ownership, so the style parents itself to the first widget
    // it gets; later widgets only receive the style.
    if (!parent())
        setParent(menuWidget);
    menuWidget->setStyle(this);
}

void CMyDrawMenu::RecordActions(const QList<QAction*>& actions, QWidget* measureWith, bool topLevel)
{
    for (QAction* action : actions) {
        Record record;
        record.text = action->text();
        // A separator stays a separator even at the top level. Other top-level entries become
        // kTopLevel whatever their data. Inner commands keep the integer stored as action data,
        // which is the command id for MenuBuilder actions.
        if (action->isSeparator())
            record.id = kSeparator;
        else if (topLevel)
            record.id = kTopLevel;
        else if (action->menu())
            record.id = kSubMenu;
        else
            record.id = action->data().toInt();
        if (topLevel && record.id != kSeparator && measureWith) {
            // A window's own drawing surface measures the raw title ('&' and
            // all) in the platform's stock system font, a bold 16-pixel face
            // wider than the menu's text: that leaves the titles room inside
            // their margins.
            QFont font = measureWith->font();
            font.setPixelSize(16);
            font.setBold(true);
            const int width = QFontMetrics(font).horizontalAdvance(record.text);
            // Titles are measured one at a time, which gives the same result as TopLevelWidthOf
            // over their widths in order.
            m_topLevelWidth = TopLevelWidthOf({width}, m_topLevelWidth);
        }
        m_records.append(record);
        // The sub-menu's records follow its own entry. Its entries are never measured as top
        // level.
        if (QMenu* sub = action->menu())
            ChangeMenuItem(sub, measureWith, false);
    }
}

void CMyDrawMenu::ChangeMenuItem(QMenu* menu, QWidget* measureWith, bool topLevel)
{
    Adopt(menu);
    RecordActions(menu->actions(), measureWith, topLevel);
}

void CMyDrawMenu::ChangeMenuItem(QMenuBar* bar, QWidget* measureWith)
{
    Adopt(bar);
    RecordActions(bar->actions(), measureWith, true);
}

void CMyDrawMenu::DrawItem(QPainter& painter, const QRect& rect, int kind, const QString& text,
                           ItemState state) const
{
    // save/restore keeps the pen, brush and antialiasing set here out of whatever the caller
    // paints next.
    painter.save();
    if (kind == kSeparator) {
        Draw3dRect(painter, rect, QColor(255, 0, 0), QColor(0, 0, 255));
        painter.restore();
        return;
    }
    if (kind == kTopLevel) {
        if (state.selected) {
            painter.fillRect(rect, kSelectedTopLevel);
            painter.setPen(Qt::black);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        } else {
            painter.fillRect(rect, kMenuBarBackground);
        }
    } else {
        painter.fillRect(rect, kItemBackground);
        if (state.selected) {
            painter.fillRect(rect, kSelectedItem);
            painter.setPen(Qt::black);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
        // The dot is centred in the left margin; a sub-menu item never shows it.
        if (kind != kSubMenu && state.checked) {
            painter.setPen(state.enabled ? Qt::black : kDisabledText);
            painter.drawText(QRect(rect.left(), rect.top(), kTextMargin, rect.height()), Qt::AlignCenter,
                             u"●"_s);
        }
    }
    painter.setPen(state.enabled ? Qt::black : kDisabledText);
    // TextShowMnemonic hides each '&' and underlines the letter after it.
    const QRect textRect = rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
    if (kind == kSubMenu) {
        // The platform adds the arrow of an item that opens a sub-menu.
        const int cy = rect.center().y();
        // A right-pointing triangle 8 pixels high, its back at right − 12 (half a margin plus
        // two). It is filled in the pen colour, so a disabled arrow is grey too.
        const int x = rect.right() - kTextMargin / 2 - 2;
        const QPoint arrow[3] = {{x, cy - 4}, {x + 4, cy}, {x, cy + 4}};
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(painter.pen().color());
        painter.drawPolygon(arrow, 3);
    }
    painter.restore();
}

namespace {

int KindOf(const QStyleOptionMenuItem& item)
{
    switch (item.menuItemType) {
    case QStyleOptionMenuItem::Separator:
        return CMyDrawMenu::kSeparator;
    case QStyleOptionMenuItem::SubMenu:
        return CMyDrawMenu::kSubMenu;
    default:
        // Any other item counts as a command. The value 1 matches none of the special kinds that
        // MeasureItem and DrawItem test for.
        return 1;
    }
}

QString ItemText(const QStyleOptionMenuItem& item)
{
    // Shortcut texts follow a tab; the host's items carry none.
    return item.text.section(u'\t', 0, 0);
}

} // namespace

QSize CMyDrawMenu::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const
{
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
        if (type == CT_MenuItem) {
            const QString text = ItemText(*item);
            // The '&' is removed before measuring because the mnemonic marker is not drawn.
            const int textWidth = item->fontMetrics.horizontalAdvance(QString(text).remove(u'&'));
            return MeasureItem(KindOf(*item), text, textWidth);
        }
        if (type == CT_MenuBarItem)
            return MeasureItem(kTopLevel, ItemText(*item));
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void CMyDrawMenu::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuBarEmptyArea) {
        painter->fillRect(option->rect, kMenuBarBackground);
        return;
    }
    if (item && (element == CE_MenuItem || element == CE_MenuBarItem)) {
        ItemState state;
        state.enabled = option->state & State_Enabled;
        state.selected = option->state & State_Selected;
        state.checked = item->checked;
        const int kind = element == CE_MenuBarItem ? kTopLevel : KindOf(*item);
        DrawItem(*painter, option->rect, kind, ItemText(*item), state);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CMyDrawMenu::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (element == PE_PanelMenu) {
        painter->fillRect(option->rect, kItemBackground);
        return;
    }
    if (element == PE_FrameMenu) {
        painter->setPen(QColor(128, 128, 128));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    }
    if (element == PE_PanelMenuBar) {
        painter->fillRect(option->rect, kMenuBarBackground);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int CMyDrawMenu::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    // The one-pixel frame and margins keep items just inside the grey border. The bar's zero
    // spacing and margins let its equal-width items touch.
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 1;
    case PM_MenuBarPanelWidth:
    case PM_MenuBarItemSpacing:
    case PM_MenuBarHMargin:
    case PM_MenuBarVMargin:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int CMyDrawMenu::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const
{
    // Returning 0 removes the blink of a chosen item before the menu closes.
    if (hint == SH_Menu_FlashTriggeredItem)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
