/*
 * Holds what shapes have in common (angle, flips, line look, link, pin state, a running number)
 * and gives neutral answers for the operations that a particular shape may override. Its state
 * travels in three forms: JSON through save() and load(), an older text form of entries separated
 * by semicolons through loadLegacy(), and records in memory for undo and for styles. The setters
 * for line colour, alpha, width and dash style also ask for a repaint, while restoreState() and
 * restoreStyle() write the members directly. A shape may have no host and no item, so code here
 * checks for both.
 */
#include "document/Shape.h"

#include "document/ShapeHost.h"
#include "document/ToolOwner.h"
#include "document/HandleDrag.h"
#include "document/ShapeState.h"
#include "document/StyleState.h"
#include "document/LegacyContentItem.h"

#include <QJsonObject>
#include <QPainter>
#include <QQuickItem>

namespace {

// The number last given out; the first shape gets 1 and copies count as new shapes. It is a plain
// integer, so shapes must not be constructed on two threads at once.
quint32 shapeCounter = 0;

/// "Prefix=(a,b,...)" style entries: strips `head` and `tail` and splits at ",".
QStringList legacyParts(QString entry, const QString &head, const QString &tail)
{
    // For "Position=(10,20)" with the head "Position=(" and the tail ")" this leaves "10,20" and
    // gives two parts. Callers check the number of parts, as a malformed entry may give any.
    entry.remove(head);
    entry.remove(tail);
    return entry.split(QLatin1Char(','));
}

} // namespace

// The restore size (-1, -1) counts as empty, which keeps save() from writing one before a real
// size is set.
Shape::Shape(QObject *parent)
    : Tool(parent)
    , m_number(++shapeCounter)
    , m_restoreSize(-1, -1)
{
    registerWithImageProvider();
}

// A copy shares the parent, look, link and pin state, but takes its own number and its own
// registration with the image provider. The id, time stamp, full-screen state and items are not
// taken over; sharing the items would have both destructors delete them.
Shape::Shape(const Shape &other)
    : Tool(other.parent())
    , TexturePainter()
    , m_angle(other.m_angle)
    , m_flipX(other.m_flipX)
    , m_flipY(other.m_flipY)
    , m_minimumWidth(other.m_minimumWidth)
    , m_minimumHeight(other.m_minimumHeight)
    , m_number(++shapeCounter)
    , m_lineColor(other.m_lineColor)
    , m_lineWidth(other.m_lineWidth)
    , m_dashStyle(other.m_dashStyle)
    , m_link(other.m_link)
    , m_pinned(other.m_pinned)
    , m_infiniteClone(other.m_infiniteClone)
    , m_restoreSize(-1, -1)
{
    registerWithImageProvider();
}

Shape::~Shape()
{
    unregisterFromImageProvider();
    delete m_quickItem;
    delete m_adornerItem;
}

ShapeHost *Shape::host() const
{
    return ToolOwner::hostOf(this);
}

Canvas *Shape::canvas() const
{
    ShapeHost *h = host();
    return h ? h->canvas() : nullptr;
}

// --- Defaults of the virtual operations -------------------------------------

