#include "importexport/Progress.h"

#include "ui_Progress.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

Progress::Progress(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Progress)
{
    ui->setupUi(this);
    // A dialog window (below) so that it can belong to the window it reports
    // over.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The form's background belongs to the panel itself, not only its children.
    setAttribute(Qt::WA_StyledBackground);
}

Progress::~Progress()
{
    delete ui;
}

void Progress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Without a parent the panel is a window of its own; window managers keep
    // a focused full-screen board or start screen over such a window, however
    // much it asks to stay on top, but never over a dialog that belongs to it.
    QWindow *own = windowHandle();
    QWindow *owner = QGuiApplication::focusWindow();
    if (own && owner && owner != own && !own->transientParent())
        own->setTransientParent(owner);
}

void Progress::setText(const QString &text)
{
    ui->titleLbl->setText(text);
}

QString Progress::text() const
{
    return ui->titleLbl->text();
}

int Progress::value() const
{
    return ui->progressBar->value();
}

void Progress::update(int percentage)
{
    // A report outside the range (a negative count, a rounding overshoot)
    // never shows a finished bar for work that has not begun.
    const int value = std::clamp(percentage, 0, 100);
    ui->progressBar->setValue(value);
    ui->percentageLbl->setText(QStringLiteral("%1%").arg(value));
}

void Progress::updateAndRepaint(int percentage)
{
    update(percentage);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The taps and keys held back wait for the dispatcher's next wake-up;
    // without one they would come only with the next input after the work.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    repaint();
    emit eventsProcessed();
}
