#pragma once

#include <QWidget>

class QLabel;

/// The small frameless, stay-on-top box that shows what a long lesson
/// operation does ("Saving lesson …") and how far it is, in percent.
///
/// updateAndRepaint() repaints at once and then lets the event loop run the
/// events that are waiting, so the box stays alive while the GUI thread is
/// busy reading or writing a lesson. Callers that use it must cope with
/// input arriving in the middle of their work. GUI thread only.
class Progress : public QWidget
{
    Q_OBJECT

public:
    explicit Progress(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    /// The percentage shown last.
    int value() const { return m_value; }

public slots:
    /// Shows `percentage` (clamped to 0 to 100).
    void update(int percentage);
    /// update(), then an immediate repaint and one pass over pending events.
    void updateAndRepaint(int percentage);

signals:
    /// After each pass over pending events of updateAndRepaint().
    void eventsProcessed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    int m_value = 0;
};
