import QtQuick 2.0
import QtWebEngine 1.8
import QtWebChannel 1.0

// Hosts the video chat web page. The program calls login, logout and
// addToChat; everything the page (or this item) has to tell the program
// leaves through notifyQt. The view stays on the chat page's origin: a link
// elsewhere is not followed (the page's channel never reaches another site)
// but handed to the program through linkOutside, which opens it outside by
// the rules for links. Without a page address it shows that video chat is
// not set up and loads nothing.
Item {
    id: root

    property bool pageLoaded: false
    // Set by the program when the item is made (empty: no page is set up).
    property url pageUrl
    readonly property bool hasPage: pageUrl.toString() !== ""
    // Set by the program only while a call the user started or accepted is
    // set up or running: camera and microphone are refused otherwise.
    property bool mediaAllowed: false
    // Set by logout: the view is blanked and the channel already gone.
    property bool leaving: false

    signal notifyQt(string message)
    // A link the person followed that leads away from the chat page.
    signal linkOutside(string address)

    // An account id as the decimal text the page's functions take; anything
    // else never reaches the page's script.
    function idText(userId) {
        var text = String(userId)
        if (/^-?[0-9]+$/.test(text))
            return text
        console.warn("VideoChat: not an account id: " + text)
        return ""
    }

    function login(userId) {
        var id = idText(userId)
        if (id !== "")
            webView.runJavaScript("chatLogin('" + id + "')")
    }

    function logout() {
        webView.runJavaScript("chatLogout()", function(result) {
            root.notifyQt("loggedOut")
            webView.webChannel = null
            root.leaving = true
            webView.loadHtml("", "")
        })
    }

    function addToChat(userId) {
        var id = idText(userId)
        if (id !== "")
            webView.runJavaScript("addToChat('" + id + "')")
    }

    // Scheme, host and port of an address, for comparing origins.
    function originOf(address) {
        var text = address.toString()
        var match = /^([a-zA-Z][a-zA-Z0-9+.-]*:\/\/[^\/?#]*)/.exec(text)
        return match ? match[1].toLowerCase() : ""
    }

    function onPageOrigin(address) {
        var origin = originOf(address)
        return origin !== "" && origin === originOf(root.pageUrl)
    }

    // Camera and microphone are granted to the chat page itself during a
    // call, never to anything else the view may show.
    function grantsFeature(securityOrigin, feature) {
        if (feature !== WebEngineView.MediaAudioCapture
                && feature !== WebEngineView.MediaVideoCapture
                && feature !== WebEngineView.MediaAudioVideoCapture)
            return false
        return root.mediaAllowed && onPageOrigin(securityOrigin)
    }

    QtObject {
        id: qtKelpa
        WebChannel.id: "qtKelpa"

        signal notifyHtml(string message)

        function notifyQt(message) {
            root.notifyQt(message)
        }
    }

    WebChannel {
        id: channel
        registeredObjects: [qtKelpa]
    }

    Text {
        objectName: "notSetUp"
        anchors.fill: parent
        visible: !root.hasPage
        text: qsTr("Video chat is not set up on this computer.")
        color: "white"
        font.pixelSize: 24
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    WebEngineView {
        id: webView
        objectName: "webView"
        anchors.fill: parent
        visible: root.hasPage
        webChannel: channel
        // An empty address loads nothing.
        url: root.hasPage ? root.pageUrl : ""

        onLoadingChanged: {
            if (loadRequest.status === WebEngineView.LoadSucceededStatus) {
                root.pageLoaded = true
                root.notifyQt("loadSucceeded")
            }
        }

        onNavigationRequested: {
            if (!request.isMainFrame || root.leaving || root.onPageOrigin(request.url))
                return
            request.action = WebEngineNavigationRequest.IgnoreRequest
            console.warn("VideoChat: not leaving the chat page for " + request.url)
            if (request.navigationType === WebEngineNavigationRequest.LinkClickedNavigation)
                root.linkOutside(request.url.toString())
        }

        // Nothing opens in a window of its own: a link meant for one that the
        // person followed goes outside.
        onNewViewRequested: {
            if (request.userInitiated)
                root.linkOutside(request.requestedUrl.toString())
        }

        onFeaturePermissionRequested: {
            var granted = root.grantsFeature(securityOrigin, feature)
            console.log("requested feature: " + feature + (granted ? " (granted)" : " (refused)"))
            grantFeaturePermission(securityOrigin, feature, granted)
        }
    }
}
