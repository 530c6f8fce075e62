// The page object of a lesson package: Page::save and Page::load.

#include "document/ArchiveContext.h"
#include "document/ArchiveImages.h"
#include "document/LessonJson.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "document/ShapeFactory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

/// A shape made from its object by the shape factory and loaded; null for an
/// element that is not an object or names an unknown type.
ShapePtr loadShape(const QJsonValue &element, ArchiveContext *archive)
{
    // Returning null rather than failing lets both callers drop the one element and carry on, so a
    // lesson with a shape type this build does not know still opens with the rest of its content.
    if (!element.isObject())
        return nullptr;
    const QJsonObject object = element.toObject();
    ShapePtr shape = createShapeOfType(object.value(QStringLiteral("type")).toString());
    if (shape)
        shape->load(object, archive);
    return shape;
}

} // namespace

void Page::save(QJsonObject &object, ArchiveContext *context)
{
    // Shapes reach the maps through the operation; a page saved with none (a
    // copy to the clipboard) still writes its JSON.
    if (context) {
        // Filled before any shape saves, so that a shape can look up the stack position of another
        // one, including one further up that has not been written yet.
        context->savedShapeIndices.clear();
        for (int i = 0; i < m_shapes.size(); ++i)
            context->savedShapeIndices.insert(m_shapes.at(i).get(), i);
    }

    object.insert(QStringLiteral("id"), LessonJson::idToJson(m_id));
    object.insert(QStringLiteral("isSyncSource"), m_isSyncSource);

    // A null entry still appends an empty object: that keeps each position in the array equal to
    // the index recorded in savedShapeIndices. Skipping it would shift every later shape down by
    // one.
    QJsonArray shapes;
    for (const ShapePtr &shape : qAsConst(m_shapes)) {
        QJsonObject shapeObject;
        if (shape)
            shape->save(shapeObject, context);
        shapes.append(shapeObject);
    }
    object.insert(QStringLiteral("shapes"), shapes);

    // This has to follow the shapes loop, because definitionShapes is filled by shapes while they
    // save.
    if (context && !context->definitionShapes.isEmpty()) {
        // A definition may itself register definitions while it saves (a
        // pattern filled with a pattern): those are written too, each id once,
        // and before the definitions that name them, since the reader looks a
        // name up among the definitions it has already read.
        QList<QJsonArray> passes;
        QSet<QString> written;
        // Each turn writes what the previous turn registered. If shape saves registered A, and
        // saving A registers B, the passes are [A] then [B]; prepending yields B, A in the file.
        // The written set also ends the loop for definitions that name each other: the pass that
        // finds only known ids stays empty and breaks out.
        while (!context->definitionShapes.isEmpty()) {
            // The loop walks a copy and empties the shared map first, since saving a definition
            // can insert into that map. What is in it afterwards is exactly the next turn's work.
            const QMap<QString, ShapePtr> definitions = context->definitionShapes;
            context->definitionShapes.clear();
            QJsonArray pass;
            for (auto it = definitions.cbegin(); it != definitions.cend(); ++it) {
                if (!it.value() || written.contains(it.key()))
                    continue;
                written.insert(it.key());
                QJsonObject definitionObject;
                it.value()->save(definitionObject, context);
                pass.append(definitionObject);
            }
            if (pass.isEmpty())
                break;
            passes.prepend(pass);
        }
        context->definitionShapes.clear();
        QJsonArray array;
        for (const QJsonArray &pass : qAsConst(passes))
            for (const QJsonValue &definition : pass)
                array.append(definition);
        object.insert(QStringLiteral("definitions"), array);
    }

    // A snapshot page writes the JSON handed to setSavedInstruments and so never touches live
    // instruments from the saving thread.
    object.insert(QStringLiteral("instruments"),
                  m_hasSavedInstruments ? m_savedInstruments : LessonJson::saveInstruments(m_instruments));
    // A refused picture leaves the pixmap null, so the kept entry has to be tested as well, or
    // saving would drop the picture from the lesson.
    if (!m_backgroundImage.isNull() || m_keptBackgroundImage)
        object.insert(QStringLiteral("backgroundImage"),
                      writeArchiveImage(context, m_backgroundImage, m_keptBackgroundImage));
    object.insert(QStringLiteral("backgroundAligned"), m_backgroundAligned);
    object.insert(QStringLiteral("background"), LessonJson::colourToJson(m_background));
    if (!m_syncTargets.isEmpty()) {
        QJsonArray targets;
        for (const QUuid &target : qAsConst(m_syncTargets))
            targets.append(LessonJson::idToJson(target));
        object.insert(QStringLiteral("syncTargets"), targets);
    }

    // The map is keyed by raw shape pointers, so it is emptied before the context moves on to
    // another page or outlives these shapes.
    if (context)
        context->savedShapeIndices.clear();
}

