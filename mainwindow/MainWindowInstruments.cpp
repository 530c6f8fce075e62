// The lesson window's instruments: making them by kind and by stored type
// name, opening and closing them, and the calculator's text on the page.

#include "mainwindow/MainWindow.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "instruments/AnalogClockTool.h"
#include "instruments/AnalogStopwatchTool.h"
#include "instruments/Calculator.h"
#include "instruments/DigitalClock.h"
#include "instruments/Stopwatch.h"
#include "instruments/TrafficLight.h"

#include <QPointer>

namespace {

/// Moves `widget` so that its centre is the centre of `window`'s rectangle.
void centreOver(QWidget *widget, const QWidget *window)
{
    // Uses the widget's size at the time of the call, so it has to be sized beforehand.
    const QPoint centre = window->rect().center();
    widget->move(centre.x() - widget->width() / 2, centre.y() - widget->height() / 2);
}

} // namespace

Document *MainWindow::document() const
{
    // Null while there is no canvas, so callers check the result before use.
    return m_canvas ? m_canvas->document() : nullptr;
}

Calculator *MainWindow::openCalculator() const
{
    return m_calculator.data();
}

// Turns a type name into a new instrument that is neither shown nor registered yet;
// toggleInstrument does both afterwards. Names not listed here go to createOverlay. The strings
// must match those the show methods pass and the ones desktopInstrumentWindows looks up.
Instrument *MainWindow::createInstrument(const QString &typeName)
{
    if (typeName == QLatin1String("calculator"))
        return createCalculator();
    if (typeName == QLatin1String("clock"))
        return createClock();
    if (typeName == QLatin1String("analogClock"))
        return createAnalogClock();
    if (typeName == QLatin1String("stopwatch"))
        return createStopwatch();
    if (typeName == QLatin1String("analogStopwatch"))
        return createAnalogStopwatch();
    if (typeName == QLatin1String("trafficLight"))
        return createTrafficLight();
    return createOverlay(typeName);
}

void MainWindow::installInstrumentFactory()
{
    // The factory is held outside the window and may be called after the window is gone; the
    // QPointer then makes it return null. Each call replaces the factory set before.
    QPointer<MainWindow> window(this);
    instrumentFactory() = [window](const QString &typeName) -> Instrument * {
        return window ? window->createInstrument(typeName) : nullptr;
    };
}

Calculator *MainWindow::createCalculator()
{
    // Built apart from makeDialogInstrument because the calculator also sends its text to the
    // page.
    auto *calculator = new Calculator(this);
    centreOver(calculator, this);
    connect(calculator, &QDialog::rejected, this, &MainWindow::instrumentRejected);
    connect(calculator, &Calculator::textToCanvas, this, &MainWindow::addCalcText);
    return calculator;
}

namespace {

/// Makes a dialog instrument of type T over `window`, centred, its close
/// button connected to the window's close handling.
template<typename T>
T *makeDialogInstrument(MainWindow *window)
{
    // T has to be both a QDialog and an Instrument: instrumentRejected finds the instrument
    // through sender() and ignores a sender that is not one.
    auto *instrument = new T(window);
    centreOver(instrument, window);
    QObject::connect(instrument, &QDialog::rejected, window, &MainWindow::instrumentRejected);
    return instrument;
}

} // namespace

DigitalClock *MainWindow::createClock()
{
    return makeDialogInstrument<DigitalClock>(this);
}

AnalogClockTool *MainWindow::createAnalogClock()
{
    return makeDialogInstrument<AnalogClockTool>(this);
}

Stopwatch *MainWindow::createStopwatch()
{
    return makeDialogInstrument<Stopwatch>(this);
}

AnalogStopwatchTool *MainWindow::createAnalogStopwatch()
{
    return makeDialogInstrument<AnalogStopwatchTool>(this);
}

TrafficLight *MainWindow::createTrafficLight()
{
    return makeDialogInstrument<TrafficLight>(this);
}

QWidget *MainWindow::openInstrument(const QString &typeName) const
{
    // Null for a type that is not open. The calculator opened by showCalculator is kept in
    // m_calculator, not in this map.
    return m_openInstruments.value(typeName).data();
}

void MainWindow::showDigitalClock()
{
    toggleInstrument(QStringLiteral("clock"));
}

void MainWindow::showAnalogClock()
{
    toggleInstrument(QStringLiteral("analogClock"));
}

void MainWindow::showDigitalStopwatch()
{
    toggleInstrument(QStringLiteral("stopwatch"));
}

void MainWindow::showAnalogStopwatch()
{
    toggleInstrument(QStringLiteral("analogStopwatch"));
}

