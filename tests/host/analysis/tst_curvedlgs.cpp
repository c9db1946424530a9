/*
 * Tests the month curve dialog with its drawn sheet, the dialog that computes a month from stored
 * data, and the element waveform chart dialog, driving them through their members as an operator
 * would. Bitmaps are inspected pixel by pixel for the frame, the red curve and where text lands,
 * and exported BMP files are checked through their header fields. Stored samples come from a
 * temporary SQLite data database filled by YearFixture through CurveData. Message boxes are
 * captured with RecordingMessageBox. Both test classes switch to language 1 in init and back to 0
 * in cleanup, and their screenshot tests write one set of images for each language.
 */
#include "../shell/ShellFixture.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "YearFixture.h"
#include "core/analysis/AnalysisIds.h"
#include "core/common/Session.h"

#include "core/analysis/DayWave.h"
#include "core/common/ResStrings.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"
#include "host/analysis/DlgDayWave.h"
#include "host/analysis/DlgDayWaveSel.h"
#include "host/analysis/GraphicStatic.h"
#include "host/analysis/WaveChartDlg.h"
#include "host/shell/MainFrame.h"
#include "ui/Office2003Button.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Opaque ARGB white and black, for exact pixel comparisons on the frame.
constexpr QRgb kWhite = 0xffffffffu;
constexpr QRgb kBlack = 0xff000000u;

bool IsRed(QRgb c)
{
    // Thresholds instead of an exact colour, so antialiased edges of the curve still count as red.
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}

// Whether a red pixel lies within 2 pixels of p.
bool RedNear(const QImage& image, QPoint p)
{
    // A 5 × 5 window around p; points outside the image are skipped, not read.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.rect().contains(q) && IsRed(image.pixel(q)))
                return true;
        }
    }
    return false;
}

