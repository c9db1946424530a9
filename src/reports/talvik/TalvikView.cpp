/*
 * Shows the cover in a scroll view and lets the user edit it in place. A single QLineEdit, owned
 * by the viewport, is driven by CoverEditor through LineEditBox. Every commit goes through
 * SaveItem to the ini file, and a failure is reported to the user. Resizing, scrolling and
 * printing all lay the page out again and move the edit box after its item. Printing lays the page
 * out for one page with a margin and restores the screen layout afterwards.
 */
#include "reports/talvik/TalvikView.h"

#include "reports/talvik/CoverIni.h"
#include "reports/talvik/TalvikTexts.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"

#include <QLineEdit>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// Margin of the printed page around the cover.
constexpr int kPrintMargin = 50;
// The edit box stands this far inside the value's rectangle on either side.
constexpr int kEditInset = 4;

} // namespace

// Adapts CoverEditBox to the view's line edit. m_item records which item the box belongs to, so
// that PlaceEditBox can follow that item on scroll and resize. Hide keeps it.
class CTalvikView::LineEditBox : public CoverEditBox
{
public:
    explicit LineEditBox(CTalvikView& view) : m_view(view) {}

    QString Text() const override { return m_view.m_edit->text(); }

    void Open(int item, const QString& text) override
    {
        QLineEdit* edit = m_view.m_edit;
        edit->setFont(CoverPage::Font(m_view.m_page.Item(item).font));
        edit->setText(text);
        // Set before PlaceEditBox, which reads it to find the rectangle.
        m_item = item;
        m_view.PlaceEditBox();
        edit->selectAll();
        edit->show();
        edit->setFocus();
    }

    void Hide() override { m_view.m_edit->hide(); }

    int m_item = -1;

private:
    CTalvikView& m_view;
};

// Members are built in declaration order: m_page and m_box exist before m_editor takes references
// to them.
CTalvikView::CTalvikView(const ProgramFolder& folder, QWidget* parent)
    : ReportScrollView(parent),
      m_coverFile(CoverIni::Path(folder)),
      m_box(std::make_unique<LineEditBox>(*this)),
      m_editor(m_page, *m_box, [this](const QString& value, int index) { return SaveItem(value, index); })
{
}

CTalvikView::~CTalvikView() = default;

void CTalvikView::OnInitialUpdate()
{
    // Any earlier box is replaced by a fresh one on the viewport, kept hidden until an item is
    // opened.
    delete m_edit;
    m_edit = new QLineEdit(viewport());
    m_edit->setFrame(false);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setGeometry(0, 0, 1, 1);
    m_edit->hide();

    // A fresh page, then the ini values over the defaults, then rectangles for the current
    // viewport.
    m_page = CoverPage();
    m_page.Initialise(viewport()->width(), viewport()->height());
    SetScrollSizes(m_page.TotalSize());
    LoadItems();
    LayoutItems(viewport()->width(), viewport()->height());
}

void CTalvikView::LayoutItems(int width, int height)
{
    // Before OnInitialUpdate, resizes do nothing.
    if (!m_page.IsInitialised())
        return;
    m_page.LayoutItems(width, height);
    SetScrollSizes(m_page.TotalSize());
    PlaceEditBox();
}

void CTalvikView::PlaceEditBox()
{
    if (!m_edit || m_box->m_item < 0)
        return;
    const QRect value = m_page.Item(m_box->m_item).valueRect;
    // Value rectangles are in content units; subtracting the scroll position gives viewport units.
    // For example, a value at x 257, 365 wide, with no scrolling, gets a box at x 261, 357 wide.
    m_edit->setGeometry(value.adjusted(kEditInset, 0, -kEditInset, 0).translated(-ScrollPosition()));
}

void CTalvikView::DrawCover(QPainter& painter) const
{
    m_page.DrawCover(painter);
}

void CTalvikView::OnDraw(QPainter& painter)
{
    DrawCover(painter);
}

void CTalvikView::LoadItems()
{
    CoverIni::LoadItems(m_coverFile, m_page);
}

bool CTalvikView::SaveItem(const QString& value, int index)
{
    QString error;
    if (CoverIni::SaveItem(m_coverFile, value, index, &error))
        return true;
    // The message names the file and adds the reason after a blank line.
    ShowMessage(LoadResString(talvik::kStrSaveFailed).replace(u"%s"_s, m_coverFile) + u"\n\n"_s + error,
                LoadResString(talvik::kStrSaveCaption), MB_ICONERROR);
    return false;
}

void CTalvikView::OnLButtonUp(QPoint point)
{
    // CoverEditor::OnLButtonUp returns true on every path, so each click repaints.
    if (m_editor.OnLButtonUp(point))
        viewport()->update();
}

void CTalvikView::OnClose()
{
    // A failed save has already been reported by SaveItem; the result is not used here.
    m_editor.CommitOpenEdit();
}

QSize CTalvikView::PrintExtent() const
{
    // During printing this is the 850 x 646 print layout.
    return m_page.TotalSize();
}

void CTalvikView::OnBeginPrinting()
{
    m_savedTotal = m_page.TotalSize();
    // Total 850 x 646, so the centred page gets a 25-unit margin on every side.
    LayoutItems(CoverPage::kPageWidth + kPrintMargin, CoverPage::kPageHeight + kPrintMargin);
}

void CTalvikView::OnEndPrinting()
{
    // Lays the screen layout out again from the size saved before printing.
    LayoutItems(m_savedTotal.width(), m_savedTotal.height());
}

void CTalvikView::OnSize(int cx, int cy)
{
    LayoutItems(cx, cy);
}

void CTalvikView::scrollContentsBy(int dx, int dy)
{
    // Once the base class has scrolled, the open box moves with its item.
    ReportScrollView::scrollContentsBy(dx, dy);
    PlaceEditBox();
}
