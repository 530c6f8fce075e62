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

    /// An edit of a schedule by hand as its undo step keeps it: only what
    /// the edit can change (the records it writes, with their content as
    /// values, their rows, the known patients it enters, the custom
    /// columns), taken right before the edit (when the support makes it) and
    /// right after it, so that the step costs what the edit changes,
    /// however many rows the schedule has.
    class EditStep
    {
    public:
        virtual ~EditStep() = default;
        /// Takes the edit's end, once the edit has run; whether the edit
        /// changed what the schedule saves.
        virtual bool finish() = 0;
        /// Takes the schedule from one end of the edit to the other: to its
        /// end (`toEnd`, redo) or back to its start (undo). The records whose
        /// content differs between the ends get that end's where nothing
        /// changed them since, rows and patients only one end has come or go,
        /// the custom columns become that end's, each with its own model
        /// signals. What the schedule received in between (rows of HL7
        /// messages) stays; the listener and its connections stay as they
        /// are.
        virtual void apply(bool toEnd) = 0;
    };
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
    /// as one undo step (Grid::recordEdit with an EditStep of what it
    /// changes), made once the dialog has closed: what the schedule received
    /// while it was open is no part of the step.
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
