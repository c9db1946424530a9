/*
 * Builds the wind rose's property page and moves values between it and a control. The page widget
 * lays out nine line edits, a clickable colour swatch and their labels from dialog-unit
 * rectangles. CVantrelPropPage fills the edits with defaults on CreatePage and with the control's
 * properties on SetObject. On Apply it checks the two byte fields, then writes every field back
 * through Qt's property system, using the control's property names.
 */
#include "controls/vantrel/VantrelPropPage.h"

#include "controls/api/ControlIds.h"
#include "controls/api/ControlModule.h"
#include "controls/common/MeterPaint.h"
#include "controls/vantrel/VantrelIds.h"
#include "core/common/NumberText.h"

#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace {

// The dialog whose texts, looked up by the ids below, supply the swatch and label captions.
constexpr int kPageDialog = ControlIds::kDlgPropertyPage;
// Each edit's object name is "edit" followed by its id, which is how Edit finds it.
constexpr int kEditFillColor = 201;
constexpr int kEditCaption = 202;
constexpr int kEditTrans = 203;
constexpr int kEditBigTitle = 204;
constexpr int kEditSmallTitle = 205;
constexpr int kEditUnit = 206;
constexpr int kEditPrecision = 207;
constexpr int kEditMinVal = 208;
constexpr int kEditMaxVal = 209;
constexpr int kSwatch = 210;
// The fields' labels
constexpr int kLabelCaption = 2001;
constexpr int kLabelFillColor = 2002;
constexpr int kLabelTrans = 2003;
constexpr int kLabelBigTitle = 2004;
constexpr int kLabelSmallTitle = 2005;
constexpr int kLabelUnit = 2006;
constexpr int kLabelPrecision = 2007;
constexpr int kLabelMinVal = 2008;
constexpr int kLabelMaxVal = 2009;

// Dialog units of the page's font to pixels.
constexpr double kDluX = 1.75;
constexpr double kDluY = 1.875;

// Example: Dlu(47, 9, 50, 14) gives x 82, y 16, width 87 and height 26, with each product
// truncated.
QRect Dlu(int x, int y, int w, int h)
{
    return QRect(int(x * kDluX), int(y * kDluY), int(w * kDluX), int(h * kDluY));
}

struct EditPlace {
    int id;
    QRect rect;
    // Digits-only edits get a validator that accepts an empty text or only the characters 0 to 9.
    bool digits;
};

struct LabelPlace {
    int control; // text of the dialog table
    int field;   // the edit (or swatch) it names
};

} // namespace

