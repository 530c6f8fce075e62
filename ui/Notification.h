#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

/// A short, self-removing line of text in the top-right corner of its parent:
/// undo and redo texts, small confirmations and small failures.
///
/// Usage: `(new Notification(text, window))->showFor(2000);` the caller keeps
/// no pointer. The notification paints no background, lets pointer input
/// through to the widgets under it, closes itself when its time is up and is
/// then deleted (Qt::WA_DeleteOnClose). Its life is measured with Clock, so
/// tests move a ManualClock instead of sleeping. GUI thread only.
class Notification : public QWidget
{
    Q_OBJECT

public:
    /// A hidden child of `parent`; `isError` paints the text red, else blue.
    Notification(const QString &text, QWidget *parent, bool isError = false);

    /// Places the notification (with a widget parent: a band 570 x 100 px at
    /// the parent's top whose right edge is 30 px inside the parent's), shows
    /// it and closes it after `milliseconds`.
    void showFor(int milliseconds);

    QString text() const { return m_text; }
    bool isError() const { return m_isError; }

    /// Clock time (ms) at which the notification closes; -1 before showFor().
    qint64 closeAtMs() const { return m_closeAtMs; }

    /// Closes the notification when Clock says its time is up, otherwise
    /// waits for the rest. Called by the life timer.
    void expireIfDue();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_isError;
    qint64 m_closeAtMs = -1;
    QTimer m_lifeTimer;
};
