#pragma once

// The model of the undo history: a lesson on a canvas changed by random
// sequences of the canvas's own operations (strokes drawn and erased with
// touches, shapes moved alone or taken with a rubber band and moved together,
// turned and scaled by pinches, grouped and ungrouped, styled, a tag's text
// edited in place, shapes inserted (tags and quiz cards among them) and
// deleted, pages added, removed and reordered through the page strip's model
// calls, the page background), each sequence from its own seed; with boards
// also task boards inserted (some turned) and their cards dragged by touch
// from column to column, within a column, off a board onto the page, from the
// page or one board onto another. Then, against
// the lesson's saved form (drawing.json of a real save, the shapes in their
// stacking order, the activity's start button and tag list among them):
//   - after every undo the form is the one the lesson had before that step
//     on the way forward, after every redo the one after it; undoing all
//     gives the start, redoing all the end (a stroke that joins the one
//     before in a group changes no step before the last: it joins that
//     one's step when that is the last, else makes one of its own);
//   - an operation that always makes a step (an insert, a page added ...)
//     makes one, so a run has every step its operations call for;
//   - after a random walk of undos and redos, the lesson saved and reopened in
//     a second document saves the same form (what is on the board is what the
//     file holds).
// Every saved form also holds the rule of the activity's helpers: a page never
// holds two start buttons or two tag lists.
// A sequence that breaks a rule answers with its seed, the operations and the
// first difference. Shared by the suite (test_undo_model) and the bench
// (bench_undo_model). The same rules hold for a written sequence
// (checkScript), such as one a random sequence was cut down to.

#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "document/AddPageCommand.h"
#include "document/BackgroundCommand.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/PageOperations.h"
#include "document/RemovePageCommand.h"
#include "shapes/ink/AutoShape.h"
#include "shapes/ink/Scribble.h"
#include "document/Tool.h"
#include "shapes/structured/QuizCard.h"
#include "shapes/structured/Tag.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskBoard.h"
#include "tests/JsonDifference.h"
#include "ui/ModalDialogs.h"

#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPixmap>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTouchDevice>
#include <QTouchEvent>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <functional>
#include <memory>
#include <random>

namespace UndoModel {

using JsonDifference::firstDifference;

/// The page operations of a lesson window without its widgets: the document's
/// own, then the canvas shows the current page (as the main window does).
class ShownPages : public PageOperations
{
public:
    ShownPages(Document *document, Canvas *canvas)
        : PageOperations(document)
        , m_canvas(canvas)
    {
    }
    void appendPage(PagePtr page) override
    {
        PageOperations::appendPage(std::move(page));
        show();
    }
    bool takePage(PagePtr page, PagePtr replacement) override
    {
        const bool replaced = PageOperations::takePage(std::move(page), std::move(replacement));
        show();
        return replaced;
    }
    bool takePageAt(int index, PagePtr replacement) override
    {
        const bool replaced = PageOperations::takePageAt(index, std::move(replacement));
        show();
        return replaced;
    }
    void insertPage(PagePtr page, int index, bool removeReplacement) override
    {
        PageOperations::insertPage(std::move(page), index, removeReplacement);
        show();
    }
    void show()
    {
        Document *d = document();
        const PagePtr page = d->pageAt(qBound(0, d->currentPage(), d->pageCount() - 1));
        if (page != m_canvas->page())
            m_canvas->setPage(page);
    }

private:
    Canvas *m_canvas;
};

/// Saved shapes (and the children of groups) without what their shapes lay
/// out themselves: the tag lists' heights and centres' y, and the frames of
/// the cards in the columns of task boards (a board puts its cards into its
/// columns' slots when it lays them out, at once where it shows through an
/// item of the scene, else when a column changes).
inline QJsonArray withoutLaidOutGeometry(const QJsonArray &shapes)
{
    QJsonArray result;
    for (const QJsonValue &shape : shapes) {
        QJsonObject object = shape.toObject();
        const QString type = object.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("tagList")) {
            object.remove(QStringLiteral("height"));
            object.remove(QStringLiteral("y"));
        } else if (type == QLatin1String("taskBoard")) {
            QJsonArray columns;
            for (const QJsonValue &value : object.value(QStringLiteral("columns")).toArray()) {
                QJsonObject column = value.toObject();
                QJsonArray tasks;
                for (const QJsonValue &task : column.value(QStringLiteral("tasks")).toArray()) {
                    QJsonObject card = task.toObject();
                    for (const char *key : {"x", "y", "width", "height"})
                        card.remove(QLatin1String(key));
                    tasks.append(card);
                }
                column.insert(QStringLiteral("tasks"), tasks);
                columns.append(column);
            }
            object.insert(QStringLiteral("columns"), columns);
        }
        if (object.contains(QStringLiteral("children")))
            object.insert(QStringLiteral("children"),
                          withoutLaidOutGeometry(object.value(QStringLiteral("children")).toArray()));
        result.append(object);
    }
    return result;
}

