/*
 * Turns a QTableWidget into a list whose registered cells open a combo box, a line edit or a
 * button in place. A plain left press on a cell of the current row calls OpenCell, which asks the
 * table to edit it; ComboListDelegate then builds the editor for the cell's kind, filling combos
 * through the owner. An ended or cancelled edit goes to EndEdit, where the owner's OnCellEditEnd
 * decides whether the text is written, with OnCellChanged following. The owner's defaults fill
 * nothing and accept nothing.
 */
#include "ui/ComboListCtrl.h"

#include "ui/Office2003Button.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

// OnCellEditEnd refuses by default, so an owner that does not override it keeps every cell's text.
void ComboListOwner::OnCellFillCombo(CComboListCtrl*, int, int, QStringList&) {}
bool ComboListOwner::OnCellEditEnd(CComboListCtrl*, int, int, const QString&)
{
    return false;
}
void ComboListOwner::OnCellButtonClick(CComboListCtrl*, int, int, const QString&) {}
void ComboListOwner::OnCellChanged(CComboListCtrl*, int, int) {}

namespace {

// The one-line editor: a space ends the edit instead of being typed, and
// typed characters outside the allowed set are dropped with a beep.
class InPlaceEdit : public QLineEdit
{
    Q_OBJECT

public:
    // An empty allowed set lets every character through.
    InPlaceEdit(const QString& allowed, QWidget* parent) : QLineEdit(parent), m_allowed(allowed)
    {
        setFrame(true);
    }

signals:
    void finished();

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Space is not typed: it emits finished, on which the delegate commits and closes the
        // editor.
        if (event->key() == Qt::Key_Space) {
            emit finished();
            return;
        }
        const QString text = event->text();
        const bool control = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        // Only printable text without Ctrl or Meta is checked, so Backspace, arrows and shortcuts
        // pass; one disallowed character rejects the whole key.
        if (!m_allowed.isEmpty() && !control && !text.isEmpty() && text.at(0).isPrint()) {
            for (const QChar c : text) {
                if (!m_allowed.contains(c)) {
                    QApplication::beep();
                    return;
                }
            }
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    QString m_allowed;
};

} // namespace

// Creates the editor of a cell by its kind and hands the ended edit to the list.
class ComboListDelegate : public QStyledItemDelegate
{
public:
    explicit ComboListDelegate(CComboListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    // The cell's registered kind picks the editor; a None cell gets no editor at all.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int column = index.column();
        const QString text = m_list->ItemText(row, column);
        QWidget* editor = nullptr;
        switch (m_list->CellKind(row, column)) {
        case CComboListCtrl::Kind::Combo: {
            QStringList entries;
            if (m_list->m_owner)
                m_list->m_owner->OnCellFillCombo(m_list, row, column, entries);
            auto* box = new QComboBox(parent);
            box->addItems(entries);
            int selection = 0;
            // With an empty cell the first entry is chosen; otherwise the first entry that starts
            // with the cell text, e.g. "North" among "Northeast", "North" picks index 0. No match
            // leaves -1.
            if (!text.isEmpty()) {
                selection = -1;
                for (int i = 0; i < entries.size() && selection < 0; ++i) {
                    if (entries[i].startsWith(text))
                        selection = i;
                }
            }
            box->setCurrentIndex(entries.isEmpty() ? -1 : selection);
            // activated fires on a user pick, even of the current entry; committing before closing
            // lets setModelData read the choice while the box still exists.
            connect(box, &QComboBox::activated, this, [this, box] {
                // createEditor is const, while emitting commitData and closeEditor needs a
                // non-const delegate.
                auto* self = const_cast<ComboListDelegate*>(this);
                emit self->commitData(box);
                emit self->closeEditor(box);
            });
            editor = box;
            break;
        }
        case CComboListCtrl::Kind::Edit: {
            auto* edit = new InPlaceEdit(m_list->m_allowedChars, parent);
            connect(edit, &InPlaceEdit::finished, this, [this, edit] {
                auto* self = const_cast<ComboListDelegate*>(this);
                emit self->commitData(edit);
                emit self->closeEditor(edit);
            });
            editor = edit;
            break;
        }
        case CComboListCtrl::Kind::Button: {
            auto* button = new COffice2003Button(text, parent);
            // The button reports the row, column and caption it had when made; a click commits
            // nothing and does not close it.
            connect(button, &QPushButton::clicked, m_list, [list = m_list, row, column, text] {
                if (list->m_owner)
                    list->m_owner->OnCellButtonClick(list, row, column, text);
            });
            editor = button;
            break;
        }
        case CComboListCtrl::Kind::None:
            return nullptr;
        }
        // Editors take the list's font so they match the cells under them.
        editor->setFont(m_list->font());
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(m_list->ItemText(index.row(), index.column()));
            edit->selectAll();
        }
        // The combo was preselected when it was made; the button shows its caption.
    }

