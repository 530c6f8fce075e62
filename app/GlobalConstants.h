#pragma once

#include <QByteArray>
#include <QPointF>
#include <QSize>
#include <QString>

#include <map>

/// Process-wide constants that several subsystems read: the screen-recording
/// sizes, the account and collaboration service endpoints, the content types
/// of the phone web server, the HL7 header segment name, the calculator's
/// constants and the curve fitter's zero vector.
///
/// All but the two service endpoints are read-only and made before main.

/// Order of recordingResolutions, which is also the order the settings dialog
/// lists them in: a size of height 0 (the screen's own size) first; then the
/// wider aspect ratio first; at equal ratios the larger width first.
struct RecordingSizeOrder
{
    bool operator()(const QSize &a, const QSize &b) const;
};

/// Frame size in pixels -> label. A height of 0 stands for the recorded
/// screen's own size.
using RecordingResolutions = std::map<QSize, QString, RecordingSizeOrder>;
extern const RecordingResolutions recordingResolutions;

/// Base URL of the account service (ends in "/"); requests append relative
/// paths such as "accounts/login/". The built-in value is a placeholder that
/// never resolves: a deployment (or a test with a local fake server) sets
/// the real one with setAccountServiceBaseUrl(). GUI thread only.
QString accountServiceBaseUrl();
void setAccountServiceBaseUrl(const QString &url);

/// Host (no scheme, no port) of the collaboration socket, reached on
/// collaborationPort after a login. Placeholder like accountServiceBaseUrl().
QString collaborationHost();
void setCollaborationHost(const QString &host);
constexpr quint16 collaborationPort = 8001;

/// Content types of the phone web server's answers.
extern const QByteArray htmlContentType;
extern const QByteArray jpegContentType;

/// Name of the HL7 message header segment.
extern const QString mshSegmentName;

/// e and pi as the calculator enters them.
extern const double mathE;
extern const double mathPi;

/// The zero tangent vector of the ink curve fitter.
extern const QPointF zeroPoint;
