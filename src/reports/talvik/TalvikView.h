#pragma once

#include "core/common/ProgramFolder.h"
#include "reports/common/ReportScrollView.h"
#include "reports/talvik/CoverEditor.h"
#include "reports/talvik/CoverPage.h"

#include <QSize>

#include <memory>

class QLineEdit;

// Talvik's view: the report cover, click-to-edit and printing on one page.
class CTalvikView : public reports::ReportScrollView
{
    Q_OBJECT

public:
    // The cover's values are those of the folder's FengMian.ini.
    explicit CTalvikView(const ProgramFolder& folder, QWidget* parent = nullptr);
    ~CTalvikView() override;

    void OnInitialUpdate() override;
    void LayoutItems(int width, int height);
    void DrawCover(QPainter& painter) const;
    void LoadItems();
    // Writes one item to FengMian.ini; a failure is reported in a message box.
    bool SaveItem(const QString& value, int index);

    void OnDraw(QPainter& painter) override;
    void OnClose() override;
    void OnLButtonUp(QPoint point) override;

    const CoverPage& Page() const { return m_page; }
    QLineEdit* EditBox() const { return m_edit; }
    int EditingIndex() const { return m_editor.EditingIndex(); }

protected:
    QSize PrintExtent() const override;
    void OnBeginPrinting() override;
    void OnEndPrinting() override;
    void OnSize(int cx, int cy) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class LineEditBox;

    void PlaceEditBox();

    const QString m_coverFile;
    CoverPage m_page;
    QLineEdit* m_edit = nullptr;
    std::unique_ptr<LineEditBox> m_box;
    CoverEditor m_editor;
    QSize m_savedTotal;
};
