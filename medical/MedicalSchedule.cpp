#include "medical/MedicalSchedule.h"

#include "hl7/MedicalListener.h"
#include "medical/MedicalRecordReceiver.h"

#include <QJsonArray>
#include <QThread>

MedicalSchedule::MedicalSchedule(QObject *parent)
    : QAbstractTableModel(parent)
{
}

MedicalSchedule::~MedicalSchedule()
{
    // No signal from here: the views may already be half gone.
    shutDownListener();
}

int MedicalSchedule::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_records.size();
}

int MedicalSchedule::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fixedColumnCount + m_customColumns.size();
}

QVariant MedicalSchedule::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_records.size())
        return QVariant();
    const MedicalRecord &record = *m_records.at(index.row());
    switch (index.column()) {
    case 0:
        return record.patientId;
    case 1:
        return record.patientName;
    case 2:
        return record.patientSex == 0 || record.patientSex == 1 ? QVariant(record.patientSex) : QVariant(QString());
    default:
        break;
    }
    const int custom = index.column() - fixedColumnCount;
    if (custom < 0 || custom >= m_customColumns.size())
        return QVariant();
    return record.customFieldValues.value(m_customColumns.at(custom).name);
}

QVariant MedicalSchedule::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return tr("Patient ID");
    case 1:
        return tr("Name");
    case 2:
        return tr("Sex");
    default:
        break;
    }
    const int custom = section - fixedColumnCount;
    if (custom < 0 || custom >= m_customColumns.size())
        return QVariant();
    return m_customColumns.at(custom).name;
}

void MedicalSchedule::save(QJsonObject &json) const
{
    QJsonArray records;
    for (const MedicalRecordPtr &record : m_records)
    {
        QJsonObject object;
        record->save(object);
        records.append(object);
    }
    QJsonArray columns;
    for (const CustomColumn &column : m_customColumns)
        columns.append(QJsonObject{{QStringLiteral("name"), column.name}, {QStringLiteral("category"), column.category}});
    json.insert(QStringLiteral("records"), records);
    json.insert(QStringLiteral("customColumns"), columns);
}

bool MedicalSchedule::load(const QJsonObject &json)
{
    beginResetModel();
    m_records.clear();
    m_customColumns.clear();
    const QJsonValue records = json.value(QStringLiteral("records"));
    const QJsonValue columns = json.value(QStringLiteral("customColumns"));
    const bool valid = (records.isUndefined() || records.isArray()) && (columns.isUndefined() || columns.isArray());
    if (valid) {
        for (const QJsonValue &value : columns.toArray()) {
            const QJsonObject entry = value.toObject();
            const QString name = entry.value(QStringLiteral("name")).toString();
            if (name.isEmpty())
                continue;
            m_customColumns.append({name, entry.value(QStringLiteral("category")).toString()});
        }
        for (const QJsonValue &value : records.toArray()) {
            if (value.isObject())
                m_records.append(MedicalRecord::fromJson(value.toObject()));
        }
    }
    endResetModel();
    return valid;
}

MedicalRecordPtr MedicalSchedule::recordAt(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row) : nullptr;
}

void MedicalSchedule::addRecord(MedicalRecordPtr record)
{
    if (!record)
        return;
    beginInsertRows(QModelIndex(), m_records.size(), m_records.size());
    m_records.append(std::move(record));
    endInsertRows();
}

void MedicalSchedule::recordChanged(const MedicalRecordPtr &record)
{
    const int row = m_records.indexOf(record);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QStringList MedicalSchedule::customColumnNames() const
{
    QStringList names;
    for (const CustomColumn &column : m_customColumns)
        names << column.name;
    return names;
}

void MedicalSchedule::setCustomColumns(const QVector<CustomColumn> &columns, bool reset)
{
    if (reset || columns.size() < m_customColumns.size()) {
        beginResetModel();
        m_customColumns = columns;
        endResetModel();
        return;
    }
    const int first = columnCount();
    const int added = columns.size() - m_customColumns.size();
    if (added > 0) {
        beginInsertColumns(QModelIndex(), first, first + added - 1);
        m_customColumns = columns;
        endInsertColumns();
    } else {
        m_customColumns = columns;
    }
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (!m_records.isEmpty())
        emit dataChanged(index(0, 0), index(m_records.size() - 1, columnCount() - 1));
}

void MedicalSchedule::startListening(int port)
{
    stopListening();
    m_receiver = std::make_shared<MedicalRecordReceiver>();
    connect(m_receiver.get(), &MedicalRecordReceiver::messageReceived, this, &MedicalSchedule::receive,
            Qt::QueuedConnection);
    m_thread = new QThread;
    m_listener = new MedicalListener;
    m_listener->setReceiver(m_receiver);
    m_listener->moveToThread(m_thread);
    MedicalListener *listener = m_listener;
    connect(m_thread, &QThread::started, listener, [listener, port] { listener->listen(port); });
    connect(listener, &MedicalListener::finished, m_thread, &QThread::quit, Qt::DirectConnection);
    // The listener reports every change, connected and gone in turn; the
    // schedule follows them in the order they arrive, so every connection
    // is seen on this thread even when the sender is gone again already.
    m_clientConnected = false;
    connect(
        listener, &MedicalListener::clientChanged, this,
        [this] {
            m_clientConnected = !m_clientConnected;
            emit hl7ClientChanged();
        },
        Qt::QueuedConnection);
    m_thread->start();
}

void MedicalSchedule::stopListening()
{
    if (!m_thread)
        return;
    shutDownListener();
    emit hl7ClientChanged();
}

void MedicalSchedule::shutDownListener()
{
    if (!m_thread)
        return;
    disconnect(m_listener, nullptr, this, nullptr);
    m_listener->closeSockets();
    m_thread->requestInterruption();
    m_thread->wait();
    delete m_listener;
    delete m_thread;
    m_listener = nullptr;
    m_thread = nullptr;
    if (m_receiver)
        disconnect(m_receiver.get(), nullptr, this, nullptr);
    m_receiver.reset();
    m_clientConnected = false;
}

bool MedicalSchedule::isListening() const
{
    return m_listener != nullptr;
}

bool MedicalSchedule::isClientConnected() const
{
    return m_listener && m_clientConnected;
}

int MedicalSchedule::listeningPort() const
{
    return m_listener ? m_listener->listeningPort() : 0;
}

void MedicalSchedule::receive(MedicalRecordPtr record)
{
    if (!record)
        return;
    // A record filled on the listener thread leaves its attending doctor to
    // this thread, which owns the group lists.
    record->resolveAttendingDoctor();
    // A message about a patient already in the schedule updates that row.
    if (!record->patientId.isEmpty()) {
        for (const MedicalRecordPtr &existing : qAsConst(m_records)) {
            if (existing->patientId != record->patientId)
                continue;
            existing->mergeFrom(*record);
            recordChanged(existing);
            return;
        }
    }
    addRecord(std::move(record));
}
