#pragma once

#include "collaboration/Rtsp.h"

#include <QObject>
#include <QSemaphore>
#include <QString>

// The live H.264 stream of the board's screen over RTSP (port 5554 unless
// told otherwise), started by the web server after the first login and
// stopped when the web server stops. Only peers the filter lets through may
// watch. Its loop runs on a pooled thread and serves every client there.
class RtspServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultPort = 5554;

    explicit RtspServer(const QString &address, int port = defaultPort, QObject *parent = nullptr);
    ~RtspServer() override;

    // The pipeline: the X screen with the cursor, 1920 x 1080 at 25 frames per
    // second, x264 at 4096 kbit/s tuned for zero latency with a key frame at
    // least every second (a phone joining the shared stream sees a picture
    // soon), RTP payload pay0.
    static QString launchDescription();

    // Who may watch (set before start); without a filter everyone may.
    void setPeerFilter(Rtsp::PeerFilter filter) { m_filter = std::move(filter); }
    // Disconnects the clients the filter refuses (a phone logged out); any
    // thread may ask, the stream's loop closes them soon after.
    void closeRefusedClients();

    // Binds the server and runs its loop; false when the port cannot be bound.
    bool start();
    // Ends the loop, waits for its thread and releases the server.
    void stop();

    bool isRunning() const { return m_handle.loop != nullptr; }
    int boundPort() const { return Rtsp::boundPort(m_handle); }

private:
    QString m_address;
    int m_port;
    RtspHandle m_handle;
    Rtsp::PeerFilter m_filter;
    QSemaphore m_loopEnded;
};
