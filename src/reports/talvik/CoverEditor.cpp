/*
 * Keeps one open edit on the cover and ties clicks to it. A click commits any open edit before it
 * opens the box on another item or closes it.
 */
#include "reports/talvik/CoverEditor.h"

#include "reports/talvik/CoverPage.h"

#include <utility>

CoverEditor::CoverEditor(CoverPage& page, CoverEditBox& box, SaveFunction save)
    : m_page(page), m_box(box), m_save(std::move(save))
{
}

bool CoverEditor::Commit()
{
    // Out-of-range indices, including -1, leave nothing to write and count as saved.
    if (m_editing < 0 || m_editing >= CoverPage::kItemCount)
        return true;
    const QString text = m_box.Text();
    // The page takes the new text before the save, even if the save then fails.
    m_page.Item(m_editing).value = text;
    return m_save(text, m_editing);
}

bool CoverEditor::OnLButtonUp(QPoint point)
{
    const int item = m_page.ItemAt(point);
    // Clicking the item already being edited commits it and opens it again.
    if (item >= 0) {
        Commit();
        m_box.Open(item, m_page.Item(item).value);
        m_editing = item;
        return true;
    }
    if (m_editing >= 0) {
        Commit();
        m_editing = -1;
    }
    m_box.Hide();
    return true;
}

bool CoverEditor::CommitOpenEdit()
{
    if (m_editing < 0)
        return true;
    const bool saved = Commit();
    m_editing = -1;
    m_box.Hide();
    return saved;
}