void Page::load(const QJsonObject &object, ArchiveContext *context)
{
    // The list is changed directly, not through setShapes, which is why no signal goes out and why
    // the full-screen shape must be reset by hand.
    m_shapes.clear();
    m_fullScreenShape = nullptr;

    // Without an id in the object the page keeps the one it was constructed with.
    if (object.contains(QStringLiteral("id")))
        m_id = QUuid(object.value(QStringLiteral("id")).toString());
    m_isSyncSource = object.value(QStringLiteral("isSyncSource")).toBool();

    if (context)
        context->definitionShapes.clear();
    // Definitions are read before the shapes because a shape looks its definitions up by name
    // while it loads. Each one is registered at once, so a later definition can refer to an
    // earlier one, which is the order save writes.
    const QJsonArray definitions = object.value(QStringLiteral("definitions")).toArray();
    for (const QJsonValue &element : definitions) {
        ShapePtr definition = loadShape(element, context);
        if (definition && context)
            context->definitionShapes.insert(definition->id(), definition);
    }

    const QJsonArray shapes = object.value(QStringLiteral("shapes")).toArray();
    for (const QJsonValue &element : shapes) {
        ShapePtr shape = loadShape(element, context);
        if (!shape)
            continue;
        m_shapes.append(shape);
        // If several shapes claim to be full screen, the topmost wins, as the array runs from
        // bottom to top.
        if (shape->isFullScreen())
            m_fullScreenShape = shape;
    }
    // Definitions belong to one page; clearing them keeps their names from being found by the next
    // page read with the same context.
    if (context)
        context->definitionShapes.clear();
    updateSyncSourceShapes();

    LessonJson::loadInstruments(object.value(QStringLiteral("instruments")).toArray(), m_instruments);
    // Both fields are reset first, so an object without a picture leaves the page with neither an
    // old pixmap nor an old kept entry.
    m_backgroundImage = QPixmap();
    m_keptBackgroundImage.reset();
    if (object.contains(QStringLiteral("backgroundImage"))) {
        QString why;
        readArchiveImage(context, m_backgroundImage, object.value(QStringLiteral("backgroundImage")),
                         &m_keptBackgroundImage, &why);
        // A kept entry means that the reader refused the picture; the reason is passed on so that
        // it can be reported with the load.
        if (m_keptBackgroundImage && context)
            context->noteUnshown(tr("The background picture"), why);
    }
    m_backgroundAligned = object.value(QStringLiteral("backgroundAligned")).toBool();
    m_background = LessonJson::colourFromJson(object.value(QStringLiteral("background")));
    m_syncTargets.clear();
    const QJsonArray targets = object.value(QStringLiteral("syncTargets")).toArray();
    for (const QJsonValue &target : targets)
        m_syncTargets.append(QUuid(target.toString()));

    // References are resolved only now, when every shape exists, since a shape may refer to one
    // above it. The loop runs over its own copy of the list, so a change to m_shapes while
    // resolving cannot disturb it.
    const QList<ShapePtr> loaded = m_shapes;
    if (context)
        context->loadedPageShapes = loaded;
    for (const ShapePtr &shape : loaded)
        shape->resolveReferences(shape, this, context);
    if (context)
        context->loadedPageShapes.clear();
}

void Page::setSavedInstruments(const QJsonArray &instruments)
{
    // The flag is separate from the array so that an empty array still counts as saved: a snapshot
    // of a page without instruments writes none.
    m_savedInstruments = instruments;
    m_hasSavedInstruments = true;
}