QPoint Centre(const SheetRect& r)
{
    // The integer midpoint of a rectangle, used to click into a table cell or a title.
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A 30-day month with a value on every day but the 4th.
DayWaveMonth April()
{
    DayValues values;
    for (int day = 1; day <= 30; ++day)
        values.append(day == 4 ? std::optional<double>() : std::optional<double>(day % 7));
    return MakeDayWaveMonth(2024, 4, values, 1, u"Air temperature"_s, u"North"_s);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives empty bytes, so the "BM" comparison fails before any
    // header field is read.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint32 Le32(const QByteArray& b, int at)
{
    // Little-endian 32-bit read; each byte is cast to uchar first, so bytes of 0x80 and above are
    // not sign-extended.
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
        | quint32(uchar(b[at + 3])) << 24;
}

// A data database with station 1's day of one-minute samples from the
// fixture's first minute, one rain value an hour on 2023-01-02, and station 2
// without elements.
struct CurveData
{
    TempDatabases dbs;
    DbConnectionSettings settings;
    QString error;

    // Opens a data connection on a temporary SQLite file. It then fills the current table with one
    // day of one-minute samples, 1440 in all, and the history table with three days. The && stops
    // at the first failure, which leaves its message in error.
    bool Fill()
    {
        settings = dbs.SqliteFile();
        DbConnection conn;
        if (!conn.Open(settings, u"test-curves", DbKind::Data)) {
            error = conn.LastError();
            return false;
        }
        return YearFixture::Fill(conn, DataTableWriter::Table::Current, 1, YearFixture::YearStart(), 1440, 60, &error)
            && YearFixture::Fill(conn, DataTableWriter::Table::History, 1, YearFixture::YearStart(), 3 * 1440, 60,
                                 &error);
    }

    // Station 1 has the fixture's descriptor with its elements; station 2 has only an index and a
    // name, so it offers no elements.
    QList<CStationEqu> Stations() const
    {
        CStationEqu bare;
        bare.FacIndex = 2;
        bare.FacName = u"No elements"_s;
        return {YearFixture::Descriptor(1), bare};
    }
};

} // namespace

// The month curve sheet and its data dialog as the operator uses them.
class TestDayWaveDlg : public QObject
{
    Q_OBJECT

private slots:
    void init() { Session::Set(Session::WithLanguage(1)); }
    void cleanup() { Session::Set(Session::WithLanguage(0)); }
    void openingShowsTheCurrentMonth();
    void renderedSheet();
    void tableTextKeepsOffTheLines_data();
    void tableTextKeepsOffTheLines();
    void editingValuesAndTitles();
    void enterCommitsAndSetClosesTheEditor();
    void singleDayAndCloseLimits();
    void exportWritesTheSheet();
    void dataDialogComputesAndWritesBack();
    void menuOpensBothDialogs();

private:
    // No water additions database.
    TempAppDir m_app{TempAppDir::Contents::Empty};
};

void TestDayWaveDlg::openingShowsTheCurrentMonth()
{
    CDlgDayWave dlg(m_app.folder());
    dlg.OnInitDialog();
    const QDate today = QDate::currentDate();
    // The month's length decides which rows the sheet fills.
    const int days = DaysInMonth(today.year(), today.month());
    QCOMPARE(dlg.m_comboMonth->currentIndex(), today.month() - 1);
    QCOMPARE(dlg.m_comboDays->currentText(), QString::number(days));
    QCOMPARE(dlg.m_editLower->text(), u"0"_s);
    QCOMPARE(dlg.m_editUpper->text(), u"100"_s);
    // The last day's text is "-"; index 30, the 31st, is "-" only in a 31-day month and empty
    // otherwise.
    QCOMPARE(dlg.m_sheet->Texts()[days - 1], u"-"_s);
    QCOMPARE(dlg.m_sheet->Texts()[30], days == 31 ? u"-"_s : QString());
    // "-" is no value: an unfilled sheet draws no curve.
    QVERIFY(dlg.m_sheet->CurvePoints().isEmpty());
    QCOMPARE(dlg.m_sheet->Titles()[0], u"Full-day curve: Weather"_s);
    QCOMPARE(dlg.m_sheet->Titles()[1], u"Station number: 00001"_s);
    // The third title is the year and month as four and two digits, for example "2024/04".
    QCOMPARE(dlg.m_sheet->Titles()[2], QString::asprintf("%04d/%02d", today.year(), today.month()));
}

void TestDayWaveDlg::renderedSheet()
{
    CDlgDayWave dlg(m_app.folder());
    dlg.OnInitDialog();
    // The month is assigned directly and applied by AfterGenerate, with no database involved.
    dlg.m_month = April();
    dlg.AfterGenerate();
    QCOMPARE(dlg.m_editLower->text(), u"0"_s);
    // The limits follow the data: April's values run from 0 to 6.
    QCOMPARE(dlg.m_editUpper->text(), u"6"_s);
    QCOMPARE(dlg.m_comboDays->currentText(), u"30"_s);
    // Index 3 is April, because the combo starts at January.
    QCOMPARE(dlg.m_comboMonth->currentIndex(), 3);
    const QImage image = dlg.m_sheet->RenderBitmap();
    QCOMPARE(image.size(), QSize(744, 492));
    // The 2-pixel frame on the box's edges at (2, 2) … (742, 490).
    for (const int y : {100, 300}) {
        QCOMPARE(image.pixel(0, y), kWhite);
        QCOMPARE(image.pixel(1, y), kBlack);
        QCOMPARE(image.pixel(2, y), kBlack);
        QCOMPARE(image.pixel(3, y), kWhite);
        QCOMPARE(image.pixel(741, y), kBlack);
        QCOMPARE(image.pixel(742, y), kBlack);
        QCOMPARE(image.pixel(743, y), kWhite);
    }
    QCOMPARE(image.pixel(300, 1), kBlack);
    QCOMPARE(image.pixel(300, 490), kBlack);
    // The curve runs through every day with a value, in the picture's place.
    const DayWaveGeometry g = dlg.m_sheet->Geometry().MovedTo(2, 2);
    // A chart over the limits 0 … 6 maps each day and value to the pixel where the sheet should
    // draw it.
    const DayWaveChart chart(g.chart, 0, 6);
    // Days 1, 6, 7, 14 and 30 have values 1, 6, 0, 0 and 2, so both limits and points between them
    // are checked.
    for (const int day : {1, 6, 7, 14, 30}) {
        const QPoint p = *chart.DayPoint(day, day % 7);
        QVERIFY2(RedNear(image, p), qPrintable(QString::number(day)));
    }
    // The curve between days at the lower limit swings past it, but is never
    // drawn over the axis and its day numbers.
    for (int y = chart.Origin().y() + 1; y < g.chart.bottom; ++y) {
        for (int x = g.chart.left; x < g.chart.right; ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            QVERIFY2(!(c.red() > 200 && c.green() < 80 && c.blue() < 80),
                     qPrintable(u"red at %1,%2"_s.arg(x).arg(y)));
        }
    }
    // Day 4 has no value: 29 points, none at 0 for it.
    QCOMPARE(dlg.m_sheet->CurvePoints().size(), 29);
    // Equal limits draw instead of dividing by zero.
    dlg.m_editUpper->setText(u"0"_s);
    // Both limits are now 0; the render must still produce a full-size bitmap.
    dlg.OnSet();
    QCOMPARE(dlg.m_sheet->RenderBitmap().size(), QSize(744, 492));
}

void TestDayWaveDlg::tableTextKeepsOffTheLines_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestDayWaveDlg::tableTextKeepsOffTheLines()
{
    QFETCH(int, language);
    // Set directly; cleanup puts language 0 back after each row.
    Session::Set(Session::WithLanguage(language));
    CDlgDayWave dlg(m_app.folder());
    dlg.OnInitDialog();
    const DayWaveGeometry& g = dlg.m_sheet->Geometry();
    // A cell the size of the first day row, placed at the image origin, so row 0 and column 0 are
    // where its lines would run.
    const QRect cell(0, 0, g.rows[1].Width(), g.rows[1].Height());
    QFont font = dlg.m_sheet->font();
    // The point size is fixed, so every run measures the same text.
    font.setPointSize(10);
    // The table's own texts: its headings, the widest day and value texts.
    const QStringList texts = {LoadResString(AnalysisIds::kStrCurveDate), LoadResString(AnalysisIds::kStrCurveData),
                               LoadResString(AnalysisIds::kStrDayWaveLabel).replace(u"%02d"_s, u"12"_s), u"-1888.8"_s};
    for (const QString& text : texts) {
        QImage image(cell.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setFont(font);
            CDlgDayWaveMy::DrawCellText(p, cell, text);
        }
        // The top row and left column are where the table's lines run.
        bool inked = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // A pixel with lightness above 200 counts as background, which lets light
                // antialiasing pass.
                if (QColor::fromRgb(image.pixel(x, y)).lightness() > 200)
                    continue;
                inked = true;
                // Any inked pixel must lie off row 0 and column 0.
                QVERIFY2(x >= 1 && y >= 1, qPrintable(u"%1 on a line at %2,%3"_s.arg(text).arg(x).arg(y)));
            }
        }
        // Each text must draw something, or the placement checks would pass on an empty cell.
        QVERIFY2(inked, qPrintable(text));
        // The next row's line is the cell's bottom edge, outside it: nothing at the very bottom either.
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(QColor::fromRgb(image.pixel(x, image.height() - 1)).lightness() > 200,
                     qPrintable(u"%1 touches the line below at %2"_s.arg(text).arg(x)));
    }
}

