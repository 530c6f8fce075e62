// The lesson window's page operations that go through the undo history:
// adding, removing and duplicating pages, moving to a page, undo and redo.
#include "mainwindow/MainWindow.h"

#include "app/FileTypes.h"
#include "canvas/BackgroundDialog.h"
#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/AddPageCommand.h"
#include "document/Document.h"
#include "document/Instrument.h"
#include "document/Page.h"
#include "document/PropertyCommand.h"
#include "document/Shape.h"
#include "document/RemovePageCommand.h"
#include "files/FileBrowser.h"
#include "mainwindow/IconOverlay.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/NavigationOverlay.h"
#include "mainwindow/PageBar.h"
#include "ui/ImageItem.h"
#include "mainwindow/BulletsWidget.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"

#include "app/Clock.h"

#include <algorithm>

#include <QEasingCurve>
#include <QIcon>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QPainter>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTimer>
#include <QLoggingCategory>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcPages, "kelpalumo.mainwindow.pages")

// The background dialog's "Choose image..." opens the file browser on pictures.
const struct BackgroundFileChooser {
    // Constructing this namespace-scope object registers the chooser during static initialisation,
    // so no window has to do it. The lambda's body, with its use of the services and the suffix
    // list, waits until the chooser is called.
    BackgroundFileChooser()
    {
        BackgroundDialog::setFileChooser([] {
            QStringList filters;
            for (const QString &suffix : imageSuffixes)
                filters << QStringLiteral("*.") + suffix;
            return LessonWindowServices::instance().choosePath(FileBrowser::LoadFile, QString(), QString(), filters).first;
        });
    }
} backgroundFileChooser;

} // namespace

Document *MainWindow::pageCommandDocument() const
{
    // The commands call back this window's page operations, which act on
    // its own lesson: another document on the canvas is left alone.
    Document *lesson = document();
    if (!lesson || lesson != PageOperations::document()) {
        qCInfo(lcPages) << "page command refused: the canvas does not show this window's lesson";
        return nullptr;
    }
    return lesson;
}

// Callers ask only after they have found the page in the lesson, so the user is not questioned
// about a page that is not there.
bool MainWindow::confirmPageRemoval()
{
    return LessonWindowServices::instance().askQuestion(tr("Delete Page"),
                                                        tr("Do you really want to delete this page?"), this);
}

void MainWindow::addPage()
{
    if (Document *lesson = pageCommandDocument())
        lesson->execute(std::make_shared<AddPageCommand>(this, nullptr));
}

void MainWindow::removePage()
{
    Document *lesson = pageCommandDocument();
    if (!lesson || !m_canvas)
        return;
    // The command for the shown page goes by index, whereas removePage_ passes the page itself. An
    // index below 0 means the page is not in the lesson, and the || then skips the question.
    const int index = lesson->indexOf(m_canvas->page());
    if (index < 0 || !confirmPageRemoval())
        return;
    lesson->execute(std::make_shared<RemovePageCommand>(index, this));
}

void MainWindow::removePage_(PagePtr page)
{
    Document *lesson = pageCommandDocument();
    if (!lesson || !page || lesson->indexOf(page) < 0) {
        qCInfo(lcPages) << "remove page: the page is not in the lesson";
        return;
    }
    if (!confirmPageRemoval())
        return;
    lesson->execute(std::make_shared<RemovePageCommand>(page, this));
}

void MainWindow::clonePage()
{
    if (m_canvas)
        clonePage_(m_canvas->page());
}

void MainWindow::clonePage_(PagePtr page)
{
    Document *lesson = pageCommandDocument();
    if (!lesson || !page || lesson->indexOf(page) < 0) {
        qCInfo(lcPages) << "duplicate page: the page is not in the lesson";
        return;
    }
    // The copy is made before the command exists, so a clone that comes back null leaves the
    // history untouched. addPage gives the same command a null page instead.
    PagePtr copy = page->clone();
    if (!copy)
        return;
    lesson->execute(std::make_shared<AddPageCommand>(this, copy));
}

