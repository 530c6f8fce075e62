#pragma once

#include "ui/Dialog.h"

#include <QString>

#include <memory>

class QComboBox;
namespace Ui {
class CameraSelection;
}

/// The small modal dialog in which the user picks the capture device a
/// camera shape shows: every listed camera (Camera2::availableCameras) but
/// the "screen-capture-recorder" pseudo-device, its description as the text
/// and its device name as the item data; the first is current. Changes
/// nothing itself: the caller reads selectedDeviceName after an accepted
/// exec. GUI thread only.
class CameraSelection : public Dialog
{
    Q_OBJECT

public:
    explicit CameraSelection(QWidget *parent = nullptr);
    ~CameraSelection() override;

    /// The device name of the current entry; empty when the list is empty.
    QString selectedDeviceName() const;
    QComboBox *cameraList() const;

private:
    std::unique_ptr<Ui::CameraSelection> m_ui;
};
