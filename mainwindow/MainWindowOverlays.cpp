// The lesson window's full-window overlays (curtain, spotlight, ruler) and
// the instrument windows that come and go with the shown page.

#include "mainwindow/MainWindow.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "instruments/CurtainOverlay.h"
#include "instruments/RulerOverlay.h"
#include "instruments/SpotlightOverlay.h"
#include "mainwindow/CommandBar.h"

Instrument *MainWindow::createOverlay(const QString &typeName)
{
    if (typeName == QLatin1String("curtain"))
        return createCurtain();
    if (typeName == QLatin1String("spotlight"))
        return createSpotlight();
    if (typeName == QLatin1String("ruler"))
        return createRuler();
    return nullptr;
}

CurtainOverlay *MainWindow::createCurtain()
{
    auto *curtain = new CurtainOverlay(this);
    curtain->setGeometry(rect());
    connect(curtain, &CurtainOverlay::closed, this, &MainWindow::curtainClosed);
    // Queued: closing the lesson may ask a question and delete the window,
    // which must not happen inside the curtain's own input handler.
    connect(curtain, &CurtainOverlay::requestClose, this, &MainWindow::homeClose, Qt::QueuedConnection);
    return curtain;
}

SpotlightOverlay *MainWindow::createSpotlight()
{
    auto *spotlight = new SpotlightOverlay(this);
    spotlight->setGeometry(rect());
    connect(spotlight, &SpotlightOverlay::closed, this, &MainWindow::spotlightClosed);
    connect(spotlight, &SpotlightOverlay::requestClose, this, &MainWindow::homeClose, Qt::QueuedConnection);
    return spotlight;
}

RulerOverlay *MainWindow::createRuler()
{
    auto *ruler = new RulerOverlay(this);
    ruler->setGeometry(rect());
    return ruler;
}

CurtainOverlay *MainWindow::openCurtain() const
{
    return m_curtain.data();
}

SpotlightOverlay *MainWindow::openSpotlight() const
{
    return m_spotlight.data();
}

RulerOverlay *MainWindow::openRuler() const
{
    return m_ruler.data();
}

void MainWindow::repaintCommandButtons()
{
    if (m_commandBar)
        m_commandBar->update();
    refreshPopups();
}

void MainWindow::showCurtain()
{
    if (m_canvas)
        m_canvas->setModified(true);
    CurtainOverlay *curtain = createCurtain();
    m_curtain = curtain;
    curtain->show();
    curtain->raise();
    if (QList<Instrument *> *list = instrumentListFor(curtain))
        list->append(curtain);
}

void MainWindow::showSpotlight()
{
    if (m_canvas)
        m_canvas->setModified(true);
    SpotlightOverlay *spotlight = createSpotlight();
    m_spotlight = spotlight;
    spotlight->show();
    spotlight->raise();
    if (QList<Instrument *> *list = instrumentListFor(spotlight))
        list->append(spotlight);
}

void MainWindow::unlistInstrument(Instrument *instrument)
{
    Document *lesson = document();
    if (!lesson)
        return;
    lesson->instruments().removeAll(instrument);
    for (const PagePtr &page : lesson->pages())
        page->instruments().removeAll(instrument);
}

void MainWindow::curtainClosed()
{
    // The curtain that closed, which need not be the last one opened.
    auto *curtain = qobject_cast<CurtainOverlay *>(sender());
    if (!curtain)
        curtain = m_curtain;
    if (curtain) {
        // Its page no longer holds it: the lesson has changed.
        if (m_canvas)
            m_canvas->setModified(true);
        unlistInstrument(curtain);
        curtain->deleteLater();
        if (m_curtain == curtain)
            m_curtain = nullptr;
    }
    repaintCommandButtons();
}

void MainWindow::spotlightClosed()
{
    auto *spotlight = qobject_cast<SpotlightOverlay *>(sender());
    if (!spotlight)
        spotlight = m_spotlight;
    if (spotlight) {
        // Its page no longer holds it: the lesson has changed.
        if (m_canvas)
            m_canvas->setModified(true);
        unlistInstrument(spotlight);
        spotlight->deleteLater();
        if (m_spotlight == spotlight)
            m_spotlight = nullptr;
    }
    repaintCommandButtons();
}

void MainWindow::showRuler()
{
    if (m_canvas)
        m_canvas->setModified(true);
    if (RulerOverlay *open = m_ruler) {
        m_ruler = nullptr;
        unlistInstrument(open);
        open->close();
        delete open;
    } else {
        RulerOverlay *ruler = createRuler();
        m_ruler = ruler;
        ruler->show();
        ruler->raise();
        // Listed with the shown page although it belongs to no page: that
        // is where lessons keep it.
        const PagePtr page = m_canvas ? m_canvas->page() : nullptr;
        if (page)
            page->instruments().append(ruler);
    }
    repaintCommandButtons();
}

void MainWindow::adoptListedRuler()
{
    Document *lesson = document();
    if (!lesson)
        return;
    QList<QList<Instrument *> *> lists;
    const PagePtr shown = m_canvas ? m_canvas->page() : nullptr;
    if (shown)
        lists.append(&shown->instruments());
    for (const PagePtr &page : lesson->pages()) {
        if (page != shown)
            lists.append(&page->instruments());
    }
    lists.append(&lesson->instruments());
    for (QList<Instrument *> *list : qAsConst(lists)) {
        const QList<Instrument *> instruments = *list;
        for (Instrument *instrument : instruments) {
            auto *ruler = dynamic_cast<RulerOverlay *>(instrument);
            if (!ruler)
                continue;
            if (!m_ruler)
                m_ruler = ruler;
            if (ruler == m_ruler) {
                ruler->show();
                ruler->raise();
                continue;
            }
            // A second ruler (older lessons could keep two): nothing could
            // close it, so it goes.
            list->removeAll(ruler);
            ruler->close();
            ruler->deleteLater();
        }
    }
}

// --- Instrument windows of the shown page ------------------------------------------------

void MainWindow::hidePageInstruments(const PagePtr &page)
{
    if (!page)
        return;
    for (Instrument *instrument : page->instruments()) {
        // The ruler is listed with a page but stays across page changes.
        if (!instrument || !instrument->isPageBound())
            continue;
        if (auto *widget = dynamic_cast<QWidget *>(instrument))
            widget->hide();
    }
    m_curtain = nullptr;
    m_spotlight = nullptr;
}

void MainWindow::showPageInstruments()
{
    const PagePtr page = m_canvas ? m_canvas->page() : nullptr;
    if (!page)
        return;
    for (Instrument *instrument : page->instruments()) {
        if (!instrument || !instrument->isPageBound())
            continue;
        if (auto *widget = dynamic_cast<QWidget *>(instrument)) {
            widget->show();
            widget->raise();
        }
        if (auto *curtain = dynamic_cast<CurtainOverlay *>(instrument))
            m_curtain = curtain;
        else if (auto *spotlight = dynamic_cast<SpotlightOverlay *>(instrument))
            m_spotlight = spotlight;
    }
    adoptListedRuler();
}