void MainWindow::navigateTo(PagePtr page)
{
    Document *lesson = document();
    const int index = lesson && page ? lesson->indexOf(page) : -1;
    if (index < 0) {
        qCInfo(lcPages) << "navigate: the page is not in the lesson";
        return;
    }
    // Both tests are needed. If a page was inserted before the shown one, 2 may still be the
    // current index while the canvas holds a page that now sits at 3; asking for the page at 2
    // must then still change the page.
    if (index != m_currentPageIndex || (m_canvas && m_canvas->page() != page))
        changePage(index);
}

void MainWindow::editUndo()
{
    if (Document *lesson = document())
        lesson->undo();
}

void MainWindow::editRedo()
{
    if (Document *lesson = document())
        lesson->redo();
}

void MainWindow::openAddPageOverlay()
{
    if (!m_canvas || m_addPageOverlay)
        return;
    auto *overlay = new IconOverlay({QIcon(QStringLiteral(":/icons/svg/plusGreen.svg"))}, canvasAreaInWindow(), this);
    overlay->setGeometry(rect());
    connect(overlay, &IconOverlay::iconClicked, this, &MainWindow::addPage);
    m_addPageOverlay = overlay;
    overlay->show();
    overlay->raise();
}

IconOverlay *MainWindow::addPageOverlay() const
{
    return m_addPageOverlay;
}

// --- Links of shapes ----------------------------------------------------------------

QRect MainWindow::canvasAreaInWindow() const
{
    // linkToPage and selectPage do not check for a canvas, so the whole window stands in for it.
    // With a canvas, mapTo() needs an ancestor as its target, which is why a foreign canvas goes
    // through global coordinates.
    if (!m_canvas)
        return rect();
    // A canvas of another window (split screen) is no child of this one.
    const QPoint topLeft = isAncestorOf(m_canvas) ? m_canvas->mapTo(this, QPoint(0, 0))
                                                  : mapFromGlobal(m_canvas->mapToGlobal(QPoint(0, 0)));
    return QRect(topLeft, m_canvas->size());
}

void MainWindow::setShapeLink(const ShapePtr &shape, const QString &link, const QString &undoText,
                              const QString &redoText)
{
    Document *lesson = document();
    if (!lesson || !shape)
        return;
    // The command is built before the link changes and finished after, so that it can take the old
    // value first and the new one last. push() is used, not execute(), because the change has
    // already been made by then.
    auto command = std::make_shared<PropertyCommand>(shape, QStringLiteral("link"), undoText, redoText);
    shape->setLink(link);
    shape->update(false);
    command->finish();
    lesson->push(command);
}

void MainWindow::linkToPage(ShapePtr shape)
{
    Document *lesson = document();
    if (!lesson || !shape)
        return;
    auto *overlay = new NavigationOverlay(lesson, canvasAreaInWindow(), false, this);
    overlay->setGeometry(rect());
    // The overlay outlives this call, so the lesson may be gone when a page is picked; the
    // QPointer is then null and index becomes -1. The lambda's copy of shape keeps the shape alive
    // meanwhile.
    QPointer<Document> chosenIn(lesson);
    connect(overlay, &NavigationOverlay::navigate, this, [this, shape, chosenIn](PagePtr page) {
        const int index = chosenIn && page ? chosenIn->indexOf(page) : -1;
        if (index < 0)
            return;
        setShapeLink(shape, QStringLiteral("page://") + QString::number(index), tr("Link to Page undone"),
                     tr("Link to Page redone"));
    });
    overlay->show();
    overlay->raise();
}

void MainWindow::linkToFile(ShapePtr shape)
{
    if (!shape)
        return;
    const LessonWindowServices::ChosenPath chosen =
        LessonWindowServices::instance().choosePath(FileBrowser::LoadFile, QString(), QString(), {});
    // An empty path counts as no choice: the link stays as it was and no undo step is made.
    if (chosen.first.isEmpty())
        return;
    setShapeLink(shape, QStringLiteral("file://") + chosen.first, tr("Link to File undone"),
                 tr("Link to File redone"));
}

