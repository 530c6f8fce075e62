/*
 * Builds the dialog, fills its strip with small pictures read in parallel, and reports a choice by
 * signal. The strip holds only reduced pictures, so a click goes back to the file and decodes it
 * whole. What ties the two together is the position: row i of the model belongs to entry i of
 * m_files.
 */
#include "canvas/BackgroundDialog.h"

#include "document/PictureDecoding.h"
#include "ui/ColorSpectrum.h"
#include "ui/DraggableListView.h"
#include "ui/ImageViewDelegate.h"
#include "ui/RoundedScrollbar.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentMap>

namespace {

BackgroundDialog::FileChooser &fileChooser()
{
    static BackgroundDialog::FileChooser chooser;
    return chooser;
}

/// The whole picture of `path`, or null for a non-picture or one whose header
/// declares more than the decoding limits.
QPixmap readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QPixmap::fromImage(decodePictureToFit(&file, QSize()));
}

/// The size of a strip cell's picture.
const QSize kCellPicture(140, 105);

/// The picture of `path` read at the cell's size (not whole), or null. Runs
/// on any thread.
QImage readScaled(const QString &path)
{
    QImageReader reader(path);
    // The size is asked for before any pixels are decoded, so an oversized picture is refused
    // without allocating memory for it; an invalid size also covers files that are no picture.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide
        || qint64(declared.width()) * declared.height() > kMaxPicturePixels)
        return {};
    // Must be set before read(). The proportions are not kept: a 4000x2000 picture is squeezed
    // into 140x105.
    reader.setScaledSize(kCellPicture);
    return reader.read();
}

QSpacerItem *verticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

} // namespace

void BackgroundDialog::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

BackgroundDialog::BackgroundDialog(QWidget *parent, const QString &folder)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("BackgroundDialog"));
    resize(657, 512);
    setWindowTitle(tr("Background"));

    auto *verticalLayout = new QVBoxLayout(this);
    m_strip = new DraggableListView(this);
    m_strip->setObjectName(QStringLiteral("predefinedImages"));
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setFrameShadow(QFrame::Plain);
    verticalLayout->addWidget(m_strip);
    auto *horizontalLayout = new QHBoxLayout;
    m_colorWheel = new ColorSpectrum(this);
    m_colorWheel->setObjectName(QStringLiteral("colorWheel"));
    m_colorWheel->setMinimumSize(240, 240);
    horizontalLayout->addWidget(m_colorWheel);
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(32, 0, 32, 0);
    // The three expanding spacers share the spare height, which keeps the two groups of controls
    // apart and away from the edges.
    buttons->addItem(verticalSpacer());
    m_chooseImageBtn = new QPushButton(tr("Choose image..."), this);
    m_chooseImageBtn->setObjectName(QStringLiteral("chooseImageBtn"));
    buttons->addWidget(m_chooseImageBtn);
    m_allPagesCheck = new QCheckBox(tr("Apply to all pages"), this);
    m_allPagesCheck->setObjectName(QStringLiteral("allPagesCheck"));
    buttons->addWidget(m_allPagesCheck);
    buttons->addItem(verticalSpacer());
    m_okBtn = new QPushButton(tr("OK"), this);
    m_okBtn->setObjectName(QStringLiteral("okBtn"));
    buttons->addWidget(m_okBtn);
    buttons->addItem(verticalSpacer());
    horizontalLayout->addLayout(buttons);
    verticalLayout->addLayout(horizontalLayout);

    setupDialog();
    // The view takes ownership of the scroll bar, hence no parent here.
    m_strip->setHorizontalScrollBar(new RoundedScrollbar(Qt::Horizontal, nullptr));

    m_model = new QStandardItemModel(0, 1, this);
    // The model must exist by now, and it is filled before the view gets it, so the view need not
    // follow each added row.
    fillStrip(folder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/backgrounds") : folder);
    m_strip->setModel(m_model);
    m_strip->setViewMode(QListView::IconMode);
    m_strip->setFlow(QListView::LeftToRight);
    m_strip->setWrapping(false);
    m_strip->setMovement(QListView::Static);
    m_strip->setSelectionMode(QAbstractItemView::NoSelection);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Starting sizes only; resizeEvent() replaces both from the strip's real height.
    m_strip->setIconSize(QSize(120, 80));
    m_strip->setGridSize(QSize(140, 110));
    m_strip->setItemDelegate(new ImageViewDelegate(m_strip, Qt::IgnoreAspectRatio));

    connect(m_strip, &QAbstractItemView::clicked, this, &BackgroundDialog::imageClicked);
    connect(m_chooseImageBtn, &QPushButton::clicked, this, &BackgroundDialog::chooseImage);
    connect(m_colorWheel, &ColorSpectrum::colorChanged, this, &BackgroundDialog::colorChanged);
    connect(m_okBtn, &QPushButton::clicked, this, &QDialog::accept);
}

BackgroundDialog::~BackgroundDialog() = default;

void BackgroundDialog::fillStrip(const QString &folder)
{
    const QDir dir(folder);
    // Without the folder the strip stays empty, while the file button and the wheel still work.
    if (!dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &entry : entries)
        m_files << entry.absoluteFilePath();
    // Decoding dominates (a folder of large photos): the pictures are read
    // side by side on the pool's threads; pixmaps are made here.
    const QVector<QImage> pictures = QtConcurrent::blockingMapped<QVector<QImage>>(m_files, readScaled);
    // Each file gets a row, even when its picture is null; skipping one would shift the later rows
    // against m_files and a click would load the wrong file.
    for (const QImage &picture : pictures) {
        auto *item = new QStandardItem;
        // A non-picture keeps an empty cell.
        item->setData(QPixmap::fromImage(picture), Qt::DecorationRole);
        item->setEditable(false);
        m_model->appendRow(item);
    }
}

void BackgroundDialog::setColor(const QColor &color)
{
    m_colorWheel->assignColor(color);
    m_colorWheel->update();
}

bool BackgroundDialog::allPagesChecked() const
{
    return m_allPagesCheck->isChecked();
}

void BackgroundDialog::imageClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= m_files.size())
        return;
    const QPixmap picture = readWhole(m_files.at(index.row()));
    // A file that cannot be read or decoded gives a null picture, so clicking an empty cell
    // reports nothing.
    if (!picture.isNull())
        emit imageSelected(picture);
}

void BackgroundDialog::chooseImage()
{
    const FileChooser &chooser = fileChooser();
    // With no chooser installed the path is empty, which is handled like a cancelled choice.
    const QString path = chooser ? chooser() : QString();
    if (path.isEmpty())
        return;
    const QPixmap picture = readWhole(path);
    if (!picture.isNull())
        emit imageSelected(picture);
}

void BackgroundDialog::resizeEvent(QResizeEvent *event)
{
    Dialog::resizeEvent(event);
    // The constructor calls resize() before it creates the strip, so the pointer can still be null
    // here.
    if (!m_strip)
        return;
    const int h = m_strip->height();
    // Cells are 4:3 and as high as the strip: a height of 150 gives 200x150. Multiplying first
    // matters, since 4 / 3 alone is 1 in integers.
    const QSize cell(h * 4 / 3, h);
    m_strip->setGridSize(cell);
    m_strip->setIconSize(cell);
    QFile sheet(QStringLiteral(":/scrollbars.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        m_strip->setStyleSheet(QString::fromUtf8(sheet.readAll()));
}