VantrelPageWidget::VantrelPageWidget(ControlModule& module, QWidget* parent) : QWidget(parent), m_module(module)
{
    setObjectName(u"VantrelPropPage"_s);
    const EditPlace edits[] = {
        {kEditFillColor, Dlu(218, 51, 23, 14), false}, {kEditCaption, Dlu(47, 9, 50, 14), false},
        {kEditTrans, Dlu(47, 38, 50, 14), true},       {kEditBigTitle, Dlu(47, 55, 50, 14), false},
        {kEditSmallTitle, Dlu(136, 10, 51, 14), false}, {kEditUnit, Dlu(136, 27, 51, 14), false},
        {kEditPrecision, Dlu(136, 44, 51, 14), true},  {kEditMinVal, Dlu(219, 15, 40, 14), false},
        {kEditMaxVal, Dlu(219, 30, 40, 14), false},
    };
    // The edits must exist before the labels below, because the labels are placed from the edits'
    // geometry.
    for (const EditPlace& place : edits) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(u"edit"_s + QString::number(place.id));
        edit->setGeometry(place.rect);
        if (place.digits)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d*"_s), edit));
        // Only typing by the user counts as a change, because setText does not emit textEdited.
        connect(edit, &QLineEdit::textEdited, this, &VantrelPageWidget::modified);
    }
    // The hidden edit carries the colour as a signed decimal number between TakeColor and Apply;
    // the user sees only the swatch.
    Edit(kEditFillColor)->hide();
    m_swatch = new QLabel(module.DialogText(kPageDialog, kSwatch), this);
    m_swatch->setObjectName(u"swatch"_s);
    m_swatch->setAlignment(Qt::AlignCenter);
    // Dlu(52, 27, 15, 8) is 26 by 15 pixels at (91, 50); growing it 3 pixels up and down makes it
    // 21 high. Its width then grows if needed to fit the caption plus 8 pixels.
    const QRect swatch = Dlu(52, 27, 15, 8).adjusted(0, -3, 0, 3);
    m_swatch->setGeometry(QRect(swatch.topLeft(),
                                QSize(std::max(swatch.width(), m_swatch->sizeHint().width() + 8), swatch.height())));
    m_swatch->setCursor(Qt::PointingHandCursor);
    // Clicks on the label reach eventFilter, which opens the colour dialog.
    m_swatch->installEventFilter(this);
    // Each label ends just left of its field, centred on it, so that texts of
    // either language fit.
    const LabelPlace labels[] = {{kLabelCaption, kEditCaption},     {kLabelFillColor, kSwatch},
                                 {kLabelTrans, kEditTrans},         {kLabelBigTitle, kEditBigTitle},
                                 {kLabelSmallTitle, kEditSmallTitle}, {kLabelUnit, kEditUnit},
                                 {kLabelPrecision, kEditPrecision}, {kLabelMinVal, kEditMinVal},
                                 {kLabelMaxVal, kEditMaxVal}};
    for (const LabelPlace& place : labels) {
        auto* label = new QLabel(module.DialogText(kPageDialog, place.control), this);
        // Sized to its text first, so that its width can be subtracted from the field's left edge.
        label->adjustSize();
        const QRect field = place.field == kSwatch ? m_swatch->geometry() : Edit(place.field)->geometry();
        label->move(field.left() - 4 - label->width(), field.center().y() - label->height() / 2);
    }
    // 266 by 84 units come to 465 by 157 pixels.
    setFixedSize(int(266 * kDluX), int(84 * kDluY));
}

QLineEdit* VantrelPageWidget::Edit(int id) const
{
    return findChild<QLineEdit*>(u"edit"_s + QString::number(id));
}

void VantrelPageWidget::TakeColor(quint32 rgb)
{
    m_fillColor = rgb;
    // Stored in the hidden edit, so Apply writes the colour along with the other fields.
    Edit(kEditFillColor)->setText(QString::number(static_cast<qint32>(rgb)));
    update();
    // SetObject calls this too, so loading a control also emits modified.
    emit modified();
}

bool VantrelPageWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_swatch && event->type() == QEvent::MouseButtonRelease) {
        OnColorClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void VantrelPageWidget::OnColorClicked()
{
    const QColor chosen = QColorDialog::getColor(MeterPaint::FromRgb(m_fillColor), this);
    // A cancelled dialog returns an invalid colour, and nothing changes. Only the red, green and
    // blue of the chosen colour are packed.
    if (chosen.isValid())
        TakeColor(MeterPaint::PackRgb(quint8(chosen.red()), quint8(chosen.green()), quint8(chosen.blue())));
}

void VantrelPageWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    // The swatch shows the fill colour behind its text.
    p.fillRect(m_swatch->geometry(), MeterPaint::FromRgb(m_fillColor & 0xFFFFFF));
}

CVantrelPropPage::CVantrelPropPage(ControlModule& module) : m_module(module)
{
    // Paired with ObjectDestroyed in the destructor, so the two calls bracket the lifetime of this
    // page object.
    m_module.ObjectCreated();
}

CVantrelPropPage::~CVantrelPropPage()
{
    m_module.ObjectDestroyed();
}