void MainWindow::linkToWebPage(ShapePtr shape)
{
    if (!shape)
        return;
    QString address;
    if (!LessonWindowServices::instance().enterWebAddress(&address))
        return;
    setShapeLink(shape, address, tr("Link to Web Page undone"), tr("Link to Web Page redone"));
}

// --- The page bar ---------------------------------------------------------------------

PageBar *MainWindow::pageBar() const
{
    return m_pageBar;
}

void MainWindow::showPageBar()
{
    Document *lesson = document();
    if (m_pageBar || !lesson)
        return;
    auto *bar = new PageBar(this);
    bar->setDocument(lesson);
    bar->setGeometry(0, 0, bar->width(), height());
    connect(bar, &PageBar::navigate, this, &MainWindow::navigateTo);
    connect(bar, &PageBar::addPage, this, &MainWindow::addPage);
    connect(bar, &PageBar::removePage, this, &MainWindow::removePage_);
    connect(bar, &PageBar::duplicatePage, this, &MainWindow::clonePage_);
    // QWidget::update has several overloads, so QOverload<>::of picks the one without arguments.
    // With the bar as receiver, Qt drops the connection when the bar is deleted, and a reopened
    // bar makes its own.
    connect(lesson, &Document::changed, bar, QOverload<>::of(&QWidget::update));
    m_pageBar = bar;
    if (m_canvas)
        bar->setCurrentPage(m_canvas->page());
    bar->show();
    bar->raise();
}

void MainWindow::closePageBar()
{
    if (!m_pageBar)
        return;
    // deleteLater() waits for the event loop, so the bar is hidden now. Clearing the pointer at
    // once lets togglePageBar open a new bar before the old one is destroyed.
    m_pageBar->hide();
    m_pageBar->deleteLater();
    m_pageBar = nullptr;
}

void MainWindow::togglePageBar()
{
    if (m_pageBar)
        closePageBar();
    else
        showPageBar();
}

void MainWindow::pagesReordered()
{
    Document *lesson = document();
    if (!lesson || !m_canvas)
        return;
    // The shown page stays on the canvas; only its number is looked up again. If the page at 0 was
    // moved behind two others, index is 2, and the window, the lesson, the bullets and the page
    // bar are brought into line without a call to changePage.
    const int index = lesson->indexOf(m_canvas->page());
    if (index < 0)
        return;
    m_currentPageIndex = index;
    lesson->setCurrentPage(index);
    if (m_bullets)
        m_bullets->setBullets(index, lesson->pageCount());
    if (m_pageBar)
        m_pageBar->setCurrentPage(m_canvas->page());
}

void MainWindow::selectPage()
{
    Document *lesson = document();
    if (!lesson)
        return;
    auto *overlay = new NavigationOverlay(lesson, canvasAreaInWindow(), true, this);
    overlay->setGeometry(rect());
    connect(overlay, &NavigationOverlay::navigate, this, &MainWindow::navigateTo);
    connect(overlay, &NavigationOverlay::addPage, this, &MainWindow::addPage);
    overlay->show();
    overlay->raise();
}

// --- Undo and redo buttons -------------------------------------------------------------

void MainWindow::noteUndoRedoChange()
{
    m_lastChangeMs = Clock::nowMs();
    if (!m_undoRedoTimer) {
        m_undoRedoTimer = new QTimer(this);
        m_undoRedoTimer->setSingleShot(true);
        connect(m_undoRedoTimer, &QTimer::timeout, this, &MainWindow::hideUndoRedo);
    }
    // start() on a running timer begins the full delay again, so the buttons dim only after a
    // pause in the changes. The single timer is created on first use and kept.
    m_undoRedoTimer->start(undoRedoHideDelayMs);
    if (m_undoRedoHidden)
        showUndoRedo();
    else
        fadeUndoRedo(1.0); // what can be undone or redone may have changed
}

void MainWindow::showUndoRedo()
{
    m_undoRedoHidden = false;
    fadeUndoRedo(1.0);
}

