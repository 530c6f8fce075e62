#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class MainWindow;

/// Shows several lesson windows side by side. Each window joins with
/// joinSplitScreen; touching a passive window's canvas makes it the current
/// one (its command bar and frame shown, the previous one's hidden); a
/// window that closes or is minimised leaves. GUI thread only.
class SplitScreenWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SplitScreenWindow(const QList<MainWindow *> &windows, QWidget *parent = nullptr);

    QList<MainWindow *> windows() const;

public slots:
    void activate(MainWindow *window);
    void remove(MainWindow *window);

private:
    void layOut();

    QList<QPointer<MainWindow>> m_windows;
};
