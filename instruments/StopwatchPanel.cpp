/*
 * Builds the widgets for the stopwatch forms and moves minutes and seconds to and from the QML
 * wheels. configFrame() makes the empty QML view, loadWheels() fills it and returns the root item
 * that setWheels() and readWheels() take. Nothing is kept between calls, and a null root item is
 * accepted: setting then does nothing and reading gives 0 and 0.
 */
#include "instruments/StopwatchPanel.h"

#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QToolButton>
#include <QVBoxLayout>

QToolButton *StopwatchPanel::toolButton(QWidget *parent, const QString &name, const QString &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QStringLiteral("..."));
    button->setStyleSheet(QStringLiteral("border: none;"));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(20, 20));
    return button;
}

QToolButton *StopwatchPanel::alarmButton(QWidget *parent)
{
    // The empty icon is replaced by the two-state one below. Its On picture shows while the button
    // is checked; making the button checkable is left to the caller.
    auto *button = toolButton(parent, QStringLiteral("alarmSoundBtn"), QString());
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/svg/stopwatch_sound.svg"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/icons/svg/stopwatch_sound_highlight.svg"), QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    return button;
}

QFrame *StopwatchPanel::configFrame(QWidget *parent, QQuickWidget *&qml, QPushButton *&doneBtn)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("countDownConfig"));
    // The same 283 px as Stopwatch::configWidth, the width the dialog gains for this panel; change
    // both together.
    frame->setMinimumSize(283, 0);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *column = new QVBoxLayout(frame);
    column->setObjectName(QStringLiteral("verticalLayout_3"));
    QMargins margins = column->contentsMargins();
    margins.setTop(0);
    margins.setBottom(0);
    column->setContentsMargins(margins);
    qml = new QQuickWidget(frame);
    qml->setObjectName(QStringLiteral("qml"));
    qml->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    qml->setMinimumSize(0, 124);
    qml->setResizeMode(QQuickWidget::SizeRootObjectToView);
    column->addWidget(qml);
    column->addSpacing(6);
    doneBtn = new QPushButton(QObject::tr("Done"), frame);
    doneBtn->setObjectName(QStringLiteral("doneBtn"));
    doneBtn->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addWidget(doneBtn, 0, Qt::AlignHCenter);
    return frame;
}

QQuickItem *StopwatchPanel::loadWheels(QQuickWidget *qml)
{
    // A qrc source loads synchronously, so the root item can be asked for straight away.
    qml->setSource(QUrl(QStringLiteral("qrc:/AlarmTumbler.qml")));
    return qml->rootObject();
}

void StopwatchPanel::setWheels(QQuickItem *root, int minutes, int seconds)
{
    if (!root)
        return;
    QVariant ignored;
    // The function is looked up by name at run time, and an untyped QML function takes and returns
    // QVariant, hence the argument types. If nothing matches, the call fails and the wheels stay
    // as they are.
    QMetaObject::invokeMethod(root, "setTumbler", Q_RETURN_ARG(QVariant, ignored), Q_ARG(QVariant, minutes),
                              Q_ARG(QVariant, seconds));
}

void StopwatchPanel::readWheels(QQuickItem *root, int &minutes, int &seconds)
{
    minutes = 0;
    seconds = 0;
    if (!root)
        return;
    if (QObject *column = root->findChild<QObject *>(QStringLiteral("minutesTumbler")))
        minutes = column->property("currentIndex").toInt();
    if (QObject *column = root->findChild<QObject *>(QStringLiteral("secondsTumbler")))
        seconds = column->property("currentIndex").toInt();
    // An index of -1, meaning no current item, becomes 0, so callers get values from 0 to 59.
    minutes = qBound(0, minutes, 59);
    seconds = qBound(0, seconds, 59);
}