void TestDayWaveDlg::editingValuesAndTitles()
{
    CDlgDayWave dlg(m_app.folder());
    dlg.OnInitDialog();
    dlg.m_month = April();
    dlg.AfterGenerate();
    CDlgDayWaveMy* sheet = dlg.m_sheet;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    sheet->repaint();
    const DayWaveGeometry& g = sheet->Geometry();
    const DayWaveChart chart(g.chart, 0, 6);
    // Days 1, 2, 3, 5, …: day 5 is the fourth point.
    QCOMPARE(sheet->CurvePoints()[3], *chart.DayPoint(5, 5));

    // A day's value: the editor opens over its cell; what is typed moves the point.
    sheet->ClickAt(Centre(g.rows[5]));
    QCOMPARE(sheet->EditedDay(), 4);
    QVERIFY(sheet->ValueEditor()->isVisible());
    // Values are shown with one decimal, so 5 appears as "5.0".
    QCOMPARE(sheet->ValueEditor()->text(), u"5.0"_s);
    sheet->ValueEditor()->setText(u"2.5"_s);
    // A click elsewhere commits and closes it.
    sheet->ClickAt(QPoint(g.chart.left + 5, g.chart.bottom - 5));
    QVERIFY(!sheet->ValueEditor()->isVisible());
    QCOMPARE(sheet->Texts()[4], u"2.5"_s);
    QCOMPARE(sheet->CurvePoints()[3], *chart.DayPoint(5, 2.5));
    // The grabbed widget, not only the point list, shows red at the moved point.
    QVERIFY(RedNear(sheet->grab().toImage(), sheet->CurvePoints()[3]));
    // The day after the month's end has no editor.
    sheet->ClickAt(Centre(g.rows[31]));
    // Day 31 does not exist in April, so clicking its row opens no editor and EditedDay reports
    // -1.
    QCOMPARE(sheet->EditedDay(), -1);
    QVERIFY(!sheet->ValueEditor()->isVisible());

    // Title 2: the fixed station-number text can be replaced until the next Set.
    sheet->ClickAt(Centre(sheet->TitleRects()[1]));
    QCOMPARE(sheet->EditedTitle(), 1);
    sheet->TitleEditor()->setText(u"Station number: 54511"_s);
    // Committing a title changes only the sheet's titles, which the next Set rebuilds.
    sheet->CommitTitleEditor();
    QCOMPARE(sheet->Titles()[1], u"Station number: 54511"_s);
    // Set puts back the owner's data.
    dlg.OnSet();
    QCOMPARE(sheet->Texts()[4], u"5.0"_s);
    QCOMPARE(sheet->CurvePoints()[3], *chart.DayPoint(5, 5));
    QCOMPARE(sheet->Titles()[1], u"Station number: 00001"_s);
}

