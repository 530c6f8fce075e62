#pragma once

#include "instruments/GroupMember.h"
#include "medical/MedicalSchedule.h"
#include "shapes/structured/GridScheduleSupport.h"

#include <functional>

class Canvas;

/// The ward schedule's side of the table shape: its JSON, copies, the
/// connection state and the commands of the schedule's buttons and row menu.
/// One object serves every grid (shared()); whoever makes a grid sets it on
/// the grid. The questions the
/// commands ask go through replaceable prompts (tests answer them); each
/// returns true when the user accepted. A command changes the schedule only
/// once its prompt has closed, as one undo step (Grid::recordEdit): what the
/// schedule received while the prompt was open is no part of the step. Every
/// change a received message makes marks the lesson modified. GUI thread.
class MedicalGridSupport : public GridScheduleSupport
{
public:
    /// What an accepted record form writes into its record (and its column
    /// changes into the schedule); empty: nothing.
    using RecordWrite = std::function<void()>;

    struct Prompts {
        /// Fills a new record (not in the schedule yet, so it may be written
        /// at once) or sets `write`; the custom column names are the
        /// schedule's.
        std::function<bool(MedicalSchedule &, const MedicalRecordPtr &, Canvas *, RecordWrite &write)> newRecord;
        /// Asks for the port and whether to stop (`stop` true) or start.
        std::function<bool(MedicalSchedule *, int &port, bool &stop)> connection;
        /// Edits the custom columns; `removed` reports a removed column.
        std::function<bool(QVector<MedicalSchedule::CustomColumn> &, bool &removed)> columns;
        /// Picks one member of the personnel groups.
        std::function<bool(GroupMember &)> personnel;
        /// Picks one item of the equipment groups.
        std::function<bool(QUuid &)> equipment;
        /// Edits an existing record: the schedule's own, which the form
        /// follows while it is open and which nothing changes before the
        /// prompt is accepted (online attachments that fail later leave it by
        /// themselves). `write` gets what writes the teacher's changes, and
        /// only those, into the record.
        std::function<bool(MedicalSchedule &, const MedicalRecordPtr &, Canvas *, RecordWrite &write)> editRecord;
        /// Edits the record's custom field values; may change the columns.
        std::function<bool(MedicalSchedule &, MedicalRecord &, QVector<MedicalSchedule::CustomColumn> &,
                           bool &removed)>
            fields;
        /// Tells the teacher why a command did nothing (a message box).
        std::function<void(const QString &title, const QString &text)> tell;
    };

    /// The support of every grid of the run (its prompts are the class's).
    static MedicalGridSupport *shared();

    /// Replaces the prompts; empty members keep the built-in ones.
    static void setPrompts(const Prompts &prompts);
    static Prompts defaultPrompts();

    bool isSchedule(const QAbstractTableModel *model) const override;
    QJsonObject save(const QAbstractTableModel *schedule, ArchiveContext *archive) const override;
    QAbstractTableModel *load(const QJsonObject &json, ArchiveContext *archive) const override;
    QByteArray saveText(const QAbstractTableModel *schedule, ArchiveContext *archive) const override;
    QAbstractTableModel *loadText(const QByteArray &text, ArchiveContext *archive) const override;
    /// Earlier builds showed the patient id, name and sex before the custom
    /// columns: the room / bed column takes the id's place and the custom
    /// columns move past today's seven fixed ones.
    QVector<int> columnsOfEarlierBuild(const QAbstractTableModel *schedule, int savedColumns) const override;
    QStringList keptEntryNames(const QAbstractTableModel *schedule) const override;
    bool keepsStored(const QAbstractTableModel *schedule) const override;
    QAbstractTableModel *copy(const QAbstractTableModel *schedule) const override;
    Connection connection(const QAbstractTableModel *schedule) const override;
    std::shared_ptr<const Snapshot> snapshot(const QAbstractTableModel *schedule) const override;
    void restore(QAbstractTableModel *schedule, const std::shared_ptr<const Snapshot> &to,
                 const std::shared_ptr<const Snapshot> &from) const override;

    void newRecord(Grid &grid) override;
    void connectReceiver(Grid &grid) override;
    void editColumns(Grid &grid) override;
    void assignPersonnel(Grid &grid, int row) override;
    void assignEquipment(Grid &grid, int row) override;
    void editRecord(Grid &grid, int row) override;
    void editFields(Grid &grid, int row) override;
};
