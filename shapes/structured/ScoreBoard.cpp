/*
 * Draws a gradient panel with three lines of counts. The numbers come in through setCounts, which
 * the score setter installed at the end calls; it stores them and asks for a new rendering, and
 * painting only reads them. Both ways of painting, paintContent for a quick item and paint without
 * one or during an export, end in paintPanel.
 */
#include "shapes/structured/ScoreBoard.h"

#include "canvas/ActivityShapes.h"
#include "document/ShapeFactory.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

ScoreBoard::ScoreBoard(QObject *parent)
    : FramedShape(parent)
{
}

ScoreBoard::ScoreBoard(const ScoreBoard &other)
    : FramedShape(other)
{
}

void ScoreBoard::finish(std::shared_ptr<Tool> self)
{
    // Each side is judged alone, so a wide but flat drag keeps its width and gets only the default
    // height, 3 * 50 + 2 * 12 + 2 * 3 = 180.
    const QRectF b = boundingRect();
    QSizeF size = b.size();
    if (size.width() < controlButtonSize())
        size.setWidth(defaultWidth);
    if (size.height() < controlButtonSize())
        size.setHeight(defaultHeight);
    if (size != b.size())
        setBoundingRect(QRectF(b.topLeft(), size));
    FramedShape::finish(self);
}

ShapePtr ScoreBoard::clone(bool)
{
    return std::make_shared<ScoreBoard>(*this);
}

void ScoreBoard::setCounts(int total, int correct, int wrong)
{
    m_total = total;
    m_correct = correct;
    m_wrong = wrong;
    update(true);
}

QString ScoreBoard::typeName() const
{
    return QStringLiteral("scoreBoard");
}

bool ScoreBoard::creatableByTap() const
{
    return true;
}

QRectF ScoreBoard::itemRect() const
{
    const double w = lineWidth();
    return boundingRect().adjusted(-w, -w, w, w);
}

QRect ScoreBoard::lineRect(const QRectF &r, int row)
{
    // Lines follow each other at 50 + 3: in a panel with its top at 100 they start at 112, 165 and
    // 218. The last ends at 268, which leaves the 12 margin in a panel of the default height.
    const double y = r.top() + margin + row * (rowHeight + spacing);
    return QRect(int(r.x() + margin), int(y), int(r.width() - 2 * margin), int(rowHeight));
}

void ScoreBoard::paintPanel(QPainter *painter)
{
    const QRectF r = boundingRect();
    painter->setFont(QFont(QStringLiteral("Lato Semibold"), 14));
    QLinearGradient background(r.topLeft(), r.bottomRight());
    background.setColorAt(0, QColor(QStringLiteral("#CADADA")));
    background.setColorAt(1, QColor(QStringLiteral("#A1B1B1")));
    painter->fillRect(r, background);

    const QString lines[3] = {tr("%1 total questions").arg(m_total), tr("%1 correct answers").arg(m_correct),
                              tr("%1 wrong answers").arg(m_wrong)};
    for (int row = 0; row < 3; ++row) {
        QRect line = lineRect(r, row);
        QLinearGradient fill(line.topLeft(), line.bottomRight());
        fill.setColorAt(0, QColor(QStringLiteral("#DFE9E9")));
        fill.setColorAt(1, QColor(QStringLiteral("#D0D8D9")));
        painter->fillRect(line, fill);
        line.setLeft(line.left() + int(margin));
        painter->setPen(QColor(Qt::black));
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, lines[row]);
    }
}

void ScoreBoard::paintContent(QPainter *painter)
{
    painter->setRenderHints(QPainter::Antialiasing);
    paintPanel(painter);
}

void ScoreBoard::paint(QPainter *painter)
{
    // A quick item already shows the panel through paintContent, so drawing here as well would
    // paint it twice. The rotation is applied only on this path.
    if (!hasQuickItem() || isExporting()) {
        const QRectF b = boundingRect();
        painter->save();
        if (angle() != 0)
            rotatePainter(painter, angle(), b.center().x(), b.center().y());
        paintPanel(painter);
        painter->restore();
    }
    Shape::paint(painter);
}

namespace {
[[maybe_unused]] const bool scoreSetterInstalled = [] {
    ActivityShapes::setScoreSetter([](Shape &shape, int total, int correct, int wrong) {
        // The cast is unchecked, so the caller must pass a ScoreBoard.
        static_cast<ScoreBoard &>(shape).setCounts(total, correct, wrong);
    });
    return true;
}();
[[maybe_unused]] const ShapeFactory::Registration scoreBoardRegistration(QStringLiteral("scoreBoard"), [](QObject *p) -> ShapePtr {
    return std::make_shared<ScoreBoard>(p);
});
} // namespace
