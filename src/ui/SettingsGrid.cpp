/*
 * Puts label-and-field pairs into a QGridLayout from left to right: pair p of a row takes columns
 * 2p and 2p+1. m_row and m_pair track the next free place, and a full-width row first closes a row
 * that is only partly filled.
 */
#include "ui/SettingsGrid.h"

#include "ui/UiTexts.h"

#include <QGridLayout>
#include <QLabel>

SettingsGrid::SettingsGrid(QGridLayout* grid, int dialog, int pairsPerRow)
    : m_grid(grid), m_dialog(dialog), m_pairs(pairsPerRow)
{
    // Only the field columns stretch; the label columns keep their natural width.
    for (int pair = 0; pair < m_pairs; ++pair)
        m_grid->setColumnStretch(2 * pair + 1, 1);
}

void SettingsGrid::AddField(int labelId, QWidget* field)
{
    m_grid->addWidget(new QLabel(UiTexts::DialogText(m_dialog, labelId)), m_row, 2 * m_pair);
    m_grid->addWidget(field, m_row, 2 * m_pair + 1);
    // With two pairs per row, the second AddField of a row moves on to the next row.
    if (++m_pair == m_pairs)
        NextRow();
}

void SettingsGrid::AddRow(QWidget* widget)
{
    if (m_pair != 0)
        NextRow();
    m_grid->addWidget(widget, m_row, 0, 1, 2 * m_pairs);
    NextRow();
}

void SettingsGrid::AddRow(QLayout* layout)
{
    if (m_pair != 0)
        NextRow();
    m_grid->addLayout(layout, m_row, 0, 1, 2 * m_pairs);
    NextRow();
}

void SettingsGrid::NextRow()
{
    ++m_row;
    m_pair = 0;
}