void TestDayWaveDlg::enterCommitsAndSetClosesTheEditor()
{
    CDlgDayWave dlg(m_app.folder());
    dlg.OnInitDialog();
    dlg.m_month = April();
    dlg.AfterGenerate();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    CDlgDayWaveMy* sheet = dlg.m_sheet;
    const DayWaveGeometry& g = sheet->Geometry();
    // Any dialog that Enter would open is noted and closed at once.
    QStringList opened;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &dlg, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()); modal && modal != &dlg) {
            opened << modal->windowTitle();
            modal->reject();
        }
    });
    watch.start(20);

    // Enter in a day's cell commits the value.
    sheet->ClickAt(Centre(g.rows[5]));
    QVERIFY(sheet->ValueEditor()->isVisible());
    sheet->ValueEditor()->setText(u"3.5"_s);
    QTest::keyClick(sheet->ValueEditor(), Qt::Key_Return);
    // Leaves time for the watcher to catch a dialog that Enter might have opened.
    QTest::qWait(60);
    QCOMPARE(opened, QStringList());
    QCOMPARE(sheet->Texts()[4], u"3.5"_s);
    QCOMPARE(sheet->CurvePoints()[3], *DayWaveChart(g.chart, 0, 6).DayPoint(5, 3.5));

    // Set closes the editor: a later click elsewhere does not bring the typed text back.
    sheet->ClickAt(Centre(g.rows[6]));
    // Day 6's editor receives "9" but is not committed before Set.
    sheet->ValueEditor()->setText(u"9"_s);
    dlg.OnSet();
    QVERIFY(!sheet->ValueEditor()->isVisible());
    QCOMPARE(sheet->EditedDay(), -1);
    sheet->ClickAt(QPoint(g.chart.left + 5, g.chart.bottom - 5));
    // Day 6 keeps 6.0, its own value, since Set dropped the uncommitted text.
    QCOMPARE(sheet->Texts()[5], u"6.0"_s);

    // Enter in a limit box applies the limits.
    dlg.m_editLower->setFocus();
    dlg.m_editLower->setText(u"1"_s);
    QTest::keyClick(dlg.m_editLower, Qt::Key_Return);
    QTest::qWait(60);
    QCOMPARE(opened, QStringList());
    // The new lower limit 1 moves day 5's point to where a 1 … 6 chart places it.
    QCOMPARE(sheet->CurvePoints()[3], *DayWaveChart(g.chart, 1, 6).DayPoint(5, 5));
}

void TestDayWaveDlg::singleDayAndCloseLimits()
{
    CDlgDayWave dlg(m_app.folder());
    dlg.OnInitDialog();
    // One day of a 30-day month with a value.
    DayValues values(30, std::nullopt);
    // Index 9 is day 10.
    values[9] = 27.05;
    dlg.m_month = MakeDayWaveMonth(2024, 4, values, 2, u"Air temperature"_s, u"North"_s);
    dlg.AfterGenerate();
    QCOMPARE(dlg.m_sheet->CurvePoints().size(), 1);
    const QImage image = dlg.m_sheet->RenderBitmap();
    int red = 0;
    // Every red pixel of the rendered bitmap is counted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += IsRed(image.pixel(x, y)) ? 1 : 0;
    // A marker one can see, not a lone pixel.
    QVERIFY2(red >= 12, qPrintable(QString::number(red)));
    // The row of the 31st, which April lacks, stays empty.
    QCOMPARE(dlg.m_sheet->Texts()[30], QString());
}

void TestDayWaveDlg::exportWritesTheSheet()
{
    RecordingMessageBox boxes;
    QTemporaryDir dir;
    CDlgDayWave dlg(m_app.folder());
    dlg.OnInitDialog();
    dlg.m_month = April();
    dlg.AfterGenerate();
    QString proposed;
    const QString path = dir.filePath(u"april.bmp"_s);
    // The chooser records the proposed name and answers with a path in the temporary folder,
    // standing in for the operator's save dialog.
    dlg.SetPathChooser([&](const QString& name) {
        proposed = name;
        return path;
    });
    QVERIFY(dlg.ExportPicture());
    // The proposed name is 14 digits followed by ".bmp".
    QVERIFY(QRegularExpression(u"^\\d{14}\\.bmp$"_s).match(proposed).hasMatch());
    QCOMPARE(boxes.last().text, u"The picture is saved"_s);
    const QByteArray file = FileBytes(path);
    QCOMPARE(file.left(2), QByteArray("BM"));
    // The BMP header holds the width at byte 18 and the height at byte 22, both little-endian.
    QCOMPARE(Le32(file, 18), 744u);
    QCOMPARE(Le32(file, 22), 492u);
    // Bits per pixel is read from byte 28 alone; its high byte is 0 for 16, 24 and 32.
    const int bpp = uchar(file[28]);
    QVERIFY(bpp == 16 || bpp == 24 || bpp == 32);
    // A 54-byte header, then 492 rows each padded to a multiple of 4 bytes. At 24 bits a row takes
    // (744 × 24 + 31) / 32 × 4 = 2232 bytes, giving 54 + 492 × 2232 = 1 098 198.
    QCOMPARE(quint32(file.size()), 54 + 492 * quint32((744 * bpp + 31) / 32 * 4));
    // Byte 2 of the header must hold the whole file's size.
    QCOMPARE(Le32(file, 2), quint32(file.size()));
    // Cancel writes nothing; an empty name says so.
    dlg.SetPathChooser([](const QString&) { return QString(); });
    boxes.clear();
    QVERIFY(!dlg.ExportPicture());
    QCOMPARE(boxes.count(), 0);
    dlg.SetPathChooser([](const QString&) { return u""_s; });
    QVERIFY(!dlg.ExportPicture());
    QCOMPARE(boxes.last().text, u"Please set the file name"_s);
    // A folder that does not exist: no file, no success.
    dlg.SetPathChooser([&](const QString&) { return dir.filePath(u"none/x.bmp"_s); });
    QVERIFY(!dlg.ExportPicture());
    QVERIFY(boxes.last().text.startsWith(u"The picture could not be saved"_s));
}

