#pragma once

#include "medical/MedicalRecord.h"

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class KeptEntry;
class MedicalListener;
class MedicalRecordReceiver;
class QThread;

/// The ward schedule: one row per patient record. Seven fixed columns: room
/// / bed, patient name, sex (an integer cell: 0 female, 1 male, 2 unknown),
/// first doctor / first assistant, admission date (a QDate cell), notes and
/// equipment; the custom columns follow in their order, each showing the
/// record's value of that name or, without one, its imported text of the
/// column's type. Besides the rows it keeps every patient it has heard of by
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
    /// A custom column: its heading and its type, the category 0..17 of
    /// imported texts it shows when the record has no value of that name (0
    /// "Custom": typed values only).
    struct CustomColumn {
        QString name;
        int type = 0;
        bool operator==(const CustomColumn &other) const { return name == other.name && type == other.type; }
    };

    /// The fixed columns, in column order.
    enum FixedColumn {
        RoomBedColumn,
        NameColumn,
        SexColumn,
        PersonnelColumn,
        AdmissionDateColumn,
        NotesColumn,
        EquipmentColumn,
    };
    static constexpr int fixedColumnCount = EquipmentColumn + 1;
    /// Highest custom column type (the segment categories run 1..17).
    static constexpr int lastColumnType = 17;
    /// What a ward's schedule holds at most as a lesson stores it: the
    /// entries of "records", of "patients" and of "customColumns", and the
    /// entries of the records' lists (doctors, assistants, equipment,
    /// attachments, custom and imported values; of all records together). A
    /// stored schedule beyond any of them is refused by load() and
    /// loadText() alike and kept as it was stored (see saveText()), so that a
    /// hostile lesson costs no more memory than a ward's schedule can.
    static constexpr int maxRows = 100000;
    static constexpr int maxPatients = 100000;
    static constexpr int maxCustomColumns = 1000;
    static constexpr int maxRecordEntries = 4000000;

    explicit MedicalSchedule(QObject *parent = nullptr);
    ~MedicalSchedule() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// Writes "patients", "records" and "customColumns" ({"name", "type"}).
    void save(QJsonObject &json, ArchiveContext *archive = nullptr) const;
    /// Replaces records and custom columns with those of `json` (inside a
    /// model reset). False, leaving the schedule empty, when "records" or
    /// "customColumns" is present but no array, or when the schedule is
    /// beyond what a ward holds (maxRows and the like: then the teacher is
    /// told through `archive`, and the stored form is kept); entries that are
    /// no objects and custom columns without a name are skipped.
    bool load(const QJsonObject &json, ArchiveContext *archive = nullptr);
    /// The object save() writes as compact JSON text, byte for byte as
    /// QJsonDocument writes it, made without the objects. A schedule refused
    /// for its size gives the text it was read from (compact JSON of the
    /// object for load()) for as long as it holds no row, patient or column
    /// of its own: saving the lesson loses nothing of it.
    QByteArray saveText(ArchiveContext *archive = nullptr) const;
    /// load() of the object whose JSON text `text` is, read without
    /// QJsonObject where the text has the form saveText() writes (any other
    /// form goes through load(); a strict JSON text beyond what a ward holds
    /// is refused without).
    bool loadText(const QByteArray &text, ArchiveContext *archive = nullptr);
    /// Whether the schedule holds a stored schedule it refused for its size
    /// (kept as the lesson file held it, shown empty). Such a schedule takes
    /// no record, column or HL7 message: its text is saved unchanged.
    bool holdsKeptSchedule() const { return !m_keptText.isNull(); }
    /// Why a schedule kept as stored takes no edit or message, a sentence
    /// or two for the teacher (and the sending system).
    static QString keptScheduleReason();
    /// The package entries the kept text names (pictures, thumbnails and
    /// media of its records' attachments) under their names in the lesson
    /// file; saveText() writes them under those names.
    QStringList keptEntryNames() const;
    /// Whether the custom columns last read by load() or loadText() named no
    /// "type", as in lessons of earlier builds (which numbered the columns
    /// differently).
    bool columnsUntyped() const { return m_columnsUntyped; }
    /// A new schedule (owned by the caller) holding what a save() and load()
    /// of this one would give, made without JSON: the records copied (the
    /// attached shapes too), without the listener.
    MedicalSchedule *storedCopy() const;

    /// The record of a model row, null out of range.
    MedicalRecordPtr recordAt(int row) const;
    /// Appends a row; enters the record in the patient map when its id is
    /// not there yet. Ignored while the schedule holds a kept one.
    void addRecord(MedicalRecordPtr record);
    /// The known patient with this id, null when none.
    MedicalRecordPtr patient(const QString &patientId) const { return m_patients.value(patientId); }
    int patientCount() const { return m_patients.size(); }
    /// The first row of a bed: room and bed non-empty and equal, and its
    /// record without patient id (an identified patient is never a bed's
    /// row); else -1, also for an empty room or bed.
    int rowOfBed(const QString &room, const QString &bed) const;
    /// The first row whose record has this patient id, else -1.
    int rowOfPatient(const QString &patientId) const;
    /// The first row of this very record, else -1.
    int rowOf(const MedicalRecordPtr &record) const { return m_records.indexOf(record); }
    /// Writes groups.config when an HL7 message added doctors since. The
    /// doctors stay marked as unsaved until a write succeeds, so a failed one
    /// is tried again at the next occasion (a sender connecting or going
    /// away, a schedule closing); the first failure after a success is told
    /// once (doctorsNotSavedTeller()), later ones only logged.
    void saveDoctorsIfImported();
    /// How the teacher learns that the imported doctors could not be
    /// written: gets a title and a text. By default a message box, shown
    /// from the event loop (never from within a save); an empty teller
    /// brings that back. Process-wide.
    using DoctorsNotSavedTeller = std::function<void(const QString &title, const QString &text)>;
    static void setDoctorsNotSavedTeller(DoctorsNotSavedTeller teller);
    /// Rows of `record` changed: tells the views.
    void recordChanged(const MedicalRecordPtr &record);

    QVector<CustomColumn> customColumns() const { return m_customColumns; }

    /// Puts `record` in row `row` (at most the row after the last one);
    /// the known patients stay as they are. Ignored while the schedule holds
    /// a kept one. For the undo steps of edits by hand.
    void insertRecord(int row, MedicalRecordPtr record);
    /// Takes every row of `record` out; the known patients stay.
    void removeRecord(const MedicalRecordPtr &record);
    /// Enters `record` as the known patient of `patientId` (null: forgets
    /// the patient of that id); the rows stay as they are. Ignored while the
    /// schedule holds a kept one.
    void setPatient(const QString &patientId, const MedicalRecordPtr &record);

    /// The rows, the known patients and the custom columns (the records
    /// shared, not copied).
    struct Contents {
        QVector<MedicalRecordPtr> records;
        QMap<QString, MedicalRecordPtr> patients;
        QVector<CustomColumn> customColumns;
    };
    Contents contents() const { return {m_records, m_patients, m_customColumns}; }
    /// Puts contents back inside a model reset; the listener is not touched.
    void setContents(const Contents &contents);
    QStringList customColumnNames() const;
    /// Replaces the custom columns: inside a model reset when `reset`, else
    /// the columns past the old count are announced as inserted (use reset
    /// when any column was removed or renamed). Ignored while the schedule
    /// holds a kept one.
    void setCustomColumns(const QVector<CustomColumn> &columns, bool reset);

    /// Starts the HL7 listener on `port` (0: any free port) on its own
    /// thread, accepting the senders of hl7AllowedSenders(); ignored while
    /// one runs (a connected sender is never dropped by a second Start) and
    /// while the schedule holds a kept one.
    void startListening(int port);
    /// Stops the listener (the port is free once this returns). A message
    /// waiting for the schedule's verdict is answered AE with `reason` (no
    /// patient data; empty: the schedule stopped receiving) and never
    /// applied; a reason is logged with the port.
    void stopListening(const QString &reason = QString());
    bool isListening() const;
    bool isClientConnected() const;
    /// The port the listener bound, 0 until it did.
    int listeningPort() const;
    /// Why the running listener cannot bind its port, in the system's words
    /// (another table or program listens on it); empty while it is bound or
    /// none runs. The listener keeps trying.
    QString portProblem() const;
    /// The port the running listener has bound, or asked for while it has
    /// not bound it yet; 0 when none runs.
    int portInUse() const;
    /// Whether a received message waits for receive() on this thread to
    /// decide its answer (tests).
    bool awaitsVerdict() const;

    /// Applies one received record (GUI thread): files its attending doctor,
    /// then by its trigger event merges it into the known patient of its id
    /// and adds, refreshes or removes that row; a record without id acts on
    /// its bed's row only (see rowOfBed). Returns an empty text when the
    /// record was applied, else why it changed nothing (the text of the
    /// sender's AE, without patient data): an admission or transfer without
    /// id that names no patient, and a transfer, discharge, update or other
    /// event without id whose bed has no row, are refused and logged, and a
    /// schedule holding a kept one takes nothing. Emits hl7Received() when the
    /// schedule changed.
    QString receive(MedicalRecordPtr record);

    /// The names of the first doctor and the first assistant found in the
    /// personnel groups, in that order.
    static QStringList personnelNames(const MedicalRecord &record);
    /// The names of the record's equipment items still in the catalogue.
    static QStringList equipmentNames(const MedicalRecord &record);
    /// The non-empty entries joined by `separator`.
    static QString joinNonEmpty(const QStringList &list, const QString &separator);

