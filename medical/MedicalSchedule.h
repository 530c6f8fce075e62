#pragma once

#include "medical/MedicalRecord.h"

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <memory>

class MedicalListener;
class MedicalRecordReceiver;
class QThread;

/// The ward schedule: one row per patient record. Columns 0 to 2 are the
/// patient id, the name and the sex (an integer cell: 0 female, 1 male), the
/// custom columns follow in their order, each showing the record's value of
/// that name. Besides the rows it keeps every patient it has heard of by
/// patient id (the map only grows: a discharged patient loses the row, not
/// the entry). Received HL7 messages are applied by their trigger event:
/// admissions and transfers add or refresh the patient's row, discharges
/// remove it, updates refresh the stored data.
///
/// Owned by the table shape that shows it. GUI thread; the HL7 listener runs
/// on a thread of its own and reaches the schedule through queued signals.
class MedicalSchedule : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// A custom column: its heading and the category of imported values it
    /// is meant for (may be empty).
    struct CustomColumn {
        QString name;
        QString category;
        bool operator==(const CustomColumn &other) const
        {
            return name == other.name && category == other.category;
        }
    };

    static constexpr int fixedColumnCount = 3;

    explicit MedicalSchedule(QObject *parent = nullptr);
    ~MedicalSchedule() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// Writes "records" and "customColumns".
    void save(QJsonObject &json, ArchiveContext *archive = nullptr) const;
    /// Replaces records and custom columns with those of `json` (inside a
    /// model reset). False, leaving the schedule empty, when "records" or
    /// "customColumns" is present but no array; entries that are no objects
    /// and custom columns without a name are skipped.
    bool load(const QJsonObject &json, ArchiveContext *archive = nullptr);

    /// The record of a model row, null out of range.
    MedicalRecordPtr recordAt(int row) const;
    /// Appends a row; enters the record in the patient map when its id is
    /// not there yet.
    void addRecord(MedicalRecordPtr record);
    /// The known patient with this id, null when none.
    MedicalRecordPtr patient(const QString &patientId) const { return m_patients.value(patientId); }
    int patientCount() const { return m_patients.size(); }
    /// The first row whose record has exactly this room and bed, else -1.
    int rowOfBed(const QString &room, const QString &bed) const;
    /// The first row whose record has this patient id, else -1.
    int rowOfPatient(const QString &patientId) const;
    /// Writes groups.config when an HL7 message added doctors since.
    void saveDoctorsIfImported();
    /// Rows of `record` changed: tells the views.
    void recordChanged(const MedicalRecordPtr &record);

    QVector<CustomColumn> customColumns() const { return m_customColumns; }
    QStringList customColumnNames() const;
    /// Replaces the custom columns: inside a model reset when `reset`, else
    /// the columns past the old count are announced as inserted (use reset
    /// when any column was removed or renamed).
    void setCustomColumns(const QVector<CustomColumn> &columns, bool reset);

    /// Starts the HL7 listener on `port` (0: any free port) on its own
    /// thread; a running one is stopped first.
    void startListening(int port);
    void stopListening();
    bool isListening() const;
    bool isClientConnected() const;
    /// The port the listener bound, 0 until it did.
    int listeningPort() const;

    /// Applies one received record (GUI thread): files its attending doctor,
    /// merges it into the row of the same patient id or adds a row.
    void receive(MedicalRecordPtr record);

signals:
    /// A sending system connected or went away (from the listener, queued).
    void hl7ClientChanged();

private:
    /// Stops and deletes the listener thread; emits nothing.
    void shutDownListener();

    void replaceRecordAt(int row, MedicalRecordPtr record);
    void removeRecordAt(int row);
    void receivePatientEvent(const MedicalRecordPtr &record);
    void receiveBedEvent(const MedicalRecordPtr &record);

    QVector<MedicalRecordPtr> m_records;
    QMap<QString, MedicalRecordPtr> m_patients;
    QVector<CustomColumn> m_customColumns;
    QThread *m_thread = nullptr;
    MedicalListener *m_listener = nullptr;
    std::shared_ptr<MedicalRecordReceiver> m_receiver;
    /// The client state as the listener's reports have reached this thread.
    bool m_clientConnected = false;
};
