/*
 * Builds a small panel with photo and number side by side and the name below. The constructor
 * fills the labels with placeholder texts, and each setter replaces one of them, so a value that
 * is not set leaves its placeholder visible.
 */
#include "sports/SportPlayerView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SportPlayerView::SportPlayerView(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("SportPlayerView"));
    resize(391, 314);
    setWindowTitle(tr("Form"));
    // The layout is installed on the dialog and the labels are its children, so Qt deletes them
    // together with it.
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_photo = new QLabel(tr("Photo"), this);
    m_photo->setObjectName(QStringLiteral("photoLbl"));
    m_photo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_number = new QLabel(tr("Number"), this);
    m_number->setObjectName(QStringLiteral("numberLbl"));
    m_number->setStyleSheet(QStringLiteral("font-size: 24pt;"));
    row->addWidget(m_photo);
    row->addWidget(m_number);
    layout->addLayout(row);
    m_name = new QLabel(tr("Name"), this);
    m_name->setObjectName(QStringLiteral("nameLbl"));
    m_name->setStyleSheet(QStringLiteral("font-size: 14pt;"));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    layout->addWidget(m_name);
    setupDialog();
}

void SportPlayerView::setNumber(int number)
{
    m_number->setText(QString::number(number));
}

void SportPlayerView::setPhoto(const QPixmap &photo)
{
    // The pixmap takes the place of the text and is shown in its own size, as the label does not
    // scale its contents.
    m_photo->setPixmap(photo);
}

void SportPlayerView::setName(const QString &name)
{
    m_name->setText(name);
}
