#include "sports/ColorListPicker.h"

#include "sports/ColorListView.h"

#include <QFrame>
#include <QVBoxLayout>

ColorListPicker::ColorListPicker(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ColorListPicker"));
    resize(400, 134);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_listView = new ColorListView(this);
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_listView->setFrameShape(QFrame::NoFrame);
    m_listView->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    layout->addWidget(m_listView);
    m_bar = new QFrame(this);
    m_bar->setObjectName(QStringLiteral("currentColor"));
    m_bar->setMinimumHeight(16);
    m_bar->setMaximumHeight(16);
    m_bar->setFrameShape(QFrame::StyledPanel);
    m_bar->setFrameShadow(QFrame::Raised);
    m_bar->setLineWidth(0);
    layout->addWidget(m_bar);
    connect(m_listView, &QAbstractItemView::clicked, this, &ColorListPicker::colorClicked);
    setCurrentColor(ColorListView::defaultColors().first());
}

void ColorListPicker::setCurrentColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_bar->setStyleSheet(QStringLiteral("background-color: %1;").arg(color.name()));
}

void ColorListPicker::colorClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= m_listView->colors().size())
        return;
    setCurrentColor(m_listView->colors().at(index.row()));
    emit colorChanged(m_color);
}
