#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableWidget>

class CComboListCtrl;

// What a list with in-place editors asks of its owner. Rows and columns are
// 0-based; combo and button cells live in column 1.
class ComboListOwner
{
public:
    virtual ~ComboListOwner() = default;
    // The entries of a combo cell that is about to open, in display order.
    virtual void OnCellFillCombo(CComboListCtrl* list, int row, int column, QStringList& entries);
    // An edit ended (also when cancelled, with the text the cell had): true
    // when the cell takes the text.
    virtual bool OnCellEditEnd(CComboListCtrl* list, int row, int column, const QString& text);
    virtual void OnCellButtonClick(CComboListCtrl* list, int row, int column, const QString& caption);
    // After a cell took a text.
    virtual void OnCellChanged(CComboListCtrl* list, int row, int column);
};

// A report list whose registered cells are edited in place: a click on a
// registered cell of the focused row opens a drop-down list, a one-line edit
// or a push button over the cell, and the owner decides what the cell keeps.
// Each list owns its editors; one cell is edited at a time. GUI thread only.
class CComboListCtrl : public QTableWidget
{
    Q_OBJECT

public:
    explicit CComboListCtrl(QWidget* parent = nullptr);

    void SetOwner(ComboListOwner* owner) { m_owner = owner; }
    ComboListOwner* Owner() const { return m_owner; }

    void ClearCells();
    void SetComboCell(int row);
    void SetEditCell(int row, int column);
    void SetButtonCell(int row);
    bool IsComboCell(int row, int column) const;
    bool IsEditCell(int row, int column) const;
    bool IsButtonCell(int row, int column) const;

    // Characters the edit accepts; empty means every character. A paste is not filtered.
    void SetAllowedChars(const QString& chars) { m_allowedChars = chars; }
    const QString& AllowedChars() const { return m_allowedChars; }

    // Report-list helpers.
    void SetColumns(const QStringList& titles, const QList<int>& widths);
    // Widens a column (never narrows it) until none of its texts is cut short.
    void WidenToTexts(int column);
    int AppendRow(const QString& label);
    QString ItemText(int row, int column) const;
    void SetItemText(int row, int column, const QString& text);
    int ItemData(int row) const;
    void SetItemData(int row, int data);

    // Opens the editor of a registered cell (what a click on it does); false
    // when the cell is not registered or cannot show an editor.
    bool OpenCell(int row, int column);
    // The editor on display, or null.
    QWidget* Editor() const { return m_editor; }
    // The text the cell had when its editor opened.
    const QString& StartText() const { return m_startText; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class ComboListDelegate;
    enum class Kind { None, Combo, Edit, Button };
    struct Cell
    {
        int row;
        int column;
        bool operator==(const Cell&) const = default;
    };
    Kind CellKind(int row, int column) const;
    // The owner's answer to an ended edit, and the cell's new text when it agrees.
    void EndEdit(int row, int column, const QString& text);

    QList<Cell> m_comboCells;
    QList<Cell> m_editCells;
    QList<Cell> m_buttonCells;
    QString m_allowedChars;
    ComboListOwner* m_owner = nullptr;
    QPointer<QWidget> m_editor;
    QString m_startText;
    int m_editRow = -1;
    int m_editColumn = -1;
    bool m_ending = false;
};
