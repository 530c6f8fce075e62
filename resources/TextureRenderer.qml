import QtQuick 2.0

// The item of one shape: shows the shape's texture from the image provider.
// Changing imageId makes the item load its picture again.
Image {
    property string imageId: "0"
    source: "image://PixmapProvider/" + imageId
    cache: false
}