    // Nothing is written to the model here; EndEdit lets the owner decide whether the cell takes
    // the text.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        QString text;
        if (auto* box = qobject_cast<QComboBox*>(editor))
            text = box->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            text = edit->text();
        else
            return;   // a button ends without a text
        m_list->EndEdit(index.row(), index.column(), text);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        QRect rect = option.rect;
        // Line edits and buttons grow 1 px on each side to cover the cell's grid lines; the combo
        // keeps the cell rect.
        if (qobject_cast<QLineEdit*>(editor) || qobject_cast<QPushButton*>(editor))
            rect.adjust(-1, -1, 1, 1);
        editor->setGeometry(rect);
    }

private:
    CComboListCtrl* m_list;
};

CComboListCtrl::CComboListCtrl(QWidget* parent)
    : QTableWidget(parent)
{
    setItemDelegate(new ComboListDelegate(this));
    // Editing starts only through OpenCell, which passes AllEditTriggers to edit().
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWordWrap(false);
}

void CComboListCtrl::ClearCells()
{
    m_comboCells.clear();
    m_editCells.clear();
    m_buttonCells.clear();
}

// Combo cells, like button cells, are only registered in column 1; registering a cell twice keeps
// one entry.
void CComboListCtrl::SetComboCell(int row)
{
    if (!m_comboCells.contains(Cell{row, 1}))
        m_comboCells.append({row, 1});
}

void CComboListCtrl::SetEditCell(int row, int column)
{
    if (!m_editCells.contains(Cell{row, column}))
        m_editCells.append({row, column});
}

void CComboListCtrl::SetButtonCell(int row)
{
    if (!m_buttonCells.contains(Cell{row, 1}))
        m_buttonCells.append({row, 1});
}

bool CComboListCtrl::IsComboCell(int row, int column) const
{
    return m_comboCells.contains(Cell{row, column});
}

bool CComboListCtrl::IsEditCell(int row, int column) const
{
    return m_editCells.contains(Cell{row, column});
}

bool CComboListCtrl::IsButtonCell(int row, int column) const
{
    return m_buttonCells.contains(Cell{row, column});
}

// Checked in this order, so a cell registered both as combo and as edit opens as a combo.
CComboListCtrl::Kind CComboListCtrl::CellKind(int row, int column) const
{
    if (IsComboCell(row, column))
        return Kind::Combo;
    if (IsEditCell(row, column))
        return Kind::Edit;
    if (IsButtonCell(row, column))
        return Kind::Button;
    return Kind::None;
}

void CComboListCtrl::SetColumns(const QStringList& titles, const QList<int>& widths)
{
    setColumnCount(int(titles.size()));
    setHorizontalHeaderLabels(titles);
    // Widths past the titles are ignored; columns without a width keep their current one.
    for (int i = 0; i < widths.size() && i < titles.size(); ++i)
        setColumnWidth(i, widths[i]);
}

void CComboListCtrl::WidenToTexts(int column)
{
    // Starts from the current width, so the column only grows.
    int needed = columnWidth(column);
    // The delegate's own measure, with the grid line the cell gives up.
    const int grid = showGrid() ? 1 : 0;
    for (int row = 0; row < rowCount(); ++row)
        needed = std::max(needed, sizeHintForIndex(model()->index(row, column)).width() + grid);
    setColumnWidth(column, needed);
}