void MainWindow::hideUndoRedo()
{
    // The time is measured again here, so a call that comes early does not dim the buttons. With a
    // delay of 3000 ms and a last change 2990 ms ago, left is 10: the timer runs 10 ms more and
    // the buttons stay lit.
    const qint64 left = undoRedoHideDelayMs - (Clock::nowMs() - m_lastChangeMs);
    if (left > 0) {
        if (m_undoRedoTimer)
            m_undoRedoTimer->start(int(left));
        return;
    }
    m_undoRedoHidden = true;
    fadeUndoRedo(undoRedoDimOpacity);
}

void MainWindow::prepareNeighbourPages()
{
    if (!m_canvas)
        return;
    if (!m_neighbourPagesTimer) {
        m_neighbourPagesTimer = new QTimer(this);
        m_neighbourPagesTimer->setSingleShot(true);
        m_neighbourPagesTimer->setInterval(neighbourPagesDelayMs);
        connect(m_neighbourPagesTimer, &QTimer::timeout, this, [this] {
            const PagePtr shown = m_canvas ? m_canvas->page() : nullptr;
            // The next page first; input may come before the one before it.
            for (const int step : {1, -1}) {
                // Each neighbour gets its own zero timer, so waiting events can run between the
                // two. By then the page may have changed, hence the second check against shown
                // before any layers are prepared.
                QTimer::singleShot(0, this, [this, shown, step] {
                    Document *document = m_canvas ? m_canvas->document() : nullptr;
                    if (!document || !shown || m_canvas->page() != shown)
                        return;
                    const int index = document->indexOf(shown);
                    // On the first page index + step can be -1, and on the last it can equal the
                    // page count; the null test counts on pageAt() returning null for both.
                    if (const PagePtr neighbour = index < 0 ? nullptr : document->pageAt(index + step))
                        m_canvas->prepareRestingLayers(neighbour);
                });
            }
        });
    }
    // Every page change starts the wait again: quick swipes paint nothing ahead.
    m_neighbourPagesTimer->start();
}

QParallelAnimationGroup *MainWindow::undoRedoFade() const
{
    return m_undoRedoFade;
}