void Shape::fixCloneReferences(PagePtr, Page *, ShapePtr) {}
void Shape::resolveReferences(ShapePtr, Page *, ArchiveContext *) {}
void Shape::addedToPage(ShapePtr) {}
void Shape::removedFromPage() {}
void Shape::paintContent(QPainter *) {}
void Shape::paintAdorner(QPainter *) {}
QRectF Shape::itemRect() const { return boundingRect(); }
void Shape::attachedToScene() {}
QQuickItem *Shape::adornerItem() const { return m_adornerItem; }
void Shape::moved() {}
void Shape::scaleWidthBy(double, double, double) {}
void Shape::scaleHeightBy(double, double, double) {}
void Shape::setSize(QSizeF) {}
double Shape::minimumWidth() const { return m_minimumWidth; }
double Shape::minimumHeight() const { return m_minimumHeight; }
void Shape::scaleContent(double, double) {}
std::optional<QList<ShapePtr>> Shape::erase(QVector<QPointF>, double) { return std::nullopt; }
bool Shape::acceptsStyle(bool) const { return false; }
QColor Shape::fillColor() const { return Qt::white; }
// Ignored by default, which lets loadLegacy() hand a fill to a shape that has none.
void Shape::setFillColor(QColor) {}
int Shape::alpha() const { return 255; }
void Shape::setAlpha(int) {}
double Shape::insertSize() const { return 160; }
bool Shape::needsOwnItem() const { return false; }
bool Shape::paintsOnAnyThread() const { return false; }
// Follows paintsOnAnyThread(), so a shape that overrides only that one gives the same answer here.
bool Shape::paintsOnAnyThreadOncePainted() const { return paintsOnAnyThread(); }
bool Shape::isActivityGroup() const { return false; }
void Shape::setLineStyle(int) {}
bool Shape::pinnedTap(QPointF, ShapePtr) { return false; }
bool Shape::activate(QPointF) { return true; }
ShapePtr Shape::takeChildAt(QPointF, ShapePtr) { return nullptr; }
ShapePtr Shape::childAt(QPointF) { return nullptr; }
QList<ShapePtr> Shape::innerShapes() const { return {}; }
QStringList Shape::keptEntryNames() const { return {}; }
int Shape::innerPlace(const Shape *) const { return 0; }
bool Shape::creatableByTap() const { return false; }
void Shape::wheel(double) {}
void Shape::doubleTapped(QPointF) { activateLink(); }
QPointF Shape::mapToLocal(QPointF point) const { return point; }
bool Shape::handlesTouchAt(QPointF) const { return false; }
QWidget *Shape::holdMenu(QPointF, QWidget *) { return nullptr; }
void Shape::addHoldMenuItems(QPointF, QList<MenuItem *> &) {}
bool Shape::isLocked() const { return m_pinned || m_fullScreen; }
bool Shape::flipsItself() const { return false; }
bool Shape::canFlip() const { return false; }
void Shape::paintAnnotationsInto(QPixmap &) {}
void Shape::clearAnnotations() {}
bool Shape::acceptsDrop(ShapePtr) { return false; }
void Shape::dragEnter(ShapePtr) {}
void Shape::dragMove(ShapePtr) {}
bool Shape::drop(ShapePtr) { return false; }
void Shape::dragLeave(ShapePtr) {}
void Shape::addedToCanvas() {}
void Shape::removedFromCanvas() {}
void Shape::activityStateChanged() {}
bool Shape::isActivityShape() const { return false; }
bool Shape::needsTagList() const { return false; }
void Shape::resetActivity() {}
bool Shape::canGoFullScreen() const { return true; }
bool Shape::canCrop() const { return true; }
bool Shape::groupsWithRecentStrokes() const { return false; }
// Only the pin counts here, unlike in isLocked(): a shape in full screen is locked but can still
// be arranged.
bool Shape::canArrange() const { return !m_pinned; }
bool Shape::takesFocusedPan(ShapePtr) { return false; }
ShapePtr Shape::ownerShape() const { return nullptr; }
bool Shape::takesChildrenWhenLocked() const { return false; }
bool Shape::hasNoHoldMenu() const { return false; }
bool Shape::isScaleFixed() const { return false; }
bool Shape::isRotationFixed() const { return false; }
void Shape::pauseMedia() {}
bool Shape::fullScreenCovers() const { return true; }
bool Shape::isSyncSource() const { return false; }
QWidget *Shape::holdWidget() { return nullptr; }
bool Shape::scalesUniformlyInFullScreen() const { return true; }
bool Shape::usesLightFullScreenIcon() const { return false; }
void Shape::deselected() {}

void Shape::setPinned(bool pinned)
{
    // Only pinning touches the item's z; unpinning leaves the item at the z it has, and a shape
    // without an item just keeps the flag.
    m_pinned = pinned;
    if (pinned && m_quickItem)
        m_quickItem->setZ(-1000);
}

void Shape::setInfiniteClone(bool infiniteClone)
{
    const bool changed = infiniteClone != m_infiniteClone;
    m_infiniteClone = infiniteClone;
    if (changed)
        repaint();
}

