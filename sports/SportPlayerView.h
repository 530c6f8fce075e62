#pragma once

#include "ui/Dialog.h"

class QLabel;

/// The small panel a tap-and-hold on a sports player opens: the photo, the
/// shirt number and the name of the class group member the player stands
/// for. Deleted when closed. GUI thread.
class SportPlayerView : public Dialog
{
    Q_OBJECT

public:
    explicit SportPlayerView(QWidget *parent = nullptr);

    void setNumber(int number);
    void setPhoto(const QPixmap &photo);
    void setName(const QString &name);

private:
    QLabel *m_photo = nullptr;
    QLabel *m_number = nullptr;
    QLabel *m_name = nullptr;
};