void MainWindow::fadeUndoRedo(double opacity)
{
    if (!m_commandBar)
        return;
    // Lit, a button shows whether the history holds a step for it: after a
    // new change Redo stays dim.
    const Document *lesson = document();
    CommandBarButton *const buttons[] = {m_commandBar->undoButton(), m_commandBar->redoButton()};
    const bool available[] = {lesson && lesson->canUndo(), lesson && lesson->canRedo()};
    double targets[2];
    bool arrived = true;
    for (int i = 0; i < 2; ++i) {
        // With a dim opacity of 0.3, a request for 1.0 gives 1.0 to a button with a step and 0.3
        // to one without. A request for the dim opacity gives 0.3 to both.
        targets[i] = available[i] ? opacity : std::min(opacity, undoRedoDimOpacity);
        // Where the button is heading: the running fade's end, else where it is.
        double heading = buttons[i]->opacity();
        // animationAt(i) belongs to buttons[i] because the loop below adds the animations in the
        // same order. Comparing with the fade's end, not the present opacity, lets repeated calls
        // leave a fitting fade undisturbed.
        if (m_undoRedoFade && m_undoRedoFade->state() == QAbstractAnimation::Running) {
            if (auto *running = qobject_cast<QPropertyAnimation *>(m_undoRedoFade->animationAt(i)))
                heading = running->endValue().toDouble();
        }
        arrived = arrived && qFuzzyCompare(heading, targets[i]);
    }
    if (arrived)
        return;
    // A change while the buttons dim lights them again from where they are,
    // rather than letting two fades pull at the same property.
    if (m_undoRedoFade)
        m_undoRedoFade->stop();
    auto *fade = new QParallelAnimationGroup(this);
    for (int i = 0; i < 2; ++i) {
        CommandBarButton *button = buttons[i];
        auto *animation = new QPropertyAnimation(button, "opacity", fade);
        animation->setStartValue(button->opacity());
        animation->setEndValue(targets[i]);
        animation->setDuration(undoRedoFadeMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        fade->addAnimation(animation);
    }
    m_undoRedoFade = fade;
    // The group deletes itself when it ends or is stopped, so the tests of m_undoRedoFade above
    // depend on that pointer becoming null with it.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- The animated page turn ------------------------------------------------------------

QParallelAnimationGroup *MainWindow::pageTurnAnimation() const
{
    return m_pageTurnAnimation;
}

void MainWindow::nextPageAnimated()
{
    QQuickItem *root = m_quickScene ? m_quickScene->rootObject() : nullptr;
    // A grab that is still held means a turn is being prepared, so a second call is dropped until
    // the handler below resets it.
    if (!root || !m_canvas || m_pageTurnGrab) {
        qCInfo(lcPages) << "page turn: nothing to grab";
        return;
    }
    // grabToImage() works asynchronously: the picture is there only at ready(), and the result
    // must be held until then. A null result means that no grab was started.
    m_pageTurnGrab = root->grabToImage();
    if (!m_pageTurnGrab) {
        qCInfo(lcPages) << "page turn: the scene could not be grabbed";
        return;
    }
    connect(m_pageTurnGrab.data(), &QQuickItemGrabResult::ready, this, [this] {
        // The image is taken out before reset(), which drops the window's hold on the result and
        // lets the next turn begin.
        const QImage items = m_pageTurnGrab ? m_pageTurnGrab->image() : QImage();
        m_pageTurnGrab.reset();
        // A failed grab leaves the page as it was.
        if (items.isNull()) {
            qCInfo(lcPages) << "page turn: the grab gave no picture";
            return;
        }
        // The page's colour is the scene's clear colour, which a grab of the
        // items leaves out: the snapshot gets it under the items, or the old
        // page would turn away as a transparent sheet.
        QImage snapshot(items.size(), QImage::Format_ARGB32_Premultiplied);
        // Both images need the same pixel ratio to line up at (0, 0): 1600 by 1200 pixels at ratio
        // 2 are 800 by 600 in painter units.
        snapshot.setDevicePixelRatio(items.devicePixelRatio());
        const QQuickWindow *scene = m_quickScene ? m_quickScene->quickWindow() : nullptr;
        snapshot.fill(scene ? scene->color() : QColor(Qt::transparent));
        {
            QPainter painter(&snapshot);
            painter.drawImage(QPointF(0, 0), items);
        }
        // The page changes first, and the snapshot of the old one is then laid over it, so the
        // turn uncovers the new page.
        nextPage();
        startPageTurn(snapshot);
    });
}

void MainWindow::startPageTurn(const QImage &snapshot)
{
    QQuickItem *root = m_quickScene ? m_quickScene->rootObject() : nullptr;
    if (!root || !m_canvas)
        return;
    auto *item = new ImageItem(QPixmap::fromImage(snapshot), snapshot.size());
    item->setParent(root);
    // setParent() settles who deletes the item and setParentItem() puts it in the scene; the one
    // does not do the other.
    item->setParentItem(root);
    item->setSize(m_canvas->size());
    item->setZ(19998);
    item->setTransformOrigin(QQuickItem::Center);

    auto *group = new QParallelAnimationGroup(this);
    const auto animate = [item, group](const char *property, const QVariant &from, const QVariant &to) {
        auto *animation = new QPropertyAnimation(item, property, group);
        animation->setDuration(pageTurnMs);
        // InCubic starts slowly: at half the time 0.5 cubed, or 0.125, of the way is done, so
        // opacity is 0.875, scale 0.8875 and rotation 45 degrees.
        animation->setEasingCurve(QEasingCurve::InCubic);
        animation->setStartValue(from);
        animation->setEndValue(to);
        group->addAnimation(animation);
    };
    animate("opacity", 1.0, 0.0);
    animate("scale", 1.0, 0.1);
    animate("rotation", 0.0, 360.0);
    connect(group, &QAbstractAnimation::finished, this, [item, group] {
        item->deleteLater();
        group->deleteLater();
    });
    m_pageTurnAnimation = group;
    group->start();
}