QWidget* CVantrelPropPage::CreatePage(QWidget* parent)
{
    // m_page is a QPointer, so if the parent deletes the widget, SetObject and Apply find it null
    // and return early.
    m_page = new VantrelPageWidget(m_module, parent);
    // Before a control is read, the fields hold the control's defaults.
    m_page->Edit(kEditFillColor)->setText(QString::number(static_cast<qint32>(0xB400FF00u)));
    m_page->Edit(kEditCaption)->setText(u"玫瑰图"_s);
    m_page->Edit(kEditTrans)->setText(u"96"_s);
    m_page->Edit(kEditBigTitle)->setText(u"风速玫瑰图"_s);
    m_page->Edit(kEditSmallTitle)->setText(u"月平均值: "_s);
    m_page->Edit(kEditUnit)->setText(u"m/s"_s);
    m_page->Edit(kEditPrecision)->setText(u"0"_s);
    m_page->Edit(kEditMinVal)->setText(u"0"_s);
    m_page->Edit(kEditMaxVal)->setText(u"100"_s);
    return m_page;
}

void CVantrelPropPage::SetObject(QObject* control)
{
    // The control is stored even without a page. CreatePage does not read it, so calling this
    // before CreatePage leaves the defaults showing.
    m_control = control;
    if (!m_page || !control)
        return;
    // Properties are read by the names the control declares with Q_PROPERTY; an unknown name gives
    // an invalid variant, which reads as 0 or as an empty text.
    const qint32 fill = control->property("FillColor").toInt();
    m_page->Edit(kEditFillColor)->setText(QString::number(fill));
    m_page->TakeColor(static_cast<quint32>(fill));
    m_page->Edit(kEditCaption)->setText(control->property("Caption").toString());
    m_page->Edit(kEditTrans)->setText(QString::number(control->property("Trans").toUInt()));
    m_page->Edit(kEditBigTitle)->setText(control->property("BigTitle").toString());
    m_page->Edit(kEditSmallTitle)->setText(control->property("SmallTitle").toString());
    m_page->Edit(kEditUnit)->setText(control->property("Unit").toString());
    m_page->Edit(kEditPrecision)->setText(QString::number(control->property("Precision").toUInt()));
    m_page->Edit(kEditMinVal)->setText(FormatG(control->property("MinVal").toDouble()));
    m_page->Edit(kEditMaxVal)->setText(FormatG(control->property("MaxVal").toDouble()));
    // The cursor goes to the start so that a long text shows its beginning.
    for (QLineEdit* edit : m_page->findChildren<QLineEdit*>())
        edit->setCursorPosition(0);
}

bool CVantrelPropPage::Apply()
{
    if (!m_page || !m_control)
        return true;
    const int trans = LeadingInt(m_page->Edit(kEditTrans)->text());
    const int precision = LeadingInt(m_page->Edit(kEditPrecision)->text());
    // Both byte fields are checked before anything is written, Trans first. A refused value
    // therefore leaves the control unchanged and puts the focus on the field at fault.
    for (int id : {kEditTrans, kEditPrecision}) {
        const int value = id == kEditTrans ? trans : precision;
        if (value < 0 || value > 255) {
            QMessageBox::warning(m_page, QString(), m_module.String(VantrelIds::kStrByteRange));
            m_page->Edit(id)->setFocus();
            m_page->Edit(id)->selectAll();
            return false;
        }
    }
    m_control->setProperty("Caption", m_page->Edit(kEditCaption)->text());
    // On a CVantrelCtrl, each setProperty goes to its setter, which copies the chart settings
    // again and invalidates the control. The variants carry qint32 and quint8 to match the
    // declared property types.
    m_control->setProperty("FillColor", QVariant::fromValue(static_cast<qint32>(LeadingInt(m_page->Edit(kEditFillColor)->text()))));
    m_control->setProperty("Trans", QVariant::fromValue(static_cast<quint8>(trans)));
    m_control->setProperty("BigTitle", m_page->Edit(kEditBigTitle)->text());
    m_control->setProperty("SmallTitle", m_page->Edit(kEditSmallTitle)->text());
    m_control->setProperty("Unit", m_page->Edit(kEditUnit)->text());
    m_control->setProperty("Precision", QVariant::fromValue(static_cast<quint8>(precision)));
    m_control->setProperty("MinVal", LeadingNumber(m_page->Edit(kEditMinVal)->text()));
    m_control->setProperty("MaxVal", LeadingNumber(m_page->Edit(kEditMaxVal)->text()));
    return true;
}