// --- Line style ------------------------------------------------------------

void Shape::setLineColor(QColor color)
{
    // Keeps the present alpha and ignores that of `color`: opaque red set on a line with alpha 128
    // gives red with alpha 128. A caller that wants both changed calls setLineAlpha() as well.
    m_lineColor.setRgb(color.red(), color.green(), color.blue(), m_lineColor.alpha());
    update(true);
}

void Shape::setLineAlpha(int alpha)
{
    m_lineColor.setAlpha(alpha);
    update(true);
}

void Shape::setLineWidth(double width)
{
    m_lineWidth = width;
    if (m_quickItem)
        updateQuickItem(false);
    // A shape resting in the canvas's layers is repainted there too.
    update(true);
}

void Shape::scaleLineWidth(double factor)
{
    // Factors build on each other: a width of 4 scaled by 1.5 and then by 0.5 ends at 3. Without
    // an item only the number changes.
    m_lineWidth *= factor;
    if (m_quickItem)
        updateQuickItem(false);
}

void Shape::setDashStyle(int style)
{
    m_dashStyle = style;
    update(true);
}

// --- JSON --------------------------------------------------------------------

void Shape::save(QJsonObject &json, ArchiveContext *archive)
{
    json.insert(QStringLiteral("type"), typeName());
    if (!m_id.isEmpty())
        json.insert(QStringLiteral("id"), m_id);
    json.insert(QStringLiteral("dashStyle"), m_dashStyle);
    // Written as a signed number because load() reads it with toInt(), which cannot return values
    // above the int range. Opaque black, 0xFF000000, is stored as -16777216 and cast back to the
    // same bits.
    json.insert(QStringLiteral("lineColor"), static_cast<qint32>(m_lineColor.rgba()));
    json.insert(QStringLiteral("lineWidth"), m_lineWidth);
    json.insert(QStringLiteral("angle"), m_angle);
    json.insert(QStringLiteral("link"), m_link);
    json.insert(QStringLiteral("pinned"), m_pinned);
    json.insert(QStringLiteral("infiniteClone"), m_infiniteClone);
    json.insert(QStringLiteral("flipX"), m_flipX);
    json.insert(QStringLiteral("flipY"), m_flipY);
    // A string, since a JSON number is read as a double, which holds whole numbers exactly only up
    // to 2^53, and the stamp is read back as 64 bits.
    json.insert(QStringLiteral("timeStamp"), QString::number(m_timeStamp));
    json.insert(QStringLiteral("minWidth"), m_minimumWidth);
    json.insert(QStringLiteral("minHeight"), m_minimumHeight);
    // These keys exist only for a shape in full screen; load() takes the presence of "fullScreen"
    // as the sign to read the others.
    if (m_fullScreen) {
        json.insert(QStringLiteral("fullScreen"), true);
        json.insert(QStringLiteral("restoreAngle"), m_restoreAngle);
        json.insert(QStringLiteral("restoreScale"), m_restoreScale);
        json.insert(QStringLiteral("restoreX"), m_restorePosition.x());
        json.insert(QStringLiteral("restoreY"), m_restorePosition.y());
        if (!m_restoreSize.isEmpty()) {
            json.insert(QStringLiteral("restoreWidth"), m_restoreSize.width());
            json.insert(QStringLiteral("restoreHeight"), m_restoreSize.height());
        }
    }
}

