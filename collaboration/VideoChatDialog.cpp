/*
 * Hosts the chat page in a window and carries calls and messages between the call flow and the
 * page. Requests go to the QML root item as invoked methods; whenLoaded() holds them back while
 * the page is loading. The page's words arrive in notifiedByHtml(), which updates the connection
 * state and emits signals. Without a root item the requests have no effect and the state queries
 * answer false.
 */
#include "collaboration/VideoChatDialog.h"

#include "collaboration/CallTimers.h"
#include "collaboration/VideoChatPage.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

void VideoChatDialog::Ui::setupUi(Dialog *dialog)
{
    dialog->setObjectName(QStringLiteral("VideoChatDialog"));
    dialog->resize(800, 600);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    chatWidget = new QQuickWidget(dialog);
    chatWidget->setObjectName(QStringLiteral("chatWidget"));
    // The root item follows the widget's size, so resizing the window resizes the page.
    chatWidget->setResizeMode(QQuickWidget::SizeRootObjectToView);
    verticalLayout->addWidget(chatWidget);
    retranslateUi(dialog);
}

void VideoChatDialog::Ui::retranslateUi(Dialog *dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("VideoChatDialog", "Dialog"));
}

VideoChatDialog::VideoChatDialog(QWidget *parent)
    : Dialog(parent)
    , ui(std::make_unique<Ui>())
{
    ui->setupUi(this);
    setupDialog();
    // The item comes up without an address and is given the page right away,
    // so the view never loads anything else.
    ui->chatWidget->setSource(VideoChatPage::itemUrl());
    // Null when the QML could not be loaded; the methods using root test for that.
    root = ui->chatWidget->rootObject();
    if (root) {
        root->setProperty("pageUrl", VideoChatPage::pageUrl());
        connect(root, SIGNAL(notifyQt(QString)), this, SLOT(notifiedByHtml(QString)));
        VideoChatPage::routeOutsideLinks(root, this);
    }
}

VideoChatDialog::~VideoChatDialog() = default;

QQuickWidget *VideoChatDialog::chatWidget() const
{
    return ui->chatWidget;
}

bool VideoChatDialog::isPageLoaded() const
{
    return root && root->property("pageLoaded").toBool();
}

// Waiting calls run in the order they were requested, since Qt calls slots in connection order: a
// login asked for before addToChat() also runs first. The method pointer is kept until then, so it
// must point to text that lives on, such as a literal.
void VideoChatDialog::whenLoaded(const char *method, qint64 id)
{
    if (isPageLoaded()) {
        // The id travels as text because a JavaScript number holds whole numbers exactly only up
        // to 2^53, less than a qint64 can carry.
        QMetaObject::invokeMethod(root, method, Q_ARG(QVariant, QVariant(QString::number(id))));
        return;
    }
    // One call at the first loadSucceeded: the context object goes with it.
    auto *context = new QObject;
    connect(this, &VideoChatDialog::loadSucceeded, context, [this, context, method, id] {
        // The captures are copied to locals because deleting the context removes this connection
        // and, with it, the lambda that holds them.
        VideoChatDialog *dialog = this;
        const char *name = method;
        const qint64 account = id;
        QObject *done = context;
        dialog->whenLoaded(name, account);
        delete done;
    });
    // A window deleted before its page loads takes the waiting calls along.
    connect(this, &QObject::destroyed, context, [context] { delete context; });
}

void VideoChatDialog::chatLogin(qint64 id)
{
    whenLoaded("login", id);
}

void VideoChatDialog::addToChat(qint64 id)
{
    whenLoaded("addToChat", id);
}

bool VideoChatDialog::chatLogout()
{
    // Comes before the load test, so camera and microphone are withdrawn even when there is no
    // page to log out.
    setMediaAllowed(false);
    if (!isPageLoaded())
        return false;
    QMetaObject::invokeMethod(root, "logout");
    return true;
}

void VideoChatDialog::setMediaAllowed(bool allowed)
{
    if (root)
        root->setProperty("mediaAllowed", allowed);
}

bool VideoChatDialog::isMediaAllowed() const
{
    return root && root->property("mediaAllowed").toBool();
}

bool VideoChatDialog::isPeerConnected() const
{
    return peerConnected;
}

void VideoChatDialog::notifiedByHtml(const QString &message)
{
    if (message == QLatin1String("loadSucceeded")) {
        emit loadSucceeded();
    } else if (message == QLatin1String("peerjs_connected")) {
        // Set before the signal, so a slot asking isPeerConnected() gets the new state.
        peerConnected = true;
        emit peerjsConnected();
    } else if (message == QLatin1String("peerjs_disconnected")) {
        peerConnected = false;
        emit peerjsDisconnected();
    } else if (message == QLatin1String("disconnect")) {
        reject();
    } else if (message == QLatin1String("connect")) {
        emit requestContactList();
    } else if (message == QLatin1String("loggedOut")) {
        CallTimers::start(deleteDelayMs, this, [this] { deleteLater(); });
    }
}
