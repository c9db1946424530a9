#include "core/analysis/DataQueryModel.h"

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/CellFormat.h"
#include "core/registry/ChannelElementText.h"
#include "core/common/ResStrings.h"

DataQueryModel::DataQueryModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void DataQueryModel::SetStation(const CStationEqu& station)
{
    beginResetModel();
    m_cursor.Close();
    m_station = station;
    m_rows.Clear();
    m_rows.columns = station.ChannelCount();
    m_lastQuery = {};
    endResetModel();
}

void DataQueryModel::Clear()
{
    beginResetModel();
    m_cursor.Close();
    m_rows.Clear();
    endResetModel();
}

DataQueryModel::Start DataQueryModel::BeginQuery(AnalysisDb& db, const QString& table, const QDateTime& from,
                                                 const QDateTime& to)
{
    Clear();
    m_error.clear();
    if (m_station.ChannelCount() == 0)
        return Start::NoColumns;
    const qint64 count = db.CountRows(table, m_station.FacIndex, from, to);
    if (count < 0) {
        m_error = db.LastError();
        return Start::Failed;
    }
    if (count < 1)
        return Start::Empty;
    if (!m_cursor.Open(db, table, m_station.FacIndex, m_station.EleColumns, from, to)) {
        m_error = m_cursor.LastError();
        return Start::Failed;
    }
    m_lastQuery = {true, table, m_station.FacIndex, from, to};
    if (!ReadMore(kPortion))
        return Start::Failed;
    return Start::Started;
}

bool DataQueryModel::ReadMore(std::size_t maxRows)
{
    if (m_cursor.AtEnd())
        return true;
    DataRows portion;
    portion.columns = m_rows.columns;
    const bool ok = m_cursor.Next(maxRows, portion);
    if (!portion.times.empty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(portion.size()) - 1);
        m_rows.times.insert(m_rows.times.end(), portion.times.begin(), portion.times.end());
        m_rows.values.insert(m_rows.values.end(), portion.values.begin(), portion.values.end());
        endInsertRows();
    }
    if (!ok)
        m_error = m_cursor.LastError();
    if (!ok || m_cursor.AtEnd())
        emit readingFinished(ok);
    return ok;
}

qsizetype DataQueryModel::ClearDuplicateTimes()
{
    beginResetModel();
    CollapseDuplicateTimes(m_rows);
    endResetModel();
    return qsizetype(m_rows.size());
}

int DataQueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DataQueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ListColumnCount();
}

QVariant DataQueryModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || std::size_t(index.row()) >= m_rows.size())
        return {};
    return ListCell(index.row(), index.column());
}

QVariant DataQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return ListHeading(section);
}

bool DataQueryModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_cursor.AtEnd();
}

void DataQueryModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        ReadMore(kPortion);
}

QString DataQueryModel::ListHeading(int column) const
{
    if (column == 0)
        return LoadResString(AnalysisIds::kStrRecordTime);
    const int i = column - 1;
    if (i < 0 || i >= m_station.ChannelCount())
        return {};
    return ElementHeading(m_station.EleNames.value(i), m_station.EleUnits.value(i));
}

QString DataQueryModel::ListCell(qsizetype row, int column) const
{
    QByteArray text;
    AppendListCellUtf8(row, column, text);
    return QString::fromLatin1(text);
}

void DataQueryModel::AppendListCellUtf8(qsizetype row, int column, QByteArray& out) const
{
    if (row < 0 || std::size_t(row) >= m_rows.size() || column < 0 || column > m_rows.columns)
        return;
    if (column == 0) {
        AppendPackedTime(out, m_rows.times[std::size_t(row)]);
        return;
    }
    const int i = column - 1;
    AppendCell(out, m_rows.Value(std::size_t(row), i), m_station.EleDots.value(i), m_station.EleCodes.value(i));
}
