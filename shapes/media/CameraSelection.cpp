/*
 * Fills a combo box with the cameras once, at construction, so a device plugged in later does not
 * appear. The sound calls are paired with the object's lifetime, not with its being shown: muted
 * at construction, restored at destruction.
 */
#include "shapes/media/CameraSelection.h"

#include "shapes/media/Camera2.h"
#include "ui_CameraSelection.h"

CameraSelection::CameraSelection(QWidget *parent)
    : Dialog(parent)
    , m_ui(std::make_unique<Ui::CameraSelection>())
{
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setupDialog();
    const QList<CameraDevice> cameras = Camera2::availableCameras();
    for (const CameraDevice &camera : cameras) {
        if (camera.description == QLatin1String("screen-capture-recorder"))
            continue;
        m_ui->cameras->addItem(camera.description, camera.deviceName);
    }
    muteDefaultSound();
}

CameraSelection::~CameraSelection()
{
    restoreDefaultSound();
}

QString CameraSelection::selectedDeviceName() const
{
    // Without a current entry currentData gives an invalid QVariant, which toString turns into the
    // empty string.
    return m_ui->cameras->currentData(Qt::UserRole).toString();
}

QComboBox *CameraSelection::cameraList() const
{
    return m_ui->cameras;
}
