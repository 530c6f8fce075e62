// The news page of the RSS reader: the column of subscribed feeds on the
// left (a strip across the top in portrait) and the entries of the current
// feed on the right. The reader supplies "rssFeeds" (its feed list),
// "newsModel" (the entries, see RssNewsModel), "favIconService" (the favicon
// lookup service's base address, empty without one) and "favIconRevision"
// (counts the site icons stored so far).
import QtQuick 2.15
import QtQuick.Window 2.15
import "rssnews"

Item {
    id: root

    // The address of the feed shown.
    property string currentFeed: ""
    readonly property bool loading: newsModel.loading
    readonly property bool portrait: Screen.primaryOrientation === Qt.PortraitOrientation
                                     || Screen.primaryOrientation === Qt.InvertedPortraitOrientation
    readonly property int columnSize: 190

    signal itemClicked(string title, string description, string url, string imageUrl)
    signal addItem()
    signal deleteItem(int index)

    // Makes the feed at index the current one in the feed column.
    function selectIndex(index) {
        feedList.currentIndex = index
        feedList.positionViewAtIndex(index, ListView.Contain)
    }

    function feedName(index) {
        return index >= 0 && index < rssFeeds.length ? rssFeeds[index].name : ""
    }

    Component.onCompleted: {
        if (currentFeed === "" && rssFeeds.length > 0)
            currentFeed = rssFeeds[0].feed
    }

    // The news list follows the current feed, and empties with the column.
    Binding {
        target: newsModel
        property: "feed"
        value: rssFeeds.length > 0 ? root.currentFeed : ""
    }

    Connections {
        target: newsModel
        function onLoaded() { newsList.positionViewAtBeginning() }
    }

    // The subscribed feeds.
    ListView {
        id: feedList
        objectName: "feedList"
        x: 0
        y: 0
        width: root.portrait ? root.width : root.columnSize
        height: root.portrait ? root.columnSize : root.height - buttons.height - 8
        orientation: root.portrait ? ListView.Horizontal : ListView.Vertical
        spacing: 3
        clip: true
        model: rssFeeds
        currentIndex: 0
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        delegate: FeedDelegate {
            current: ListView.isCurrentItem
            busy: root.loading
            feedName: modelData.name
            feedAddress: modelData.feed
            onTapped: {
                feedList.currentIndex = index
                if (modelData.feed === root.currentFeed)
                    newsModel.reload()
                else
                    root.currentFeed = modelData.feed
            }
        }
        ScrollIndicator {
            list: feedList
        }
    }

    // Add and remove, at the bottom-left of the column.
    Row {
        id: buttons
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.bottom: root.portrait ? undefined : parent.bottom
        anchors.top: root.portrait ? feedList.bottom : undefined
        anchors.bottomMargin: 4
        spacing: 4
        opacity: root.portrait && feedList.moving ? 0.2 : 1
        Behavior on opacity { NumberAnimation { duration: 300 } }
        IconButton {
            objectName: "addButton"
            source: "qrc:/icons/svg/page_add.svg"
            onTapped: root.addItem()
        }
        IconButton {
            objectName: "removeButton"
            source: "qrc:/icons/svg/page_remove.svg"
            enabled: rssFeeds.length > 0
            onTapped: root.deleteItem(feedList.currentIndex)
        }
    }

    // The current feed's entries.
    Item {
        id: news
        x: root.portrait ? 12 : root.columnSize + 12
        y: root.portrait ? root.columnSize + buttons.height + 8 : 0
        width: root.width - x - 4
        height: root.height - y

        Text {
            id: header
            objectName: "header"
            width: parent.width
            height: 44
            text: root.feedName(feedList.currentIndex)
            textFormat: Text.PlainText
            color: "white"
            font.bold: true
            font.pixelSize: 32
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        ListView {
            id: newsList
            objectName: "newsList"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            model: newsModel
            boundsBehavior: Flickable.StopAtBounds
            delegate: NewsDelegate {
                width: newsList.width
                onTapped: root.itemClicked(title, description, link, imageUrl)
            }
            ScrollIndicator {
                list: newsList
            }
        }

        Text {
            objectName: "emptyText"
            anchors.centerIn: newsList
            width: newsList.width - 40
            visible: !root.loading && newsList.count === 0 && rssFeeds.length > 0
            text: newsModel.failed ? qsTr("This feed could not be loaded.") : qsTr("This feed has no entries.")
            color: "lightGray"
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
