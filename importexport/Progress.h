#pragma once

#include <QWidget>

namespace Ui {
class Progress;
}

/// The small frameless, stay-on-top panel of a long lesson operation: what it
/// does ("Saving lesson …"), a progress bar and the percentage ("57%").
/// Users make it without a parent, place it, set the message and connect a
/// progress signal to update() (work off the GUI thread) or
/// updateAndRepaint() (work that blocks the GUI thread). GUI thread only.
class Progress : public QWidget
{
    Q_OBJECT

public:
    explicit Progress(QWidget *parent = nullptr);
    ~Progress() override;

    void setText(const QString &text);
    QString text() const;
    /// The percentage shown.
    int value() const;

public slots:
    /// Shows `percentage`, clamped to 0 to 100.
    void update(int percentage);
    /// update(), then one pass over the pending events except user input, so
    /// that timers and queued calls go on while taps and keys wait for the
    /// blocking work to return; then an immediate repaint of the panel.
    void updateAndRepaint(int percentage);

signals:
    /// After each pass over pending events of updateAndRepaint().
    void eventsProcessed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::Progress *ui;
};