/// The lesson's saved form: drawing.json of a real save, without the entries
/// that tell where the lesson was left rather than what it holds (the page
/// shown, the board size). Empty with `error` set when the save failed.
inline QJsonObject savedForm(Document &document, const QString &path, QString *error)
{
    QFile::remove(path);
    if (!document.save(path, QPixmap(), error))
        return {};
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("drawing.json"))) {
        *error = QStringLiteral("no drawing.json in the saved lesson");
        return {};
    }
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("drawing.json does not open");
        return {};
    }
    // The shapes keep their stacking order, and the activity's start button
    // and tag list are among them: they come and go with the step whose
    // shape brought them. Left out is the tag list's height (and so its
    // centre's y), which follows its rows outside the steps: a list scaled
    // by a pinch is fitted again when tags come and go or are edited; and
    // so are the frames of a board's cards (which card lies in which column
    // and in what order stays).
    QJsonObject form = QJsonDocument::fromJson(entry.readAll()).object();
    QJsonArray pages;
    for (const QJsonValue &value : form.value(QStringLiteral("pages")).toArray()) {
        QJsonObject page = value.toObject();
        page.insert(QStringLiteral("shapes"), withoutLaidOutGeometry(page.value(QStringLiteral("shapes")).toArray()));
        pages.append(page);
    }
    form.insert(QStringLiteral("pages"), pages);
    form.remove(QStringLiteral("currentPage"));
    form.remove(QStringLiteral("originalBoardWidth"));
    form.remove(QStringLiteral("originalBoardHeight"));
    return form;
}

/// What breaks the rule of the activity's helpers in a saved form: a page
/// holds at most one start button and one tag list (on it or in its groups),
/// however its activity shapes came and went. Empty when it holds.
inline QString helperFault(const QJsonObject &form)
{
    const QJsonArray pages = form.value(QStringLiteral("pages")).toArray();
    for (int i = 0; i < pages.size(); ++i) {
        int buttons = 0, lists = 0;
        QJsonArray pending = pages.at(i).toObject().value(QStringLiteral("shapes")).toArray();
        while (!pending.isEmpty()) {
            const QJsonObject shape = pending.takeAt(0).toObject();
            const QString type = shape.value(QStringLiteral("type")).toString();
            buttons += type == QLatin1String("playButton");
            lists += type == QLatin1String("tagList");
            for (const QJsonValue &child : shape.value(QStringLiteral("children")).toArray())
                pending.append(child);
        }
        if (buttons > 1 || lists > 1)
            return QStringLiteral("page %1 holds %2 start buttons and %3 tag lists").arg(i).arg(buttons).arg(lists);
    }
    return {};
}

/// The shapes of each page, bottom to top, by type and place: what shows a
/// change of the stacking order in a failure.
inline QString stacking(const QJsonObject &form)
{
    QStringList pages;
    for (const QJsonValue &page : form.value(QStringLiteral("pages")).toArray()) {
        QStringList shapes;
        for (const QJsonValue &value : page.toObject().value(QStringLiteral("shapes")).toArray()) {
            const QJsonObject shape = value.toObject();
            shapes << QStringLiteral("%1@%2,%3")
                          .arg(shape.value(QStringLiteral("type")).toString())
                          .arg(qRound(shape.value(QStringLiteral("x")).toDouble()))
                          .arg(qRound(shape.value(QStringLiteral("y")).toDouble()));
        }
        pages << shapes.join(QLatin1Char(' '));
    }
    return pages.join(QStringLiteral(" | "));
}

/// The first difference of two saved forms, with both stacking orders when
/// they differ.
inline QString difference(const QJsonObject &a, const QJsonObject &b)
{
    QString d = firstDifference(a, b);
    const QString orderA = stacking(a), orderB = stacking(b);
    if (!d.isEmpty() && orderA != orderB)
        d += QStringLiteral("\n  stacking order %1\n          then %2").arg(orderA, orderB);
    return d;
}

/// One lesson, its canvas and the input of one sequence.
class Lesson
{
public:
    /// With `boards`, task boards and their cards are among the operations.
    explicit Lesson(quint32 seed, bool boards = false)
        : m_random(seed)
        , m_boards(boards)
        , m_pages(&m_document, &m_canvas)
    {
        // A dialog that an operation opens (a tap on a board's card opens
        // its editor) is closed as by a teacher who changes nothing; nobody
        // would answer it here.
        ModalDialogs::setRunner([](QDialog *) { return int(QDialog::Rejected); });
        m_canvas.resize(1000, 800);
        m_canvas.setDocument(&m_document);
        m_canvas.setPage(m_document.pageAt(0));
        // The page strip's reorder moves the shown page with it.
        QObject::connect(&m_document, &Document::pagesReordered, &m_canvas, [this] {
            const int shown = m_document.indexOf(m_canvas.page());
            if (shown >= 0)
                m_document.setCurrentPage(shown);
        });
    }

    ~Lesson() { ModalDialogs::setRunner(nullptr); }
    Lesson(const Lesson &) = delete;
    Lesson &operator=(const Lesson &) = delete;

    Document &document() { return m_document; }
    Canvas &canvas() { return m_canvas; }
    const QStringList &log() const { return m_log; }