void TestDayWaveDlg::dataDialogComputesAndWritesBack()
{
    RecordingMessageBox boxes;
    CurveData data;
    QVERIFY2(data.Fill(), qPrintable(data.error));
    CDlgDayWave sheet(m_app.folder());
    sheet.OnInitDialog();
    CDlgDayWaveSel dlg(m_app.folder());
    // The selection dialog writes its computed month into this sheet.
    dlg.SetTarget(&sheet);
    dlg.SetConnectionString(data.settings);
    dlg.StationList() = data.Stations();
    dlg.OnInitDialog();
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(dlg.m_comboTable->currentText(), u"History data"_s);
    // Station 1 offers its six elements, and OK is enabled.
    QCOMPARE(dlg.m_comboElement->count(), 6);
    QVERIFY(dlg.m_btnOk->isEnabled());
    // A station without elements cannot compute.
    dlg.m_comboStation->setCurrentIndex(1);
    QCOMPARE(dlg.m_comboElement->count(), 0);
    // With no elements the element code reads 100 and OK is disabled.
    QCOMPARE(dlg.m_eleCode, 100);
    QVERIFY(!dlg.m_btnOk->isEnabled());
    dlg.m_comboStation->setCurrentIndex(0);
    // Index 3 gives element code 104.
    dlg.m_comboElement->setCurrentIndex(3);   // rainfall: daily sums
    QCOMPARE(dlg.m_eleCode, 104);
    // Any day in January 2023 selects that month.
    dlg.m_month->setDate(QDate(2023, 1, 15));
    QVERIFY(dlg.OnOk());
    // Computed on a worker: nothing to change meanwhile, the dialog closes
    // once the month is written back.
    QVERIFY(!dlg.m_comboElement->isEnabled() && !dlg.m_btnOk->isEnabled());
    // Waits for the worker to finish and the month to be written back to the sheet.
    QVERIFY(dlg.WaitForResult());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const DayWaveMonth& m = sheet.m_month;
    // January has 31 days, and the first label is "01/01".
    QCOMPARE(m.days, 31);
    QCOMPARE(m.labels[0], u"01/01"_s);
    QVERIFY(!m.texts[0].isEmpty());
    // History holds only the first three days, so day 4 has no text.
    QVERIFY(m.texts[3].isEmpty());   // no samples after the third day
    QCOMPARE(m.station, u"Fixture station"_s);
    // The station number written back is five digits, zero-padded.
    QCOMPARE(sheet.m_stationNumber, u"00001"_s);
    sheet.AfterGenerate();
    // The three filled days give three curve points once the sheet applies the month.
    QCOMPARE(sheet.m_sheet->CurvePoints().size(), 3);
    QCOMPARE(sheet.m_sheet->Titles()[0], u"Full-day curve: Rainfall"_s);
    QCOMPARE(sheet.m_sheet->Titles()[3], u"Station name: Fixture station"_s);
    // Real-time data holds only the first day.
    dlg.m_comboTable->setCurrentIndex(0);
    dlg.m_comboElement->setCurrentIndex(0);
    QVERIFY(dlg.OnOk());
    QVERIFY(dlg.WaitForResult());
    QVERIFY(!sheet.m_month.texts[0].isEmpty());
    // The second day is empty, because the real-time table holds only the first day.
    QVERIFY(sheet.m_month.texts[1].isEmpty());
}

