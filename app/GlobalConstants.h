#pragma once

#include <QByteArray>
#include <QPointF>
#include <QSize>
#include <QString>

#include <map>

/// Process-wide constants that several subsystems read: the screen-recording
/// sizes, the content types of the phone web server, the HL7 header segment
/// name, the calculator's constants and the curve fitter's zero vector. (The
/// account service and call relay addresses are settings: app/Settings.h.)
///
/// All are read-only and made before main.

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
