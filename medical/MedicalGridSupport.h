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
/// schedule received while the prompt was open is no part of the step. When
/// the record it was opened on lost its row meanwhile (RecordPlace: the
/// hospital discharged the patient or gave the bed another record), the
/// teacher is told and chooses where the change goes, or that it goes;
/// nothing is written into a record no row or patient holds. Every change a
/// received message makes marks the lesson modified. GUI thread.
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
        /// only those, into the record; when the hospital system discharged
        /// its patient or gave its bed's row another record meanwhile, into
        /// the record the teacher chose in the form (false: none).
        std::function<bool(MedicalSchedule &, const MedicalRecordPtr &, Canvas *, RecordWrite &write)> editRecord;
        /// Edits the record's custom field values; may change the columns.
        std::function<bool(MedicalSchedule &, MedicalRecord &, QVector<MedicalSchedule::CustomColumn> &,
                           bool &removed)>
            fields;
        /// Tells the teacher why a command did nothing (a message box).
        std::function<void(const QString &title, const QString &text)> tell;
        /// Asks whether what a picker gave is kept (the choice `keep`, true)
        /// or discarded, once its record lost its row meanwhile (a message
        /// box with the two).
        std::function<bool(const QString &title, const QString &text, const QString &keep)> keepOrDiscard;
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

    void newRecord(Grid &grid) override;
    void connectReceiver(Grid &grid) override;
    void editColumns(Grid &grid) override;
    void assignPersonnel(Grid &grid, int row) override;
    void assignEquipment(Grid &grid, int row) override;
    void editRecord(Grid &grid, int row) override;
    void editFields(Grid &grid, int row) override;
    std::weak_ptr<const void> rowSubject(const QAbstractTableModel *schedule, int row) const override;
    int rowOfSubject(const QAbstractTableModel *schedule, const std::weak_ptr<const void> &subject) const override;
    void subjectLeft(Grid &grid) override;
};
