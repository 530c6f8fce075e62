#pragma once

#include "ui/Dialog.h"

#include <QColor>
#include <QPixmap>
#include <QStringList>

#include <functional>

class ColorSpectrum;
class DraggableListView;
class QCheckBox;
class QModelIndex;
class QPushButton;
class QStandardItemModel;

/// The page background chooser: a strip of the pictures of the
/// "backgrounds" folder, any picture file, or a colour from the wheel, and
/// whether the choice is for all pages. It only reports choices
/// (imageSelected, colorChanged); the canvas applies them. GUI thread.
class BackgroundDialog : public Dialog
{
    Q_OBJECT

public:
    /// Picks a picture file for chooseImage(); an empty path when cancelled.
    /// The file browser lives above the canvas, so the lesson window installs it.
    using FileChooser = std::function<QString()>;
    static void setFileChooser(FileChooser chooser);

    /// Reads the pictures of `folder` (the "backgrounds" folder beside the
    /// program when empty).
    explicit BackgroundDialog(QWidget *parent = nullptr, const QString &folder = QString());
    ~BackgroundDialog() override;

    /// Shows `color` on the wheel without emitting colorChanged.
    void setColor(const QColor &color);
    bool allPagesChecked() const;

    /// The picture files shown, in strip order.
    QStringList files() const { return m_files; }
    QStandardItemModel *model() const { return m_model; }
    DraggableListView *strip() const { return m_strip; }
    ColorSpectrum *colorWheel() const { return m_colorWheel; }

signals:
    void imageSelected(QPixmap image);
    void colorChanged(QColor color);

public slots:
    /// Reports the clicked strip picture, read whole from its file.
    void imageClicked(const QModelIndex &index);
    void chooseImage();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillStrip(const QString &folder);

    DraggableListView *m_strip = nullptr;
    ColorSpectrum *m_colorWheel = nullptr;
    QPushButton *m_chooseImageBtn = nullptr;
    QCheckBox *m_allPagesCheck = nullptr;
    QPushButton *m_okBtn = nullptr;
    QStandardItemModel *m_model = nullptr;
    QStringList m_files;
};