    /// What is called after each operation, the lesson as it left it; the
    /// error it returns ends the run and is returned.
    using After = std::function<QString(const QString &operation)>;

    /// Runs `count` random operations; each that made a step (or drew a
    /// stroke that joined the one before) is logged. An operation that
    /// always makes a step once it acts (it found what it acts on) and made
    /// none ends the run with an error.
    QString run(int count, const After &after = {})
    {
        struct Operation
        {
            const char *name;
            std::function<bool()> act;
            bool alwaysSteps;
        };
        // Whether a draw, an erase, a move, a rubber band or a pinch makes a
        // step depends on where its touches land; the others always make one.
        std::vector<Operation> operations{
            {"draw", [this] { return draw(); }, false},
            {"draw", [this] { return draw(); }, false},
            {"erase", [this] { return erase(); }, false},
            {"move", [this] { return move(); }, false},
            {"rubber band and move", [this] { return bandAndMove(); }, false},
            {"turn and scale", [this] { return pinch(); }, false},
            {"group", [this] { return group(); }, true},
            {"ungroup", [this] { return ungroup(); }, true},
            {"style", [this] { return style(); }, true},
            {"text edit", [this] { return editText(); }, true},
            {"insert", [this] { return insert(); }, true},
            {"delete", [this] { return remove(); }, true},
            {"page add", [this] { return addPage(); }, true},
            {"page remove", [this] { return removePage(); }, true},
            {"page reorder", [this] { return reorderPages(); }, true},
            {"background", [this] { return background(); }, true},
        };
        const Operation boardInsert{"board insert", [this] { return insertBoard(); }, true};
        if (m_boards) {
            // A card's drag makes no step when it puts the card back where
            // it lay, or lands on something that takes no card.
            operations.push_back(boardInsert);
            operations.push_back({"card drag", [this] { return dragCard(); }, false});
            operations.push_back({"card drag", [this] { return dragCard(); }, false});
            operations.push_back({"card drag", [this] { return dragCard(); }, false});
        }
        QString error;
        for (int i = 0; i < count && error.isEmpty(); ++i) {
            // Sometimes strokes follow each other within the grouping time,
            // sometimes not.
            m_clock.advance(pick(0, 1) ? pick(100, 3000) : pick(6000, 12000));
            // With boards, the lesson begins with one.
            const Operation &operation = m_boards && i == 0 ? boardInsert
                                                            : operations.at(size_t(pick(0, int(operations.size()) - 1)));
            error = perform(QLatin1String(operation.name), operation.act, operation.alwaysSteps, after);
        }
        m_canvas.setToolMode(ToolMode::Select);
        return error;
    }

