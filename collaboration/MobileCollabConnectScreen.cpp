/*
 * Paints the joining page from scratch on each paint event: either the listen error alone, or the
 * QR code with the address and PIN beside it. The sizes derive from the widget's height through
 * codeSquare and textColumn, so code and text keep their places relative to each other.
 */
#include "collaboration/MobileCollabConnectScreen.h"

#include "collaboration/MobileCollaboration.h"
#include "collaboration/WebServer.h"

#include <QPainter>

#include <qrcodegen/qrcodegen.hpp>

MobileCollabConnectScreen::MobileCollabConnectScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MobileCollabConnectScreen"));
    setAttribute(Qt::WA_DeleteOnClose);
    // With this widget as context, the connection ends when the page is deleted, so the lambda
    // cannot run on a dead object.
    if (MobileCollaboration *service = MobileCollaboration::instance())
        connect(service, &MobileCollaboration::listening, this, [this] { update(); });
}

QString MobileCollabConnectScreen::errorText()
{
    // A port above 0 wins over a stored error, so an earlier failure is not shown once the server
    // listens.
    if (WebServer::port() > 0 || WebServer::listenError().isEmpty())
        return QString();
    return tr("Phones cannot join: the board cannot listen on %1 (%2).")
        .arg(WebServer::address(), WebServer::listenError());
}

QString MobileCollabConnectScreen::webAddress()
{
    return QStringLiteral("http://%1:%2").arg(WebServer::address()).arg(WebServer::port());
}

QString MobileCollabConnectScreen::urlText()
{
    return QStringLiteral("URL: %1").arg(webAddress());
}

QString MobileCollabConnectScreen::pinText()
{
    const MobileCollaboration *service = MobileCollaboration::instance();
    return QStringLiteral("PIN: %1").arg(service ? service->pin() : 0);
}

QRect MobileCollabConnectScreen::codeSquare(int height)
{
    // For a height of 1080 the square is 771 px wide at (77, 154).
    const int side = height * 5 / 7;
    return QRect(height / 14, height / 7, side, side);
}

int MobileCollabConnectScreen::textColumn(int height)
{
    // For a height of 1080 this gives 771 + 77 + 66 = 914, which is 66 px right of the square's
    // edge at 848.
    return height * 5 / 7 + height / 14 + 66;
}

void MobileCollabConnectScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int h = height();
    const int w = width();
    painter.fillRect(rect(), Qt::white);

    const QString error = errorText();
    if (!error.isEmpty()) {
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        QFont font(QStringLiteral("Lato Semibold"));
        font.setPointSize(32);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(rect().adjusted(h / 14, h / 7, -h / 14, -h / 7), Qt::AlignCenter | Qt::TextWordWrap, error);
        return;
    }

    const QRect square = codeSquare(h);
    const QByteArray text = webAddress().toUtf8();
    const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(text.constData(), qrcodegen::QrCode::Ecc::LOW);
    // At least 1, so that the division below cannot fail on an empty code.
    const int n = code.getSize() > 0 ? code.getSize() : 1;
    // The 2 extra modules leave a margin of one module on each side: 25 modules in 771 px give 771
    // / 27, about 28.6 px each.
    const qreal module = qreal(qMin(square.width(), square.height())) / (n + 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < code.getSize(); ++y) {
        for (int x = 0; x < code.getSize(); ++x) {
            if (code.getModule(x, y))
                painter.drawRect(QRectF(square.left() + (x + 1) * module, square.top() + (y + 1) * module, module, module));
        }
    }

    // Smoothing is turned on only after the code is drawn; with fractional module sizes it would
    // leave pale seams between neighbouring black squares.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    QFont font(QStringLiteral("Lato Semibold"));
    font.setPointSize(32);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int x0 = textColumn(h);
    // The two lines stand 33 px either side of the middle: at height 1080 the address ends at 507
    // and the PIN starts at 573.
    painter.drawText(QRect(x0, 0, w - x0, h / 2 - 33), Qt::AlignBottom | Qt::AlignLeft, urlText());
    painter.drawText(QRect(x0, h / 2 + 33, w - x0, h / 2 - 33), Qt::AlignTop | Qt::AlignLeft, pinText());
}

void MobileCollabConnectScreen::mouseReleaseEvent(QMouseEvent *)
{
    // Sent before close(), which leads to the deletion of the page.
    emit closing();
    close();
}