void TestDayWaveDlg::menuOpensBothDialogs()
{
    ShellFixture fixture;
    QVERIFY(fixture.WriteStations(ShellFixture::Stations()));
    CMainFrame frame(fixture.app().folder(), fixture.app().log());
    QStringList opened;
    // Each command opens a modal dialog; the single-shot timer queued before trigger runs inside
    // that dialog's event loop. There it records the title with one detail, then rejects the
    // dialog.
    for (const int id : {HostIds::kCmdWeatherChart, HostIds::kCmdDataWaveform}) {
        QAction* command = frame.Command(id);
        QVERIFY(command && command->isEnabled());
        QTimer::singleShot(0, &frame, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* sheet = qobject_cast<CDlgDayWave*>(modal))
                opened << sheet->windowTitle() + u' ' + sheet->m_sheet->Titles()[1];
            else if (auto* chart = qobject_cast<CWaveChartDlg*>(modal))
                opened << chart->windowTitle() + u' ' + QString::number(chart->m_comboStation->count());
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        command->trigger();
    }
    // The day sheet shows station 00001 in its second title, and the chart lists every station the
    // fixture wrote.
    QCOMPARE(opened, (QStringList{u"Full-day weather record curve Station number: 00001"_s,
                                  u"Data waveform "_s + QString::number(ShellFixture::Stations().size())}));
}

// The element curve: reading on a worker, the slider, the scroll bar, the
// limits and the picture.
class TestWaveChartDlg : public QObject
{
    Q_OBJECT

private slots:
    void init() { Session::Set(Session::WithLanguage(1)); }
    void cleanup() { Session::Set(Session::WithLanguage(0)); }
    void openingAndQuery();
    void sliderScrollAndChecks();
    void screenshots_data();
    void screenshots();

private:
    // Sets the connection and stations, the data's own when none are given, initialises the dialog
    // and sets a span over the first day.
    static void Prepare(CWaveChartDlg& dlg, const CurveData& data, QList<CStationEqu> stations = {});

    // No water additions database, for the month curve shown beside the chart.
    TempAppDir m_app{TempAppDir::Contents::Empty};
};

void TestWaveChartDlg::Prepare(CWaveChartDlg& dlg, const CurveData& data, QList<CStationEqu> stations)
{
    dlg.SetConnectionString(data.settings);
    dlg.StationList() = stations.isEmpty() ? data.Stations() : stations;
    dlg.OnInitDialog();
    dlg.m_timeStart->setDateTime(YearFixture::YearStart());
    // The end is 1439 minutes after the start, so the span covers the 1440 one-minute samples in
    // the current table.
    dlg.m_timeEnd->setDateTime(YearFixture::YearStart().addSecs(1439 * 60));
}

void TestWaveChartDlg::openingAndQuery()
{
    RecordingMessageBox boxes;
    CurveData data;
    QVERIFY2(data.Fill(), qPrintable(data.error));
    CWaveChartDlg dlg;
    dlg.SetConnectionString(data.settings);
    dlg.StationList() = data.Stations();
    dlg.OnInitDialog();
    QCOMPARE(dlg.m_comboTable->currentText(), u"Real-time data"_s);
    QCOMPARE(dlg.m_comboElement->currentText(), u"Air temperature"_s);
    QCOMPARE(dlg.m_editLower->text(), u"-50"_s);
    QCOMPARE(dlg.m_editUpper->text(), u"50"_s);
    QCOMPARE(dlg.m_slider->value(), 50);
    QCOMPARE(dlg.m_spacingText->text(), u"50"_s);
    // The end time defaults to the current time, within a minute.
    QVERIFY(qAbs(dlg.m_timeEnd->dateTime().secsTo(QDateTime::currentDateTime())) < 60);

    // Start after end: the message and nothing else.
    dlg.m_timeStart->setDateTime(QDateTime(QDate(2023, 1, 2), QTime(0, 0)));
    dlg.m_timeEnd->setDateTime(QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
    // With start after end, LoadWave shows the message and starts no read.
    dlg.LoadWave();
    QVERIFY(!dlg.IsLoading());
    QCOMPARE(boxes.last().text, u"The starting time must not be greater than the end time"_s);

    Prepare(dlg, data);
    dlg.LoadWave();
    // Reading runs on a worker; the show button stays disabled until it finishes.
    QVERIFY(dlg.IsLoading());
    QVERIFY(!dlg.m_btnShow->isEnabled());
    dlg.WaitLoaded();
    QVERIFY(dlg.m_btnShow->isEnabled());
    QCOMPARE(dlg.Points().size(), std::size_t(1440));
    // 1440 points with 26 per window give 1440 / 26 + 1 = 55 + 1 = 56 as the scroll maximum.
    QCOMPARE(dlg.m_scroll->maximum(), 1440 / 26 + 1);
    // After the load the slider stands at 60, up from its opening 50.
    QCOMPARE(dlg.m_slider->value(), 60);
    // The same span without a change reads nothing.
    dlg.LoadWave();
    QVERIFY(!dlg.IsLoading());
    // Another element reads again.
    dlg.m_comboElement->setCurrentIndex(1);
    dlg.LoadWave();
    QVERIFY(dlg.IsLoading());
    dlg.WaitLoaded();
    // The second element gets an upper limit of 100 instead of 50.
    QCOMPARE(dlg.m_editUpper->text(), u"100"_s);
    // A span without samples: scroll range 0 … 1, the slider stays.
    dlg.m_slider->setValue(50);
    dlg.m_timeStart->setDateTime(QDateTime(QDate(2022, 1, 1), QTime(0, 0)));
    dlg.m_timeEnd->setDateTime(QDateTime(QDate(2022, 1, 2), QTime(0, 0)));
    dlg.LoadWave();
    dlg.WaitLoaded();
    QVERIFY(dlg.Points().empty());
    // With no points the scroll range is 0 … 1, and the slider keeps the 50 set before.
    QCOMPARE(dlg.m_scroll->maximum(), 1);
    QCOMPARE(dlg.m_slider->value(), 50);
    // A failed read says so under its own caption.
    QTemporaryDir dir;
    QFile bad(dir.filePath(u"dat.db"_s));
    // A 4096-byte file of 'x' is not a SQLite database, so the read fails.
    QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write(QByteArray(4096, 'x')) == 4096);
    bad.close();
    dlg.SetConnectionString(DbConnectionSettings::SqliteFile(bad.fileName()));
    dlg.m_comboElement->setCurrentIndex(0);
    dlg.LoadWave();
    dlg.WaitLoaded();
    QCOMPARE(boxes.last().caption, u"Failed to display waveform!"_s);
}