    /// Runs a written sequence, one operation a second after the other (so
    /// strokes follow each other within the grouping time):
    ///   "first stroke"  a stroke at the start of a line of strokes, or one
    ///                   place further along it;
    ///   "stroke"        the next stroke along the line, which has to join
    ///                   the one before (or its group);
    ///   "far stroke"    a stroke far below the line, joining none;
    ///   "turn"          the top shape of the page turned by a pinch;
    ///   "move"          the top shape dragged;
    ///   "style"         the top shape given another colour and width;
    ///   "group"         every shape of the page grouped;
    ///   "ungroup"       the top group of the page ungrouped.
    /// Every operation has to make a step, but a stroke that joins the one
    /// before may join its step instead. Each is logged.
    QString runScript(const QStringList &script, const After &after = {})
    {
        QString error;
        for (int i = 0; i < script.size() && error.isEmpty(); ++i) {
            m_clock.advance(1000);
            const QString word = script.at(i);
            QString wrong;
            const auto act = [this, &word, &wrong] { return scripted(word, &wrong); };
            error = perform(word, act, !word.endsWith(QLatin1String("stroke")), after);
            if (error.isEmpty() && !wrong.isEmpty())
                error = QStringLiteral("%1 (operation %2): %3").arg(word).arg(i + 1).arg(wrong);
        }
        m_canvas.setToolMode(ToolMode::Select);
        return error;
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    /// A point or size of two values picked in one order whatever the
    /// compiler (the order of a call's arguments is its own choice, and a
    /// seed would run another sequence under each): the second value first,
    /// as the sequences of the suite's seeds have been run from the start.
    template<typename Pair>
    Pair pair(int firstLow, int firstHigh, int secondLow, int secondHigh)
    {
        const int second = pick(secondLow, secondHigh);
        const int first = pick(firstLow, firstHigh);
        return Pair(first, second);
    }

private:
    /// One operation with its log line and the check of its step.
    QString perform(const QString &name, const std::function<bool()> &act, bool alwaysSteps, const After &after)
    {
        const int before = m_document.historySize();
        const int position = m_document.historyPosition();
        m_acted = false;
        m_joined = false;
        const bool stepped = act();
        if (stepped || m_joined)
            m_log << QStringLiteral("%1%2 (history %3/%4 -> %5/%6)")
                         .arg(name, m_joined ? QStringLiteral(", joined the one before") : QString())
                         .arg(position)
                         .arg(before)
                         .arg(m_document.historyPosition())
                         .arg(m_document.historySize());
        if (!stepped && m_acted && alwaysSteps && !m_joined)
            return QStringLiteral("%1 made no step").arg(name);
        return after ? after(name) : QString();
    }

    /// One operation of a written sequence (runScript); `wrong` tells what
    /// it did other than it should.
    bool scripted(const QString &word, QString *wrong)
    {
        const auto top = [this](bool groupsOnly) -> ShapePtr {
            const QList<ShapePtr> shapes = m_canvas.page()->shapes();
            for (auto it = shapes.crbegin(); it != shapes.crend(); ++it) {
                if (!groupsOnly || std::dynamic_pointer_cast<Container>(*it))
                    return *it;
            }
            return nullptr;
        };
        if (word.endsWith(QLatin1String("stroke"))) {
            // Strokes 40 px long and 20 px apart along a line; far below it
            // for the far one.
            const bool far = word == QLatin1String("far stroke");
            QPointF p = far ? QPointF(600, 650) : QPointF(200 + 60 * m_scriptStrokes++, 300);
            QList<QPointF> path{p};
            for (int i = 0; i < 8; ++i)
                path << (p += QPointF(5, 0));
            const bool stepped = drawPath(path);
            const bool shouldJoin = word == QLatin1String("stroke");
            if (m_joined != shouldJoin)
                *wrong = shouldJoin ? QStringLiteral("it joined nothing") : QStringLiteral("it joined the one before");
            return stepped;
        }
        if (word == QLatin1String("group")) {
            return steps([this] {
                m_canvas.setToolMode(ToolMode::Select);
                m_canvas.deselectAll();
                for (const ShapePtr &shape : m_canvas.page()->shapes())
                    m_canvas.toggleShapeSelection(shape);
                m_canvas.groupShapes();
                m_canvas.deselectAll();
            });
        }
        const ShapePtr target = top(word == QLatin1String("ungroup"));
        if (!target) {
            *wrong = QStringLiteral("nothing to act on");
            return false;
        }
        if (word == QLatin1String("turn"))
            return pinchShape(target, 0, 60, 15);
        if (word == QLatin1String("move"))
            return moveShape(target, QPointF(30, 20));
        if (word == QLatin1String("style"))
            return styleShape(target, 120, 6);
        if (word == QLatin1String("ungroup"))
            return ungroupShape(target);
        *wrong = QStringLiteral("no such operation");
        return false;
    }

    // --- Input ---------------------------------------------------------------------
    void touch(QEvent::Type type, const QList<QPair<int, QPair<Qt::TouchPointState, QPointF>>> &touches)
    {
        QList<QTouchEvent::TouchPoint> points;
        Qt::TouchPointStates states;
        for (const auto &t : touches) {
            QTouchEvent::TouchPoint p(t.first);
            const QPointF pos = t.second.second;
            p.setState(t.second.first);
            if (t.second.first == Qt::TouchPointPressed) {
                m_starts[t.first] = pos;
                m_lasts[t.first] = pos;
            }
            p.setStartPos(m_starts.value(t.first, pos));
            p.setLastPos(m_lasts.value(t.first, pos));
            p.setPos(pos);
            p.setScreenPos(pos);
            m_lasts[t.first] = pos;
            states |= t.second.first;
            points << p;
        }
        QTouchEvent e(type, m_device, Qt::NoModifier, states, points);
        m_canvas.deliverEvent(&e);
    }
    void drag(const QList<QPointF> &path, qint64 msPerStep = 16)
    {
        touch(QEvent::TouchBegin, {{1, {Qt::TouchPointPressed, path.first()}}});
        for (int i = 1; i < path.size(); ++i) {
            m_clock.advance(msPerStep);
            touch(QEvent::TouchUpdate, {{1, {Qt::TouchPointMoved, path.at(i)}}});
        }
        m_clock.advance(msPerStep);
        touch(QEvent::TouchEnd, {{1, {Qt::TouchPointReleased, path.last()}}});
    }
    QPointF anywhere() { return pair<QPointF>(60, 940, 60, 740); }
    QList<QPointF> scribblePath()
    {
        QPointF p = anywhere();
        QList<QPointF> path{p};
        const QPointF step = pair<QPointF>(-12, 12, -12, 12);
        for (int i = 0, n = pick(4, 14); i < n; ++i) {
            p += step + pair<QPointF>(-4, 4, -4, 4);
            path << QPointF(qBound(2.0, p.x(), 998.0), qBound(2.0, p.y(), 798.0));
        }
        return path;
    }
    ShapePtr someShape()
    {
        const QList<ShapePtr> shapes = m_canvas.page()->shapes();
        return shapes.isEmpty() ? nullptr : shapes.at(pick(0, shapes.size() - 1));
    }

    // --- Operations (true: a step was made) -----------------------------------------------
    bool stepped(int before) const { return m_document.historySize() != before || m_document.historyPosition() != m_position; }
    template<typename Act>
    bool steps(Act act)
    {
        const int before = m_document.historySize();
        m_position = m_document.historyPosition();
        m_acted = true;
        act();
        return stepped(before);
    }

    bool draw() { return drawPath(scribblePath()); }
    bool drawPath(const QList<QPointF> &path)
    {
        const ShapePtr previous = m_canvas.lastStroke();
        const auto group = std::dynamic_pointer_cast<Container>(previous);
        const int children = group ? group->children().size() : 0;
        const bool stepped = steps([this, &path] {
            m_canvas.setToolMode(ToolMode::Draw);
            m_canvas.setToolFactory([this]() -> ShapePtr { return std::make_shared<Scribble>(&m_canvas); });
            drag(path);
        });
        // A stroke near the one before, within the grouping time, joins it:
        // the group the previous stroke began takes it in, or the two
        // become a new group.
        const auto last = std::dynamic_pointer_cast<Container>(m_canvas.lastStroke());
        m_joined = previous && last
                   && (last == group ? int(last->children().size()) > children : last->children().contains(previous));
        return stepped;
    }
    bool erase()
    {
        const ShapePtr target = someShape();
        if (!target)
            return false;
        return steps([this, target] {
            m_canvas.setToolMode(ToolMode::Erase);
            const QRectF r = target->boundingRect();
            drag({QPointF(r.left() - 10, r.center().y()), r.center(), QPointF(r.right() + 10, r.center().y())});
        });
    }
    bool move()
    {
        const ShapePtr target = someShape();
        if (!target)
            return false;
        return moveShape(target, pair<QPointF>(-80, 80, -80, 80));
    }
    bool moveShape(const ShapePtr &target, QPointF by)
    {
        return steps([this, target, by] {
            m_canvas.setToolMode(ToolMode::Select);
            m_canvas.deselectAll();
            const QPointF from = target->boundingRect().center();
            QList<QPointF> path;
            for (int i = 0; i <= 8; ++i)
                path << from + by * (i / 8.0);
            drag(path, 20);
        });
    }
    bool bandAndMove()
    {
        if (m_canvas.page()->shapes().size() < 2)
            return false;
        return steps([this] {
            m_canvas.setToolMode(ToolMode::Select);
            m_canvas.deselectAll();
            // A rubber band (when it starts on a shape, that one moves)...
            const QPointF a = anywhere(), b = anywhere();
            QList<QPointF> band;
            for (int i = 0; i <= 8; ++i)
                band << a + (b - a) * (i / 8.0);
            drag(band, 20);
            const QList<ShapePtr> selected = m_canvas.selectedShapes();
            if (selected.isEmpty())
                return;
            // ...then the selection dragged by one of its shapes.
            m_clock.advance(600);
            const QPointF from = selected.at(pick(0, selected.size() - 1))->boundingRect().center();
            const QPointF by = pair<QPointF>(-80, 80, -80, 80);
            QList<QPointF> path;
            for (int i = 0; i <= 8; ++i)
                path << from + by * (i / 8.0);
            drag(path, 20);
        });
    }
    bool pinch()
    {
        const ShapePtr target = someShape();
        if (!target || target->boundingRect().width() < 8)
            return false;
        const double spread = 0.5 + pick(0, 100) / 100.0;
        return pinchShape(target, spread, pick(-40, 40));
    }
    /// Two fingers on `target`, `apart` px to each side of its centre, move
    /// apart by 80 px times `spread` while they turn by `degrees`.
    bool pinchShape(const ShapePtr &target, double spread, int degrees, double apart = 3)
    {
        return steps([this, target, spread, degrees, apart] {
            m_canvas.setToolMode(ToolMode::Select);
            m_canvas.deselectAll();
            const QRectF r = target->boundingRect();
            const QPointF c = r.center();
            const double turn = degrees * M_PI / 180;
            QPointF a = c - QPointF(apart, 0), b = c + QPointF(apart, 0);
            touch(QEvent::TouchBegin, {{1, {Qt::TouchPointPressed, a}}});
            m_clock.advance(10);
            touch(QEvent::TouchUpdate, {{1, {Qt::TouchPointStationary, a}}, {2, {Qt::TouchPointPressed, b}}});
            for (int i = 1; i <= 8; ++i) {
                m_clock.advance(20);
                const double f = i / 8.0;
                const double radius = apart + 40 * spread * f;
                const double angle = turn * f;
                a = c - QPointF(radius * std::cos(angle), radius * std::sin(angle));
                b = c + QPointF(radius * std::cos(angle), radius * std::sin(angle));
                touch(QEvent::TouchUpdate, {{1, {Qt::TouchPointMoved, a}}, {2, {Qt::TouchPointMoved, b}}});
            }
            m_clock.advance(20);
            touch(QEvent::TouchUpdate, {{1, {Qt::TouchPointStationary, a}}, {2, {Qt::TouchPointReleased, b}}});
            m_clock.advance(20);
            touch(QEvent::TouchEnd, {{1, {Qt::TouchPointReleased, a}}});
        });
    }
    bool group()
    {
        const QList<ShapePtr> shapes = m_canvas.page()->shapes();
        if (shapes.size() < 2)
            return false;
        return steps([this, shapes] {
            m_canvas.setToolMode(ToolMode::Select);
            m_canvas.deselectAll();
            // Taken one by one into the selection (selectShape would
            // select each alone).
            for (const ShapePtr &shape : shapes) {
                if (pick(0, 1) || m_canvas.selectedShapes().isEmpty())
                    m_canvas.toggleShapeSelection(shape);
            }
            if (m_canvas.selectedShapes().size() < 2)
                m_canvas.toggleShapeSelection(shapes.first() == m_canvas.selectedShapes().first() ? shapes.last() : shapes.first());
            m_canvas.groupShapes();
            m_canvas.deselectAll();
        });
    }
    bool ungroup()
    {
        // A group with children: one whose strokes were all erased stays as
        // an empty group, which has nothing to ungroup.
        ShapePtr container;
        for (const ShapePtr &shape : m_canvas.page()->shapes()) {
            const Shape &candidate = *shape;
            if (typeid(candidate) == typeid(Container) && !static_cast<const Container &>(candidate).children().isEmpty())
                container = shape;
        }
        return container && ungroupShape(container);
    }
    bool ungroupShape(const ShapePtr &container)
    {
        return steps([this, container] {
            m_canvas.setToolMode(ToolMode::Select);
            m_canvas.deselectAll();
            m_canvas.toggleShapeSelection(container);
            m_canvas.ungroupShapes();
            m_canvas.deselectAll();
        });
    }
    bool style()
    {
        const ShapePtr target = someShape();
        if (!target)
            return false;
        const int hue = pick(0, 359);
        return styleShape(target, hue, pick(2, 30));
    }
    bool styleShape(const ShapePtr &target, int hue, int width)
    {
        return steps([this, target, hue, width] {
            m_canvas.setToolMode(ToolMode::Select);
            m_canvas.deselectAll();
            m_canvas.selectShape(target, false);
            m_canvas.startChangingStyle();
            m_canvas.lineColorChanged(QColor::fromHsv(hue, 200, 200));
            m_canvas.lineSizeChanged(width);
            m_canvas.stopChangingStyle();
            m_canvas.deselectAll();
        });
    }
    bool editText()
    {
        std::shared_ptr<Tag> tag;
        for (const ShapePtr &shape : m_canvas.page()->shapes()) {
            if (auto t = std::dynamic_pointer_cast<Tag>(shape))
                tag = t;
        }
        if (!tag)
            return false;
        return steps([this, tag] {
            tag->startEditing(false);
            const QList<QTextEdit *> editors = m_canvas.findChildren<QTextEdit *>();
            if (!editors.isEmpty())
                editors.last()->setPlainText(QStringLiteral("tag %1").arg(pick(0, 99999)));
            emit tag->enterPressed();
        });
    }
    bool insert()
    {
        return steps([this] {
            ShapePtr shape;
            switch (pick(0, 2)) {
            case 0: {
                auto tag = std::make_shared<Tag>(&m_canvas);
                tag->setText(QStringLiteral("new tag"));
                shape = tag;
                break;
            }
            case 1: {
                auto card = std::make_shared<QuizCard>(&m_canvas);
                card->setText(QStringLiteral("new card"));
                shape = card;
                break;
            }
            default:
                shape = std::make_shared<AutoShape>(pick(0, 8), &m_canvas);
                break;
            }
            const QPointF at = anywhere();
            shape->setBoundingRect(QRectF(at, pair<QSizeF>(40, 200, 40, 160)));
            m_canvas.addShape(shape);
        });
    }
    bool remove()
    {
        const ShapePtr target = someShape();
        if (!target)
            return false;
        return steps([this, target] {
            m_canvas.deleteShape(target);
            m_canvas.finishPendingDeletes();
        });
    }
    /// The boards lying on the page itself.
    QList<std::shared_ptr<TaskBoard>> boards() const
    {
        QList<std::shared_ptr<TaskBoard>> found;
        for (const ShapePtr &shape : m_canvas.page()->shapes()) {
            if (auto board = std::dynamic_pointer_cast<TaskBoard>(shape))
                found << board;
        }
        return found;
    }
    /// A board-local point of `board` on the page (turned with the board).
    static QPointF onPage(const TaskBoard &board, QPointF local)
    {
        const QRectF r = board.boundingRect();
        return Tool::rotationTransform(board.angle(), r.center().x(), r.center().y()).map(r.topLeft() + local);
    }
    bool insertBoard()
    {
        return steps([this] {
            auto board = std::make_shared<TaskBoard>(&m_canvas);
            const QSizeF size = pair<QSizeF>(420, 620, 320, 500);
            board->setBoundingRect(QRectF(pair<QPointF>(0, 400, 0, 300), size));
            if (pick(0, 3) == 0)
                board->setAngle(pick(-30, 30));
            for (int column = 0; column < board->columnCount(); ++column) {
                for (int k = pick(0, 3); k > 0; --k) {
                    auto card = std::make_shared<Task>(&m_canvas);
                    card->setTitle(QStringLiteral("card %1").arg(pick(0, 99999)));
                    card->setSize(QSizeF(200, 120));
                    board->insertTask(column, -1, card);
                }
            }
            m_canvas.addShape(board);
        });
    }
    bool dragCard()
    {
        // From a card a board shows, or a loose card on the page...
        QList<QPointF> sources;
        const QList<std::shared_ptr<TaskBoard>> onThePage = boards();
        for (const auto &board : onThePage) {
            for (int column = 0; column < board->columnCount(); ++column) {
                const QRectF body = board->columnBodyRect(column);
                for (int k = 0; k < board->columns().at(column).tasks.size(); ++k) {
                    const QPointF local = board->cardSlotRect(column, k).center() - QPointF(0, board->scrollOffset());
                    if (local.y() > 0 && local.y() < body.height())
                        sources << onPage(*board, body.topLeft() + local);
                }
            }
        }
        for (const ShapePtr &shape : m_canvas.page()->shapes()) {
            if (std::dynamic_pointer_cast<Task>(shape))
                sources << shape->boundingRect().center();
        }
        if (sources.isEmpty())
            return false;
        const QPointF from = sources.at(pick(0, sources.size() - 1));
        // ...into a column of a board (at any height: between its cards,
        // below them), or onto the page.
        QPointF to = anywhere();
        if (!onThePage.isEmpty() && pick(0, 3) > 0) {
            const auto &board = onThePage.at(pick(0, onThePage.size() - 1));
            const QRectF body = board->columnBodyRect(pick(0, board->columnCount() - 1));
            to = onPage(*board, QPointF(body.center().x(), body.top() + pick(10, int(body.height()) - 10)));
        }
        return steps([this, from, to] {
            m_canvas.setToolMode(ToolMode::Select);
            m_canvas.deselectAll();
            QList<QPointF> path;
            for (int i = 0; i <= 12; ++i)
                path << from + (to - from) * (i / 12.0);
            drag(path, 16);
        });
    }
    bool addPage()
    {
        return steps([this] { m_document.execute(std::make_shared<AddPageCommand>(&m_pages, nullptr)); });
    }
    bool removePage()
    {
        return steps([this] {
            m_document.execute(std::make_shared<RemovePageCommand>(pick(0, m_document.pageCount() - 1), &m_pages));
        });
    }
    bool reorderPages()
    {
        const int n = m_document.pageCount();
        if (n < 2)
            return false;
        return steps([this, n] {
            const int from = pick(0, n - 1);
            int to = pick(0, n);
            if (to == from || to == from + 1)
                to = from == 0 ? n : 0;
            m_document.beginPageReorder();
            if (pick(0, 1)) {
                // As the page strip's drop does it: a blank row at the drop
                // place takes the dragged page, then the old row goes.
                const QVariant id = m_document.data(m_document.index(from), Qt::UserRole);
                m_document.insertRows(to, 1);
                m_document.setData(m_document.index(to), id, Qt::UserRole);
                m_document.removeRows(to < from ? from + 1 : from, 1);
            } else {
                // A view that moves the row.
                m_document.moveRows(QModelIndex(), from, 1, QModelIndex(), to);
            }
            m_document.endPageReorder();
        });
    }
    bool background()
    {
        return steps([this] {
            // As the background dialog's colour choice does it.
            auto command = std::make_shared<BackgroundCommand>(m_canvas.page(), &m_document);
            const int saturation = pick(0, 255);
            m_canvas.page()->setBackground(QColor::fromHsv(pick(0, 359), saturation, 255));
            command->finish();
            m_document.push(command);
        });
    }

    std::mt19937 m_random;
    bool m_boards = false;
    ManualClock m_clock;
    QTouchDevice *m_device = QTest::createTouchDevice();
    Document m_document;
    Canvas m_canvas;
    ShownPages m_pages;
    QMap<int, QPointF> m_starts;
    QMap<int, QPointF> m_lasts;
    QStringList m_log;
    int m_position = 0;
    bool m_acted = false;
    // The last draw joined the stroke (or group) drawn before it.
    bool m_joined = false;
    // Strokes of a written sequence drawn along its line so far.
    int m_scriptStrokes = 0;
};

/// Runs a sequence on `lesson` (`run` runs it, calling what it is given
/// after each operation) and checks the rules; empty when every rule held,
/// else what broke, after `name`. The lesson is saved to `path`, and the
/// random walk of undos and redos comes from `walkSeed`.
inline QString verify(Lesson &lesson, const QString &name, const QString &path, quint32 walkSeed,
                      const std::function<QString(const Lesson::After &)> &run)
{
    Document &document = lesson.document();
    QString error;
    const auto failure = [&](const QString &what) {
        return QStringLiteral("%1: %2\n  operations: %3").arg(name, what, lesson.log().join(QStringLiteral(", ")));
    };
    // Every form saved is also checked for the rule of the helpers.
    const auto save = [&](Document &from, const QString &file, const QString &when) {
        QJsonObject form = savedForm(from, file, &error);
        if (error.isEmpty()) {
            const QString fault = helperFault(form);
            if (!fault.isEmpty())
                error = QStringLiteral("%1: %2\n  stacking order %3").arg(when, fault, stacking(form));
        }
        return form;
    };

    // Every state the history passes through on the way forward, by
    // position: the form the lesson had when it was last there (a stroke
    // drawn within the grouping time may join the step of the one before).
    const QJsonObject start = save(document, path, QStringLiteral("at the start"));
    if (!error.isEmpty())
        return failure(error);
    QVector<QJsonObject> forward{start};
    QVector<bool> seen{true};
    const QString ranInto = run([&](const QString &operation) {
        const int position = document.historyPosition();
        const QJsonObject form = save(document, path, QStringLiteral("after %1").arg(operation));
        if (!error.isEmpty())
            return error;
        // (Positions that an operation of several steps passed stay unknown.)
        forward.resize(position + 1);
        seen.resize(position + 1);
        forward[position] = form;
        seen[position] = true;
        return QString();
    });
    if (!ranInto.isEmpty())
        return failure(ranInto);
    const int steps = document.historyPosition();
    if (steps != document.historySize())
        return failure(QStringLiteral("the history ends at %1 of %2").arg(steps).arg(document.historySize()));
    const QJsonObject end = save(document, path, QStringLiteral("after the operations"));
    if (!error.isEmpty())
        return failure(error);
    QString d = difference(forward.last(), end);
    if (!d.isEmpty())
        return failure(QStringLiteral("the lesson changed after its last operation: %1").arg(d));

    // Undo all, one step at a time: each gives the form before its step.
    QVector<QJsonObject> undone(steps + 1);
    undone[steps] = end;
    for (int k = steps; k > 0; --k) {
        document.undo();
        undone[k - 1] = save(document, path, QStringLiteral("after undo %1 of %2").arg(steps - k + 1).arg(steps));
        if (!error.isEmpty())
            return failure(error);
        if (!seen[k - 1])
            continue;
        d = difference(forward[k - 1], undone[k - 1]);
        if (!d.isEmpty())
            return failure(QStringLiteral("undo %1 of %2 differs from the lesson at history position %3 on the way forward: %4")
                               .arg(steps - k + 1)
                               .arg(steps)
                               .arg(k - 1)
                               .arg(d));
    }
    d = difference(start, undone.first());
    if (!d.isEmpty())
        return failure(QStringLiteral("after undoing all %1 steps the lesson differs from the start: %2").arg(steps).arg(d));
    // Redo all: each gives the same form as on the way back.
    for (int k = 1; k <= steps; ++k) {
        document.redo();
        const QJsonObject form = save(document, path, QStringLiteral("after redo %1 of %2").arg(k).arg(steps));
        if (!error.isEmpty())
            return failure(error);
        d = difference(undone[k], form);
        if (!d.isEmpty())
            return failure(QStringLiteral("redo %1 of %2 differs from the state undo left there: %3").arg(k).arg(steps).arg(d));
    }
    d = difference(end, save(document, path, QStringLiteral("after redoing all")));
    if (!error.isEmpty())
        return failure(error);
    if (!d.isEmpty())
        return failure(QStringLiteral("after redoing all the lesson differs from the end: %1").arg(d));

    // A random walk, then a save and reopen shows what the board showed.
    std::mt19937 walk(walkSeed);
    for (int i = 0, n = int(walk() % (2 * steps + 2)); i < n; ++i) {
        if (walk() % 2)
            document.undo();
        else
            document.redo();
    }
    const QJsonObject shown = save(document, path, QStringLiteral("after a random walk"));
    if (!error.isEmpty())
        return failure(error);
    d = difference(undone[document.historyPosition()], shown);
    if (!d.isEmpty())
        return failure(QStringLiteral("at history position %1 the lesson differs from the same position before: %2")
                           .arg(document.historyPosition())
                           .arg(d));
    Document reopened;
    if (!reopened.load(path, &error))
        return failure(QStringLiteral("the saved lesson does not open: %1").arg(error));
    const QString again = path + QStringLiteral(".again.klp");
    d = difference(shown, save(reopened, again, QStringLiteral("reopened")));
    if (!error.isEmpty())
        return failure(error);
    if (!d.isEmpty())
        return failure(QStringLiteral("saved and reopened at history position %1, the lesson differs: %2")
                           .arg(document.historyPosition())
                           .arg(d));
    QFile::remove(path);
    QFile::remove(again);
    return {};
}

/// Runs one random sequence (with task boards among its operations when
/// `boards`); empty when every rule held, else what broke.
inline QString check(quint32 seed, int operations, const QString &folder, bool boards = false)
{
    Lesson lesson(seed, boards);
    return verify(lesson, QStringLiteral("seed %1").arg(seed),
                  QDir(folder).filePath(QStringLiteral("lesson-%1.klp").arg(seed)), seed ^ 0x9e3779b9u,
                  [&](const Lesson::After &after) { return lesson.run(operations, after); });
}

/// Runs a written sequence (Lesson::runScript); empty when every rule held,
/// else what broke.
inline QString checkScript(const QStringList &script, const QString &folder)
{
    Lesson lesson(1);
    return verify(lesson, QStringLiteral("sequence \"%1\"").arg(script.join(QStringLiteral(", "))),
                  QDir(folder).filePath(QStringLiteral("lesson-script.klp")), 1,
                  [&](const Lesson::After &after) { return lesson.runScript(script, after); });
}

} // namespace UndoModel