signals:
    /// What the connection button shows changed (from the listener, queued):
    /// a sending system connected or went away, the port could not be bound
    /// or was bound after all, or the listener stopped.
    void hl7ClientChanged();
    /// A received message changed the schedule: its rows, a record or the
    /// known patients (never emitted for an edit by hand).
    void hl7Received();

private:
    /// Stops and deletes the listener thread, refusing a waiting message
    /// with `reason`; emits nothing.
    void shutDownListener(const QString &reason = QString());
    /// Whether a stored schedule with these counts is within what a ward holds.
    static bool withinBounds(qint64 rows, qint64 patients, qint64 columns, qint64 entries);
    /// Empties the schedule and keeps `stored` (the stored form of a schedule
    /// beyond the bounds), telling the teacher through `archive`; false.
    bool refuseBeyondBounds(QByteArray stored, ArchiveContext *archive);
    /// Forgets a kept schedule, its entries and the listener's refusal.
    void forgetKept();
    /// The entries of the package being read (`archive`) that the kept text
    /// names, kept for the save.
    void keepNamedEntries(ArchiveContext *archive);

    void replaceRecordAt(int row, MedicalRecordPtr record);
    void removeRecordAt(int row);
    /// Apply one received record; true when the schedule changed.
    bool receivePatientEvent(const MedicalRecordPtr &record);
    bool receiveBedEvent(const MedicalRecordPtr &record);
    /// Why a record without patient id would change nothing; empty when it
    /// acts on a row.
    QString bedEventRefusal(const MedicalRecord &record) const;

    QVector<MedicalRecordPtr> m_records;
    QMap<QString, MedicalRecordPtr> m_patients;
    QVector<CustomColumn> m_customColumns;
    QThread *m_thread = nullptr;
    MedicalListener *m_listener = nullptr;
    std::shared_ptr<MedicalRecordReceiver> m_receiver;
    /// The client state as the listener's reports have reached this thread.
    bool m_clientConnected = false;
    /// The port the running listener was started on (0: any free one).
    int m_requestedPort = 0;
    bool m_columnsUntyped = false;
    /// The stored form of a schedule refused for its size, written back
    /// unchanged; null otherwise.
    QByteArray m_keptText;
    /// The package entries m_keptText names, by name (in name order).
    QVector<QPair<QString, std::shared_ptr<KeptEntry>>> m_keptEntries;
};