void MainWindow::showTrafficLight()
{
    toggleInstrument(QStringLiteral("trafficLight"));
}

// The same command opens and closes: an instrument found under the type name is closed and
// deleted, otherwise one is made, shown and registered. Either way the lesson counts as modified.
void MainWindow::toggleInstrument(const QString &typeName)
{
    if (m_canvas)
        m_canvas->setModified(true);
    // take() removes the entry at once, so the map no longer names the widget while it is being
    // closed. An entry whose widget has already been deleted reads as null, and a new instrument
    // is made.
    if (QWidget *open = m_openInstruments.take(typeName)) {
        auto *instrument = dynamic_cast<Instrument *>(open);
        if (instrument) {
            // The list holds plain pointers, so the instrument must leave it before the delete
            // below.
            if (QList<Instrument *> *list = instrumentListFor(instrument))
                list->removeAll(instrument);
        }
        // Closing a dialog rejects it; that must not reach instrumentRejected.
        disconnect(open, nullptr, this, nullptr);
        open->close();
        delete open;
        refreshPopups();
        return;
    }
    Instrument *instrument = createInstrument(typeName);
    // Casting a null instrument gives null too, so a type name that produced nothing also ends
    // here.
    auto *widget = dynamic_cast<QWidget *>(instrument);
    if (!widget)
        return;
    widget->show();
    if (QList<Instrument *> *list = instrumentListFor(instrument))
        list->append(instrument);
    m_openInstruments.insert(typeName, widget);
    refreshPopups();
}

// Finds the list an instrument is stored in: that of the page now on the canvas if it is
// page-bound, otherwise that of the whole lesson. Returns null without a document or page, and
// callers then skip the list but still open or close the widget.
QList<Instrument *> *MainWindow::instrumentListFor(Instrument *instrument)
{
    Document *lesson = document();
    if (!lesson)
        return nullptr;
    if (!instrument->isPageBound())
        return &lesson->instruments();
    const PagePtr page = m_canvas->page();
    return page ? &page->instruments() : nullptr;
}

void MainWindow::showCalculator()
{
    if (m_canvas)
        m_canvas->setModified(true);
    // Follows toggleInstrument, but with m_calculator in place of the map entry.
    if (Calculator *open = m_calculator) {
        m_calculator = nullptr;
        // Must come before the delete, because the list lookup asks the instrument whether it is
        // page-bound.
        if (QList<Instrument *> *list = instrumentListFor(open))
            list->removeAll(open);
        // Closing a dialog rejects it; that must not reach instrumentRejected.
        disconnect(open, nullptr, this, nullptr);
        open->close();
        delete open;
        refreshPopups();
        return;
    }
    Calculator *calculator = createCalculator();
    calculator->show();
    if (QList<Instrument *> *list = instrumentListFor(calculator))
        list->append(calculator);
    m_calculator = calculator;
    refreshPopups();
}

void MainWindow::showDocumentInstruments()
{
    Document *lesson = document();
    if (!lesson)
        return;
    // Looping over a copy, so a change to the lesson's list while widgets are shown does not
    // disturb the loop. Page-bound instruments are not in this list.
    const QList<Instrument *> instruments = lesson->instruments();
    for (Instrument *instrument : instruments) {
        if (auto *widget = dynamic_cast<QWidget *>(instrument))
            widget->show();
        // Registers each one where the toggles look, so that the next command for its type closes
        // it instead of opening a second.
        if (auto *calculator = dynamic_cast<Calculator *>(instrument))
            m_calculator = calculator;
        else if (auto *widget = dynamic_cast<QWidget *>(instrument))
            m_openInstruments.insert(instrument->typeName(), widget);
    }
}

void MainWindow::instrumentRejected()
{
    // Relies on sender(), so it works only as a slot; called directly it finds no sender and
    // returns.
    auto *instrument = dynamic_cast<Instrument *>(sender());
    auto *widget = qobject_cast<QWidget *>(sender());
    if (!instrument || !widget)
        return;
    // Closed by its own control: the lesson no longer holds it, so closing
    // the lesson must ask to save.
    if (m_canvas)
        m_canvas->setModified(true);
    if (QList<Instrument *> *list = instrumentListFor(instrument))
        list->removeAll(instrument);
    // Compared by pointer, so that another calculator or another instrument of the same type stays
    // registered.
    if (widget == m_calculator)
        m_calculator = nullptr;
    if (m_openInstruments.value(instrument->typeName()) == widget)
        m_openInstruments.remove(instrument->typeName());
    // Deleted later, not here, since this runs inside a signal the widget is still emitting.
    widget->deleteLater();
    refreshPopups();
}
