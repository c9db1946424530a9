#pragma once

class QGridLayout;
class QLayout;
class QWidget;

// The label-and-field grid the settings dialogs lay their boxes out in: each
// field beside its label from the dialog's template, a given number of pairs
// to a row, the field columns taking the spare width. Rows fill in order.
class SettingsGrid
{
public:
    SettingsGrid(QGridLayout* grid, int dialog, int pairsPerRow = 1);

    // The label (the text of control labelId of the dialog) and its field, at
    // the next place.
    void AddField(int labelId, QWidget* field);
    // Something across the whole of the next row.
    void AddRow(QWidget* widget);
    void AddRow(QLayout* layout);

    QGridLayout* Grid() const { return m_grid; }

private:
    void NextRow();

    QGridLayout* m_grid;
    int m_dialog;
    int m_pairs;
    int m_row = 0;
    int m_pair = 0;   // pairs already placed in m_row
};