// A missing key mostly resets its field to zero, false or empty rather than keeping the old value;
// the minimum sizes and the full-screen group are handled apart below. The pin flag is set
// directly, so an item that already exists keeps its z.
void Shape::load(const QJsonObject &json, ArchiveContext *archive)
{
    m_id = json.value(QStringLiteral("id")).toString();
    setDashStyle(json.value(QStringLiteral("dashStyle")).toInt());
    // fromRgba() keeps the alpha, which QColor's constructor from a QRgb would drop.
    m_lineColor = QColor::fromRgba(static_cast<QRgb>(json.value(QStringLiteral("lineColor")).toInt()));
    setLineWidth(json.value(QStringLiteral("lineWidth")).toDouble());
    m_angle = json.value(QStringLiteral("angle")).toDouble();
    m_link = json.value(QStringLiteral("link")).toString();
    m_pinned = json.value(QStringLiteral("pinned")).toBool();
    m_infiniteClone = json.value(QStringLiteral("infiniteClone")).toBool();
    m_flipX = json.value(QStringLiteral("flipX")).toBool();
    m_flipY = json.value(QStringLiteral("flipY")).toBool();
    bool ok = false;
    const quint64 stamp = json.value(QStringLiteral("timeStamp")).toString().toULongLong(&ok);
    m_timeStamp = ok ? stamp : 0;
    const double minWidth = json.value(QStringLiteral("minWidth")).toDouble();
    const double minHeight = json.value(QStringLiteral("minHeight")).toDouble();
    // A minimum that is missing, zero or negative becomes 15, so a loaded shape always has a
    // positive one.
    m_minimumWidth = minWidth > 0 ? minWidth : 15;
    m_minimumHeight = minHeight > 0 ? minHeight : 15;
    if (json.contains(QStringLiteral("fullScreen"))) {
        m_fullScreen = json.value(QStringLiteral("fullScreen")).toBool();
        m_restoreAngle = json.value(QStringLiteral("restoreAngle")).toDouble();
        m_restoreScale = json.value(QStringLiteral("restoreScale")).toDouble();
        m_restorePosition = QPointF(json.value(QStringLiteral("restoreX")).toDouble(),
                                    json.value(QStringLiteral("restoreY")).toDouble());
        // Testing the width alone is enough, as save() writes width and height together or not at
        // all.
        if (json.contains(QStringLiteral("restoreWidth")))
            m_restoreSize = QSizeF(json.value(QStringLiteral("restoreWidth")).toDouble(),
                                   json.value(QStringLiteral("restoreHeight")).toDouble());
    }
}

// Position, size, rotation, fill colour and font name are put into `item`, while pin state, line
// look, fill, alpha and link are set on the shape itself. Entries with an unknown prefix are
// passed over, and a number that does not parse reads as 0.
void Shape::loadLegacy(LegacyContentItem &item)
{
    const auto entries = [](const QString &text) {
        QStringList parts = text.split(QLatin1Char(';'));
        // Without trimming, the second entry of "Position=(10,20); Size=(300,200)" would begin
        // with a space and match no prefix. The empty part after a closing semicolon matches none
        // either.
        for (QString &part : parts)
            part = part.trimmed();
        return parts;
    };

    for (const QString &entry : entries(item.transform)) {
        if (entry.startsWith(QLatin1String("Position"))) {
            const QStringList p = legacyParts(entry, QStringLiteral("Position=("), QStringLiteral(")"));
            // With any other number of parts, `item` keeps the values it came with.
            if (p.size() == 2) {
                item.x = p[0].toDouble();
                item.y = p[1].toDouble();
            }
        } else if (entry.startsWith(QLatin1String("Size"))) {
            const QStringList p = legacyParts(entry, QStringLiteral("Size=("), QStringLiteral(")"));
            if (p.size() == 2) {
                item.width = p[0].toDouble();
                item.height = p[1].toDouble();
            }
        } else if (entry.startsWith(QLatin1String("Rotation"))) {
            QString rest = entry;
            rest.remove(QStringLiteral("Rotation="));
            item.rotation = rest.toDouble();
        } else if (entry.startsWith(QLatin1String("PinnedToLocation"))) {
            QString rest = entry;
            rest.remove(QStringLiteral("PinnedToLocation="));
            // Any value but "true", in whatever case, leaves the pin state as it is; "false" does
            // not unpin.
            if (rest.toLower() == QLatin1String("true"))
                setPinned(true);
        }
    }

    for (const QString &entry : entries(item.style)) {
        if (entry.startsWith(QLatin1String("FillColor"))) {
            const QStringList p = legacyParts(entry, QStringLiteral("FillColor=RGBA("), QStringLiteral(")"));
            if (p.size() == 4) {
                // Read as doubles and then cut to whole numbers, because toInt() would give 0 for
                // a text such as "255.0". The colour is made opaque, and the fourth number goes to
                // setAlpha() on its own.
                const QColor c(int(p[0].toDouble()), int(p[1].toDouble()), int(p[2].toDouble()), 255);
                item.fillColor = c;
                setFillColor(c);
                setAlpha(int(p[3].toDouble()));
            }
        } else if (entry.startsWith(QLatin1String("LineColor"))) {
            const QStringList p = legacyParts(entry, QStringLiteral("LineColor=RGBA("), QStringLiteral(")"));
            if (p.size() == 4) {
                // Two calls are needed, since setLineColor() ignores the 255 passed with the
                // colour. RGBA(255,0,0,128) gives red from the first and alpha 128 from the
                // second.
                setLineColor(QColor(int(p[0].toDouble()), int(p[1].toDouble()), int(p[2].toDouble()), 255));
                setLineAlpha(int(p[3].toDouble()));
            }
        } else if (entry.startsWith(QLatin1String("LineWidth"))) {
            QString rest = entry;
            rest.remove(QStringLiteral("LineWidth="));
            setLineWidth(rest.toDouble());
        } else if (entry.startsWith(QLatin1String("FontName"))) {
            QString rest = entry;
            rest.remove(QStringLiteral("FontName="));
            // The name is UTF-8 in Base64, an alphabet without semicolons, so no character of a
            // name can break the split into entries.
            item.fontName = QString::fromUtf8(QByteArray::fromBase64(rest.toLatin1()));
        }
    }

    for (const QString &entry : entries(item.extraParams)) {
        if (entry.startsWith(QLatin1String("Link"))) {
            QString rest = entry;
            rest.remove(QStringLiteral("Link="));
            // Page links in the older form are rewritten to the "page" scheme; other links stay as
            // they are.
            rest.replace(QStringLiteral("kelpa://whiteboard/page/"), QStringLiteral("page://"));
            m_link = rest;
        }
    }
}