void TestWaveChartDlg::sliderScrollAndChecks()
{
    RecordingMessageBox boxes;
    CurveData data;
    QVERIFY2(data.Fill(), qPrintable(data.error));
    CWaveChartDlg dlg;
    Prepare(dlg, data);
    dlg.resize(1000, 620);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.LoadWave();
    dlg.WaitLoaded();
    CGraphicStatic* chart = dlg.m_chart;
    // The chart starts at the first point.
    QCOMPARE(chart->First(), 0);

    // Releasing the slider at 20: both checks clear, the window and the range follow.
    dlg.m_checkValue->setChecked(true);
    dlg.OnShowValue();
    dlg.m_checkTime->setChecked(true);
    dlg.OnShowTime();
    dlg.m_slider->setValue(20);
    // Applying spacing 20 with both checks set clears both of them.
    dlg.ApplySpacing();
    QVERIFY(!dlg.m_checkValue->isChecked());
    QVERIFY(!dlg.m_checkTime->isChecked());
    QCOMPARE(dlg.m_spacingText->text(), u"20"_s);
    const int c = dlg.PointsPerWindow();
    // Points per window is the plot width divided by the spacing, rounded up: a plot 900 pixels
    // wide at 20 gives (900 + 19) / 20 = 45.
    QCOMPARE(c, (chart->PlotRight() - chart->PlotLeft() + 19) / 20);
    // The scroll maximum is the number of points divided by the window's points.
    QCOMPARE(dlg.m_scroll->maximum(), 1440 / c);
    // At 45 only the times go.
    dlg.m_checkValue->setChecked(true);
    dlg.OnShowValue();
    // Checking the values lifts the slider to 30, and checking the times lifts it to 60; at 45 the
    // values keep their check and the times lose theirs.
    QCOMPARE(dlg.m_slider->value(), 30);
    dlg.m_slider->setValue(45);
    dlg.m_checkTime->setChecked(true);
    dlg.OnShowTime();
    QCOMPARE(dlg.m_slider->value(), 60);
    dlg.m_slider->setValue(45);
    dlg.ApplySpacing();
    QVERIFY(dlg.m_checkValue->isChecked());
    QVERIFY(!dlg.m_checkTime->isChecked());

    // The scroll bar moves a window at a time.
    const int perWindow = dlg.PointsPerWindow();
    // One step moves one window, so the first point shown becomes perWindow.
    dlg.OnScroll(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(dlg.m_scroll->value(), 1);
    QCOMPARE(chart->First(), perWindow);
    dlg.OnScroll(QAbstractSlider::SliderToMaximum);
    QCOMPARE(dlg.m_scroll->value(), dlg.m_scroll->maximum());
    dlg.OnScroll(QAbstractSlider::SliderToMinimum);
    QCOMPARE(chart->First(), 0);

    // The picture: red line, the lower limit off the plot refused.
    QVERIFY(!chart->SetRange(10, 5, u"℃"_s));
    dlg.m_editLower->setText(u"10"_s);
    dlg.m_editUpper->setText(u"5"_s);
    // The dialog keeps the range it had, -50 … 50, when its limits are out of order.
    dlg.OnResetLimit();
    QCOMPARE(chart->Lower(), -50.0);
    QCOMPARE(chart->Upper(), 50.0);
    const QImage picture = chart->Render();
    QCOMPARE(picture.size(), chart->size());
    int red = 0;
    for (int x = chart->PlotLeft(); x < chart->PlotRight(); ++x) {
        for (int y = chart->PlotTop(); y <= chart->PlotBottom(); ++y)
            red += IsRed(picture.pixel(x, y)) ? 1 : 0;
    }
    // More than half the plot's columns' worth of red pixels must be drawn in the plot area.
    QVERIFY(red > (chart->PlotRight() - chart->PlotLeft()) / 2);

    QTemporaryDir dir;
    dlg.SetPathChooser([&](const QString&) { return dir.filePath(u"chart.bmp"_s); });
    QVERIFY(dlg.ExportPicture());
    const QByteArray file = FileBytes(dir.filePath(u"chart.bmp"_s));
    // The exported BMP has the chart widget's own width and height.
    QCOMPARE(Le32(file, 18), quint32(chart->width()));
    QCOMPARE(Le32(file, 22), quint32(chart->height()));
}

void TestWaveChartDlg::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestWaveChartDlg::screenshots()
{
    QFETCH(int, language);
    const Session::Scope session(Session::WithLanguage(language));
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    RecordingMessageBox boxes;
    CurveData data;
    QVERIFY2(data.Fill(), qPrintable(data.error));
    QList<CStationEqu> stations = data.Stations();
    if (language == 0)
        stations[0].EleNames = {u"气温"_s, u"相对湿度"_s, u"气压"_s, u"雨量"_s, u"风速"_s, u"风向"_s};

    CWaveChartDlg chart;
    Prepare(chart, data, stations);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    chart.LoadWave();
    chart.WaitLoaded();
    chart.m_checkValue->setChecked(true);
    chart.OnShowValue();
    chart.m_checkTime->setChecked(true);
    chart.OnShowTime();
    // Spacing 70, with both checks set before it, and limits -6 … -2 set before the screenshots.
    chart.m_slider->setValue(70);
    chart.ApplySpacing();
    chart.m_editLower->setText(u"-6"_s);
    chart.m_editUpper->setText(u"-2"_s);
    chart.OnResetLimit();
    // Saves the chart at the usual size and at other screen sizes, with the language suffix.
    QVERIFY(SaveAtScreenSizes(&chart, CWaveChartDlg::kUsualSize, u"wavechart"_s, suffix));

    CDlgDayWave sheet(m_app.folder());
    sheet.OnInitDialog();
    DayWaveMonth month = April();
    if (language == 0)
        month = MakeDayWaveMonth(2024, 4, [] {
            DayValues v;
            for (int day = 1; day <= 30; ++day)
                v.append(day == 4 ? std::optional<double>() : std::optional<double>(10 + 8 * std::sin(day / 4.0)));
            return v;
        }(), 1, u"气温"_s, u"北山"_s);
    sheet.m_month = month;
    sheet.AfterGenerate();
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QVERIFY(SaveScreenshot(&sheet, u"daywave"_s + suffix));
    const QSize natural = sheet.size();
    for (const QSize size : {QSize(1024, 700), QSize(1920, 1080)}) {
        sheet.resize(size);
        QCoreApplication::processEvents();
        QVERIFY(SaveScreenshot(&sheet, u"daywave_%1"_s.arg(size.width()) + suffix));
    }
    // Back to the natural size, with events processed, so the editor screenshots use the first
    // layout.
    sheet.resize(natural);
    QCoreApplication::processEvents();
    // A day's value and a title being edited in place.
    sheet.m_sheet->repaint();
    // Opens the fourth title's editor for its screenshot.
    sheet.m_sheet->ClickAt(Centre(sheet.m_sheet->TitleRects()[3]));
    QVERIFY(SaveScreenshot(&sheet, u"daywave_edittitle"_s + suffix));
    // Opens day 12's value editor, which replaces the title editor in the next screenshot.
    sheet.m_sheet->ClickAt(Centre(sheet.m_sheet->Geometry().rows[12]));
    QVERIFY(SaveScreenshot(&sheet, u"daywave_editvalue"_s + suffix));
    // One day of data between close limits: a marker, labels that differ.
    DayValues oneDay(30, std::nullopt);
    // Day 10 at 26.85 between limits 26.6 and 27.1 shows a single marker and axis labels that are
    // close but distinct.
    oneDay[9] = 26.85;
    sheet.m_month = MakeDayWaveMonth(2024, 4, oneDay, 2, month.element, month.station);
    sheet.AfterGenerate();
    sheet.m_editLower->setText(u"26.6"_s);
    sheet.m_editUpper->setText(u"27.1"_s);
    sheet.OnSet();
    QVERIFY(SaveScreenshot(&sheet, u"daywave_oneday"_s + suffix));

    // The selection dialog is shown without a target, only to be photographed.
    CDlgDayWaveSel sel(m_app.folder());
    sel.SetConnectionString(data.settings);
    sel.StationList() = stations;
    sel.OnInitDialog();
    sel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sel));
    QVERIFY(SaveScreenshot(&sel, u"daywavesel"_s + suffix));
}

// Registers both test classes with the project's test runner.
CORVANE_TEST(TestDayWaveDlg)
CORVANE_TEST(TestWaveChartDlg)

#include "tst_curvedlgs.moc"