int CComboListCtrl::AppendRow(const QString& label)
{
    const int row = rowCount();
    insertRow(row);
    // Every column gets an item, so SetItemData and the cell texts have an item to hold them.
    for (int c = 0; c < columnCount(); ++c)
        setItem(row, c, new QTableWidgetItem);
    SetItemText(row, 0, label);
    return row;
}

QString CComboListCtrl::ItemText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void CComboListCtrl::SetItemText(int row, int column, const QString& text)
{
    // Out-of-range cells are ignored; a missing item is made on demand.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    cell->setText(text);
}

int CComboListCtrl::ItemData(int row) const
{
    const QTableWidgetItem* cell = item(row, 0);
    // ItemData lives in the UserRole of column 0; a row without that item reads 0.
    return cell ? cell->data(Qt::UserRole).toInt() : 0;
}

void CComboListCtrl::SetItemData(int row, int data)
{
    if (QTableWidgetItem* cell = item(row, 0))
        cell->setData(Qt::UserRole, data);
}

bool CComboListCtrl::OpenCell(int row, int column)
{
    const Kind kind = CellKind(row, column);
    if (kind == Kind::None || row < 0 || row >= rowCount() || column >= columnCount())
        return false;
    // A combo in a column narrower than 10 px is not opened.
    if (kind == Kind::Combo && columnWidth(column) < 10)
        return false;
    if (!item(row, column))
        setItem(row, column, new QTableWidgetItem);
    const QModelIndex index = model()->index(row, column);
    scrollTo(index);
    // Saved before edit() so that closeEditor can report a cancelled edit with the cell it
    // belonged to and the text that cell had.
    m_startText = ItemText(row, column);
    m_editRow = row;
    m_editColumn = column;
    if (!edit(index, QAbstractItemView::AllEditTriggers, nullptr))
        return false;
    // Failing an index widget, the last visible direct viewport child found over the cell becomes
    // the editor and takes focus.
    m_editor = indexWidget(index);
    if (!m_editor) {
        // Editors opened by the delegate are not index widgets; find ours.
        for (QWidget* child : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && child->geometry().intersects(visualRect(index)))
                m_editor = child;
        }
    }
    if (m_editor)
        m_editor->setFocus();
    return true;
}

void CComboListCtrl::EndEdit(int row, int column, const QString& text)
{
    if (!m_owner)
        return;   // nobody agrees: the cell keeps its text
    // Only when OnCellEditEnd accepts is the text written and OnCellChanged called.
    if (m_owner->OnCellEditEnd(this, row, column, text)) {
        SetItemText(row, column, text);
        m_owner->OnCellChanged(this, row, column);
    }
}

// Escape in a line edit or combo closes with RevertModelCache. m_editor is cleared before the base
// close and EndEdit runs after it, so the owner gets the starting text with the editor already
// gone. Buttons are not reported.
void CComboListCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A cancelled edit still reaches the owner, with the text the cell had.
    if (hint == QAbstractItemDelegate::RevertModelCache && editor == m_editor
        && (qobject_cast<QComboBox*>(editor) || qobject_cast<QLineEdit*>(editor))) {
        m_editor = nullptr;
        QTableWidget::closeEditor(editor, hint);
        EndEdit(m_editRow, m_editColumn, m_startText);
        return;
    }
    if (editor == m_editor)
        m_editor = nullptr;
    QTableWidget::closeEditor(editor, hint);
}

void CComboListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A right press off the cells is dropped before the table sees it.
    if (event->button() == Qt::RightButton && !index.isValid())
        return;
    QTableWidget::mousePressEvent(event);
    // The base press runs first and may move the current row; an editor opens only for a plain
    // left press whose row is current afterwards.
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    if (index.row() != currentRow())
        return;
    OpenCell(index.row(), index.column());
}

void CComboListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // Releases and double-clicks off the cells are dropped.
    if (indexAt(event->position().toPoint()).isValid())
        QTableWidget::mouseReleaseEvent(event);
}

void CComboListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (indexAt(event->position().toPoint()).isValid())
        QTableWidget::mouseDoubleClickEvent(event);
}

#include "ComboListCtrl.moc"