// --- Undo records ------------------------------------------------------------

std::shared_ptr<ShapeState> Shape::captureState()
{
    auto state = std::make_shared<ShapeState>();
    state->angle = m_angle;
    // Scaling scales the line too: undoing a scale gives the width back.
    state->lineWidth = m_lineWidth;
    return state;
}

// `state` must not be null. Nothing here updates the item or asks for a repaint.
void Shape::restoreState(std::shared_ptr<ShapeState> state)
{
    m_angle = state->angle;
    // A negative width in the record leaves the present line width alone.
    if (state->lineWidth >= 0)
        m_lineWidth = state->lineWidth;
}

std::shared_ptr<StyleState> Shape::captureStyle()
{
    auto state = std::make_shared<StyleState>();
    state->lineColor = m_lineColor;
    state->lineWidth = m_lineWidth;
    state->dashStyle = m_dashStyle;
    return state;
}

void Shape::applyStyle(std::shared_ptr<StyleState> state)
{
    // rgb() leaves the alpha out, so colour and alpha are compared and set apart, as the setters
    // need. From opaque red to red with alpha 128, only setLineAlpha() runs.
    if (state->lineColor.rgb() != m_lineColor.rgb())
        setLineColor(QColor(state->lineColor.rgb()));
    if (state->lineColor.alpha() != m_lineColor.alpha())
        setLineAlpha(state->lineColor.alpha());
    if (state->lineWidth != m_lineWidth)
        setLineWidth(state->lineWidth);
    if (state->dashStyle != m_dashStyle)
        setDashStyle(state->dashStyle);
    // Runs even when no value differed, so an existing item is refreshed in either case.
    if (m_quickItem) {
        updateQuickItem(false);
        update(true);
    }
}

// Writes the values back exactly, alpha included, without going through the setters as
// applyStyle() does; `state` must not be null.
void Shape::restoreStyle(std::shared_ptr<StyleState> state)
{
    m_lineColor = state->lineColor;
    m_lineWidth = state->lineWidth;
    m_dashStyle = state->dashStyle;
    if (m_quickItem)
        update(true);
}
