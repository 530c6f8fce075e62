#include "online/RssReader.h"

RssReader::RssReader(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("RssReader"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(924, 576);
    setMinimumSize(924, 576);
    setupDialog();
}

RssReader::~RssReader() = default;
