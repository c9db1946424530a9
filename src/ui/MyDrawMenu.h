#pragma once

#include <QColor>
#include <QList>
#include <QProxyStyle>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;

// The owner-drawn look of the host's menus (menu bar, tray and tree pop-ups):
// flat pale items of 26 pixels with a 20-pixel text margin, a light blue
// selection, "●" for a checked item, one-pixel separators and a lilac menu
// bar whose items all take the width of the widest measured title.
//
// ChangeMenuItem records every item of a menu tree and puts the look on its
// menus; the object is a style, so it lives as a child of the first menu it
// is given unless it already has a parent.
class CMyDrawMenu : public QProxyStyle
{
    Q_OBJECT

public:
    // Kinds of a record beside command ids.
    static constexpr int kSeparator = 0;
    static constexpr int kSubMenu = -1;
    static constexpr int kTopLevel = -2;

    static constexpr int kTextMargin = 20;
    static constexpr int kItemHeight = 26;

    struct Record
    {
        QString text;
        int id = 0;
    };

    static const QColor kItemBackground;       // (249, 248, 247)
    static const QColor kSelectedItem;         // (224, 240, 255)
    static const QColor kMenuBarBackground;    // (220, 220, 255)
    static const QColor kSelectedTopLevel;     // (150, 185, 255)
    static const QColor kDisabledText;         // (128, 128, 128)

    CMyDrawMenu();

    // Records the menu's items (recursing into sub-menus with topLevel false)
    // and draws them from now on. For the top level every item that is not a
    // separator becomes a top-level record; with a window given its title is
    // measured in the window's font and the top-level width grows to the
    // title's width + 20 whenever a title is wider than the width so far.
    void ChangeMenuItem(QMenu* menu, QWidget* measureWith, bool topLevel);
    void ChangeMenuItem(QMenuBar* bar, QWidget* measureWith);
    // Forgets the records (before ChangeMenuItem is run again).
    void Clear();

    const QList<Record>& Records() const { return m_records; }
    int TopLevelWidth() const { return m_topLevelWidth; }

    // Size of an item of the kind (a command id for a command): 20 + 8 per
    // byte of the text by 26, a separator 1 high, a top-level item the
    // top-level width. An item is never narrower than its text as drawn
    // (textWidth, in the menu's font) between the two margins.
    QSize MeasureItem(int kind, QStringView text, int textWidth = 0) const;
    // Bytes of a text in the two-byte encoding the menu texts are sized by
    // (one for ASCII, two for every other character).
    static int TextBytes(QStringView text);
    // The top-level width after measuring titles of these widths in order.
    static int TopLevelWidthOf(const QList<int>& titleWidths, int start = 0);

    // Paints one item of the kind into rect.
    struct ItemState
    {
        bool selected = false;
        bool checked = false;
        bool enabled = true;
    };
    void DrawItem(QPainter& painter, const QRect& rect, int kind, const QString& text, ItemState state) const;

    // QStyle
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;

private:
    void Adopt(QWidget* menuWidget);
    void RecordActions(const QList<QAction*>& actions, QWidget* measureWith, bool topLevel);

    QList<Record> m_records;
    int m_topLevelWidth = 0;
};
