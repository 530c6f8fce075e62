#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVector>

#include <memory>

class ArchiveContext;
class Grid;
class QAbstractTableModel;

/// What the table shape needs of the ward schedule, whose model lives in
/// medical/ above this folder; whoever makes a grid sets medical/'s support on
/// it (Grid::setScheduleSupport). Without one a table has no schedule: its
/// "medicalSchedule" entry is kept as it was read and written back.
/// GUI thread.
class GridScheduleSupport
{
public:
    /// The state the connection button shows: PortUnavailable while the
    /// listener runs but cannot bind its port.
    enum Connection { NotListening, Listening, ClientConnected, PortUnavailable };

    virtual ~GridScheduleSupport() = default;

    /// Whether `model` is a ward schedule.
    virtual bool isSchedule(const QAbstractTableModel *model) const = 0;
    /// The schedule's own JSON object.
    virtual QJsonObject save(const QAbstractTableModel *schedule, ArchiveContext *archive) const = 0;
    /// A new schedule read from `json`; an object the schedule refuses gives
    /// an empty schedule. Never null.
    virtual QAbstractTableModel *load(const QJsonObject &json, ArchiveContext *archive) const = 0;
    /// The schedule's own JSON object as compact JSON text, the same as
    /// save() gives in QJsonDocument's compact form (for a lesson package,
    /// which carries it as text: see RawJson). This default goes through
    /// save().
    virtual QByteArray saveText(const QAbstractTableModel *schedule, ArchiveContext *archive) const
    {
        return QJsonDocument(save(schedule, archive)).toJson(QJsonDocument::Compact);
    }
    /// A new schedule read from `text`, the JSON text of one object: the same
    /// as load() of that object. This default goes through load().
    virtual QAbstractTableModel *loadText(const QByteArray &text, ArchiveContext *archive) const
    {
        return load(QJsonDocument::fromJson(text).object(), archive);
    }
    /// The package entries the schedule's saved text names under the names
    /// the lesson file gave them (a schedule kept as the file held it):
    /// saveText() writes them so (Shape::keptEntryNames).
    virtual QStringList keptEntryNames(const QAbstractTableModel *schedule) const
    {
        Q_UNUSED(schedule)
        return {};
    }
    /// Whether the schedule is one kept as the lesson stored it (beyond what
    /// a ward holds): it shows no rows and takes no edit, and the table
    /// keeps its column order and sorting as it read them, for columns the
    /// kept schedule has but does not show.
    virtual bool keepsStored(const QAbstractTableModel *schedule) const
    {
        Q_UNUSED(schedule)
        return false;
    }
    /// A copy of the schedule's records and custom columns, without its
    /// listener. Never null.
    virtual QAbstractTableModel *copy(const QAbstractTableModel *schedule) const = 0;
    virtual Connection connection(const QAbstractTableModel *schedule) const = 0;

    /// What an undo step keeps of a schedule: its rows, known patients and
    /// custom columns with the content of every record, as values.
    class Snapshot
    {
    public:
        virtual ~Snapshot() = default;
    };
    /// The schedule's content now; null when `schedule` is none.
    virtual std::shared_ptr<const Snapshot> snapshot(const QAbstractTableModel *schedule) const = 0;
    /// Takes the schedule from the state of snapshot `from` back to that of
    /// `to` (inside a model reset): the records whose content differs between
    /// the two get `to`'s, rows and patients only one of them has come or go,
    /// the custom columns become `to`'s. What the schedule received in
    /// between (rows of HL7 messages) stays. The listener and its connections
    /// stay as they are.
    virtual void restore(QAbstractTableModel *schedule, const std::shared_ptr<const Snapshot> &to,
                         const std::shared_ptr<const Snapshot> &from) const = 0;
    /// For a table whose "columnOrder" named `savedColumns` columns of
    /// `schedule`, just read by load() or loadText(): today's column of each
    /// saved one (-1 for a column that went), when the lesson numbers its
    /// columns as an earlier build did; empty when its numbers are today's.
    virtual QVector<int> columnsOfEarlierBuild(const QAbstractTableModel *schedule, int savedColumns) const
    {
        Q_UNUSED(schedule)
        Q_UNUSED(savedColumns)
        return {};
    }

    /// The commands of the schedule's control buttons and of its row menu;
    /// each asks its dialog and, when accepted, changes the grid's schedule
    /// as one undo step (Grid::recordEdit), made once the dialog has closed:
    /// what the schedule received while it was open is no part of the step.
    virtual void newRecord(Grid &grid) = 0;
    virtual void connectReceiver(Grid &grid) = 0;
    virtual void editColumns(Grid &grid) = 0;
    virtual void assignPersonnel(Grid &grid, int row) = 0;
    virtual void assignEquipment(Grid &grid, int row) = 0;
    virtual void editRecord(Grid &grid, int row) = 0;
    virtual void editFields(Grid &grid, int row) = 0;
    /// Who model row `row` stands for (the ward schedule: the row's patient
    /// record), held weakly; empty for no row. The row menu keeps it rather
    /// than the row, which another record may have by the time an item is
    /// chosen (messages arrive while the menu is open).
    virtual std::weak_ptr<const void> rowSubject(const QAbstractTableModel *schedule, int row) const = 0;
    /// The model row `subject` has now; -1 when it has left the table.
    virtual int rowOfSubject(const QAbstractTableModel *schedule, const std::weak_ptr<const void> &subject) const = 0;
    /// Tells the teacher that the row menu's patient has left the table and
    /// the item chosen did nothing.
    virtual void subjectLeft(Grid &grid) = 0;

};
