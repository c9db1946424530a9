#pragma once

#include "core/registry/ElementListRow.h"
#include "core/registry/StationSheetModel.h"

#include <QList>
#include <QString>
#include <QStringList>

// The element pages of the station sheet without their windows: the Elements
// page (an element per channel), the custom-element dialog and the Sensor
// page (a calibration per channel). Each keeps the rows its list shows; the
// window copies them into the list after every change. GUI thread only.
class ElementPagesModel
{
public:
    using SheetField = StationSheetModel::SheetField;

    explicit ElementPagesModel(StationSheetModel& sheet);

    // ===== Elements page
    // Device types that have custom elements show the button.
    bool ShowCustomButton() const;
    // Rebuilds the channel rows from the working record; false when the type
    // has no driver (the list stays as it was).
    bool FillElements();
    const QList<ElementListRow>& ElementRows() const { return m_elementRows; }
    // The combo's entries: the empty entry, the base elements, the station's user elements.
    QStringList ElementChoices() const;
    // End of an edit of column 1: true when the cell takes the text.
    bool ElementEditEnd(int row, int column, const QString& name);
    // Writes the channel codes and ranges of the rows into the working record
    // (nothing before the rows were first filled); channels without a row
    // keep theirs.
    void KeepElements();
    // The Device page is left or saved: the sheet keeps what it shows, and
    // when the device type changed, the channels take the rows of the new
    // type (the elements it starts with, where it has its own) and the
    // channels it has no row for carry no element.
    void KeepDevice(const StationSheetModel::DeviceInput& input);
    // The Device page's Save: keeps it as above, then checks and publishes.
    SheetField SaveDevice(const StationSheetModel::DeviceInput& input);
    // Keeps the rows, checks what the other pages keep, publishes and says so.
    SheetField SaveElements();

    // ===== Custom-element dialog
    struct CustomRow
    {
        QString name;
        QString parentName;
        int parentCode = 100;
        int oldCode = 0;   // the element's code when the dialog opened, 0 for a new row
    };
    void LoadCustom();
    const QList<CustomRow>& CustomRows() const { return m_customRows; }
    QStringList BaseChoices() const;
    // Always taken; a name equal to a base element's makes it the parent.
    void CustomEditEnd(int row, int column, const QString& text);
    void AddCustom();
    void DeleteCustom(int row);
    // The attribute rows (label, value) of a row's parent; empty when it has none.
    QList<QPair<QString, QString>> CustomAttributes(int row) const;
    // False (the dialog stays open) when a named row has no parent or the
    // database refused. Stores the elements as 501, 502, … and moves every
    // channel of the station to its element's new code (a channel whose
    // element went carries no element), in one transaction. A station never
    // published keeps them until its first publication.
    bool CustomOk();

    // ===== Sensor page
    struct SensorRow
    {
        int channel = 0;
        int code = 100;
        int baseCode = 100;
        QString name;
        QString value;
        QString unit;
        bool button = false;   // the pan-evaporation row
    };
    void FillSensors();
    const QList<SensorRow>& SensorRows() const { return m_sensorRows; }
    bool SensorEditEnd(int row, const QString& text);
    // Writes the offsets of the rows into the working record (nothing before
    // the rows were first filled).
    void KeepSensors();
    // Keeps the offsets, checks what the other pages keep, publishes and says so.
    SheetField SaveSensors();

private:
    int FacIndex() const;
    void FollowType();
    // clearOthers: the channels without a row lose their element too.
    void KeepRows(bool clearOthers);

    StationSheetModel& m_sheet;
    QList<ElementListRow> m_elementRows;
    QList<CustomRow> m_customRows;
    QList<SensorRow> m_sensorRows;
    bool m_elementsFilled = false;
    bool m_sensorsFilled = false;
};
